/*
 * Tests the text helpers. These cover code page 1250 to and from UTF-8 byte by byte and as whole
 * strings, and the choice between plain code page bytes and UTF-8 behind a byte-order mark. They
 * also cover UTF-8 validity, UTF-8 to UTF-16 conversion with replacement of broken input,
 * ASCII-only case folding, and trimming. Each test calls the functions directly and compares with
 * literal bytes or code points.
 */
#include "TextEncoding.h"

#include <gtest/gtest.h>

namespace kv::text {
namespace {

// All 256 byte values must come back unchanged, so no byte may be lost to a question mark.
TEST(Cp1250, EveryByteSurvivesTheRoundTripThroughUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = Cp1250ToUtf8(all);
  EXPECT_TRUE(IsValidUtf8(utf8));
  EXPECT_EQ(Utf8ToCp1250(utf8), all);
}

struct Cp1250Case {
  unsigned char byte;
  char32_t cp;
};

// Bytes such as 0x81 and 0x98 are expected to map to the code point with the same number, which is
// what lets the full round trip above succeed.
TEST(Cp1250, HungarianAndSpecialBytesMapToTheirCharacters) {
  const Cp1250Case cases[] = {
      {0xE1, U'á'}, {0xE9, U'é'}, {0xED, U'í'}, {0xF3, U'ó'}, {0xF6, U'ö'},
      {0xF5, U'ő'}, {0xFA, U'ú'}, {0xFC, U'ü'}, {0xFB, U'ű'}, {0xD5, U'Ő'},
      {0xDB, U'Ű'}, {0x80, U'€'}, {0x8A, U'Š'}, {0x81, 0x81}, {0x83, 0x83},
      {0x88, 0x88}, {0x90, 0x90}, {0x98, 0x98}, {0xA0, 0xA0}, {0x41, U'A'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp1250CharOf(c.byte), c.cp) << int(c.byte);
    EXPECT_EQ(Cp1250ByteOf(c.cp), int(c.byte)) << int(c.byte);
  }
}

// One unmapped character gives exactly one '?', while the euro sign keeps its byte. Cp1250ByteOf
// reports a missing character as -1.
TEST(Cp1250, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToCp1250("a\xE2\x82\xAC\xE6\x97\xA5z"), "a\x80?z");  // € then 日
  EXPECT_EQ(Cp1250ByteOf(U'ñ'), -1);
}

// Text that fits stays as unmarked code page bytes. Text that does not fit becomes UTF-8 after the
// mark, and reading back drops the mark. "?" and "" pass through both ways unchanged.
TEST(Cp1250OrMarkedUtf8, TheCodePageWhenItHoldsEveryCharacterElseMarkedUtf8AndBothReadBack) {
  const struct {
    const char* utf8;
    const char* bytes;
  } cases[] = {
      {"Sz\xC3\xA1ml\xC3\xA1z\xC3\xB3\r\n", "Sz\xE1ml\xE1z\xF3\r\n"},                  // Számlázó
      {"Men\xC3\xBC \xCE\xA9m\xC3\xA9ga", "\xEF\xBB\xBFMen\xC3\xBC \xCE\xA9m\xC3\xA9ga"},  // Menü Ωméga
      {"?", "?"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToCp1250OrMarkedUtf8(c.utf8), c.bytes) << c.utf8;
    EXPECT_EQ(Cp1250OrMarkedUtf8ToUtf8(c.bytes), c.utf8) << c.utf8;
  }
}

TEST(Utf8, ValidityCheckRejectsMalformedSequences) {
  EXPECT_TRUE(IsValidUtf8(""));
  EXPECT_TRUE(IsValidUtf8("\xC3\xA1rv\xC3\xADzt\xC5\xB1r\xC5\x91"));
  EXPECT_TRUE(IsValidUtf8("\xF0\x9F\x98\x80"));
  EXPECT_FALSE(IsValidUtf8("\xE1"));          // lone CP1250 'á'
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));      // overlong '/'
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // surrogate
  EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));
  EXPECT_FALSE(IsValidUtf8("\xC3"));          // truncated
}

TEST(Utf16, RoundTripKeepsAstralCharactersAndReplacesBrokenInput) {
  const std::string s = "\xC5\x91 \xF0\x9F\x98\x80";
  const std::u16string w = Utf8ToUtf16(s);
  // The astral character needs a surrogate pair, so three code points give four UTF-16 units, with
  // w[2] as the high half.
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(w[0], 0x0151);
  EXPECT_EQ(w[2], 0xD83D);
  EXPECT_EQ(Utf16ToUtf8(w), s);
  // An invalid byte and a lone low surrogate each become one U+FFFD.
  EXPECT_EQ(Utf8ToUtf16("a\xFF"), u"a\xFFFD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(AsciiUpper("setup.inf \xC3\xA1"), "SETUP.INF \xC3\xA1");
  EXPECT_TRUE(EqualsNoCase("Variables", "VARIABLES"));
  EXPECT_FALSE(EqualsNoCase("\xC3\xA1", "\xC3\x81"));
}

TEST(Trim, RemovesBlanksAndControlCharactersAtBothEndsOnly) {
  EXPECT_EQ(Trim(" \t d:\\ \r\n"), "d:\\");
  EXPECT_EQ(Trim("a b"), "a b");
  EXPECT_EQ(Trim("\xC2\xA0x"), "\xC2\xA0x");  // a no-break space is a character
  // Control characters count as blanks, so a string of only those trims to empty.
  EXPECT_EQ(Trim(" \x01 "), "");
  EXPECT_TRUE(IsBlank(""));
  EXPECT_TRUE(IsBlank(" \t\r\n"));
  EXPECT_FALSE(IsBlank(" x "));
}

}  // namespace
}  // namespace kv::text
