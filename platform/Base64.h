// Base64 (standard alphabet, "=" padding) as the stored-password protection
// writes and reads it: optional CR LF wrapping after a fixed number of output
// characters, and a lenient decoder that skips anything outside the alphabet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv::base64 {

// The line length of the MIME form the protected texts use.
inline constexpr std::size_t kMimeLineLength = 76;

// With `lineLength` 0 the result is one line. Otherwise CR LF follows every
// `lineLength` output characters as soon as a line is full, so an output whose
// length is a multiple of `lineLength` ends with CR LF and a shorter last line
// has none.
std::string Encode(std::span<const std::uint8_t> bytes, std::size_t lineLength = 0);

// Decodes what the alphabet characters of `text` hold. Every other character
// (line breaks, blanks, stray bytes, and "=" wherever it stands) is skipped.
// A trailing group too short to hold a whole byte is dropped, which is what
// makes the padding of a complete text fall away. Never throws.
std::vector<std::uint8_t> Decode(std::string_view text);

}  // namespace kv::base64
