/*
 * Computes MD5 digests through libgcrypt, each in a fresh context object that opens and closes its
 * library handle. Text, streams and files all end in a digest that storeHash keeps as the last
 * result. For a file, the opened handle is wrapped in a stdio_filebuf so that the stream overload
 * does the reading.
 */
#include "kvMd5Hash.h"

#include <gcrypt.h>

#include <cstdio>
#include <ext/stdio_filebuf.h>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "SystemErrors.h"
#include "TextEncoding.h"
#include "kvBaseNoDbFileFuncs.h"

namespace kv::kvlib {

namespace {

// The message text that starts every exception thrown here.
constexpr const char* kNoDigest = "Az MD5 ellen\xC5\x91rz\xC5\x91\xC3\xB6sszeg nem sz\xC3\xA1molhat\xC3\xB3";

constexpr size_t kMd5Size = 16;

void initGcrypt() {
  static std::once_flag once;
  // The version check runs once per process, before the first context is opened.
  std::call_once(once, [] { gcry_check_version(nullptr); });
}

// One library MD5 context per computation.
class Md5Context {
 public:
  Md5Context() {
    initGcrypt();
    if (gcry_md_open(&handle_, GCRY_MD_MD5, 0) != 0) throw std::runtime_error(kNoDigest);
  }
  ~Md5Context() { gcry_md_close(handle_); }
  Md5Context(const Md5Context&) = delete;
  Md5Context& operator=(const Md5Context&) = delete;

  void write(const void* data, size_t size) { gcry_md_write(handle_, data, size); }
  TIdBytes digest() {
    const unsigned char* d = gcry_md_read(handle_, GCRY_MD_MD5);
    return TIdBytes(d, d + kMd5Size);
  }

 private:
  gcry_md_hd_t handle_ = nullptr;
};

}  // namespace

TIdBytes TkvMD5Hash::getHash(std::string_view text) {
  std::string ascii;
  for (char16_t unit : text::Utf8ToUtf16(text)) ascii += unit > 0x7F ? '?' : static_cast<char>(unit);
  Md5Context md5;
  md5.write(ascii.data(), ascii.size());
  return storeHash(md5.digest());
}

TIdBytes TkvMD5Hash::getHash(std::istream& stream) {
  Md5Context md5;
  char buffer[64 * 1024];
  // Reads in 64 KiB blocks. The last, short read still counts through gcount, and reaching the end
  // sets failbit, which ends the loop without an error; only bad() marks a read failure.
  while (stream) {
    stream.read(buffer, sizeof buffer);
    md5.write(buffer, static_cast<size_t>(stream.gcount()));
  }
  if (stream.bad()) throw std::runtime_error(std::string(kNoDigest) + ": az adatok nem olvashat\xC3\xB3k");
  return storeHash(md5.digest());
}

TIdBytes TkvMD5Hash::getHashForFile(std::string_view fileName) {
  auto file = openDenyingWriters(fileName);
  if (!file) {
    throw std::runtime_error(std::string(kNoDigest) + ", a f\xC3\xA1jl nem nyithat\xC3\xB3 meg: " +
                             std::string(fileName) + " (" + sys::ErrorWords(sys::LastError()) + ")");
  }
  __gnu_cxx::stdio_filebuf<char> buffer(file.get(), std::ios::in | std::ios::binary);
  std::istream stream(&buffer);
  return getHash(stream);
}

}  // namespace kv::kvlib
