// An uninstall on this machine: files and folders through the file API, the
// registry in the view this 32-bit process has, and the uninstall entries of
// the other installations, whose logs say what they still use.
#include <windows.h>

#include "InstallRunLogs.h"
#include "RegistryRootsWin.h"
#include "Shortcuts.h"
#include "TextEncoding.h"
#include "UninstallLog.h"
#include "Win32Handles.h"
#include "Win32Text.h"
#include "w32Utils.h"

namespace kv::installer {

namespace {

using win::Narrow;
using win::Widen;

std::string ReadString(HKEY key, const std::wstring& name) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
  if (type != REG_SZ && type != REG_EXPAND_SZ) return {};
  std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
  DWORD bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
  if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &bytes) !=
      ERROR_SUCCESS)
    return {};
  data.resize(wcsnlen(data.c_str(), data.size()));
  return Narrow(data);
}

class WinUninstallSystem : public UninstallSystem {
 public:
  bool FileExists(const std::string& path) override { return FileAttributesSayFile(path); }
  void DeleteFileForced(const std::string& path) override {
    const std::wstring wide = Widen(path);
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_ARCHIVE);
    DeleteFileW(wide.c_str());
  }
  bool FolderExists(const std::string& path) override { return FileAttributesSayFolder(path); }
  void RemoveEmptyFolder(const std::string& path) override { RemoveDirectoryW(Widen(path).c_str()); }
  void DeleteRegValue(RootKey root, const std::string& key, const std::string& valueName) override {
    win::RegKey k;
    if (k.Open(RootKeyHandle(root), key, KEY_SET_VALUE) == ERROR_SUCCESS)
      RegDeleteValueW(k.Get(), Widen(valueName).c_str());
  }
  bool RegKeyExists(RootKey root, const std::string& key) override {
    win::RegKey k;
    return k.Open(RootKeyHandle(root), key, KEY_READ) == ERROR_SUCCESS;
  }
  void DeleteRegKeyTree(RootKey root, const std::string& key) override {
    // Opened in the 32-bit view, so the tree deleted is the one the
    // installation wrote.
    win::RegKey k;
    if (k.Open(RootKeyHandle(root), key, KEY_ALL_ACCESS) != ERROR_SUCCESS) return;
    RegDeleteTreeW(k.Get(), nullptr);
    k.Close();
    const std::size_t slash = key.find_last_of('\\');
    win::RegKey parent;
    const std::string parentPath = slash == std::string::npos ? std::string() : key.substr(0, slash);
    if (parent.Open(RootKeyHandle(root), parentPath, KEY_ALL_ACCESS) == ERROR_SUCCESS)
      RegDeleteKeyExW(parent.Get(), Widen(key.substr(slash == std::string::npos ? 0 : slash + 1)).c_str(),
                      KEY_WOW64_32KEY, 0);
  }
};

}  // namespace

UninstallSystem& SystemUninstall() {
  static WinUninstallSystem system;
  return system;
}

UninstallActionList OtherInstallationsActions(const std::string& ownLogPath) {
  UninstallActionList actions;
  win::RegKey entries;
  if (entries.Open(HKEY_LOCAL_MACHINE, kUninstallKeyPrefix, KEY_READ) != ERROR_SUCCESS) return actions;
  const std::string own = text::AsciiLower(ownLogPath);
  const std::string engine = text::AsciiLower(ExpandVariables(kSharedEngineCopy));
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD length = 256;
    const LONG rc = RegEnumKeyExW(entries.Get(), i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) continue;
    win::RegKey entry;
    if (entry.Open(entries.Get(), Narrow(name), KEY_READ) != ERROR_SUCCESS) continue;
    const std::string command = ReadString(entry.Get(), L"UninstallString");
    // Only entries of this engine name a log in its format.
    if (text::AsciiLower(command).find(engine) == std::string::npos) continue;
    const std::string log = UninstallLogPathFromCommand(command);
    if (log.empty() || text::AsciiLower(log) == own) continue;
    try {
      ReadUninstallLog(actions, log);
    } catch (const std::exception& error) {
      // A log that cannot be read protects nothing, as if it were missing;
      // it does not stop this uninstallation.
      LogInstallerEvent(error.what());
    }
  }
  return actions;
}

}  // namespace kv::installer
