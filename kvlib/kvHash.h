// The digest class family of the base library: an abstract digest that keeps
// the last digest it computed and reads it out as hexadecimal text or as
// integers. The administrator mode puts a package's MD5 into installers.json.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace kv::kvlib {

using TIdBytes = std::vector<std::uint8_t>;

class TkvHash {
 public:
  TkvHash() = default;
  virtual ~TkvHash() = default;
  TkvHash(const TkvHash&) = delete;
  TkvHash& operator=(const TkvHash&) = delete;

  // Each digest operation stores its result before returning it; one that
  // throws leaves the previous digest.
  virtual TIdBytes getHashForFile(std::string_view fileName) = 0;
  virtual TIdBytes getHash(std::string_view text) = 0;
  // The bytes from the stream's current position to its end.
  virtual TIdBytes getHash(std::istream& stream) = 0;

  // Two upper-case hexadecimal digits per byte; empty before any digest.
  std::string asHex() const;
  std::string asString() const { return asHex(); }

  // Little-endian readings of the first bytes of the digest. They never read
  // past it: 0 before any digest, or when the digest is shorter than the reading.
  std::uint16_t asWord() const;
  std::int32_t asInteger() const { return asWord(); }
  std::int32_t asLongInt() const { return static_cast<std::int32_t>(asLongWord()); }
  std::uint32_t asLongWord() const;
  std::int64_t asInt64() const;

 protected:
  const TIdBytes& storeHash(TIdBytes digest);

 private:
  std::uint64_t leadingBytes(size_t count) const;

  TIdBytes lastHashCode;
};

}  // namespace kv::kvlib
