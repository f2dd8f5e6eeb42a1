/*
 * Converts between strings and byte arrays byte for byte, each char becoming one byte unchanged;
 * an empty string is refused with std::out_of_range.
 */
#include "kvBaseNoDbStreamNByteFuncs.h"

#include <stdexcept>

namespace kv::kvlib {

TBytes ConvertStrTOByte2(std::string_view istr) {
  if (istr.empty()) throw std::out_of_range("ConvertStrTOByte2: the text is empty");
  return TBytes(istr.begin(), istr.end());
}

std::string ConvertByteToStr2(const TBytes& Bytes) { return std::string(Bytes.begin(), Bytes.end()); }

}  // namespace kv::kvlib
