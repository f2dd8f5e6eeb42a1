/*
 * Converts text between UTF-8, UTF-16 and code page 1250, plus ASCII-only case and blank helpers.
 * Decoding goes through DecodeUtf8, which turns each bad byte into U+FFFD, and encoding through
 * AppendUtf8; the code-page side maps bytes 0x80–0xFF through one 128-entry table both ways. The
 * marked forms pick UTF-8 only when the code page cannot hold the text exactly.
 */
#include "TextEncoding.h"

#include <array>

namespace kv::text {
namespace {

// Code points of bytes 0x80 to 0xFF, at index byte − 0x80; bytes below 0x80 are ASCII and need no
// entry.
constexpr std::array<char16_t, 128> kCp1250High = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at bytes[i]; advances i. Invalid input yields U+FFFD
// and consumes one byte.
char32_t DecodeUtf8(std::string_view bytes, size_t& i, bool& ok) {
  ok = true;
  const auto b0 = static_cast<unsigned char>(bytes[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  // The lead byte fixes the length and the smallest code point that length may carry; continuation
  // bytes (10xxxxxx) and bytes F8–FF leave len 0.
  if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
  else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
  else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
  // A lead byte whose sequence runs past the end, such as a lone C3 as the last byte, gives U+FFFD
  // and moves on one byte.
  if (len == 0 || i + len > bytes.size()) {
    ok = false;
    ++i;
    return kReplacement;
  }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(bytes[i + k]);
    if ((b & 0xC0) != 0x80) {
      ok = false;
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms, values past U+10FFFF and surrogates are refused: C0 80 decodes to 0, below
  // min, giving U+FFFD, and the stray 80 then gives another.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ok = false;
    ++i;
    return kReplacement;
  }
  i += len;
  return cp;
}

// Writes one code point in 1 to 4 bytes; U+00E9 gives C3 A9 (0xE9 >> 6 = 3, 0xE9 & 0x3F = 0x29).
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Only a–z and A–Z change; bytes of multi-byte UTF-8 sequences stay as they are.
char AsciiUpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char AsciiLowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  bool ok = true;
  while (i < bytes.size()) {
    DecodeUtf8(bytes, i, ok);
    if (!ok) return false;
  }
  return true;
}

// Ignores ok: bad bytes come through as U+FFFD. No code point takes more UTF-16 units than UTF-8
// bytes, so the reserve is enough.
std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  size_t i = 0;
  bool ok = true;
  while (i < utf8.size()) {
    const char32_t cp = DecodeUtf8(utf8, i, ok);
    if (cp >= 0x10000) {
      // U+1F600: v = 0xF600, high unit 0xD800 + 0x3D = 0xD83D, low unit 0xDC00 + 0x200 = 0xDE00.
      const char32_t v = cp - 0x10000;
      out += static_cast<char16_t>(0xD800 + (v >> 10));
      out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    // A high surrogate joins the next unit only when that is a low one; any other surrogate
    // becomes U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

char32_t Cp1250CharOf(unsigned char byte) {
  return byte < 0x80 ? byte : kCp1250High[byte - 0x80];
}

// Linear search of the table; −1 when the code point has no byte.
int Cp1250ByteOf(char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<int>(codePoint);
  for (size_t k = 0; k < kCp1250High.size(); ++k) {
    if (kCp1250High[k] == codePoint) return static_cast<int>(0x80 + k);
  }
  return -1;
}

std::string Cp1250ToUtf8(std::string_view cp1250) {
  std::string out;
  out.reserve(cp1250.size() + cp1250.size() / 4);
  for (char c : cp1250) AppendUtf8(out, Cp1250CharOf(static_cast<unsigned char>(c)));
  return out;
}

namespace {
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
}  // namespace

std::string Cp1250OrMarkedUtf8ToUtf8(std::string_view bytes) {
  // A marked input is returned past its mark without checking that the rest is valid UTF-8.
  if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark) return std::string(bytes.substr(kUtf8Mark.size()));
  return Cp1250ToUtf8(bytes);
}

std::string Utf8ToCp1250OrMarkedUtf8(std::string_view utf8) {
  std::string cp1250 = Utf8ToCp1250(utf8);
  // The round trip matches only when every code point has a byte, since one without becomes '?';
  // an empty input stays empty and unmarked.
  if (IsValidUtf8(utf8) && Cp1250ToUtf8(cp1250) == utf8) return cp1250;
  std::string marked(kUtf8Mark);
  marked += utf8;
  return marked;
}

std::string Utf8ToCp1250(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  bool ok = true;
  while (i < utf8.size()) {
    const char32_t cp = DecodeUtf8(utf8, i, ok);
    const int b = Cp1250ByteOf(cp);
    // A code point with no byte, including U+FFFD from a bad byte, becomes '?'.
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiUpperChar(c);
  return out;
}

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLowerChar(c);
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    if (AsciiUpperChar(a[k]) != AsciiUpperChar(b[k])) return false;
  }
  return true;
}

// Every byte up to space, control characters included, is trimmed; the view points into s, which
// must outlive it.
std::string_view TrimView(std::string_view s) {
  size_t begin = 0;
  size_t end = s.size();
  while (begin < end && static_cast<unsigned char>(s[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(s[end - 1]) <= ' ') --end;
  return s.substr(begin, end - begin);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

// True for an empty string as well.
bool IsBlank(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) > ' ') return false;
  }
  return true;
}

}  // namespace kv::text
