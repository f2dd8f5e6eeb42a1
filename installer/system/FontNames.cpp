#include "FontNames.h"

#include <cstdint>
#include <vector>

#include "TextEncoding.h"

namespace kv::installer {

namespace {

constexpr std::uint32_t kTrueTypeVersion = 0x00010000;
constexpr std::uint32_t kAppleTrueType = 0x74727565;  // "true"
constexpr std::uint32_t kPostScriptOutlines = 0x4F54544F;  // "OTTO"
constexpr std::uint32_t kCollection = 0x74746366;  // "ttcf"
constexpr std::uint32_t kNameTag = 0x6E616D65;  // "name"
constexpr std::uint16_t kFullNameId = 4;
constexpr std::uint16_t kUnicodePlatform = 0, kMacintoshPlatform = 1, kWindowsPlatform = 3;
constexpr std::uint16_t kUsEnglish = 0x0409;
// Longer full names are taken for damage: far beyond any real font's, and
// well within what a registry value's name may hold (16383 characters).
constexpr std::size_t kMaxFullName = 4096;

// Big-endian numbers of a byte range; a read outside it gives none.
class Bytes {
 public:
  explicit Bytes(std::string_view bytes) : bytes_(bytes) {}
  bool Has(std::size_t at, std::size_t length) const { return at <= bytes_.size() && length <= bytes_.size() - at; }
  std::optional<std::uint16_t> U16(std::size_t at) const {
    if (!Has(at, 2)) return std::nullopt;
    return static_cast<std::uint16_t>((Byte(at) << 8) | Byte(at + 1));
  }
  std::optional<std::uint32_t> U32(std::size_t at) const {
    if (!Has(at, 4)) return std::nullopt;
    return (static_cast<std::uint32_t>(Byte(at)) << 24) | (Byte(at + 1) << 16) | (Byte(at + 2) << 8) | Byte(at + 3);
  }
  std::string_view Slice(std::size_t at, std::size_t length) const { return bytes_.substr(at, length); }

 private:
  std::uint32_t Byte(std::size_t at) const { return static_cast<unsigned char>(bytes_[at]); }
  std::string_view bytes_;
};

struct NameRecord {
  std::uint16_t platform, encoding, language;
  std::string_view bytes;
};

// The text of a record, or none for an encoding this reader does not take.
std::optional<std::string> Decode(const NameRecord& record) {
  std::string text;
  if (record.platform == kWindowsPlatform || record.platform == kUnicodePlatform) {
    // UTF-16 big-endian (Windows: symbol, Unicode BMP and full repertoire).
    if (record.platform == kWindowsPlatform && record.encoding != 0 && record.encoding != 1 && record.encoding != 10)
      return std::nullopt;
    std::u16string units;
    for (std::size_t i = 0; i + 1 < record.bytes.size(); i += 2)
      units.push_back(static_cast<char16_t>((static_cast<unsigned char>(record.bytes[i]) << 8) |
                                            static_cast<unsigned char>(record.bytes[i + 1])));
    text = text::Utf16ToUtf8(units);
  } else if (record.platform == kMacintoshPlatform && record.encoding == 0) {
    // Mac Roman; only its ASCII part is the same everywhere.
    for (const char c : record.bytes)
      if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    text = std::string(record.bytes);
  } else {
    return std::nullopt;
  }
  // Some fonts pad their names with NULs or blanks.
  while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.pop_back();
  if (text.find('\0') != std::string::npos || text::IsBlank(text) || text.size() > kMaxFullName) return std::nullopt;
  return text;
}

// Lower is better; none for a record that is never taken.
std::optional<int> Rank(const NameRecord& record) {
  switch (record.platform) {
    case kWindowsPlatform:
      if (record.language == kUsEnglish) return 0;
      return (record.language & 0x3FF) == 0x09 ? 1 : 2;
    case kUnicodePlatform:
      return 3;
    case kMacintoshPlatform:
      return record.language == 0 ? 4 : std::optional<int>();
    default:
      return std::nullopt;
  }
}

// The full name of the font whose table directory starts at `at`.
std::optional<std::string> SfntFullName(const Bytes& file, std::size_t at) {
  const auto tables = file.U16(at + 4);
  if (!tables) return std::nullopt;
  std::optional<std::size_t> nameAt;
  std::size_t nameLength = 0;
  for (std::size_t i = 0; i < *tables; ++i) {
    const std::size_t entry = at + 12 + 16 * i;
    const auto tag = file.U32(entry), offset = file.U32(entry + 8), length = file.U32(entry + 12);
    if (!tag || !offset || !length) return std::nullopt;
    if (*tag != kNameTag) continue;
    if (!file.Has(*offset, *length)) return std::nullopt;
    nameAt = *offset;
    nameLength = *length;
    break;
  }
  if (!nameAt) return std::nullopt;
  const Bytes table(file.Slice(*nameAt, nameLength));
  const auto count = table.U16(2), storage = table.U16(4);
  if (!count || !storage) return std::nullopt;
  std::optional<std::string> best;
  int bestRank = 0;
  for (std::size_t i = 0; i < *count; ++i) {
    const std::size_t entry = 6 + 12 * i;
    const auto platform = table.U16(entry), encoding = table.U16(entry + 2), language = table.U16(entry + 4),
               nameId = table.U16(entry + 6), length = table.U16(entry + 8), offset = table.U16(entry + 10);
    if (!offset) break;  // the records run past the table
    if (*nameId != kFullNameId || !table.Has(std::size_t{*storage} + *offset, *length)) continue;
    const NameRecord record{*platform, *encoding, *language, table.Slice(std::size_t{*storage} + *offset, *length)};
    const auto rank = Rank(record);
    if (!rank || (best && *rank >= bestRank)) continue;
    if (auto text = Decode(record)) {
      best = std::move(text);
      bestRank = *rank;
    }
  }
  return best;
}

bool IsSfnt(std::optional<std::uint32_t> version) {
  return version && (*version == kTrueTypeVersion || *version == kAppleTrueType || *version == kPostScriptOutlines);
}

}  // namespace

std::optional<std::string> FontFullName(std::string_view fontFile) {
  const Bytes file(fontFile);
  const auto version = file.U32(0);
  if (IsSfnt(version)) return SfntFullName(file, 0);
  if (!version || *version != kCollection) return std::nullopt;
  const auto fonts = file.U32(8);
  if (!fonts) return std::nullopt;
  std::optional<std::string> names;
  // Each font needs its offset in the header: the file's size bounds the count.
  for (std::size_t i = 0; i < *fonts && file.Has(12 + 4 * i, 4); ++i) {
    const auto at = file.U32(12 + 4 * i);
    if (!IsSfnt(file.U32(*at))) continue;
    if (auto name = SfntFullName(file, *at)) names = names ? *names + " & " + *name : *name;
    if (names && names->size() > kMaxFullName) return std::nullopt;
  }
  return names;
}

std::string FontRegistryValueName(std::string_view fontFile, const std::string& fileName) {
  const Bytes file(fontFile);
  auto version = file.U32(0);
  if (version && *version == kCollection) {
    // A collection's outlines are those of its first font.
    const auto first = file.U32(12);
    version = first ? file.U32(*first) : std::nullopt;
  }
  const char* kind = version && *version == kPostScriptOutlines ? " (OpenType)" : " (TrueType)";
  return FontFullName(fontFile).value_or(fileName) + kind;
}

}  // namespace kv::installer
