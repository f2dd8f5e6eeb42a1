/*
 * Converts between UTF-8 and wide strings through the portable UTF-16 conversions, and turns a
 * Win32 error code into the system's message.
 */
#include "Win32Text.h"

#include <windows.h>

#include "TextEncoding.h"

namespace kv::win {

std::wstring Widen(std::string_view utf8) {
  const std::u16string w = text::Utf8ToUtf16(utf8);
  // Each UTF-16 unit is copied into a wchar_t, which is 16 bits on Windows.
  return std::wstring(w.begin(), w.end());
}

std::string Narrow(std::wstring_view wide) {
  return text::Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

std::string ErrorText(unsigned long code) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = n ? Narrow(std::wstring_view(buffer, n)) : std::string();
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  // With no message from the system, or only line ends and blanks, the code itself is named, as in
  // "error 5".
  if (text.empty()) text = "error " + std::to_string(code);
  return text;
}

}  // namespace kv::win
