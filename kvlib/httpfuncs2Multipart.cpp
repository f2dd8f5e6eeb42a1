/*
 * Builds a multipart/form-data body as one string. The constructor fixes the boundary, and each
 * AddField appends a delimiter, a disposition header and the value. Stream adds the closing
 * delimiter without changing the stored parts, so fields can still be added afterwards.
 */
#include "httpfuncs2Multipart.h"

#include <random>

namespace kv::kvlib {
namespace {

std::string randomBoundary() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device rd;
  std::string out = "--------KelvoraBoundary";
  // Sixteen hex digits are appended, each taken from the low 4 bits of a random_device draw.
  for (int i = 0; i < 16; ++i) out += kHex[rd() & 15];
  return out;
}

// A quote inside a field name would end the name early.
std::string quotedName(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '"') {
      out += "%22";
    } else if (c == '\r' || c == '\n') {
      // A raw CR or LF would end the header line early, so both are escaped like the quote.
      out += c == '\r' ? "%0D" : "%0A";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

TMultipartFormData::TMultipartFormData() : boundary_(randomBoundary()) {}

void TMultipartFormData::AddField(std::string_view name, std::string_view value) {
  parts_ += "--" + boundary_ + "\r\n";
  parts_ += "Content-Disposition: form-data; name=\"" + quotedName(name) + "\"\r\n\r\n";
  parts_ += value;
  parts_ += "\r\n";
}

}  // namespace kv::kvlib
