// MD5 (RFC 1321) of a text, a stream or a file, through libgcrypt; the digest
// the administrator mode records for a new installer package.
#pragma once

#include "kvHash.h"

namespace kv::kvlib {

class TkvMD5Hash : public TkvHash {
 public:
  // Opens the file read-only, denying other writers, and digests it whole.
  // Throws std::runtime_error when it cannot be opened or read.
  TIdBytes getHashForFile(std::string_view fileName) override;
  // The text as 7-bit ASCII: one byte per UTF-16 code unit, "?" above 7F.
  TIdBytes getHash(std::string_view text) override;
  // Throws std::runtime_error on a read error of the stream.
  TIdBytes getHash(std::istream& stream) override;
};

}  // namespace kv::kvlib
