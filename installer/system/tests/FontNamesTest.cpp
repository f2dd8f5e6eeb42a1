// The font list's value name of a font file, read from fonts built in code.
#include <gtest/gtest.h>

#include "FontNames.h"
#include "FontWriter.h"

namespace kv::installer {
namespace {

using testkit::FontNameRecord;
using testkit::FontSpec;
using testkit::TrueTypeFont;

// Name ID 4; the records with IDs 1 and 2 below show that family and style alone are never taken.
constexpr std::uint16_t kFull = testkit::kFontFullNameId;

// Builds a TrueType font from a FontSpec whose only set field is its name records.
std::string FontWithNames(std::vector<FontNameRecord> names) {
  FontSpec spec;
  spec.names = std::move(names);
  return TrueTypeFont(spec);
}

// The font list is keyed by value name, so three styles of one family must give three different
// names.
TEST(FontNames, EachStyleOfAFamilyHasAValueOfItsOwn) {
  const std::string regular = TrueTypeFont("Kvprob Sans", "Regular");
  const std::string bold = TrueTypeFont("Kvprob Sans", "Bold");
  const std::string boldItalic = TrueTypeFont("Kvprob Sans", "Bold Italic");
  EXPECT_EQ(FontRegistryValueName(regular, "kvprob.ttf"), "Kvprob Sans (TrueType)");
  EXPECT_EQ(FontRegistryValueName(bold, "kvprobb.ttf"), "Kvprob Sans Bold (TrueType)");
  EXPECT_EQ(FontRegistryValueName(boldItalic, "kvprobz.ttf"), "Kvprob Sans Bold Italic (TrueType)");
}

TEST(FontNames, TheWindowsEnglishFullNameIsPreferred) {
  const std::string hu = "Kvpr\xC3\xB3" "ba F\xC3\xA9lk\xC3\xB6v\xC3\xA9r";  // "Kvpróba Félkövér"
  const struct {
    const char* what;
    std::vector<FontNameRecord> names;
    std::optional<std::string> full;
  } cases[] = {
      {"Hungarian listed first, US English wins",
       {{3, 1, 0x040E, kFull, hu}, {3, 1, 0x0409, kFull, "Kvprob Sans Bold"}}, "Kvprob Sans Bold"},
      {"British English over Hungarian", {{3, 1, 0x040E, kFull, hu}, {3, 1, 0x0809, kFull, "Kvprob UK"}}, "Kvprob UK"},
      {"any language of Windows", {{3, 1, 0x040E, kFull, hu}}, hu},
      {"Windows over Unicode and Macintosh",
       {{0, 3, 0, kFull, "Unicode"}, {1, 0, 0, kFull, "Mac"}, {3, 1, 0x040E, kFull, hu}}, hu},
      {"Unicode platform", {{0, 3, 0, kFull, "Kvprob Unicode"}, {1, 0, 0, kFull, "Mac"}}, "Kvprob Unicode"},
      {"ASCII Macintosh name", {{1, 0, 0, kFull, "Kvprob Mac"}}, "Kvprob Mac"},
      {"Mac Roman beyond ASCII is not guessed", {{1, 0, 0, kFull, "Kvpr\x97" "ba"}}, std::nullopt},
      {"full name of the full repertoire", {{3, 10, 0x0409, kFull, "Kvprob \xF0\x9D\x90\x80"}},
       "Kvprob \xF0\x9D\x90\x80"},
      {"NUL and blank padding trimmed", {{3, 1, 0x0409, kFull, std::string("Kvprob\0\0 ", 9)}}, "Kvprob"},
      {"a blank full name is none", {{3, 1, 0x0409, kFull, "   "}, {0, 3, 0, kFull, "Kvprob U"}}, "Kvprob U"},
      {"family and style only", {{3, 1, 0x0409, 1, "Kvprob"}, {3, 1, 0x0409, 2, "Bold"}}, std::nullopt},
      {"other Windows encodings are not guessed", {{3, 3, 0x0804, kFull, "Kvprob"}}, std::nullopt},
      {"a name no font has is damage", {{3, 1, 0x0409, kFull, std::string(4097, 'K')}}, std::nullopt},
      {"the longest name taken", {{3, 1, 0x0409, kFull, std::string(4096, 'K')}}, std::string(4096, 'K')},
  };
  // Each case goes through Rank, then Decode: 0x0809 & 0x3FF is 0x09, so British English ranks 1
  // and beats Hungarian 0x040E at 2, and a blank Windows record decodes to none, leaving the
  // Unicode record at rank 3.
  for (const auto& c : cases) EXPECT_EQ(FontFullName(FontWithNames(c.names)), c.full) << c.what;
}

// A font without a name table, one with only a family name, text that is no font, and empty bytes
// all fall back to the file name, and lacking OTTO all are labelled TrueType.
TEST(FontNames, WithoutAReadableFullNameTheFileNameStands) {
  FontSpec noTable;
  noTable.withNameTable = false;
  for (const std::string& file : {TrueTypeFont(noTable), FontWithNames({{3, 1, 0x0409, 1, "Kvprob"}}),
                                  std::string("not a font"), std::string()})
    EXPECT_EQ(FontRegistryValueName(file, "kvprob.ttf"), "kvprob.ttf (TrueType)");
}

TEST(FontNames, CollectionsJoinTheirFontsAndPostScriptOutlinesAreOpenType) {
  const std::string collection =
      testkit::TrueTypeCollection({TrueTypeFont("Kvprob Serif", "Regular"), TrueTypeFont("Kvprob Serif Math", "Regular")});
  // The fonts' names are joined in header order, and the first font's version decides the kind.
  EXPECT_EQ(FontRegistryValueName(collection, "kvprob.ttc"), "Kvprob Serif & Kvprob Serif Math (TrueType)");
  // A collection of many fonts named at length is damage, not a name.
  const std::string longName = TrueTypeFont(std::string(1000, 'K'), "Regular");
  // The Regular style is left out of the name, so each full name is 1000 bytes: four joined make
  // 4009 bytes, the fifth makes 5012, over 4096, so the result is none.
  EXPECT_EQ(FontFullName(testkit::TrueTypeCollection({longName, longName, longName, longName, longName})), std::nullopt);
  std::string postScript = TrueTypeFont("Kvprob Sans", "Italic");
  // With OTTO as its version the file still reads as sfnt, and only the label turns to OpenType.
  postScript.replace(0, 4, "OTTO");
  EXPECT_EQ(FontRegistryValueName(postScript, "kvprobi.otf"), "Kvprob Sans Italic (OpenType)");
}

TEST(FontNames, ACutOrDamagedFileNeverReadsBeyondItsBytes) {
  const std::string font = TrueTypeFont("Kvprob Sans", "Bold");
  const std::string collection = testkit::TrueTypeCollection({font, font});
  // Every cut gives the whole name or none (under the sanitizers: no read
  // past the end).
  for (std::size_t size = 0; size <= font.size(); ++size) {
    const auto name = FontFullName(std::string_view(font).substr(0, size));
    if (name) {
      EXPECT_EQ(*name, "Kvprob Sans Bold") << size;
    }
  }
  // A cut collection can lose the second font's table and give only the first name.
  for (std::size_t size = 0; size <= collection.size(); ++size) {
    const auto name = FontFullName(std::string_view(collection).substr(0, size));
    if (name) {
      EXPECT_TRUE(*name == "Kvprob Sans Bold" || *name == "Kvprob Sans Bold & Kvprob Sans Bold") << size;
    }
  }
  // The uncut file does give the name, so the loops above do not pass merely because nothing is
  // ever found.
  EXPECT_EQ(FontFullName(font), "Kvprob Sans Bold");
  // Every byte of the directory and the name table set to its extremes.
  for (std::size_t at = 0; at < font.size(); ++at) {
    for (const char value : {'\0', '\xFF'}) {
      std::string damaged = font;
      damaged[at] = value;
      // The result is dropped; what counts is that no call reads past the bytes, which the
      // sanitizers would catch.
      FontFullName(damaged);
    }
  }
}

}  // namespace
}  // namespace kv::installer
