#include "FileNameRules.h"

#include <array>

namespace kv::names {

namespace {

char AsciiLowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLowerChar(a[i]) != AsciiLowerChar(b[i])) return false;
  return true;
}

std::string_view WithoutTrailing(std::string_view s, std::string_view chars) {
  while (!s.empty() && chars.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return s;
}

bool IsDeviceStem(std::string_view stem) {
  static constexpr std::array<std::string_view, 4> kPlain = {"con", "prn", "aux", "nul"};
  for (const auto device : kPlain)
    if (EqualsNoCase(stem, device)) return true;
  // COM and LPT take a digit 1-9, or a superscript one, two or three
  // (U+00B9, U+00B2, U+00B3), which Windows reads as the same ports.
  if (stem.size() < 4) return false;
  const std::string_view prefix = stem.substr(0, 3);
  if (!EqualsNoCase(prefix, "com") && !EqualsNoCase(prefix, "lpt")) return false;
  const std::string_view number = stem.substr(3);
  if (number.size() == 1) return number[0] >= '1' && number[0] <= '9';
  return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

}  // namespace

bool IsDeviceName(std::string_view part) {
  // Windows drops trailing dots and blanks, reads the name up to its first
  // point (or a stream colon) and drops the blanks before it.
  part = WithoutTrailing(part, ". ");
  const std::size_t end = part.find_first_of(".:");
  return IsDeviceStem(WithoutTrailing(part.substr(0, end == std::string_view::npos ? part.size() : end), " "));
}

bool HasDevicePart(std::string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = path.size();
    if (IsDeviceName(path.substr(start, end - start))) return true;
    start = end + 1;
  }
  return false;
}

bool IsSafeNamePart(std::string_view part) {
  if (part.empty() || part == "." || part == "..") return false;
  for (const char c : part) {
    if (static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
      return false;
  }
  if (part.back() == '.' || part.back() == ' ') return false;
  return !IsDeviceName(part);
}

std::string SafeNamePart(std::string_view text, char replacement) {
  std::string name(text);
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
      c = replacement;
  }
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  if (name.empty()) return std::string(1, replacement);
  // A device name stays one with an extension and blanks after it: "CON.lnk"
  // and "nul .lnk" open the device, not a file; a character after the stem
  // makes it a name of its own.
  if (IsDeviceName(name)) {
    const std::size_t dot = name.find('.');
    std::size_t stem = dot == std::string::npos ? name.size() : dot;
    while (stem > 0 && name[stem - 1] == ' ') --stem;
    name.insert(stem, 1, replacement);
  }
  return name;
}

}  // namespace kv::names
