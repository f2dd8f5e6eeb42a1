/*
 * Protects stored passwords and texts with AES-256 through the TAES wrapper. A key text is turned
 * into 32 bytes by SHA256Prepare and SHA-256, the data is encrypted under a zero vector, and the
 * result is Base64. Password routines derive the key text as two lower-case MD5 hex digests of the
 * raw key, bare and salted. The text routine prefixes the salted digest with the fixed character
 * table.
 */
#include "nsecure.h"

#include <gcrypt.h>

#include <array>

#include "AesDcpCryptWrapper.h"
#include "Base64.h"
#include "TextEncoding.h"
#include "kvBaseNoDbStreamNByteFuncs.h"
#include "mormotAesPrep.h"

namespace kv::kvlib {
namespace {

// Fixed for good: text protected under other values cannot be read back.
constexpr std::string_view kSalt = "NRgQnV";
constexpr std::string_view kCharacterTable =
    "lIlrnEVTBFIB3bbN6rcfy7lPnBDMMuh3ikiEqALKnCjbdUvVUjoYHPYJjqxaXBR7Bj1lsYhw7x0FxWfIf3xxWWesFcG9xnExlX0Z6biyCJI7"
    "ovST5ooO7mDbxTx250mqqx9lcWTewMf8Zm5p9jK8C1PVMlUdXyeaqWxW9Ge20izyYsTfKNkgRgobY3WBUblMbuc8ISRSMtyBVo0a5SGVJ2fG"
    "5SJClO7q";
// 224 characters plus a 32-character digest make a key text of exactly 256 bytes, which
// SHA256Prepare passes through unchanged.
static_assert(kSalt.size() == 6 && kCharacterTable.size() == 224);

constexpr int kKeyBits = 256;

// The lower-case hexadecimal MD5 of an 8-bit text, hashed in its UTF-8 form.
std::string Md5HexOfText(std::string_view ansi) {
  InitGcrypt();
  const std::string utf8 = text::Cp1250ToUtf8(ansi);
  std::array<unsigned char, 16> digest;
  gcry_md_hash_buffer(GCRY_MD_MD5, digest.data(), utf8.data(), utf8.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : digest) {
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

std::string PasswordKeyText(std::string_view rawkey) {
  std::string salted(rawkey);
  salted += kSalt;
  // Gives 64 hex characters, which SHA256Prepare then pads with 192 bytes of value 64.
  return Md5HexOfText(rawkey) + Md5HexOfText(salted);
}

// SHA-256 of the 256-byte prepared key text (in its UTF-8 form).
TBytes AesKeyOf(std::string_view keyText) {
  InitGcrypt();
  // Throws std::length_error for a key text over 256 bytes, which the public encode and decode
  // calls can receive directly.
  const auto prepared = SHA256Prepare(keyText);
  const std::string utf8 =
      text::Cp1250ToUtf8(std::string_view(reinterpret_cast<const char*>(prepared.data()), prepared.size()));
  // 32 bytes of SHA-256, the 256 bits that kKeyBits announces.
  TBytes key(32);
  gcry_md_hash_buffer(GCRY_MD_SHA256, key.data(), utf8.data(), utf8.size());
  return key;
}

const TBytes kZeroVector(16, 0);

std::string EncodeWith(std::string_view str, std::string_view secretKey, TChainingMode mode, TPaddingMode padding) {
  const TBytes crypt =
      TAES::Encrypt(ConvertStrTOByte2(str), AesKeyOf(secretKey), kKeyBits, kZeroVector, mode, padding);
  // The Base64 encoder is given the MIME line length.
  return base64::Encode(crypt, base64::kMimeLineLength);
}

}  // namespace

std::string Aes_256_Cbc_Mormot_Encode(std::string_view str, std::string_view secretKey) {
  return EncodeWith(str, secretKey, TChainingMode::cmCbCMormot, TPaddingMode::pmZeroPadding);
}

std::string Aes_256_Cbc_Mormot_Decode(std::string_view encryptedStrInBase64, std::string_view secretKey) {
  const TBytes crypt = base64::Decode(encryptedStrInBase64);
  // Text that Base64-decodes to nothing returns empty without running the cipher.
  if (crypt.empty()) return {};
  return ConvertByteToStr2(TAES::Decrypt(crypt, AesKeyOf(secretKey), kKeyBits, kZeroVector,
                                         TChainingMode::cmCbCMormot, TPaddingMode::pmZeroPadding));
}

std::string Aes_256_CBC_Encode(std::string_view str, std::string_view secretKey) {
  return EncodeWith(str, secretKey, TChainingMode::cmCBC, TPaddingMode::pmPKCS7);
}

std::string nGetPasswordHardEncoded(std::string_view rawkey, std::string_view rawpassw) {
  return Aes_256_Cbc_Mormot_Encode(rawpassw, PasswordKeyText(rawkey));
}

std::string nGetPassWordHardDecoded(std::string_view rawkey, std::string_view codedpassw) {
  return Aes_256_Cbc_Mormot_Decode(codedpassw, PasswordKeyText(rawkey));
}

std::string nGetTextHardEncoded(std::string_view rawkey, std::string_view rawText) {
  std::string salted(rawkey);
  salted += kSalt;
  std::string keyText(kCharacterTable);
  keyText += Md5HexOfText(salted);
  // Uses standard CBC with PKCS7 padding, unlike the password routines, which use cmCbCMormot with
  // zero padding.
  return Aes_256_CBC_Encode(rawText, keyText);
}

}  // namespace kv::kvlib
