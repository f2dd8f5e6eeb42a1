/*
 * Checks the AES wrapper against published known answers and against its own rules. The block
 * cipher is checked with the FIPS-197 example and each TAES chaining mode with the SP 800-38A
 * AES-256 vectors. Further tests cover the pad-tail CBC variant's partial tails, ECB's untouched
 * short tail, the bytes each padding mode adds, and round trips for every mode, padding and key
 * size. The errors raised for uninitialised ciphers, bad key sizes, short keys or vectors,
 * impossible pad counts and ragged CBC input are checked too. PaddedForm shows the padding by
 * decrypting ECB output without unpadding.
 */
#include "AesDcpCryptWrapper.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "AesDcpCryptWrapperTestSupport.h"
#include "mormotAesPrep.h"

namespace kv::kvlib {
namespace {

using testing::FromHex;
using testing::ToHex;

// NIST SP 800-38A, appendix F, AES-256 examples.
const TBytes kKey256 = FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
// The vector for the CBC, CFB and OFB examples; CTR starts from kCounter instead.
const TBytes kIv = FromHex("000102030405060708090a0b0c0d0e0f");
const TBytes kCounter = FromHex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
// Four 16-byte blocks; tests take prefixes of it, so lengths up to 64 are available.
const TBytes kPlain = FromHex(
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
// Shared by the CBC row and the cmCbCMormot row, because the pad-tail variant gives plain CBC
// output when the data is whole blocks; other tests compare its first 32 hex digits.
const std::string kCbc256 =  // F.2.5
    "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
    "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b";

// The first n bytes; n must not exceed v.size(), because v.begin() + n past the end is undefined.
TBytes Prefix(const TBytes& v, std::size_t n) { return TBytes(v.begin(), v.begin() + n); }

// Works in place in both directions. Init gets an empty vector because ECB chains nothing.
TEST(AesBlockCipher, EncryptsTheFips197Aes256Example) {
  AesBlockCipher cipher;
  cipher.Init(FromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"), 256, {});
  TBytes block = FromHex("00112233445566778899aabbccddeeff");
  cipher.EncryptECB(block.data(), block.data());
  EXPECT_EQ(ToHex(block), "8ea2b7ca516745bfeafc49904b496089");
  cipher.DecryptECB(block.data(), block.data());
  EXPECT_EQ(ToHex(block), "00112233445566778899aabbccddeeff");
}

// One known-answer row. length is needed because the CFB 8-bit example covers only 18 bytes, while
// the other rows use all 64.
struct KnownAnswer {
  TChainingMode mode;
  const TBytes* iv;
  std::size_t length;  // plaintext bytes the example covers
  const char* cipherHex;
};

TEST(TAES, StandardModesGiveTheSp80038aAes256Answers) {
  const KnownAnswer cases[] = {
      {TChainingMode::cmCBC, &kIv, 64, kCbc256.c_str()},
      {TChainingMode::cmCFB8bit, &kIv, 18, "dc1f1a8520a64db55fcc8ac554844e889700"},  // F.3.11
      {TChainingMode::cmCFBblock, &kIv, 64,                                          // F.3.17
       "dc7e84bfda79164b7ecd8486985d386039ffed143b28b1c832113c6331e5407b"
       "df10132415e54b92a13ed0a8267ae2f975a385741ab9cef82031623d55b1e471"},
      {TChainingMode::cmOFB, &kIv, 64,  // F.4.5
       "dc7e84bfda79164b7ecd8486985d38604febdc6740d20b3ac88f6ad82a4fb08d"
       "71ab47a086e86eedf39d1c5bba97c4080126141d67f37be8538f5a8be740e484"},
      {TChainingMode::cmCTR, &kCounter, 64,  // F.5.5
       "601ec313775789a5b7a7f504bbf3d228f443e3ca4d62b59aca84e990cacaf5c5"
       "2b0930daa23de94ce87017ba2d84988ddfc9c58db67aada613c2dd08457941a6"},
      {TChainingMode::cmCbCMormot, &kIv, 64, kCbc256.c_str()},  // whole blocks: plain CBC
  };
  // Each row is encrypted and decrypted with zero padding. On whole blocks that padding adds
  // nothing, and the 18-byte CFB 8-bit row is a stream mode that keeps its length.
  for (const auto& c : cases) {
    // Tags any failure with the mode's ordinal, since all rows share one loop.
    SCOPED_TRACE(static_cast<int>(c.mode));
    const TBytes plain = Prefix(kPlain, c.length);
    // Zero padding adds nothing to whole blocks, so CBC meets the example as is.
    const TBytes crypt = TAES::Encrypt(plain, kKey256, 256, *c.iv, c.mode, TPaddingMode::pmZeroPadding);
    EXPECT_EQ(ToHex(crypt), c.cipherHex);
    // Decryption must give back exactly the plaintext, with no padding left over.
    EXPECT_EQ(TAES::Decrypt(crypt, kKey256, 256, *c.iv, c.mode, TPaddingMode::pmZeroPadding), plain);
  }
}

// In a stream mode the first n output bytes depend only on the first n input bytes, and no padding
// is added even though PKCS #7 is requested. The lengths 1, 15, 17 and 37 cover a lone byte, one
// short of a block, one past a block and several blocks.
TEST(TAES, StreamModesKeepTheLengthAndAgreeWithTheExampleOnAPartialTail) {
  const TChainingMode modes[] = {TChainingMode::cmCFB8bit, TChainingMode::cmCFBblock, TChainingMode::cmOFB,
                                 TChainingMode::cmCTR};
  for (auto mode : modes) {
    // CTR must start from the example's counter block to match the example's keystream.
    const TBytes& iv = mode == TChainingMode::cmCTR ? kCounter : kIv;
    const TBytes whole = TAES::Encrypt(kPlain, kKey256, 256, iv, mode, TPaddingMode::pmPKCS7);
    for (std::size_t n : {1u, 15u, 17u, 37u}) {
      const TBytes part = TAES::Encrypt(Prefix(kPlain, n), kKey256, 256, iv, mode, TPaddingMode::pmPKCS7);
      EXPECT_EQ(part, Prefix(whole, n)) << static_cast<int>(mode) << " " << n;
    }
  }
}

// With fewer than 16 bytes no block is encrypted, so the output is each byte XORed with the pad
// byte at its position. The result is the same for both keys, and the key even doubles as the
// vector. PKCS #7 is requested, yet the length stays 5.
TEST(CbcMormot, ATailWithoutWholeBlocksIsXoredWithThePadStartWhateverTheKey) {
  const TBytes data = {1, 2, 3, 4, 5};
  const TBytes other(32, 0x77);
  for (const TBytes* key : {&kKey256, &other}) {
    const TBytes crypt = TAES::Encrypt(data, *key, 256, *key, TChainingMode::cmCbCMormot, TPaddingMode::pmPKCS7);
    EXPECT_EQ(crypt, (TBytes{1 ^ 0x51, 2 ^ 0xF4, 3 ^ 0xA7, 4 ^ 0x50, 5 ^ 0x7E}));
  }
}

TEST(CbcMormot, WholeBlocksAreCbcAndTheTailIsXoredWithThePadAtItsPosition) {
  // 21 bytes are one whole block plus a 5-byte tail.
  const TBytes data = Prefix(kPlain, 21);
  const TBytes crypt = TAES::Encrypt(data, kKey256, 256, kIv, TChainingMode::cmCbCMormot, TPaddingMode::pmZeroPadding);
  ASSERT_EQ(crypt.size(), 21u);
  EXPECT_EQ(ToHex(Prefix(crypt, 16)), kCbc256.substr(0, 32));
  const std::uint8_t* pad = ComputeAesStaticTables().Pad();
  // The tail uses the pad bytes at its absolute positions 16..20, not from pad[0].
  for (std::size_t i = 16; i < 21; ++i) EXPECT_EQ(crypt[i], data[i] ^ pad[i]) << i;
  EXPECT_EQ(ToHex(pad + 16, 5), "3bab6bcb1f");  // kvlib/tests/nsecureReference.py

  // In place and chained through CV: two calls continue one CBC chain.
  AesBlockCipher cipher;
  // Init takes a fixed Block, so the vector bytes are copied into one.
  AesBlockCipher::Block iv;
  std::copy(kIv.begin(), kIv.end(), iv.begin());
  cipher.Init(kKey256, 256, iv);
  TBytes buf = kPlain;
  // The second call carries on from the chaining value left in the cipher by the first. Two
  // 32-byte calls therefore give the same 64 bytes as one CBC pass over the whole example.
  EncryptCBCMormot(cipher, buf.data(), buf.data(), 32);
  EncryptCBCMormot(cipher, buf.data() + 32, buf.data() + 32, 32);
  EXPECT_EQ(ToHex(buf), kCbc256);
}

// EncryptECBblock encrypts each whole 16-byte block on its own and copies the 4-byte tail
// unchanged; DecryptECBblock reverses that exactly.
TEST(EcbBlock, EncryptsWholeBlocksAloneAndLeavesThePartialTailInClear) {
  AesBlockCipher cipher;
  cipher.Init(kKey256, 256, {});
  const TBytes data = Prefix(kPlain, 20);
  TBytes out(20);
  EncryptECBblock(cipher, data.data(), out.data(), out.size());
  TBytes firstBlock = Prefix(kPlain, 16);
  cipher.EncryptECB(firstBlock.data(), firstBlock.data());
  EXPECT_EQ(Prefix(out, 16), firstBlock);
  EXPECT_EQ(TBytes(out.begin() + 16, out.end()), TBytes(data.begin() + 16, data.end()));
  DecryptECBblock(cipher, out.data(), out.data(), out.size());
  EXPECT_EQ(out, data);

  // Through TAES the same 20 bytes are padded to two blocks, both encrypted.
  const TBytes padded = TAES::Encrypt(data, kKey256, 256, kIv, TChainingMode::cmECB, TPaddingMode::pmZeroPadding);
  // 20 bytes with zero padding become 32: 4 data bytes plus 12 zeros in the second block.
  ASSERT_EQ(padded.size(), 32u);
  TBytes second(data.begin() + 16, data.end());
  second.resize(16, 0);
  // The second block is encrypted alone, so matching it shows that ECB links no block to the one
  // before.
  cipher.EncryptECB(second.data(), second.data());
  EXPECT_EQ(TBytes(padded.begin() + 16, padded.end()), second);
}

// Each chaining helper and the cipher's own EncryptCBC throw BlockCipherError before Init has been
// called.
TEST(ChainingOperations, RefuseAnUninitialisedCipher) {
  AesBlockCipher cipher;
  std::uint8_t buf[20] = {};
  // try/FAIL is used here because EXPECT_THROW cannot check the message text.
  try {
    EncryptCBCMormot(cipher, buf, buf, sizeof buf);
    FAIL() << "no error";
  } catch (const BlockCipherError& e) {
    EXPECT_STREQ(e.what(), "Cipher not initialized");
  }
  EXPECT_THROW(DecryptCBCMormot(cipher, buf, buf, sizeof buf), BlockCipherError);
  EXPECT_THROW(EncryptECBblock(cipher, buf, buf, sizeof buf), BlockCipherError);
  EXPECT_THROW(DecryptECBblock(cipher, buf, buf, sizeof buf), BlockCipherError);
  EXPECT_THROW(cipher.EncryptCBC(buf, buf, 16), BlockCipherError);
}

// The padded plaintext, read back by decrypting the ECB blocks without unpadding.
TBytes PaddedForm(const TBytes& data, TPaddingMode padding) {
  // ECB is used because its blocks decrypt independently and need no vector, so the padded
  // plaintext can be read back whole.
  const TBytes crypt = TAES::Encrypt(data, kKey256, 256, kIv, TChainingMode::cmECB, padding);
  AesBlockCipher cipher;
  cipher.Init(kKey256, 256, {});
  TBytes plain(crypt.size());
  // DecryptECBblock removes no padding, so the returned bytes include the pad.
  DecryptECBblock(cipher, crypt.data(), plain.data(), plain.size());
  return plain;
}

// 13 bytes get 3 pad bytes. On 16 bytes, zero and random padding add nothing, while ANSI X9.23,
// ISO 7816 and PKCS #7 add a full block. ISO 10126 is left out because its bytes are random.
TEST(Padding, AddsTheBytesEachModeDefines) {
  const TBytes thirteen(13, 0xEE);
  const TBytes sixteen(16, 0xEE);
  const struct {
    TPaddingMode mode;
    const TBytes* data;
    std::string fixedTailHex;  // "" when the tail is random
    std::size_t paddedLength;
  } cases[] = {
      {TPaddingMode::pmZeroPadding, &thirteen, "000000", 16},
      {TPaddingMode::pmZeroPadding, &sixteen, "", 16},
      {TPaddingMode::pmANSIX923, &thirteen, "000003", 16},
      {TPaddingMode::pmANSIX923, &sixteen, "000000000000000000000000000000" "10", 32},
      {TPaddingMode::pmISO7816, &thirteen, "800000", 16},
      {TPaddingMode::pmISO7816, &sixteen, "80000000000000000000000000000000", 32},
      {TPaddingMode::pmPKCS7, &thirteen, "030303", 16},
      {TPaddingMode::pmPKCS7, &sixteen, "10101010101010101010101010101010", 32},
      {TPaddingMode::pmRandomPadding, &sixteen, "", 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    const TBytes padded = PaddedForm(*c.data, c.mode);
    ASSERT_EQ(padded.size(), c.paddedLength);
    EXPECT_EQ(Prefix(padded, c.data->size()), *c.data);
    // An empty fixedTailHex matches only when no bytes were added.
    EXPECT_EQ(ToHex(padded.data() + c.data->size(), padded.size() - c.data->size()), c.fixedTailHex);
  }
}

// One byte padded by ISO 10126 gets 15 bytes, the last being the count 15. Over 40 rounds, no pad
// byte of either random mode may be 255.
TEST(Padding, RandomPadsAreBytesBelow255AndIso10126EndsWithTheCount) {
  int distinct = 0;
  std::uint8_t previous = 0;
  for (int round = 0; round < 40; ++round) {
    const TBytes iso = PaddedForm({1}, TPaddingMode::pmISO10126);
    ASSERT_EQ(iso.size(), 16u);
    EXPECT_EQ(iso.back(), 15);
    const TBytes random = PaddedForm({1}, TPaddingMode::pmRandomPadding);
    ASSERT_EQ(random.size(), 16u);
    for (std::size_t i = 1; i < 16; ++i) {
      ASSERT_NE(iso[i], 255);
      ASSERT_NE(random[i], 255);
    }
    // Counts the rounds whose random byte differs from the previous round's. More than 20 of 40
    // rules out a fixed value.
    distinct += random[1] != previous;
    previous = random[1];
  }
  EXPECT_GT(distinct, 20);  // not a constant
}

TEST(TAES, EveryModeAndPaddingRoundTripsForEveryKeySize) {
  const TChainingMode modes[] = {TChainingMode::cmCBC,   TChainingMode::cmCFB8bit, TChainingMode::cmCFBblock,
                                 TChainingMode::cmOFB,   TChainingMode::cmCTR,     TChainingMode::cmECB,
                                 TChainingMode::cmCbCMormot};
  const TPaddingMode paddings[] = {TPaddingMode::pmZeroPadding, TPaddingMode::pmANSIX923, TPaddingMode::pmISO10126,
                                   TPaddingMode::pmISO7816,     TPaddingMode::pmPKCS7,    TPaddingMode::pmRandomPadding};
  for (int bits : {128, 192, 256}) {
    // The leading 16, 24 or 32 bytes of the example key.
    const TBytes key = Prefix(kKey256, static_cast<std::size_t>(bits / 8));
    for (auto mode : modes) {
      // Only CBC and ECB pad; the stream modes and cmCbCMormot keep the data length.
      const bool pads = mode == TChainingMode::cmCBC || mode == TChainingMode::cmECB;
      for (auto padding : paddings) {
        // Zero and random padding are not removed on decryption, so the decrypted data keeps the
        // padded length.
        const bool keepsPad = padding == TPaddingMode::pmZeroPadding || padding == TPaddingMode::pmRandomPadding;
        for (std::size_t n : {1u, 15u, 16u, 17u, 33u, 64u}) {
          SCOPED_TRACE(::testing::Message() << bits << " mode " << static_cast<int>(mode) << " padding "
                                            << static_cast<int>(padding) << " n " << n);
          const TBytes data = Prefix(kPlain, n);
          const TBytes crypt = TAES::Encrypt(data, key, bits, kIv, mode, padding);
          const TBytes back = TAES::Decrypt(crypt, key, bits, kIv, mode, padding);
          if (!pads) {
            EXPECT_EQ(crypt.size(), n);
            EXPECT_EQ(back, data);
          } else if (keepsPad) {
            // Rounds up to whole blocks: n=17 gives 32, n=16 stays 16.
            EXPECT_EQ(crypt.size(), (n + 15) / 16 * 16);
            EXPECT_EQ(Prefix(back, n), data);
            EXPECT_EQ(back.size(), crypt.size());
          } else {
            // Always adds a block: n=16 gives 32, n=17 gives 32, n=1 gives 16.
            EXPECT_EQ(crypt.size(), (n / 16 + 1) * 16);
            EXPECT_EQ(back, data);
          }
        }
      }
    }
  }
}

TEST(TAES, PaddingCasesOfTheCbcMode) {
  const TBytes sixteen = Prefix(kPlain, 16);
  // PKCS #7 on exactly one block adds a full pad block, which decryption removes.
  const TBytes withPkcs7 = TAES::Encrypt(sixteen, kKey256, 256, kIv, TChainingMode::cmCBC, TPaddingMode::pmPKCS7);
  EXPECT_EQ(withPkcs7.size(), 32u);
  EXPECT_EQ(TAES::Decrypt(withPkcs7, kKey256, 256, kIv, TChainingMode::cmCBC, TPaddingMode::pmPKCS7), sixteen);

  const TBytes three = {'a', 'b', 'c'};
  const TBytes zero = TAES::Encrypt(three, kKey256, 256, kIv, TChainingMode::cmCBC, TPaddingMode::pmZeroPadding);
  EXPECT_EQ(zero.size(), 16u);
  TBytes expected = three;
  expected.resize(16, 0);
  // Zero padding is kept on decryption: "abc" comes back followed by 13 zero bytes.
  EXPECT_EQ(TAES::Decrypt(zero, kKey256, 256, kIv, TChainingMode::cmCBC, TPaddingMode::pmZeroPadding), expected);

  // ISO 7816 cuts at the last 80 byte; without one nothing is cut.
  const TBytes noMarker = TAES::Encrypt(sixteen, kKey256, 256, kIv, TChainingMode::cmCBC, TPaddingMode::pmZeroPadding);
  EXPECT_EQ(TAES::Decrypt(noMarker, kKey256, 256, kIv, TChainingMode::cmCBC, TPaddingMode::pmISO7816), sixteen);
}

TEST(TAES, UnpaddingRefusesACountOutsideOneToSixteenOrBeyondTheData) {
  // Ciphertexts whose last plaintext byte names an impossible pad count.
  for (std::uint8_t last : {0x00, 0x11, 0xFF}) {
    // Encrypted with zero padding, which adds nothing to 16 bytes, so the decrypted last byte is
    // exactly `last`.
    TBytes block(16, 0x01);
    block.back() = last;
    for (auto mode : {TChainingMode::cmCBC, TChainingMode::cmECB}) {
      const TBytes crypt = TAES::Encrypt(block, kKey256, 256, kIv, mode, TPaddingMode::pmZeroPadding);
      for (auto padding : {TPaddingMode::pmPKCS7, TPaddingMode::pmANSIX923, TPaddingMode::pmISO10126})
        EXPECT_THROW(TAES::Decrypt(crypt, kKey256, 256, kIv, mode, padding), BlockCipherError) << int(last);
    }
  }
  // ECB leaves a short tail in clear, so a 3-byte "ciphertext" ending in 16 names more than it holds.
  EXPECT_THROW(TAES::Decrypt({1, 2, 16}, kKey256, 256, kIv, TChainingMode::cmECB, TPaddingMode::pmPKCS7),
               BlockCipherError);
  // Empty ciphertext has no last byte to read a count from.
  EXPECT_THROW(TAES::Decrypt({}, kKey256, 256, kIv, TChainingMode::cmECB, TPaddingMode::pmPKCS7), BlockCipherError);
  // A count of 16 on 16 bytes is a whole pad block and leaves nothing.
  TBytes full(16, 0x10);
  const TBytes crypt = TAES::Encrypt(full, kKey256, 256, kIv, TChainingMode::cmCBC, TPaddingMode::pmZeroPadding);
  // 16 bytes each 0x10 form one whole pad block, so unpadding leaves nothing.
  EXPECT_TRUE(TAES::Decrypt(crypt, kKey256, 256, kIv, TChainingMode::cmCBC, TPaddingMode::pmPKCS7).empty());
}

TEST(TAES, CbcRefusesCiphertextThatIsNotWholeBlocks) {
  // 17 bytes are not a whole number of blocks.
  EXPECT_THROW(TAES::Decrypt(TBytes(17, 1), kKey256, 256, kIv, TChainingMode::cmCBC, TPaddingMode::pmZeroPadding),
               BlockCipherError);
}

TEST(TAES, RefusesKeySizesOtherThan128_192_256) {
  // The 64-byte key is long enough for any size, so only the bit count can be refused.
  const TBytes bigKey(64, 1);
  for (int bits : {0, 8, 64, 100, 160, 255, 512, -128}) {
    EXPECT_THROW(TAES::Encrypt({1}, bigKey, bits, kIv, TChainingMode::cmCTR, TPaddingMode::pmPKCS7),
                 BlockCipherError)
        << bits;
    EXPECT_THROW(TAES::Decrypt({1}, bigKey, bits, kIv, TChainingMode::cmCTR, TPaddingMode::pmPKCS7),
                 BlockCipherError)
        << bits;
  }
}

TEST(TAES, RefusesEmptyOrShortKeysVectorsAndEmptyData) {
  const auto encrypt = [](const TBytes& data, const TBytes& key, const TBytes& iv, TChainingMode mode,
                          TPaddingMode padding) { return TAES::Encrypt(data, key, 256, iv, mode, padding); };
  // Keys shorter than bits/8 (here 32 bytes) and vectors shorter than 16 bytes throw
  // std::out_of_range, not BlockCipherError.
  EXPECT_THROW(encrypt({1}, {}, kIv, TChainingMode::cmCBC, TPaddingMode::pmPKCS7), std::out_of_range);
  EXPECT_THROW(encrypt({1}, TBytes(31, 1), kIv, TChainingMode::cmCBC, TPaddingMode::pmPKCS7), std::out_of_range);
  EXPECT_THROW(encrypt({1}, kKey256, {}, TChainingMode::cmCBC, TPaddingMode::pmPKCS7), std::out_of_range);
  EXPECT_THROW(encrypt({1}, kKey256, TBytes(15, 0), TChainingMode::cmCBC, TPaddingMode::pmPKCS7), std::out_of_range);
  // Empty data is refused by cmCbCMormot and by CBC with zero padding.
  EXPECT_THROW(encrypt({}, kKey256, kIv, TChainingMode::cmCbCMormot, TPaddingMode::pmPKCS7), std::out_of_range);
  EXPECT_THROW(encrypt({}, kKey256, kIv, TChainingMode::cmCBC, TPaddingMode::pmZeroPadding), std::out_of_range);
  // Empty data padded by PKCS #7 is a whole block to encrypt.
  EXPECT_EQ(encrypt({}, kKey256, kIv, TChainingMode::cmCBC, TPaddingMode::pmPKCS7).size(), 16u);
  // A longer key or vector is used by its leading bytes.
  TBytes longKey = kKey256;
  longKey.push_back(0x99);
  TBytes longIv = kIv;
  longIv.push_back(0x99);
  // The extra 33rd key byte and 17th vector byte are ignored, so the standard answer still comes
  // out.
  EXPECT_EQ(ToHex(encrypt(kPlain, longKey, longIv, TChainingMode::cmCBC, TPaddingMode::pmZeroPadding)), kCbc256);
}

TEST(TAES, CbcWithARandomFirstBlockRoundTripsAndDiffersEachTime) {
  const TBytes data = Prefix(kPlain, 37);
  const TBytes a = TAES::EncryptCBC(data, kKey256, 256, TPaddingMode::pmPKCS7);
  const TBytes b = TAES::EncryptCBC(data, kKey256, 256, TPaddingMode::pmPKCS7);
  // 37 bytes padded by PKCS #7 make 48, and the output is 16 bytes longer again. Two encryptions
  // of the same data differ, yet each decrypts to the data.
  EXPECT_EQ(a.size(), 16u + 48u);
  EXPECT_NE(a, b);
  EXPECT_EQ(TAES::DecryptCBC(a, kKey256, 256, TPaddingMode::pmPKCS7), data);
  EXPECT_EQ(TAES::DecryptCBC(b, kKey256, 256, TPaddingMode::pmPKCS7), data);
  // Empty input has no first block to read back and throws.
  EXPECT_THROW(TAES::DecryptCBC({}, kKey256, 256, TPaddingMode::pmZeroPadding), BlockCipherError);
}

}  // namespace
}  // namespace kv::kvlib
