/*
 * Encodes bytes three at a time into four alphabet characters, padding a last one or two bytes
 * with "=". Decodes by feeding six bits per alphabet character into an accumulator that emits a
 * byte whenever eight are held. The decode table is built at compile time from the same alphabet,
 * so both directions agree.
 */
#include "Base64.h"

#include <array>

namespace kv::base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> MakeDecodeTable() {
  std::array<std::int8_t, 256> table{};
  // Every byte outside the alphabet maps to -1, which Decode skips; "=" is one of them.
  for (auto& v : table) v = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}

constexpr auto kDecode = MakeDecodeTable();

}  // namespace

std::string Encode(std::span<const std::uint8_t> bytes, std::size_t lineLength) {
  std::string out;
  const std::size_t chars = (bytes.size() + 2) / 3 * 4;
  // Adds room for the CR LF pairs, one per full line.
  out.reserve(chars + (lineLength ? chars / lineLength * 2 : 0));
  std::size_t onLine = 0;
  auto put = [&](char c) {
    out += c;
    if (lineLength != 0 && ++onLine == lineLength) {
      out += "\r\n";
      onLine = 0;
    }
  };
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    put(kAlphabet[(v >> 18) & 63]);
    put(kAlphabet[(v >> 12) & 63]);
    put(kAlphabet[(v >> 6) & 63]);
    put(kAlphabet[v & 63]);
  }
  // One leftover byte yields two characters and "==", two leftover bytes yield three characters
  // and "=". The single byte 0x4D gives "TQ==".
  const std::size_t rest = bytes.size() - i;
  if (rest != 0) {
    std::uint32_t v = std::uint32_t{bytes[i]} << 16;
    if (rest == 2) v |= std::uint32_t{bytes[i + 1]} << 8;
    put(kAlphabet[(v >> 18) & 63]);
    put(kAlphabet[(v >> 12) & 63]);
    put(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
    put('=');
  }
  return out;
}

std::vector<std::uint8_t> Decode(std::string_view text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t acc = 0;
  int bits = 0;
  for (const char ch : text) {
    const int v = kDecode[static_cast<unsigned char>(ch)];
    if (v < 0) continue;
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(acc >> bits));
      // Only the bits not yet emitted stay in the accumulator, so it never holds more than 12. For
      // "TQ" the 12 bits give 0x4D and leave four zero bits, which are dropped at the end.
      acc &= (1u << bits) - 1;
    }
  }
  return out;
}

}  // namespace kv::base64
