#include "PathIdentity.h"

#include "TextEncoding.h"

namespace kv::paths {

namespace {

// The simple upper-case mapping of one UTF-16 unit in the ranges Windows
// installations meet in names; other units stay as they are.
char16_t UpperUnit(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c < 0xE0) return c == u'/' ? u'\\' : c;
  if (c <= 0xFE) return c == 0xF7 ? c : static_cast<char16_t>(c - 32);  // Latin-1, but the division sign
  if (c == 0xFF) return 0x178;
  if (c <= 0x17F) {
    // Latin Extended-A: pairs of capital and small letter, the capital first,
    // except in the runs that start on an odd code.
    const bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    const bool pairs = (c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    if (oddCapitals && c % 2 == 0) return static_cast<char16_t>(c - 1);
    if (pairs && c % 2 == 1) return static_cast<char16_t>(c - 1);
    return c;
  }
  // Greek, with its accented small letters and the final sigma.
  if (c == 0x3AC) return 0x386;
  if (c >= 0x3AD && c <= 0x3AF) return static_cast<char16_t>(c - 37);
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x3B1 && c <= 0x3CB) return static_cast<char16_t>(c - 32);
  if (c == 0x3CC) return 0x38C;
  if (c == 0x3CD || c == 0x3CE) return static_cast<char16_t>(c - 63);
  // Cyrillic.
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 80);
  return c;
}

}  // namespace

std::string UpperPathName(std::string_view path) {
  std::u16string wide = text::Utf8ToUtf16(path);
  for (char16_t& c : wide) c = UpperUnit(c);
  return text::Utf16ToUtf8(wide);
}

std::string PathKey(const std::string& path, PathSystem& system) { return KeyOfFullPath(system.FullLongPath(path)); }

std::string KeyOfFullPath(const std::string& fullPath) {
  std::string key = UpperPathName(fullPath);
  const bool driveRoot = key.size() == 3 && key[1] == ':';
  while (!driveRoot && key.size() > 1 && key.back() == '\\') key.pop_back();
  return key;
}

bool SameFile(const std::string& a, const std::string& b, PathSystem& system) {
  const auto first = system.Identity(a);
  const auto second = first ? system.Identity(b) : std::nullopt;
  if (first && second) return *first == *second;
  return PathKey(a, system) == PathKey(b, system);
}

}  // namespace kv::paths
