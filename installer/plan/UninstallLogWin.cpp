// An uninstall on this machine: files and folders through the file API, the
// registry in the view this 32-bit process has, the shell's folders it never
// deletes, and the uninstall entries of the other installations, whose logs
// say what they still use.
#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>

#include "FileBytes.h"
#include "InstallRunLogs.h"
#include "PathIdentity.h"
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

// The system's words for a failure; nothing for success and for what was
// not there to undo.
std::string Outcome(DWORD code) {
  if (code == ERROR_SUCCESS || code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return {};
  return win::ErrorText(code) + " (" + std::to_string(code) + ")";
}

class WinUninstallSystem : public UninstallSystem {
 public:
  bool FileExists(const std::string& path) override { return FileAttributesSayFile(path); }
  std::string DeleteFileForced(const std::string& path) override {
    const std::wstring wide = Widen(path);
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_ARCHIVE);
    return DeleteFileW(wide.c_str()) ? std::string() : Outcome(GetLastError());
  }
  bool FolderExists(const std::string& path) override { return FileAttributesSayFolder(path); }
  std::string RemoveEmptyFolder(const std::string& path) override {
    if (RemoveDirectoryW(Widen(path).c_str())) return {};
    const DWORD code = GetLastError();
    // A folder that still holds something stays by design.
    return code == ERROR_DIR_NOT_EMPTY ? std::string() : Outcome(code);
  }
  std::string DeleteRegValue(RootKey root, const std::string& key, const std::string& valueName) override {
    win::RegKey k;
    const LONG opened = k.Open(RootKeyHandle(root), key, KEY_SET_VALUE);
    if (opened != ERROR_SUCCESS) return Outcome(static_cast<DWORD>(opened));
    return Outcome(static_cast<DWORD>(RegDeleteValueW(k.Get(), Widen(valueName).c_str())));
  }
  bool RegKeyExists(RootKey root, const std::string& key) override {
    win::RegKey k;
    return k.Open(RootKeyHandle(root), key, KEY_READ) == ERROR_SUCCESS;
  }
  std::string RemoveEmptyRegKey(RootKey root, const std::string& key) override {
    {
      // A key that still holds a value or a key that no record names stays.
      win::RegKey k;
      const LONG opened = k.Open(RootKeyHandle(root), key, KEY_READ);
      if (opened != ERROR_SUCCESS) return Outcome(static_cast<DWORD>(opened));
      DWORD subKeys = 0;
      DWORD values = 0;
      const LONG asked = RegQueryInfoKeyW(k.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                                          nullptr, nullptr, nullptr, nullptr);
      if (asked != ERROR_SUCCESS) return Outcome(static_cast<DWORD>(asked));
      if (subKeys != 0 || values != 0) return {};
    }
    // Deleted in the 32-bit view, the one the installation wrote.
    const std::size_t slash = key.find_last_of('\\');
    const std::string parentPath = slash == std::string::npos ? std::string() : key.substr(0, slash);
    win::RegKey parent;
    const LONG opened = parent.Open(RootKeyHandle(root), parentPath, KEY_ALL_ACCESS);
    if (opened != ERROR_SUCCESS) return Outcome(static_cast<DWORD>(opened));
    return Outcome(static_cast<DWORD>(RegDeleteKeyExW(
        parent.Get(), Widen(key.substr(slash == std::string::npos ? 0 : slash + 1)).c_str(), KEY_WOW64_32KEY, 0)));
  }
  paths::PathSystem& Paths() override { return paths::SystemPaths(); }
};

// The logs this engine's uninstall entries name (32-bit view).
std::vector<std::string> UninstallEntryLogs() {
  std::vector<std::string> logs;
  win::RegKey entries;
  if (entries.Open(HKEY_LOCAL_MACHINE, kUninstallKeyPrefix, KEY_READ) != ERROR_SUCCESS) return logs;
  const std::string engine = paths::UpperPathName(ExpandVariables(kSharedEngineCopy));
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
    if (paths::UpperPathName(command).find(engine) == std::string::npos) continue;
    logs.push_back(UninstallLogPathFromCommand(command));
  }
  return logs;
}

std::string ShellFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
  return Narrow(path);
}

std::string KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::string folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) folder = Narrow(path);
  CoTaskMemFree(path);
  return folder;
}

}  // namespace

