/*
 * Implements AES over byte buffers on libgcrypt. AesBlockCipher holds a copied key, one ECB handle
 * for single blocks and, opened lazily, one handle per standard mode, while the CBC variant with
 * an XORed tail and the block-by-block mode are built here from the single-block calls and the
 * shared CV. TAES sits on top: each call builds its own cipher through InitForCall, pads for cmCBC
 * and cmECB with BytePadding, runs the chosen mode in place over a copy of the data and, on
 * decryption, checks and strips the pad. Init must come before any block or mode call, and each of
 * them throws BlockCipherError otherwise. EncryptCBC and DecryptCBC add and drop a random leading
 * block.
 */
#include "AesDcpCryptWrapper.h"

#include <gcrypt.h>

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "mormotAesPrep.h"

namespace kv::kvlib {
namespace {

constexpr std::size_t kBlock = AesBlockCipher::kBlockSize;

// Lets unique_ptr close a libgcrypt handle, so a handle is released on scope exit and also when an
// exception leaves after it was opened.
struct HandleCloser {
  void operator()(gcry_cipher_hd_t h) const { gcry_cipher_close(h); }
};
using CipherHandle = std::unique_ptr<std::remove_pointer_t<gcry_cipher_hd_t>, HandleCloser>;

[[noreturn]] void ThrowGcrypt(const char* operation, gcry_error_t err) {
  throw BlockCipherError(std::string("AES ") + operation + ": " + gcry_strerror(err));
}

// A zero code is success; any other becomes BlockCipherError with a message made of "AES", the
// operation name and libgcrypt's description of the code.
void Check(const char* operation, gcry_error_t err) {
  if (err != 0) ThrowGcrypt(operation, err);
}

CipherHandle OpenCipher(int mode, std::span<const std::uint8_t> key) {
  int algo = 0;
  // Only 16 and 24 bytes pick AES-128 and AES-192; every other length asks for AES-256, and Init
  // only ever passes 16, 24 or 32 bytes.
  switch (key.size()) {
    case 16: algo = GCRY_CIPHER_AES128; break;
    case 24: algo = GCRY_CIPHER_AES192; break;
    default: algo = GCRY_CIPHER_AES256; break;
  }
  gcry_cipher_hd_t h = nullptr;
  Check("open", gcry_cipher_open(&h, algo, mode, 0));
  // Wrapped before the key is set, so a failing setkey still closes the handle as the exception
  // leaves.
  CipherHandle handle(h);
  Check("set key", gcry_cipher_setkey(h, key.data(), key.size()));
  return handle;
}

// Fills `out` with pseudo-random bytes of 0 to 254.
void RandomBytesBelow255(std::uint8_t* out, std::size_t n) {
  std::size_t filled = 0;
  std::uint8_t buf[32];
  // Bytes equal to 255 are dropped and fresh 32-byte nonce batches are drawn until n bytes are
  // kept, so at least ceil(n / 32) rounds run.
  while (filled < n) {
    gcry_create_nonce(buf, sizeof buf);
    for (std::uint8_t b : buf)
      if (b != 255 && filled < n) out[filled++] = b;
  }
}

// A new random (version 4) GUID in its in-memory byte order.
TBytes NewGuidBytes() {
  TBytes g(16);
  gcry_create_nonce(g.data(), g.size());
  // Byte 7's high nibble becomes 4 and byte 8's top two bits become 10; all other bits stay
  // random.
  g[7] = static_cast<std::uint8_t>((g[7] & 0x0F) | 0x40);
  g[8] = static_cast<std::uint8_t>((g[8] & 0x3F) | 0x80);
  return g;
}

void RequireInitialized(const AesBlockCipher& cipher) {
  if (!cipher.Initialized()) throw BlockCipherError(kCipherNotInitialized);
}

// Only these two modes are padded by Encrypt and unpadded by Decrypt; cmCbCMormot and the
// stream-like modes keep the data length.
bool PadsToBlocks(TChainingMode mode) { return mode == TChainingMode::cmCBC || mode == TChainingMode::cmECB; }

}  // namespace

void InitGcrypt() {
  // A function-local static is initialised once even when threads race; if the lambda throws, the
  // static stays uninitialised and the next call tries again.
  static const bool ready = [] {
    if (gcry_check_version(GCRYPT_VERSION) == nullptr)
      throw std::runtime_error(std::string("libgcrypt ") + GCRYPT_VERSION + " or newer is needed");
    // Both settings come before the finished flag, which libgcrypt expects as the last
    // initialisation control.
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  (void)ready;
}

// Mode handles are indexed as the standard chaining modes are numbered.
struct AesBlockCipher::Impl {
  // The key bytes actually used, kept so mode handles can still be opened after Init has returned.
  TBytes key;
  CipherHandle ecb;
  // Each opened on the first use of its mode; all of them go when Init replaces the Impl.
  CipherHandle modes[5];
};

AesBlockCipher::AesBlockCipher() = default;
AesBlockCipher::~AesBlockCipher() = default;

void AesBlockCipher::Init(std::span<const std::uint8_t> key, int keyBits, const Block& iv) {
  if (keyBits != 128 && keyBits != 192 && keyBits != 256)
    throw BlockCipherError("Invalid key size: " + std::to_string(keyBits) + " bits; AES takes 128, 192 or 256");
  const std::size_t keyBytes = static_cast<std::size_t>(keyBits) / 8;
  if (key.size() < keyBytes)
    throw std::out_of_range("AES key too short: " + std::to_string(key.size()) + " bytes for a " +
                            std::to_string(keyBits) + "-bit key");
  InitGcrypt();
  // The old state goes first: if opening the new ECB handle throws, the object is left
  // uninitialised rather than holding the previous key, and CV is left unchanged.
  impl_.reset();
  auto impl = std::make_unique<Impl>();
  // For keyBits 192 and a 32-byte key, only the first 24 bytes are copied.
  impl->key.assign(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(keyBytes));
  impl->ecb = OpenCipher(GCRY_CIPHER_MODE_ECB, impl->key);
  impl_ = std::move(impl);
  // CV is set last; the built-in modes read it directly and mode handles opened later take it as
  // their vector.
  cv_ = iv;
}

bool AesBlockCipher::Initialized() const { return impl_ != nullptr; }

void AesBlockCipher::EncryptECB(const std::uint8_t* in, std::uint8_t* out) {
  RequireInitialized(*this);
  // In place (in == out) libgcrypt gets no input buffer and transforms out itself; otherwise it
  // reads one full 16-byte block from in.
  Check("encrypt", gcry_cipher_encrypt(impl_->ecb.get(), out, kBlock, in == out ? nullptr : in, in == out ? 0 : kBlock));
}

void AesBlockCipher::DecryptECB(const std::uint8_t* in, std::uint8_t* out) {
  RequireInitialized(*this);
  Check("decrypt", gcry_cipher_decrypt(impl_->ecb.get(), out, kBlock, in == out ? nullptr : in, in == out ? 0 : kBlock));
}

namespace {

// libgcrypt's mode constant and the name used in that mode's error messages.
struct ModeInfo {
  int gcryMode;
  const char* name;
};

// In the order of TChainingMode's first five values.
constexpr ModeInfo kModes[5] = {
    {GCRY_CIPHER_MODE_CBC, "CBC"}, {GCRY_CIPHER_MODE_CFB8, "CFB-8"}, {GCRY_CIPHER_MODE_CFB, "CFB"},
    {GCRY_CIPHER_MODE_OFB, "OFB"}, {GCRY_CIPHER_MODE_CTR, "CTR"},
};

}  // namespace

void AesBlockCipher::RunStandardMode(TChainingMode mode, bool encrypt, const std::uint8_t* in, std::uint8_t* out,
                                     std::size_t size) {
  RequireInitialized(*this);
  // The enum value indexes both kModes and impl_->modes; the public wrappers below pass only the
  // first five values.
  const int index = static_cast<int>(mode);
  const ModeInfo& info = kModes[index];
  // Checked before the handle is opened, so a rejected call leaves the mode unopened; 20 bytes
  // fail, 32 pass.
  if (mode == TChainingMode::cmCBC && size % kBlock != 0)
    throw BlockCipherError(std::string("AES CBC: ") + std::to_string(size) +
                           " bytes are not a whole number of 16-byte blocks");
  CipherHandle& handle = impl_->modes[index];
  // The vector, or the counter for CTR, comes from CV only when the handle is first opened; later
  // calls continue libgcrypt's own chaining state, and changing CV afterwards has no effect on
  // this mode.
  if (!handle) {
    handle = OpenCipher(info.gcryMode, impl_->key);
    if (mode == TChainingMode::cmCTR)
      Check("set counter", gcry_cipher_setctr(handle.get(), cv_.data(), kBlock));
    else
      Check("set vector", gcry_cipher_setiv(handle.get(), cv_.data(), kBlock));
  }
  // A zero-length call still opens the handle and fixes its vector.
  if (size == 0) return;
  const bool inPlace = in == out;
  const std::uint8_t* src = inPlace ? nullptr : in;
  const std::size_t srcSize = inPlace ? 0 : size;
  const gcry_error_t err = encrypt ? gcry_cipher_encrypt(handle.get(), out, size, src, srcSize)
                                   : gcry_cipher_decrypt(handle.get(), out, size, src, srcSize);
  if (err != 0) ThrowGcrypt(info.name, err);
}

void AesBlockCipher::EncryptCBC(const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
  RunStandardMode(TChainingMode::cmCBC, true, in, out, size);
}
void AesBlockCipher::DecryptCBC(const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
  RunStandardMode(TChainingMode::cmCBC, false, in, out, size);
}
void AesBlockCipher::EncryptCFB8bit(const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
  RunStandardMode(TChainingMode::cmCFB8bit, true, in, out, size);
}
void AesBlockCipher::DecryptCFB8bit(const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
  RunStandardMode(TChainingMode::cmCFB8bit, false, in, out, size);
}
void AesBlockCipher::EncryptCFBblock(const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
  RunStandardMode(TChainingMode::cmCFBblock, true, in, out, size);
}
void AesBlockCipher::DecryptCFBblock(const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
  RunStandardMode(TChainingMode::cmCFBblock, false, in, out, size);
}
void AesBlockCipher::EncryptOFB(const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
  RunStandardMode(TChainingMode::cmOFB, true, in, out, size);
}
void AesBlockCipher::DecryptOFB(const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
  RunStandardMode(TChainingMode::cmOFB, false, in, out, size);
}
void AesBlockCipher::EncryptCTR(const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
  RunStandardMode(TChainingMode::cmCTR, true, in, out, size);
}
void AesBlockCipher::DecryptCTR(const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
  RunStandardMode(TChainingMode::cmCTR, false, in, out, size);
}

// Each block is copied to out, XORed with CV and encrypted in place, and CV becomes that
// ciphertext, so after the call CV holds the last whole ciphertext block and a further call
// continues the chain.
void EncryptCBCMormot(AesBlockCipher& cipher, const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
  RequireInitialized(cipher);
  const std::size_t blocks = size / kBlock;
  const std::size_t tail = size % kBlock;
  auto& cv = cipher.CV();
  for (std::size_t b = 0; b < blocks; ++b) {
    std::uint8_t* o = out + b * kBlock;
    std::memmove(o, in + b * kBlock, kBlock);
    XorMemory(o, cv.data(), kBlock);
    cipher.EncryptECB(o, o);
    std::memcpy(cv.data(), o, kBlock);
  }
  // The 1 to 15 tail bytes are not encrypted and leave CV alone; for 37 bytes, blocks 0 and 1 are
  // chained and bytes 32 to 36 are XORed at offset 32.
  if (tail > 0) {
    std::memmove(out + blocks * kBlock, in + blocks * kBlock, tail);
    XorOffset(out + blocks * kBlock, static_cast<std::ptrdiff_t>(blocks * kBlock), static_cast<std::ptrdiff_t>(tail));
  }
}

void DecryptCBCMormot(AesBlockCipher& cipher, const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
  RequireInitialized(cipher);
  const std::size_t blocks = size / kBlock;
  const std::size_t tail = size % kBlock;
  auto& cv = cipher.CV();
  for (std::size_t b = 0; b < blocks; ++b) {
    AesBlockCipher::Block kept;
    // Copied before decrypting because in and out may be the same block, and this ciphertext
    // becomes the next CV.
    std::memcpy(kept.data(), in + b * kBlock, kBlock);
    std::uint8_t* o = out + b * kBlock;
    cipher.DecryptECB(kept.data(), o);
    XorMemory(o, cv.data(), kBlock);
    cv = kept;
  }
  // The same XOR at the same offset undoes the encryption's tail step.
  if (tail > 0) {
    std::memmove(out + blocks * kBlock, in + blocks * kBlock, tail);
    XorOffset(out + blocks * kBlock, static_cast<std::ptrdiff_t>(blocks * kBlock), static_cast<std::ptrdiff_t>(tail));
  }
}

namespace {

void EcbBlocks(AesBlockCipher& cipher, const std::uint8_t* in, std::uint8_t* out, std::size_t size, bool encrypt) {
  RequireInitialized(cipher);
  // Size rounded down to whole blocks: for 37 bytes, whole is 32 and the last 5 bytes are copied
  // unchanged.
  const std::size_t whole = size / kBlock * kBlock;
  for (std::size_t at = 0; at < whole; at += kBlock) {
    if (encrypt)
      cipher.EncryptECB(in + at, out + at);
    else
      cipher.DecryptECB(in + at, out + at);
  }
  if (size > whole) std::memmove(out + whole, in + whole, size - whole);
}

}  // namespace

void EncryptECBblock(AesBlockCipher& cipher, const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
  EcbBlocks(cipher, in, out, size, true);
}

void DecryptECBblock(AesBlockCipher& cipher, const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
  EcbBlocks(cipher, in, out, size, false);
}

namespace {

void InitForCall(AesBlockCipher& cipher, const char* operation, const TBytes& key, int keySize, const TBytes& iv) {
  // Only emptiness is checked here; Init rejects a key shorter than KeySize / 8 bytes, and vector
  // bytes beyond the sixteenth are ignored.
  if (key.empty()) throw std::out_of_range(std::string("TAES.") + operation + ": the key is empty");
  if (iv.size() < kBlock)
    throw std::out_of_range(std::string("TAES.") + operation + ": the initialisation vector holds " +
                            std::to_string(iv.size()) + " bytes; 16 are needed");
  AesBlockCipher::Block block;
  std::memcpy(block.data(), iv.data(), kBlock);
  cipher.Init(key, keySize, block);
}

}  // namespace

void TAES::BytePadding(TBytes& Data, int BlockSize, TPaddingMode PaddingMode) {
  // BlockSize is in bits, so 128 means 16-byte blocks.
  const std::size_t block = static_cast<std::size_t>(BlockSize) / 8;
  const std::size_t length = Data.size();
  // Zero and random padding add nothing to aligned data; every other mode always adds, so a
  // 32-byte input gets a whole extra block.
  if ((PaddingMode == TPaddingMode::pmZeroPadding || PaddingMode == TPaddingMode::pmRandomPadding) &&
      length % block == 0)
    return;
  const std::size_t p = block - length % block;  // 1..block; a whole block when already aligned
  // The new bytes start at zero, which is the final content for zero padding and the base for ANSI
  // X9.23 and ISO 7816.
  Data.resize(length + p, 0);
  std::uint8_t* pad = Data.data() + length;
  switch (PaddingMode) {
    case TPaddingMode::pmZeroPadding:
    case TPaddingMode::pmANSIX923:
    case TPaddingMode::pmISO7816:
      break;
    case TPaddingMode::pmPKCS7:
      // Each pad byte holds the count: 20 bytes get twelve bytes of value 12, reaching 32.
      std::memset(pad, static_cast<int>(p), p);
      break;
    case TPaddingMode::pmISO10126:
    case TPaddingMode::pmRandomPadding:
      RandomBytesBelow255(pad, p);
      break;
  }
  // The last byte carries the count; for ISO 10126 it replaces the last random byte.
  if (PaddingMode == TPaddingMode::pmANSIX923 || PaddingMode == TPaddingMode::pmISO10126)
    Data.back() = static_cast<std::uint8_t>(p);
  // The marker goes on the first pad byte and the rest stay zero; a one-byte pad is the marker
  // alone.
  if (PaddingMode == TPaddingMode::pmISO7816) pad[0] = 0x80;
}

TBytes TAES::Encrypt(const TBytes& Data, const TBytes& Key, int KeySize, const TBytes& InitVector,
                     TChainingMode ChainingMode, TPaddingMode PaddingMode) {
  AesBlockCipher cipher;
  InitForCall(cipher, "Encrypt", Key, KeySize, InitVector);
  TBytes result = Data;
  // Padding comes before the emptiness check, so empty data under PKCS7 becomes one full block and
  // is accepted, while under zero padding it stays empty and is rejected.
  if (PadsToBlocks(ChainingMode)) BytePadding(result, kBlock * 8, PaddingMode);
  if (result.empty()) throw std::out_of_range("TAES.Encrypt: there is no data to encrypt");
  std::uint8_t* p = result.data();
  const std::size_t n = result.size();
  switch (ChainingMode) {
    case TChainingMode::cmCBC: cipher.EncryptCBC(p, p, n); break;
    case TChainingMode::cmCFB8bit: cipher.EncryptCFB8bit(p, p, n); break;
    case TChainingMode::cmCFBblock: cipher.EncryptCFBblock(p, p, n); break;
    case TChainingMode::cmOFB: cipher.EncryptOFB(p, p, n); break;
    case TChainingMode::cmCTR: cipher.EncryptCTR(p, p, n); break;
    case TChainingMode::cmECB: EncryptECBblock(cipher, p, p, n); break;
    case TChainingMode::cmCbCMormot: EncryptCBCMormot(cipher, p, p, n); break;
  }
  return result;
}

TBytes TAES::Decrypt(const TBytes& Crypt, const TBytes& Key, int KeySize, const TBytes& InitVector,
                     TChainingMode ChainingMode, TPaddingMode PaddingMode) {
  AesBlockCipher cipher;
  InitForCall(cipher, "Decrypt", Key, KeySize, InitVector);
  TBytes result = Crypt;
  std::uint8_t* p = result.data();
  const std::size_t n = result.size();
  switch (ChainingMode) {
    case TChainingMode::cmCBC: cipher.DecryptCBC(p, p, n); break;
    case TChainingMode::cmCFB8bit: cipher.DecryptCFB8bit(p, p, n); break;
    case TChainingMode::cmCFBblock: cipher.DecryptCFBblock(p, p, n); break;
    case TChainingMode::cmOFB: cipher.DecryptOFB(p, p, n); break;
    case TChainingMode::cmCTR: cipher.DecryptCTR(p, p, n); break;
    case TChainingMode::cmECB: DecryptECBblock(cipher, p, p, n); break;
    case TChainingMode::cmCbCMormot: DecryptCBCMormot(cipher, p, p, n); break;
  }
  // Results of the modes that do not pad, cmCbCMormot among them, come back untouched.
  if (!PadsToBlocks(ChainingMode)) return result;

  switch (PaddingMode) {
    case TPaddingMode::pmANSIX923:
    case TPaddingMode::pmISO10126:
    case TPaddingMode::pmPKCS7: {
      // The count comes from data that may be damaged or decrypted under a
      // wrong key: it must name a real pad before anything is cut.
      const std::size_t count = result.empty() ? 0 : result.back();
      // For 32 decrypted bytes ending in 12, twelve bytes are cut, leaving 20; a last byte of 0 or
      // above 16 is rejected, and so is an empty result.
      if (count < 1 || count > kBlock || count > result.size())
        throw BlockCipherError("TAES.Decrypt: invalid padding (pad count " + std::to_string(count) +
                               ", data length " + std::to_string(result.size()) + ")");
      result.resize(result.size() - count);
      break;
    }
    case TPaddingMode::pmISO7816:
      // Scanning from the end, the last 0x80 byte and everything after it are cut; without one the
      // data comes back whole.
      for (std::size_t i = result.size(); i > 0; --i) {
        if (result[i - 1] == 0x80) {
          result.resize(i - 1);
          break;
        }
      }
      break;
    // These pads cannot be told apart from data, so they stay in the result.
    case TPaddingMode::pmZeroPadding:
    case TPaddingMode::pmRandomPadding:
      break;
  }
  return result;
}

TBytes TAES::EncryptCBC(const TBytes& AData, const TBytes& AKey, int AKeySize, TPaddingMode APaddingMode) {
  // The leading block and the vector are two separate GUIDs: were they the
  // same, the first block would XOR to zero and every ciphertext of the same
  // data would be the same.
  TBytes data = NewGuidBytes();
  // The data follows a 16-byte random block: 10 bytes under PKCS7 become 26 and then pad to 32.
  data.insert(data.end(), AData.begin(), AData.end());
  return Encrypt(data, AKey, AKeySize, NewGuidBytes(), TChainingMode::cmCBC, APaddingMode);
}

TBytes TAES::DecryptCBC(const TBytes& ACrypt, const TBytes& AKey, int AKeySize, TPaddingMode APaddingMode) {
  // Only the leading block depends on the vector, and it is dropped.
  TBytes result = Decrypt(ACrypt, AKey, AKeySize, NewGuidBytes(), TChainingMode::cmCBC, APaddingMode);
  // Checked after unpadding: a result below 16 bytes cannot have held the leading block.
  if (result.size() < kBlock)
    throw BlockCipherError("TAES.DecryptCBC: " + std::to_string(result.size()) +
                           " bytes cannot hold the leading 16-byte block");
  result.erase(result.begin(), result.begin() + kBlock);
  return result;
}

}  // namespace kv::kvlib
