// The MD5 digest the web update checks each downloaded package with (and the
// installed files' digests are compared against): 32 upper-case hexadecimal
// digits, computed block by block so a package is never held in memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kv::installer {

// A running MD5 digest.
class Md5Digest {
 public:
  Md5Digest();
  ~Md5Digest();
  Md5Digest(const Md5Digest&) = delete;
  Md5Digest& operator=(const Md5Digest&) = delete;

  void Update(const void* data, std::size_t size);
  // The digest of everything fed so far as 32 upper-case hexadecimal digits.
  std::string HexText();

 private:
  void* handle_ = nullptr;
};

std::string Md5Text(std::string_view bytes);

// Two hexadecimal digests name the same digest whatever the case of their
// letters ("a3f0..." and "A3F0...").
bool SameHexDigest(std::string_view a, std::string_view b);

// Windows: the digest of a whole file, opened for reading with writing by
// others denied. Throws std::runtime_error naming the path when it cannot be
// opened or read.
std::string FileMd5Text(const std::string& path);

}  // namespace kv::installer
