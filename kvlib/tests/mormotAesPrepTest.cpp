/*
 * Checks the AES helper tables and byte routines. These are the computed pad of
 * inverse-then-forward round tables with the two S-boxes, XOR of data with that pad from a
 * wrapping offset, plain XOR of two buffers, and the fixed-size key buffer that SHA256Prepare
 * fills. Whole-table checks compare SHA-256 digests, made with libgcrypt, against values from the
 * reference script.
 */
#include "mormotAesPrep.h"

#include <gcrypt.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "AesDcpCryptWrapper.h"
#include "AesDcpCryptWrapperTestSupport.h"

namespace kv::kvlib {
namespace {

using testing::ToHex;

std::string Sha256Hex(const std::uint8_t* p, std::size_t n) {
  // libgcrypt is set up before hashing; the SHA-256 digest is 32 bytes.
  InitGcrypt();
  std::uint8_t digest[32];
  gcry_md_hash_buffer(GCRY_MD_SHA256, digest, p, n);
  return ToHex(digest, 32);
}

TEST(AesStaticTables, PadIsTheInverseThenForwardRoundTables) {
  const auto& t = ComputeAesStaticTables();
  EXPECT_EQ(ToHex(t.Pad(), 8), "51f4a7507e416553");         // Td0[0], Td0[1]
  // Te0 starts 4096 bytes in, halfway through the 8192-byte pad, after the inverse tables.
  EXPECT_EQ(ToHex(t.Pad() + 4096, 4), "c66363a5");          // Te0[0]
  // Te1[0] holds Te0[0]'s bytes with the last one moved to the front: c66363a5 becomes a5c66363.
  EXPECT_EQ(ToHex(t.Te(1, 0), 4), "a5c66363");              // Te1 is Te0 rotated towards the end
  // The whole pad and both S-boxes, as kvlib/tests/nsecureReference.py computes them.
  EXPECT_EQ(Sha256Hex(t.Pad(), kAesPadSize), "6a7b62339ea7bc0e0e42b9f8f52b6f83a9a7e6db1fb410c26e9450be1443cb98");
  // Hashing 512 bytes from SBox() covers both 256-byte boxes, so the inverse box must lie right
  // after the forward one.
  EXPECT_EQ(Sha256Hex(t.SBox(), 512), "e94e8e08c68e0bb5d7866f94a033e89b46531e0e1207f5da8349332c186b7c78");
}

TEST(AesStaticTables, SBoxesAreTheAesSubstitutionAndItsInverse) {
  const auto& t = ComputeAesStaticTables();
  EXPECT_EQ(t.SBox()[0x00], 0x63);
  EXPECT_EQ(t.SBox()[0x53], 0xED);
  EXPECT_EQ(t.InvSBox()[0x63], 0x00);
  // Every one of the 256 bytes must come back through the inverse box.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(t.InvSBox()[t.SBox()[i]], i);
}

TEST(XorOffset, XorsWithThePadAtItsPositionAndWrapsAtTheEnd) {
  const std::uint8_t* pad = ComputeAesStaticTables().Pad();
  std::vector<std::uint8_t> data(4, 0);
  // From offset 8190 the four bytes use pad[8190] and pad[8191], then wrap to pad[0] and pad[1].
  // The data starts at zero, so it ends equal to those pad bytes.
  XorOffset(data.data(), 8190, 4);
  EXPECT_EQ(data, (std::vector<std::uint8_t>{pad[8190], pad[8191], pad[0], pad[1]}));
  EXPECT_EQ(ToHex(data), "3a2c51f4");

  // An index beyond the pad counts modulo its size; a long run wraps as often as needed.
  std::vector<std::uint8_t> longRun(20000, 0xAA);
  // 3 * kAesPadSize + 5 acts as offset 5, and the 20000 bytes wrap past the end of the pad twice;
  // every 997th byte is sampled.
  XorOffset(longRun.data(), 3 * kAesPadSize + 5, static_cast<std::ptrdiff_t>(longRun.size()));
  for (std::size_t k = 0; k < longRun.size(); k += 997)
    ASSERT_EQ(longRun[k], 0xAA ^ pad[(5 + k) % kAesPadSize]) << k;

  std::vector<std::uint8_t> untouched(3, 7);
  // Zero and negative lengths must leave the buffer untouched.
  XorOffset(untouched.data(), 0, 0);
  XorOffset(untouched.data(), 0, -1);
  EXPECT_EQ(untouched, std::vector<std::uint8_t>(3, 7));
}

TEST(XorMemory, XorsEveryByteIncludingAnUnalignedTail) {
  for (std::ptrdiff_t n : {0, 1, 3, 4, 5, 11}) {
    std::vector<std::uint8_t> dest(12, 0x0F), src(12);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 16 + 1);
    // n values of 0, 1, 3, 4, 5 and 11 cover an empty run, runs just under and just over four
    // bytes, and a longer one. Bytes outside 1..n must keep 0x0F.
    XorMemory(dest.data() + 1, src.data() + 1, n);  // unaligned on purpose
    for (std::ptrdiff_t i = 0; i < 12; ++i)
      EXPECT_EQ(dest[i], (i >= 1 && i <= n) ? (0x0F ^ src[i]) : 0x0F) << n << " " << i;
  }
}

TEST(SHA256Prepare, FillsAfterTheKeyWithItsLength) {
  const std::string key64(64, 'k');
  const auto p = SHA256Prepare(key64);
  EXPECT_EQ(std::string(p.begin(), p.begin() + 64), key64);
  // The bytes after the key hold its length: a 64-byte key gives 0x40 in each of the remaining 192
  // bytes.
  for (std::size_t i = 64; i < 256; ++i) ASSERT_EQ(p[i], 0x40) << i;

  const auto empty = SHA256Prepare("");
  // An empty key has length 0, so all 256 bytes are zero.
  for (auto b : empty) ASSERT_EQ(b, 0);

  std::string key256(256, 'x');
  // The last byte differs from the rest, so a dropped or shifted final byte would show.
  key256[255] = 'y';
  const auto full = SHA256Prepare(key256);
  EXPECT_EQ(std::string(full.begin(), full.end()), key256);
}

TEST(SHA256Prepare, RefusesAKeyLongerThan256Bytes) {
  // 257 bytes do not fit the 256-byte buffer.
  EXPECT_THROW(SHA256Prepare(std::string(257, 'x')), std::length_error);
}

}  // namespace
}  // namespace kv::kvlib
