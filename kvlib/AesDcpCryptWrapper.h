// The base library's symmetric encryption layer under the stored-password
// protection: AES over byte arrays with seven chaining modes and six padding
// modes. The block cipher and the standard modes come from libgcrypt; the CBC
// variant with a pad-XORed tail and the block-by-block mode are built here on
// the cipher's single-block operation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>

#include "kvBaseNoDbStreamNByteFuncs.h"

namespace kv::kvlib {

enum class TChainingMode { cmCBC, cmCFB8bit, cmCFBblock, cmOFB, cmCTR, cmECB, cmCbCMormot };

enum class TPaddingMode { pmZeroPadding, pmANSIX923, pmISO10126, pmISO7816, pmPKCS7, pmRandomPadding };

// Errors of the block cipher and its modes: an object used before Init, a key
// size AES does not have, CBC data that is not whole blocks, padding that
// cannot be removed. Empty or short keys, vectors and data raise
// std::out_of_range instead.
class BlockCipherError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kCipherNotInitialized = "Cipher not initialized";

// Makes libgcrypt ready (version check, initialisation finished). Does its
// work once; safe to call from any thread and any unit that uses libgcrypt.
void InitGcrypt();

// One AES cipher object: the key schedule, the chaining value CV and the
// single-block operations, plus libgcrypt's standard modes. Each standard mode
// takes CV as its starting vector when first used on this object and keeps
// its own chaining state from then on; the modes built in this unit read and
// update CV itself.
class AesBlockCipher {
 public:
  static constexpr std::size_t kBlockSize = 16;
  using Block = std::array<std::uint8_t, kBlockSize>;

  AesBlockCipher();
  ~AesBlockCipher();
  AesBlockCipher(const AesBlockCipher&) = delete;
  AesBlockCipher& operator=(const AesBlockCipher&) = delete;

  // Keys of 128, 192 or 256 bits; the first keyBits / 8 bytes of `key` are
  // used. Throws BlockCipherError for another size and std::out_of_range when
  // `key` is too short.
  void Init(std::span<const std::uint8_t> key, int keyBits, const Block& iv);
  bool Initialized() const;
  Block& CV() { return cv_; }

  // One 16-byte block; `in` and `out` may be the same memory.
  void EncryptECB(const std::uint8_t* in, std::uint8_t* out);
  void DecryptECB(const std::uint8_t* in, std::uint8_t* out);

  // The standard modes over `size` bytes, in place allowed. CBC takes whole
  // blocks only; the others take any length.
  void EncryptCBC(const std::uint8_t* in, std::uint8_t* out, std::size_t size);
  void DecryptCBC(const std::uint8_t* in, std::uint8_t* out, std::size_t size);
  void EncryptCFB8bit(const std::uint8_t* in, std::uint8_t* out, std::size_t size);
  void DecryptCFB8bit(const std::uint8_t* in, std::uint8_t* out, std::size_t size);
  void EncryptCFBblock(const std::uint8_t* in, std::uint8_t* out, std::size_t size);
  void DecryptCFBblock(const std::uint8_t* in, std::uint8_t* out, std::size_t size);
  void EncryptOFB(const std::uint8_t* in, std::uint8_t* out, std::size_t size);
  void DecryptOFB(const std::uint8_t* in, std::uint8_t* out, std::size_t size);
  void EncryptCTR(const std::uint8_t* in, std::uint8_t* out, std::size_t size);
  void DecryptCTR(const std::uint8_t* in, std::uint8_t* out, std::size_t size);

 private:
  void RunStandardMode(TChainingMode mode, bool encrypt, const std::uint8_t* in, std::uint8_t* out, std::size_t size);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  Block cv_{};
};

// CBC over the whole blocks; a trailing partial block is XORed with the fixed
// pad at its position (XorOffset at 16 * whole blocks), whatever the key. The
// output is as long as the input; `in` and `out` may be the same memory.
void EncryptCBCMormot(AesBlockCipher& cipher, const std::uint8_t* in, std::uint8_t* out, std::size_t size);
void DecryptCBCMormot(AesBlockCipher& cipher, const std::uint8_t* in, std::uint8_t* out, std::size_t size);

// Each whole block encrypted alone; a trailing partial block stays in clear.
void EncryptECBblock(AesBlockCipher& cipher, const std::uint8_t* in, std::uint8_t* out, std::size_t size);
void DecryptECBblock(AesBlockCipher& cipher, const std::uint8_t* in, std::uint8_t* out, std::size_t size);

// Class-level AES over byte arrays; never instantiated. Each call owns one
// cipher object for its duration.
class TAES {
 public:
  TAES() = delete;

  // `Key` holds at least KeySize / 8 bytes, `InitVector` at least 16 (the
  // first 16 are used). Only cmCBC and cmECB pad; the other modes give a
  // ciphertext as long as the data. Throws std::out_of_range when the key,
  // the vector or the data to encrypt (after padding) is empty.
  static TBytes Encrypt(const TBytes& Data, const TBytes& Key, int KeySize, const TBytes& InitVector,
                        TChainingMode ChainingMode, TPaddingMode PaddingMode);

  // The inverse; for cmCBC and cmECB the padding is removed (zero and random
  // padding stay in the result). Throws BlockCipherError when the pad count
  // is not 1..16 or exceeds the data.
  static TBytes Decrypt(const TBytes& Crypt, const TBytes& Key, int KeySize, const TBytes& InitVector,
                        TChainingMode ChainingMode, TPaddingMode PaddingMode);

  // CBC under a fresh random vector with a fresh random block in front of
  // the data, so the result is 16 bytes longer and differs on every call;
  // decryption drops that block.
  static TBytes EncryptCBC(const TBytes& AData, const TBytes& AKey, int AKeySize, TPaddingMode APaddingMode);
  static TBytes DecryptCBC(const TBytes& ACrypt, const TBytes& AKey, int AKeySize, TPaddingMode APaddingMode);

 private:
  static void BytePadding(TBytes& Data, int BlockSize, TPaddingMode PaddingMode);
};

}  // namespace kv::kvlib
