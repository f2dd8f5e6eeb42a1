/*
 * Builds small TrueType fonts and collections as byte strings in memory. Each table comes from its
 * own function, written big-endian with the U16 and U32 helpers. TrueTypeFont gathers the tables
 * in a map ordered by tag, writes the offset table and a directory entry for each table with its
 * checksum, offset and unpadded length, and appends the tables padded to 4 bytes. It then patches
 * head's checksum adjustment from the finished file. TrueTypeCollection puts whole fonts behind a
 * "ttcf" header and shifts each font's table offsets to count from the collection's start.
 */
#include "FontWriter.h"

#include <algorithm>
#include <map>

#include "TextEncoding.h"

namespace kv::testkit {

namespace {

// Appends the low 16 bits, high byte first; a negative value cast to uint16_t lands as its two's
// complement.
void U16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
  out.push_back(static_cast<char>(v & 0xFF));
}
void U32(std::string& out, std::uint32_t v) {
  U16(out, v >> 16);
  U16(out, v & 0xFFFF);
}
// Overwrites four bytes in place, so `at + 4` must not pass the string's end.
void PutU32(std::string& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}
std::uint32_t GetU32(const std::string& in, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(in[at + i]);
  return v;
}

// Sums the table as big-endian 32-bit words, wrapping mod 2^32, after zero-padding a copy to a
// multiple of 4. For example, bytes 00 01 00 02 00 03 pad to 8 and sum 0x00010002 + 0x00030000 =
// 0x00040002.
std::uint32_t CheckSum(const std::string& table) {
  std::string padded = table;
  padded.resize((padded.size() + 3) / 4 * 4, '\0');
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < padded.size(); i += 4) sum += GetU32(padded, i);
  return sum;
}

// The font's units: 1000 per em, a box from (100, 0) to (500, 700).
constexpr int kBoxLeft = 100, kBoxRight = 500, kBoxTop = 700, kAdvance = 600;

// The four deltas trace the points (100,0), (100,700), (500,700), (500,0). The glyph is 34 bytes,
// padded to 36 so both loca offsets stay 4-aligned.
std::string BoxGlyph() {
  std::string g;
  U16(g, 1);  // one contour
  U16(g, kBoxLeft);
  U16(g, 0);
  U16(g, kBoxRight);
  U16(g, kBoxTop);
  U16(g, 3);  // its last point
  U16(g, 0);  // no instructions
  for (int i = 0; i < 4; ++i) g.push_back('\x01');  // on the curve, 16-bit coordinates
  for (const int dx : {kBoxLeft, 0, kBoxRight - kBoxLeft, 0}) U16(g, static_cast<std::uint16_t>(dx));
  for (const int dy : {0, kBoxTop, 0, -kBoxTop}) U16(g, static_cast<std::uint16_t>(dy));
  g.resize((g.size() + 3) / 4 * 4, '\0');
  return g;
}

// The checksum adjustment at byte 8 stays zero here; TrueTypeFont overwrites it at headAt + 8 once
// the file is whole.
std::string Head(bool bold, bool italic) {
  std::string t;
  U32(t, 0x00010000);
  U32(t, 0x00010000);  // revision
  U32(t, 0);           // checksum adjustment, set when the file is whole
  U32(t, 0x5F0F3CF5);
  U16(t, 0x000B);  // baseline and left side bearing at 0, integer sizes
  U16(t, 1000);
  for (int i = 0; i < 4; ++i) U32(t, 0);  // created, modified
  U16(t, kBoxLeft);
  U16(t, 0);
  U16(t, kBoxRight);
  U16(t, kBoxTop);
  U16(t, (bold ? 1 : 0) | (italic ? 2 : 0));
  U16(t, 8);  // smallest readable size
  U16(t, 2);
  U16(t, 1);  // long loca offsets
  U16(t, 0);
  return t;
}

// The final count of 2 must match the two advance and bearing pairs TrueTypeFont writes into hmtx.
std::string Hhea() {
  std::string t;
  U32(t, 0x00010000);
  U16(t, 800);
  U16(t, static_cast<std::uint16_t>(-200));
  U16(t, 0);
  U16(t, kAdvance);
  U16(t, kBoxLeft);
  U16(t, kAdvance - kBoxRight);
  U16(t, kBoxRight);
  U16(t, 1);  // upright caret
  U16(t, 0);
  U16(t, 0);
  for (int i = 0; i < 4; ++i) U16(t, 0);
  U16(t, 0);
  U16(t, 2);  // both glyphs have their own metrics
  return t;
}

