// Server programs of any version for tests: a copy of a program whose fixed
// version block (VS_FIXEDFILEINFO) gets new file and product numbers. The
// version API reads the block as it finds it in the file, so one stub serves
// as every server version a test needs. Portable; no Windows API.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace kv::stubs {

struct FourPartVersion {
  std::uint32_t ms = 0;  // major << 16 | minor
  std::uint32_t ls = 0;  // release << 16 | build
};

// "2.5.4.26856" -> its two halves; none unless four numbers below 65536.
inline std::optional<FourPartVersion> ParseFourPartVersion(const std::string& text) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4) return std::nullopt;
  if (a > 0xFFFF || b > 0xFFFF || c > 0xFFFF || d > 0xFFFF) return std::nullopt;
  return FourPartVersion{(a << 16) | b, (c << 16) | d};
}

// Rewrites the first fixed version block in the program's bytes; false when
// it has none.
inline bool PatchFixedVersion(std::string& program, FourPartVersion file, FourPartVersion product) {
  static const char kSignature[] = {'\xBD', '\x04', '\xEF', '\xFE'};
  const auto at = program.find(std::string(kSignature, 4));
  if (at == std::string::npos || at + 24 > program.size()) return false;
  auto put = [&](std::size_t offset, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) program[at + offset + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put(8, file.ms);
  put(12, file.ls);
  put(16, product.ms);
  put(20, product.ls);
  return true;
}

}  // namespace kv::stubs
