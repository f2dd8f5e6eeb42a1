// The system registry the engine reads (the shell folders, the program-files
// folders, RegistryDefaultPath, the fonts folder): read-only, in the view
// this 32-bit process has of HKEY_LOCAL_MACHINE\Software.
#include <windows.h>

#include <cstring>
#include <vector>

#include "Registry.h"
#include "RegistryRootsWin.h"
#include "Win32Handles.h"
#include "Win32Text.h"

namespace kv::installer {

namespace {

// The value's type and raw data; false when it is absent or unreadable.
bool QueryValue(HKEY key, const std::wstring& name, DWORD& type, std::vector<BYTE>& data) {
  DWORD size = 0;
  if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  // The value may grow between the two calls; ask again until it fits.
  for (int attempt = 0; attempt < 4; ++attempt) {
    data.resize(size);
    DWORD got = size;
    const LONG rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.empty() ? nullptr : data.data(), &got);
    if (rc == ERROR_SUCCESS) {
      data.resize(got);
      return true;
    }
    if (rc != ERROR_MORE_DATA) return false;
    size = got;
  }
  return false;
}

// Registry strings need not end with a NUL, and may hold one early: the
// value is the text up to the first NUL.
std::string StringData(const std::vector<BYTE>& data) {
  std::wstring text(data.size() / sizeof(wchar_t), L'\0');
  if (!text.empty()) memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
  const auto nul = text.find(L'\0');
  if (nul != std::wstring::npos) text.resize(nul);
  return win::Narrow(text);
}

class WindowsRegistry : public RegistryReader {
 public:
  RegistryValue ReadValue(RootKey root, const std::string& keyPath, const std::string& valueName) const override {
    const HKEY rootHandle = RootKeyHandle(root);
    if (!rootHandle) return {};
    // Read-only, in the default view of this 32-bit process: the script's
    // registry paths mean what a 32-bit program sees.
    win::RegKey key;
    if (key.Open(rootHandle, keyPath, KEY_READ, win::RegistryView::Default32) != ERROR_SUCCESS) return {};
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    if (!QueryValue(key.Get(), win::Widen(valueName), type, data)) return {};
    RegistryValue value;
    switch (type) {
      case REG_SZ:
      case REG_EXPAND_SZ:
        value.kind = RegistryValue::Kind::String;
        value.text = StringData(data);
        break;
      case REG_DWORD:
        if (data.size() != sizeof(DWORD)) return {};
        value.kind = RegistryValue::Kind::Integer;
        memcpy(&value.number, data.data(), sizeof(DWORD));
        break;
      case REG_BINARY:
        value.kind = RegistryValue::Kind::Binary;
        break;
      default:  // multi-string, 64-bit integer, none, ...: not a value the engine reads
        return {};
    }
    return value;
  }
};

}  // namespace

const RegistryReader& SystemRegistry() {
  static const WindowsRegistry registry;
  return registry;
}

}  // namespace kv::installer