// The glyph count of 2 must match the two boxes in glyf and the three loca offsets.
std::string Maxp() {
  std::string t;
  U32(t, 0x00010000);
  U16(t, 2);  // glyphs
  U16(t, 4);  // points
  U16(t, 1);  // contours
  U16(t, 0);
  U16(t, 0);
  U16(t, 2);  // zones
  for (int i = 0; i < 8; ++i) U16(t, 0);
  return t;
}

std::string Os2(bool bold, bool italic) {
  std::string t;
  U16(t, 1);
  U16(t, kAdvance);
  U16(t, bold ? 700 : 400);
  U16(t, 5);  // normal width
  U16(t, 0);  // installable
  for (const int v : {650, 700, 0, 140, 650, 700, 0, 480, 50, 250}) U16(t, static_cast<std::uint16_t>(v));
  U16(t, 0);
  t.append(10, '\0');  // PANOSE: any
  U32(t, 1);           // Basic Latin
  U32(t, 0);
  U32(t, 0);
  U32(t, 0);
  t += "KVTK";
  // Sets italic, bold, or regular when neither flag is set.
  U16(t, (italic ? 0x01 : 0) | (bold ? 0x20 : 0) | (!bold && !italic ? 0x40 : 0));
  U16(t, 0x41);
  U16(t, 0x41);
  U16(t, 800);
  U16(t, static_cast<std::uint16_t>(-200));
  U16(t, 0);
  U16(t, 800);
  U16(t, 200);
  U32(t, 0x3);  // Latin 1 and Latin 2 (Central European) code pages
  U32(t, 0);
  return t;
}

// "A" to glyph 1, everything else to .notdef.
std::string Cmap() {
  // Two segments: 0x41 plus delta (1 - 0x41) gives glyph 1. The closing 0xFFFF segment's delta of
  // 1 wraps 0xFFFF to glyph 0.
  std::string sub;
  U16(sub, 4);
  U16(sub, 32);  // length: 14 + 2 segments * 8 + 2
  U16(sub, 0);
  U16(sub, 4);  // 2 segments, doubled
  U16(sub, 4);
  U16(sub, 1);
  U16(sub, 0);
  U16(sub, 0x41);  // end codes
  U16(sub, 0xFFFF);
  U16(sub, 0);
  U16(sub, 0x41);  // start codes
  U16(sub, 0xFFFF);
  U16(sub, static_cast<std::uint16_t>(1 - 0x41));  // deltas
  U16(sub, 1);
  U16(sub, 0);  // range offsets
  U16(sub, 0);
  std::string t;
  U16(t, 0);
  U16(t, 1);
  U16(t, 3);  // Windows, Unicode BMP
  U16(t, 1);
  // 12 is the 4-byte header plus one 8-byte encoding record, so the subtable follows at once.
  U32(t, 12);
  return t + sub;
}

std::string Post() {
  std::string t;
  U32(t, 0x00030000);
  U32(t, 0);
  U16(t, static_cast<std::uint16_t>(-100));
  U16(t, 50);
  for (int i = 0; i < 5; ++i) U32(t, 0);
  return t;
}

// The records in the order given: a reader must not count on their order.
std::string NameTable(const std::vector<FontNameRecord>& names) {
  // Each record's offset counts from the start of the string storage, and lengths and offsets keep
  // only 16 bits.
  std::string records, strings;
  for (const auto& name : names) {
    std::string bytes;
    if (name.platform == 3 || name.platform == 0) {
      for (const char16_t unit : text::Utf8ToUtf16(name.text)) U16(bytes, unit);
    } else {
      bytes = name.text;
    }
    U16(records, name.platform);
    U16(records, name.encoding);
    U16(records, name.language);
    U16(records, name.nameId);
    U16(records, static_cast<std::uint32_t>(bytes.size()));
    U16(records, static_cast<std::uint32_t>(strings.size()));
    strings += bytes;
  }
  std::string t;
  U16(t, 0);
  U16(t, static_cast<std::uint32_t>(names.size()));
  // Storage starts after the 6-byte header and the 12-byte records.
  U16(t, static_cast<std::uint32_t>(6 + records.size()));
  return t + records + strings;
}

}  // namespace

