// Helpers of the stored-password protection: the AES round tables whose first
// 8 192 bytes serve as a fixed, position-indexed pad for the tail of a message,
// the XOR routines that apply it, and the 256-byte form of a key text that is
// hashed into an AES-256 key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kv::kvlib {

inline constexpr std::ptrdiff_t kAesPadSize = 8192;

// The AES lookup tables laid out one after the other: Td0..Td3, Te0..Te3
// (256 entries of 4 bytes each, bytes in memory order), then SBox and InvSBox.
// The first eight tables are the pad.
struct AesStaticTables {
  static constexpr std::size_t kTableBytes = 256 * 4;
  static constexpr std::size_t kTdOffset = 0;
  static constexpr std::size_t kTeOffset = 4 * kTableBytes;
  static constexpr std::size_t kSBoxOffset = 8 * kTableBytes;
  static constexpr std::size_t kInvSBoxOffset = kSBoxOffset + 256;

  std::array<std::uint8_t, kInvSBoxOffset + 256> bytes{};

  const std::uint8_t* Pad() const { return bytes.data(); }
  const std::uint8_t* SBox() const { return bytes.data() + kSBoxOffset; }
  const std::uint8_t* InvSBox() const { return bytes.data() + kInvSBoxOffset; }
  // Entry `i` (4 bytes) of Te0..Te3 / Td0..Td3.
  const std::uint8_t* Te(int table, int i) const { return bytes.data() + kTeOffset + table * kTableBytes + i * 4; }
  const std::uint8_t* Td(int table, int i) const { return bytes.data() + kTdOffset + table * kTableBytes + i * 4; }
};

// The tables, built once from GF(2^8) arithmetic; read-only afterwards.
const AesStaticTables& ComputeAesStaticTables();

// Dest XOR= Source over `size` bytes; a size of 0 or less does nothing.
void XorMemory(void* Dest, const void* Source, std::ptrdiff_t size);

// XORs `Count` bytes at `P` with the pad: byte k with pad byte
// (Index + k) mod 8 192. A count of 0 or less does nothing.
void XorOffset(std::uint8_t* P, std::ptrdiff_t Index, std::ptrdiff_t Count);

// 256 bytes: a key of n < 256 bytes followed by 256 - n bytes of value n, or a
// 256-byte key unchanged. `key` holds the 8-bit (code page) bytes of the key
// text. Throws std::length_error for a key longer than 256 bytes.
std::array<std::uint8_t, 256> SHA256Prepare(std::string_view key);

}  // namespace kv::kvlib
