/*
 * Opens, creates and closes the key a RegKey holds, and reads and writes single values, converting
 * UTF-8 names and data to UTF-16 for the wide registry calls. Open and Create first close any key
 * already held, so one RegKey can be reused.
 */
#include "Win32Handles.h"

#include "Win32Text.h"

namespace kv::win {
namespace {

REGSAM WithView(REGSAM access, RegistryView view) {
  // Default32 adds no flag, leaving the process's own view.
  return view == RegistryView::Force64 ? (access | KEY_WOW64_64KEY) : access;
}

}  // namespace

LONG RegKey::Open(HKEY root, const std::string& path, REGSAM access, RegistryView view) {
  Close();
  return RegOpenKeyExW(root, Widen(path).c_str(), 0, WithView(access, view), &key_);
}

LONG RegKey::Create(HKEY root, const std::string& path, REGSAM access, RegistryView view) {
  Close();
  return RegCreateKeyExW(root, Widen(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, WithView(access, view),
                         nullptr, &key_, nullptr);
}

void RegKey::Close() {
  if (key_) RegCloseKey(key_);
  key_ = nullptr;
}

std::optional<DWORD> ReadDwordValue(const RegKey& key, const wchar_t* name) {
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof(value);
  // The size check turns away a REG_DWORD stored shorter than four bytes.
  if (RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof(value)) {
    return std::nullopt;
  }
  return value;
}

LONG WriteStringValue(const RegKey& key, const std::string& name, const std::string& value) {
  const std::wstring data = Widen(value);
  // The length counts the terminating null, in bytes.
  return RegSetValueExW(key.Get(), Widen(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                        static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

}  // namespace kv::win
