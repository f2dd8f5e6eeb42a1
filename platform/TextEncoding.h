// Text conversions used at every boundary of both programs: UTF-8 inside,
// UTF-16 for the wide Win32 calls, code page 1250 where a file format says so.
// No Windows API here, so the conversions behave the same in both builds.
#pragma once

#include <string>
#include <string_view>

namespace kv::text {

// Strict UTF-8 check: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// Invalid sequences become U+FFFD; never throws.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Code page 1250 <-> UTF-8. Every byte has a character (the five bytes the
// code page leaves unassigned map to the C1 controls of the same value), so
// Cp1250 -> UTF-8 -> Cp1250 gives the same bytes back. Characters the code
// page cannot hold become '?'.
std::string Cp1250ToUtf8(std::string_view cp1250);
std::string Utf8ToCp1250(std::string_view utf8);

// A text file in code page 1250, or in UTF-8 when it begins with a
// byte-order mark: its text in UTF-8, without the mark.
std::string Cp1250OrMarkedUtf8ToUtf8(std::string_view bytes);
// The text in code page 1250 when the code page holds every character of
// it, else in UTF-8 after a byte-order mark, so that it reads back whole.
std::string Utf8ToCp1250OrMarkedUtf8(std::string_view utf8);

// One code point in code page 1250, or -1 when it has no byte there.
int Cp1250ByteOf(char32_t codePoint);
char32_t Cp1250CharOf(unsigned char byte);

// ASCII-only case folding, as the programs' case-insensitive keys use it.
std::string AsciiUpper(std::string_view s);
std::string AsciiLower(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);

// The text without blanks and control characters (code 32 and below) at
// either end, as both programs trim script values and options.
std::string Trim(std::string_view s);
// The same part of `s`, without a copy.
std::string_view TrimView(std::string_view s);
// Nothing but blanks and control characters.
bool IsBlank(std::string_view s);

}  // namespace kv::text
