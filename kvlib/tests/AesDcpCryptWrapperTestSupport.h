// Hex helpers shared by the cipher and protection tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::kvlib::testing {

// Takes two characters per byte, with letters in either case via the 0x20 bit; "0a" gives 10. An
// odd final character is ignored.
inline std::vector<std::uint8_t> FromHex(std::string_view hex) {
  std::vector<std::uint8_t> out;
  auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
  return out;
}

// Lower-case hex, two characters per byte, high nibble first.
inline std::string ToHex(const std::uint8_t* p, std::size_t n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += kHex[p[i] >> 4];
    out += kHex[p[i] & 15];
  }
  return out;
}

inline std::string ToHex(const std::vector<std::uint8_t>& v) { return ToHex(v.data(), v.size()); }

}  // namespace kv::kvlib::testing
