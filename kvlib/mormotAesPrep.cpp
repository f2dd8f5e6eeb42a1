/*
 * Builds the AES lookup tables at compile time from GF(2^8) arithmetic and keeps them in one
 * constant. The first 8 192 bytes of that constant double as the XOR pad that XorOffset wraps
 * around. SHA256Prepare is independent of the tables and shapes a key text into 256 bytes.
 */
#include "mormotAesPrep.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace kv::kvlib {
namespace {

// Product in GF(2^8) with the AES polynomial x^8 + x^4 + x^3 + x + 1.
constexpr std::uint8_t Mul(std::uint8_t a, std::uint8_t b) {
  std::uint8_t r = 0;
  while (b != 0) {
    if (b & 1) r ^= a;
    // Doubles a each step; when the top bit shifts out, 0x1B folds it back in, so Mul(0x80, 2) is
    // 0x1B.
    a = static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
    b >>= 1;
  }
  return r;
}

constexpr std::uint8_t Rotl8(std::uint8_t x, int n) {
  return static_cast<std::uint8_t>((x << n) | (x >> (8 - n)));
}

// Writes `entry` into table `table` and its three rotations (towards the end
// of the entry) into the three tables that follow.
constexpr void PutRotations(AesStaticTables& t, std::size_t base, int i, const std::uint8_t (&entry)[4]) {
  for (int rot = 0; rot < 4; ++rot)
    for (int k = 0; k < 4; ++k)
      t.bytes[base + rot * AesStaticTables::kTableBytes + i * 4 + (k + rot) % 4] = entry[k];
}

constexpr AesStaticTables BuildTables() {
  AesStaticTables t{};
  std::uint8_t pow[256]{};
  std::uint8_t log[256]{};
  std::uint8_t x = 1;
  for (int i = 0; i < 256; ++i) {
    pow[i] = x;
    log[x] = static_cast<std::uint8_t>(i);
    // 3 generates all 255 nonzero elements. At i = 255 the cycle returns to 1 and log[1] becomes
    // 255, which still gives 1 as its own inverse.
    x = Mul(x, 3);
  }

  std::uint8_t* sbox = t.bytes.data() + AesStaticTables::kSBoxOffset;
  std::uint8_t* inv = t.bytes.data() + AesStaticTables::kInvSBoxOffset;
  sbox[0] = 0x63;
  inv[0x63] = 0;
  for (int i = 1; i < 256; ++i) {
    const std::uint8_t y = pow[255 - log[i]];
    // Takes the inverse, then applies the affine step: for i = 1 the inverse is 1, the rotations
    // give 1 ^ 2 ^ 4 ^ 8 ^ 16 = 0x1F, and 0x1F ^ 0x63 = 0x7C.
    const std::uint8_t s = y ^ Rotl8(y, 1) ^ Rotl8(y, 2) ^ Rotl8(y, 3) ^ Rotl8(y, 4) ^ 0x63;
    sbox[i] = s;
    inv[s] = static_cast<std::uint8_t>(i);
  }

  for (int i = 0; i < 256; ++i) {
    const std::uint8_t s = sbox[i];
    const std::uint8_t te[4] = {Mul(s, 2), s, s, Mul(s, 3)};
    PutRotations(t, AesStaticTables::kTeOffset, i, te);
    const std::uint8_t v = inv[i];
    const std::uint8_t td[4] = {Mul(v, 0x0E), Mul(v, 0x09), Mul(v, 0x0D), Mul(v, 0x0B)};
    PutRotations(t, AesStaticTables::kTdOffset, i, td);
  }
  return t;
}

constexpr AesStaticTables kTables = BuildTables();

}  // namespace

const AesStaticTables& ComputeAesStaticTables() { return kTables; }

void XorMemory(void* Dest, const void* Source, std::ptrdiff_t size) {
  auto* d = static_cast<std::uint8_t*>(Dest);
  const auto* s = static_cast<const std::uint8_t*>(Source);
  // XORs whole words through memcpy, which places no alignment demands, then handles the 0 to 3
  // remaining bytes one at a time.
  for (; size >= 4; size -= 4, d += 4, s += 4) {
    std::uint32_t a, b;
    std::memcpy(&a, d, 4);
    std::memcpy(&b, s, 4);
    a ^= b;
    std::memcpy(d, &a, 4);
  }
  for (; size > 0; --size) *d++ ^= *s++;
}

void XorOffset(std::uint8_t* P, std::ptrdiff_t Index, std::ptrdiff_t Count) {
  const std::uint8_t* pad = kTables.Pad();
  while (Count > 0) {
    Index &= kAesPadSize - 1;
    // The mask wraps the index into the pad: from Index 8 190 with Count 5, the first chunk is 2
    // bytes, then 3 more from pad byte 0.
    const std::ptrdiff_t chunk = std::min(Count, kAesPadSize - Index);
    XorMemory(P, pad + Index, chunk);
    P += chunk;
    Index += chunk;
    Count -= chunk;
  }
}

std::array<std::uint8_t, 256> SHA256Prepare(std::string_view key) {
  if (key.size() > 256)
    throw std::length_error("SHA256Prepare: the key text is " + std::to_string(key.size()) +
                            " bytes long; at most 256 bytes fit");
  std::array<std::uint8_t, 256> out;
  out.fill(static_cast<std::uint8_t>(key.size()));  // a 256-byte key overwrites all of it
  std::memcpy(out.data(), key.data(), key.size());
  return out;
}

}  // namespace kv::kvlib