// Given "My Family" and "Bold Italic", the PostScript name becomes "MyFamily-BoldItalic" and the
// unique name "Kelvora test: My Family Bold Italic".
std::vector<FontNameRecord> WindowsFontNames(const std::string& family, const std::string& style) {
  const std::string full = style == "Regular" ? family : family + " " + style;
  std::string postScript = family + "-" + style;
  postScript.erase(std::remove(postScript.begin(), postScript.end(), ' '), postScript.end());
  return {{3, 1, 0x0409, kFontFamilyNameId, family},
          {3, 1, 0x0409, kFontStyleNameId, style},
          {3, 1, 0x0409, 3, "Kelvora test: " + full},
          {3, 1, 0x0409, kFontFullNameId, full},
          {3, 1, 0x0409, 6, postScript}};
}

std::string TrueTypeFont(const FontSpec& spec) {
  const std::string glyph = BoxGlyph();
  std::string loca;
  // Long offsets 0, 36 and 72: glyph 0 and glyph 1 are each one copy of the box.
  for (const std::size_t at : {std::size_t{0}, glyph.size(), 2 * glyph.size()}) U32(loca, static_cast<std::uint32_t>(at));
  std::string hmtx;
  for (int i = 0; i < 2; ++i) {
    U16(hmtx, kAdvance);
    U16(hmtx, kBoxLeft);
  }
  // Sorted by tag, as the table directory must be.
  std::map<std::string, std::string> tables{
      {"OS/2", Os2(spec.bold, spec.italic)}, {"cmap", Cmap()}, {"glyf", glyph + glyph},
      {"head", Head(spec.bold, spec.italic)}, {"hhea", Hhea()}, {"hmtx", hmtx},
      {"loca", loca}, {"maxp", Maxp()}, {"post", Post()}};
  // The name table is included only when withNameTable is set. The map's byte order puts "OS/2"
  // first and "name" between "maxp" and "post".
  if (spec.withNameTable) tables["name"] = NameTable(spec.names);

  const auto count = static_cast<std::uint32_t>(tables.size());
  // power is the largest power of two not above count. With 10 tables: power 8, log2 3, search
  // range 128 and range shift 32.
  std::uint32_t power = 1, log2 = 0;
  while (power * 2 <= count) {
    power *= 2;
    ++log2;
  }
  std::string file;
  U32(file, 0x00010000);
  U16(file, count);
  U16(file, power * 16);
  U16(file, log2);
  U16(file, count * 16 - power * 16);
  std::string data;
  // Table data begins after the 12-byte header and the 16-byte entries, at 172 for 10 tables.
  std::size_t offset = 12 + 16 * tables.size();
  std::size_t headAt = 0;
  for (const auto& [tag, table] : tables) {
    file += tag;
    U32(file, CheckSum(table));
    U32(file, static_cast<std::uint32_t>(offset + data.size()));
    U32(file, static_cast<std::uint32_t>(table.size()));
    if (tag == "head") headAt = offset + data.size();
    data += table;
    data.resize((data.size() + 3) / 4 * 4, '\0');
  }
  file += data;
  // The whole-file sum is taken while head's adjustment field is still zero.
  PutU32(file, headAt + 8, 0xB1B0AFBA - CheckSum(file));
  return file;
}

std::string TrueTypeFont(const std::string& family, const std::string& style) {
  FontSpec spec;
  spec.names = WindowsFontNames(family, style);
  // A plain substring test, so "SemiBold" counts as bold too.
  spec.bold = style.find("Bold") != std::string::npos;
  spec.italic = style.find("Italic") != std::string::npos;
  return TrueTypeFont(spec);
}

std::string TrueTypeCollection(const std::vector<std::string>& fonts) {
  std::string file = "ttcf";
  U32(file, 0x00010000);
  U32(file, static_cast<std::uint32_t>(fonts.size()));
  // The first font starts after the 12-byte header and one 4-byte offset per font; with two fonts,
  // at 20.
  std::size_t base = file.size() + 4 * fonts.size();
  for (const auto& font : fonts) {
    U32(file, static_cast<std::uint32_t>(base));
    base += font.size();
  }
  // Each font's table offsets count from the start of the collection.
  for (const auto& font : fonts) {
    std::string moved = font;
    const std::size_t at = file.size();
    // The table count comes from bytes 4–5 of each font. Each entry's offset field, at 12 + 16i +
    // 8, is raised by where the font lands, reading from the untouched original.
    const std::uint32_t tables = (static_cast<unsigned char>(font[4]) << 8) | static_cast<unsigned char>(font[5]);
    for (std::uint32_t i = 0; i < tables; ++i) PutU32(moved, 12 + 16 * i + 8, GetU32(font, 12 + 16 * i + 8) + static_cast<std::uint32_t>(at));
    file += moved;
  }
  return file;
}

}  // namespace kv::testkit
