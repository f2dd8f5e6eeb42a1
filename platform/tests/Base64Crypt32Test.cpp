// Checks the portable Base64 against the system's own encoder and decoder.
#include "Base64.h"

#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv::base64 {
namespace {

// Two calls: the first, with a null buffer, only reports the size needed; the second fills the
// buffer and reports the length written, which the resize keeps. A failure returns a marker text
// that no Encode result equals, so the test shows a mismatch.
std::string SystemEncode(const std::vector<std::uint8_t>& data, DWORD flags) {
  DWORD size = 0;
  if (!CryptBinaryToStringA(data.data(), static_cast<DWORD>(data.size()), flags, nullptr, &size)) return "<error>";
  std::string out(size, '\0');
  if (!CryptBinaryToStringA(data.data(), static_cast<DWORD>(data.size()), flags, out.data(), &size)) return "<error>";
  out.resize(size);
  return out;
}

// Same two-call pattern for decoding; on failure a one-byte marker comes back, which none of the
// tested inputs equals.
std::vector<std::uint8_t> SystemDecode(const std::string& text) {
  DWORD size = 0;
  if (!CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64, nullptr, &size,
                            nullptr, nullptr))
    return {0xEE};
  std::vector<std::uint8_t> out(size);
  if (!CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64, out.data(), &size,
                            nullptr, nullptr))
    return {0xEE};
  out.resize(size);
  return out;
}

TEST(Base64AgainstCrypt32, BothSidesReadWhatTheOtherWrites) {
  // Lengths sit around the line boundaries of the wrapped form (57 bytes fill one 76-character
  // line, 114 fill two), plus 1 and 2 bytes for the padded tails.
  for (std::size_t n : {1u, 2u, 3u, 56u, 57u, 58u, 114u, 115u, 300u}) {
    std::vector<std::uint8_t> data(n);
    for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(i * 37 + n);

    // The system wraps at 64 characters; unwrapped, the alphabet and padding agree.
    EXPECT_EQ(Encode(data), SystemEncode(data, CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF)) << n;
    // The system decoder must accept our CR LF-wrapped text, and the next line checks that ours
    // reads the system's own wrapped output.
    EXPECT_EQ(SystemDecode(Encode(data, kMimeLineLength)), data) << n;
    EXPECT_EQ(Decode(SystemEncode(data, CRYPT_STRING_BASE64)), data) << n;
  }
}

}  // namespace
}  // namespace kv::base64
