// Conversions between 8-bit strings (bytes in the system's ANSI code page) and
// byte arrays, as the password protection hands texts to the cipher and back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::kvlib {

// A byte array: the cipher's input and output.
using TBytes = std::vector<std::uint8_t>;

// The string's bytes. Throws std::out_of_range for an empty string: nothing
// protects an empty text.
TBytes ConvertStrTOByte2(std::string_view istr);

// The bytes as an 8-bit string.
std::string ConvertByteToStr2(const TBytes& Bytes);

}  // namespace kv::kvlib
