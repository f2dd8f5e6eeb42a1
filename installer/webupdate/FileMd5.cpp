/*
 * Wraps a libgcrypt MD5 handle in a non-copyable object. Construction opens the handle, Update
 * feeds bytes, HexText reads the 16-byte digest as 32 upper-case hexadecimal digits, and
 * destruction closes the handle. Md5Text digests one buffer in a single pass, and SameHexDigest
 * compares digests without regard to letter case.
 */
#include "FileMd5.h"

#include <gcrypt.h>

#include <mutex>
#include <stdexcept>

#include "TextEncoding.h"

namespace kv::installer {

namespace {
gcry_md_hd_t Handle(void* h) { return static_cast<gcry_md_hd_t>(h); }
}  // namespace

Md5Digest::Md5Digest() {
  static std::once_flag once;
  // libgcrypt needs its version check before first use; call_once runs it exactly once, even
  // across threads.
  std::call_once(once, [] { gcry_check_version(nullptr); });
  gcry_md_hd_t h = nullptr;
  // When the handle cannot be opened, construction throws, and the destructor never runs on a null
  // handle.
  if (gcry_md_open(&h, GCRY_MD_MD5, 0) != 0) throw std::runtime_error("Az MD5 ellen\xC5\x91rz\xC5\x91\xC3\xB6sszeg nem sz\xC3\xA1molhat\xC3\xB3");
  handle_ = h;
}

Md5Digest::~Md5Digest() { gcry_md_close(Handle(handle_)); }

void Md5Digest::Update(const void* data, std::size_t size) {
  if (size > 0) gcry_md_write(Handle(handle_), data, size);
}

std::string Md5Digest::HexText() {
  static const char kDigits[] = "0123456789ABCDEF";
  // Reading finalizes the digest, so HexText belongs after the last Update.
  const unsigned char* digest = gcry_md_read(Handle(handle_), GCRY_MD_MD5);
  std::string text;
  for (int i = 0; i < 16; ++i) {
    // The byte 0xA3 becomes 'A' and then '3'.
    text += kDigits[digest[i] >> 4];
    text += kDigits[digest[i] & 15];
  }
  return text;
}

std::string Md5Text(std::string_view bytes) {
  Md5Digest digest;
  digest.Update(bytes.data(), bytes.size());
  return digest.HexText();
}

bool SameHexDigest(std::string_view a, std::string_view b) { return text::AsciiUpper(a) == text::AsciiUpper(b); }

}  // namespace kv::installer