UninstallSystem& SystemUninstall() {
  static WinUninstallSystem system;
  return system;
}

UninstallActionList OtherInstallationsActions(const std::string& ownLogPath) {
  UninstallActionList actions;
  for (const auto& log : OtherInstallationsLogs(UninstallEntryLogs(), ownLogPath, paths::SystemPaths())) {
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

std::vector<std::string> ShellKnownFolders() {
  std::vector<std::string> folders;
  for (const int csidl :
       {CSIDL_PROFILE, CSIDL_PERSONAL, CSIDL_MYMUSIC, CSIDL_MYPICTURES, CSIDL_MYVIDEO, CSIDL_DESKTOPDIRECTORY,
        CSIDL_FAVORITES, CSIDL_STARTMENU, CSIDL_PROGRAMS, CSIDL_STARTUP, CSIDL_APPDATA, CSIDL_LOCAL_APPDATA,
        CSIDL_COMMON_DOCUMENTS, CSIDL_COMMON_MUSIC, CSIDL_COMMON_PICTURES, CSIDL_COMMON_VIDEO,
        CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_FAVORITES, CSIDL_COMMON_STARTMENU, CSIDL_COMMON_PROGRAMS,
        CSIDL_COMMON_STARTUP, CSIDL_COMMON_APPDATA}) {
    folders.push_back(ShellFolder(csidl));
  }
  // Folders the shell names only by their known-folder identity.
  for (const KNOWNFOLDERID* id : {&FOLDERID_Downloads, &FOLDERID_PublicDownloads, &FOLDERID_Public,
                                  &FOLDERID_UserProfiles}) {
    folders.push_back(KnownFolder(*id));
  }
  std::erase_if(folders, [](const std::string& folder) { return text::IsBlank(folder); });
  return folders;
}

UninstallScope MachineUninstallScope(const std::string& ownLogPath) {
  UninstallScope scope;
  scope.ProtectedFolders = WellKnownFolders();
  for (auto& folder : ShellKnownFolders()) scope.ProtectedFolders.push_back(std::move(folder));
  scope.InUseByOthers = OtherInstallationsActions(ownLogPath);
  return scope;
}

}  // namespace kv::installer

// ---- the log's files ------------------------------------------------------------

namespace kv::installer {

namespace {

std::string Words(DWORD code) { return win::ErrorText(code) + " (" + std::to_string(code) + ")"; }

// Writes all the bytes and has them on the disk.
std::optional<std::string> WriteAllFlushed(HANDLE file, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>((std::min<std::size_t>)(bytes.size() - done, 1u << 20));
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) return Words(GetLastError());
    if (written == 0) return Words(ERROR_DISK_FULL);
    done += written;
  }
  if (!FlushFileBuffers(file)) return Words(GetLastError());
  return std::nullopt;
}

class WinUninstallLogFiles : public UninstallLogFiles {
 public:
  bool Read(const std::string& path, std::string& bytes) override { return ReadFileBytes(path, bytes); }

  std::optional<std::string> MakeFolders(const std::string& folder) override {
    for (const std::string& part : MissingFolders(folder, FileAttributesSayFolder)) {
      if (!CreateDirectoryW(Widen(part).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return Words(GetLastError());
    }
    return std::nullopt;
  }

  std::optional<std::string> AppendFlushed(const std::string& path, std::string_view bytes) override {
    win::UniqueHandle file(CreateFileW(Widen(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return Words(GetLastError());
    return WriteAllFlushed(file.Get(), bytes);
  }

  std::optional<std::string> Replace(const std::string& path, std::string_view bytes) override {
    const std::wstring temporary = Widen(path + ".new");
    std::optional<std::string> failure;
    {
      win::UniqueHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
      if (!file.Valid()) return Words(GetLastError());
      failure = WriteAllFlushed(file.Get(), bytes);
    }
    if (!failure && !MoveFileExW(temporary.c_str(), Widen(path).c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      failure = Words(GetLastError());
    if (failure) DeleteFileW(temporary.c_str());
    return failure;
  }
};

}  // namespace

UninstallLogFiles& SystemUninstallLogFiles() {
  static WinUninstallLogFiles files;
  return files;
}

}  // namespace kv::installer
