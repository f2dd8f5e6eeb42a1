/*
 * Reads the stored digest out in fixed forms: as hexadecimal text, or its first bytes as a
 * little-endian integer. Subclasses set the digest through storeHash.
 */
#include "kvHash.h"

namespace kv::kvlib {

std::string TkvHash::asHex() const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(lastHashCode.size() * 2);
  for (std::uint8_t b : lastHashCode) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

std::uint64_t TkvHash::leadingBytes(size_t count) const {
  if (lastHashCode.size() < count) return 0;
  std::uint64_t value = 0;
  // Walks from the last wanted byte down to byte 0, so byte 0 ends up lowest: bytes 01 02 read as
  // a word give 0x0201.
  for (size_t i = count; i-- > 0;) value = (value << 8) | lastHashCode[i];
  return value;
}

std::uint16_t TkvHash::asWord() const { return static_cast<std::uint16_t>(leadingBytes(2)); }
std::uint32_t TkvHash::asLongWord() const { return static_cast<std::uint32_t>(leadingBytes(4)); }
std::int64_t TkvHash::asInt64() const { return static_cast<std::int64_t>(leadingBytes(8)); }

const TIdBytes& TkvHash::storeHash(TIdBytes digest) {
  lastHashCode = std::move(digest);
  return lastHashCode;
}

}  // namespace kv::kvlib
