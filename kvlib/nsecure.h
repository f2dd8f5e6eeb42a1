// Protection of secrets the bootstrapper keeps in its own files: a text becomes
// Base64 ciphertext under an AES-256 key derived from a key text, and back.
// The proxy password uses the CBC variant with a pad-XORed tail; single values
// of request transcripts use standard CBC with PKCS #7 padding.
#pragma once

#include <string>
#include <string_view>

namespace kv::kvlib {

// Every text here is an 8-bit string: bytes in the system's ANSI code page
// (code page 1250). Key texts are hashed in their UTF-8 form.

// The protected form of `rawpassw` under the key text made from `rawkey`.
// Deterministic: the same input always gives the same text. Throws
// std::out_of_range for an empty `rawpassw`.
std::string nGetPasswordHardEncoded(std::string_view rawkey, std::string_view rawpassw);
// The clear text again. Never fails on content: damaged text or a wrong key
// gives a wrong clear text of the same length; the caller checks it.
std::string nGetPassWordHardDecoded(std::string_view rawkey, std::string_view codedpassw);

// AES-256 in the pad-tail CBC variant, zero vector, key from `secretKey`;
// Base64 with CR LF after every 76 characters. The ciphertext is as long as
// `str`.
std::string Aes_256_Cbc_Mormot_Encode(std::string_view str, std::string_view secretKey);
// Skips everything outside the Base64 alphabet; an empty text gives "".
std::string Aes_256_Cbc_Mormot_Decode(std::string_view encryptedStrInBase64, std::string_view secretKey);

// The protected form of a single transcript value; there is no way back.
std::string nGetTextHardEncoded(std::string_view rawkey, std::string_view rawText);
// AES-256-CBC with PKCS #7 padding, zero vector, key from `secretKey`; Base64
// wrapped as above.
std::string Aes_256_CBC_Encode(std::string_view str, std::string_view secretKey);

}  // namespace kv::kvlib
