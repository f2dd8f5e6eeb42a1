// The Windows half of the base library's text routines: GUIDs, the process's
// command line, the user's time separator and the system's ANSI code page.
#include <windows.h>
#include <objbase.h>

#include "Win32Text.h"
#include "kvBaseNoDbStringFuncs.h"

namespace kv::kvlib {

std::string getGuid() {
  GUID guid;
  if (FAILED(CoCreateGuid(&guid))) return {};
  wchar_t buffer[40];
  if (StringFromGUID2(guid, buffer, 40) != 39) return {};
  return win::Narrow(buffer);
}

TStrings appArguments() { return splitCommandLine(win::Narrow(GetCommandLineW())); }

std::string utf8ToSystemAnsi(std::string_view utf8) {
  const std::wstring wide = win::Widen(utf8);
  if (wide.empty()) return {};
  const UINT cp = GetACP();
  // No best-fit mapping: a character the code page lacks becomes its default
  // character, never a look-alike letter.
  const DWORD flags = cp == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int n = WideCharToMultiByte(cp, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    WideCharToMultiByte(cp, flags, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  }
  return out;
}

std::string systemAnsiToUtf8(std::string_view ansi) {
  if (ansi.empty()) return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), n);
  return win::Narrow(wide);
}

char localTimeSeparator(char fallback) {
  wchar_t separator[8] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, separator, 8) > 1 && separator[0] < 0x80) {
    return static_cast<char>(separator[0]);
  }
  return fallback;
}

}  // namespace kv::kvlib
