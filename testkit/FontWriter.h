// Writes small TrueType fonts for the tests of font installation: two
// glyphs (a box for .notdef and "A"), the tables a font loader insists on,
// and a name table of the test's choosing, so a test can install "styles of
// one family" or a font whose names are odd without any font file in the
// repository. Also a collection of such fonts (.ttc).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv::testkit {

// One record of the font's name table; the text is UTF-8 and is stored as
// UTF-16 big-endian on the Windows and Unicode platforms (3, 0) and as its
// bytes on any other.
struct FontNameRecord {
  std::uint16_t platform = 3;
  std::uint16_t encoding = 1;
  std::uint16_t language = 0x0409;
  std::uint16_t nameId = 0;
  std::string text;
};

// Name IDs of the name table.
inline constexpr std::uint16_t kFontFamilyNameId = 1;
inline constexpr std::uint16_t kFontStyleNameId = 2;
inline constexpr std::uint16_t kFontFullNameId = 4;

// The Windows English records of a family and style: family, style, unique
// and full name ("<family> <style>", the family alone for "Regular") and the
// PostScript name.
std::vector<FontNameRecord> WindowsFontNames(const std::string& family, const std::string& style);

struct FontSpec {
  std::vector<FontNameRecord> names;
  bool bold = false;
  bool italic = false;
  // false: no name table at all.
  bool withNameTable = true;
};

// The bytes of a TrueType font file.
std::string TrueTypeFont(const FontSpec& spec);
// A style of a family with Windows English names; "Bold" and "Italic" in
// the style set the font's weight and slant.
std::string TrueTypeFont(const std::string& family, const std::string& style);
// The bytes of a TrueType collection holding the given font files.
std::string TrueTypeCollection(const std::vector<std::string>& fonts);

}  // namespace kv::testkit
