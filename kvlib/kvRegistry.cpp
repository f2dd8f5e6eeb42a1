/*
 * Reads and writes one registry string value through a key opened with only the rights the call
 * needs. Every failure, including an exception, ends in the default when reading and in silence
 * when writing.
 */
#include "kvRegistry.h"

#include <vector>

#include "Win32Handles.h"
#include "Win32Text.h"

namespace kv::kvlib {
namespace {

// Key paths are relative to the root; a leading "\" is tolerated.
win::RegKey openKey(HKEY root, std::string_view path, REGSAM access) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  win::RegKey key;
  key.Open(root, std::string(path), access);
  return key;
}

}  // namespace

std::string regReadString(HKEY osztaly, std::string_view Key, std::string_view ValueName, std::string_view Default) {
  try {
    win::RegKey key = openKey(osztaly, Key, KEY_READ);
    if (!key) return std::string(Default);
    const std::wstring name = win::Widen(ValueName);
    // Makes up to four tries, each asking for the size and then reading. A value that grew in the
    // meantime starts the next try, and after four tries the default is returned.
    for (int attempt = 0; attempt < 4; ++attempt) {
      DWORD type = 0, size = 0;
      if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
      if (type != REG_SZ && type != REG_EXPAND_SZ) break;
      // Allocates one wide character beyond the reported size and keeps it out of the read: 10
      // bytes give a buffer of 6 characters and a request of 10 bytes.
      std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
      DWORD got = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
      const LONG rc = RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type,
                                       reinterpret_cast<BYTE*>(buffer.data()), &got);
      if (rc == ERROR_MORE_DATA) continue;  // the value grew in between
      if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) break;
      // The stored data need not end with a terminator, nor stop at the first.
      size_t len = got / sizeof(wchar_t);
      while (len > 0 && buffer[len - 1] == L'\0') --len;
      return win::Narrow(std::wstring_view(buffer.data(), len));
    }
  } catch (...) {
  }
  return std::string(Default);
}

void regWriteString(HKEY osztaly, std::string_view Key, std::string_view ValueName, std::string_view value) {
  try {
    win::RegKey key = openKey(osztaly, Key, KEY_WRITE);
    if (!key) return;
    const std::wstring data = win::Widen(value);
    // The size counts the terminator, so "ab" is stored as 6 bytes.
    RegSetValueExW(key.Get(), win::Widen(ValueName).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  } catch (...) {
  }
}

}  // namespace kv::kvlib
