// An uninstall on this machine: files and folders through the file API, the
// registry in the view this 32-bit process has, the shell's folders it never
// deletes, and the uninstall entries of the other installations, whose logs
// say what they still use.
#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <cwchar>
#include <set>

#include "FileBytes.h"
#include "FileCopy.h"
#include "InstallRunLogs.h"
#include "PathIdentity.h"
#include "RegistryRootsWin.h"
#include "Shortcuts.h"
#include "TextEncoding.h"
#include "UninstallLog.h"
#include "UninstallLogParts.h"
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

// The logs an entry's list of installations names.
std::vector<std::string> ListedLogs(HKEY entry) {
  std::vector<std::string> logs;
  win::RegKey listed;
  if (listed.Open(entry, kInstallationLogsKey, KEY_READ) != ERROR_SUCCESS) return logs;
  for (DWORD i = 0;; ++i) {
    std::wstring name(32768, L'\0');
    DWORD length = static_cast<DWORD>(name.size());
    const LONG rc = RegEnumValueW(listed.Get(), i, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) continue;
    name.resize(length);
    logs.push_back(Narrow(name));
  }
  return logs;
}

// What the entry's list holds for a listed log (the name as listed).
std::string ListedLogData(HKEY entry, const std::string& listedLog) {
  win::RegKey listed;
  if (listed.Open(entry, kInstallationLogsKey, KEY_READ) != ERROR_SUCCESS) return {};
  return ReadString(listed.Get(), Widen(listedLog));
}

// A listed log that an uninstall marked as removed and that is gone: that
// installation is removed, whatever its entry still says.
bool RemovedAndGone(HKEY entry, const std::string& listedLog) {
  return WaitingFoldersOfRemoved(ListedLogData(entry, listedLog)) && !FileAttributesSayFile(listedLog);
}

// The drill of an uninstall killed between two of its changes: with
// KV_ENGINE_UNINSTALL_STOP_AT=<n> the process ends as a kill ends it (no
// clean-up, exit code 99) just before its n-th change of the machine.
void StopWhenDue() {
  static const long stopAt = [] {
    wchar_t value[32] = {};
    const DWORD length = GetEnvironmentVariableW(L"KV_ENGINE_UNINSTALL_STOP_AT", value, 32);
    return length > 0 && length < 32 ? std::wcstol(value, nullptr, 10) : 0L;
  }();
  static long changes = 0;
  if (stopAt > 0 && ++changes >= stopAt) TerminateProcess(GetCurrentProcess(), 99);
}

// The full path of what a handle has open, as the system names it; empty
// when it cannot say.
std::string FinalPathOf(HANDLE handle) {
  std::wstring name(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()), 0);
  if (length >= name.size()) {
    name.resize(length + 1);
    length = GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()), 0);
  }
  if (length == 0 || length >= name.size()) return {};
  name.resize(length);
  return Narrow(name);
}

// A 32-bit process on 64-bit Windows asks for the system folder and is
// given the 32-bit one: that is the system's redirection, not a link, so
// the answer is named as the process asked.
std::string AsThisProcessNamesIt(const std::string& opened, const std::string& asked) {
  wchar_t wow64[MAX_PATH] = {};
  const UINT length = GetSystemWow64DirectoryW(wow64, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return opened;
  const std::string redirected = paths::UpperPathName(Narrow(wow64)) + "\\";
  const std::string system = ExcludeTrailingChar(SystemDir(), '\\') + "\\";
  const std::string upperOpened = paths::UpperPathName(opened);
  const std::size_t head = upperOpened.rfind("\\\\?\\", 0) == 0 ? 4 : 0;
  if (upperOpened.compare(head, redirected.size(), redirected) != 0) return opened;
  if (paths::UpperPathName(asked).rfind(paths::UpperPathName(system), 0) != 0) return opened;
  return opened.substr(0, head) + system + opened.substr(head + redirected.size());
}

// Under Wine a host's symbolic link is followed even when the link itself is
// asked for, and the handle shows no reparse point: there the handle's final
// path is what tells a link. Wine deletes a marked file when its handle
// closes, by its name and only while that name still leads to the same
// file: one moved away meanwhile stays, and nothing else goes in its place.
class WinOpenedForDelete : public UninstallSystem::OpenedForDelete {
 public:
  WinOpenedForDelete(win::UniqueFileHandle handle, std::string path, bool folder)
      : handle_(std::move(handle)), path_(std::move(path)), folder_(folder) {}
  bool IsReparsePoint() override {
    BY_HANDLE_FILE_INFORMATION info = {};
    // Unknown counts as a link: nothing is deleted on a guess.
    if (!GetFileInformationByHandle(handle_.Get(), &info)) return true;
    attributes_ = info.dwFileAttributes;
    return (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  }
  std::string FinalPath() override {
    const std::string reached = FinalPathOf(handle_.Get());
    return reached.empty() ? reached : AsThisProcessNamesIt(reached, path_);
  }
  std::string MarkDeleted() override {
    StopWhenDue();
    if (!folder_ && (attributes_ & FILE_ATTRIBUTE_READONLY) != 0) {
      // A read-only file can go: only its attributes change, its times stay.
      FILE_BASIC_INFO basic = {};
      basic.FileAttributes = FILE_ATTRIBUTE_ARCHIVE;
      SetFileInformationByHandle(handle_.Get(), FileBasicInfo, &basic, sizeof basic);
    }
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = TRUE;
    if (SetFileInformationByHandle(handle_.Get(), FileDispositionInfo, &disposition, sizeof disposition)) return {};
    const DWORD code = GetLastError();
    // A folder that still holds something stays by design.
    return folder_ && code == ERROR_DIR_NOT_EMPTY ? std::string() : Outcome(code);
  }

 private:
  win::UniqueFileHandle handle_;
  std::string path_;
  bool folder_;
  // As the handle's information said (read-only unless asked: a delete
  // clears the attribute when it is not known).
  DWORD attributes_ = FILE_ATTRIBUTE_READONLY;
};

class WinUninstallSystem : public UninstallSystem {
 public:
  bool FileExists(const std::string& path) override { return FileAttributesSayFile(path); }
  std::vector<std::string> FileNamesIn(const std::string& folder) override {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data{};
    const win::UniqueFindHandle search(FindFirstFileW(Widen(folder + "\\*").c_str(), &data));
    if (!search) return names;
    do {
      if (!(data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        names.push_back(Narrow(data.cFileName));
    } while (FindNextFileW(search.Get(), &data));
    return names;
  }
  bool FolderExists(const std::string& path) override { return FileAttributesSayFolder(path); }
  std::unique_ptr<OpenedForDelete> OpenForDelete(const std::string& path, bool folder, std::string& why) override {
    const DWORD access = DELETE | FILE_READ_ATTRIBUTES | (folder ? 0 : FILE_WRITE_ATTRIBUTES);
    win::UniqueFileHandle handle(CreateFileW(
        Widen(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | (folder ? FILE_FLAG_BACKUP_SEMANTICS : 0), nullptr));
    if (!handle) {
      why = Outcome(GetLastError());
      return nullptr;
    }
    return std::make_unique<WinOpenedForDelete>(std::move(handle), path, folder);
  }
  std::string DeleteRegValue(RootKey root, const std::string& key, const std::string& valueName) override {
    StopWhenDue();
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
    StopWhenDue();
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
  bool IsReparsePoint(const std::string& path) override {
    const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  }
  std::string UnlistInstallation(RootKey root, const std::string& key, const std::string& ownLog) override {
    win::RegKey entry;
    if (entry.Open(RootKeyHandle(root), key, KEY_READ) != ERROR_SUCCESS) return {};
    // Its own value, and those of installations an uninstall stopped after
    // their log went (which led the entry here already).
    std::vector<std::string> own;
    for (const auto& log : ListedLogs(entry.Get())) {
      if (paths::SameFile(log, ownLog, paths::SystemPaths()) || RemovedAndGone(entry.Get(), log)) own.push_back(log);
    }
    const std::string listKey = key + "\\" + kInstallationLogsKey;
    for (const auto& log : own) {
      if (const std::string reason = DeleteRegValue(root, listKey, log); !reason.empty()) return reason;
    }
    return RemoveEmptyRegKey(root, listKey);
  }
  std::string MarkInstallationRemoved(RootKey root, const std::string& key, const std::string& ownLog,
                                      const std::vector<std::string>& waitingFolders) override {
    StopWhenDue();
    win::RegKey entry;
    if (entry.Open(RootKeyHandle(root), key, KEY_READ) != ERROR_SUCCESS) return {};
    std::vector<std::string> own;
    for (const auto& log : ListedLogs(entry.Get())) {
      if (paths::SameFile(log, ownLog, paths::SystemPaths())) own.push_back(log);
    }
    // An installation the list lacks (made before the list) is listed now,
    // with its mark.
    if (own.empty()) own.push_back(ownLog);
    const std::string listKey = key + "\\" + kInstallationLogsKey;
    RegistryResult written = SystemRegistryAccess().CreateKey(root, listKey);
    for (const auto& log : own) {
      if (written) written = SystemRegistryAccess().WriteString(root, listKey, log, RemovedInstallationData(waitingFolders));
    }
    if (written) return {};
    return "a bejegyz\xC3\xA9s nem \xC3\xADrhat\xC3\xB3 (" + win::ErrorText(written.Error) + ")";
  }
  std::string RemoveFinishedEntry(RootKey root, const std::string& key, const std::string& ownLog) override {
    StopWhenDue();
    {
      win::RegKey entry;
      if (entry.Open(RootKeyHandle(root), key, KEY_READ) != ERROR_SUCCESS) return {};
      // Its name, its command and the list of this installation alone.
      for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD length = 256;
        const LONG rc = RegEnumValueW(entry.Get(), i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        const std::string value = rc == ERROR_SUCCESS ? Narrow(std::wstring(name, length)) : std::string("?");
        if (!text::EqualsNoCase(value, "DisplayName") && !text::EqualsNoCase(value, "UninstallString")) return {};
      }
      for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD length = 256;
        const LONG rc = RegEnumKeyExW(entry.Get(), i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS || !text::EqualsNoCase(Narrow(std::wstring(name, length)), kInstallationLogsKey))
          return {};
      }
      for (const auto& log : ListedLogs(entry.Get())) {
        if (!paths::SameFile(log, ownLog, paths::SystemPaths()) && !RemovedAndGone(entry.Get(), log)) return {};
      }
    }
    if (const std::string reason = Outcome(static_cast<DWORD>(RegDeleteTreeW(RootKeyHandle(root), Widen(key).c_str())));
        !reason.empty())
      return reason;
    return Outcome(static_cast<DWORD>(RegDeleteKeyExW(RootKeyHandle(root), Widen(key).c_str(), KEY_WOW64_32KEY, 0)));
  }
  std::string UnlistBesideScriptCopy(const std::string& listFile, const std::string& ownLog) override {
    std::string bytes;
    try {
      if (!ReadFileBytes(listFile, bytes)) return {};
    } catch (const std::exception& error) {
      return error.what();
    }
    std::vector<std::string> logs = InstallationListLines(bytes);
    const std::size_t before = logs.size();
    std::erase_if(logs, [&](const std::string& log) { return paths::SameFile(log, ownLog, paths::SystemPaths()); });
    if (logs.size() == before) return {};
    StopWhenDue();
    return uninstall_log::ReplaceFileContent(listFile, InstallationListBytes(logs))
               ? std::string()
               : "a lista nem \xC3\xADrhat\xC3\xB3";
  }
  std::string RepointUninstallShortcut(const std::string& shortcut, const std::string& ownLog,
                                       const std::string& successorLog) override {
    StopWhenDue();
    const TShellLinkRecord link = GetShortcutInfo(shortcut);
    const std::string named = UninstallLogPathFromCommand(link.Arguments);
    if (named.empty() || !paths::SameFile(named, ownLog, paths::SystemPaths())) return {};
    return SetShortcutArguments(shortcut, "/u /l\"" + successorLog + "\"");
  }
  std::string RepointUninstallEntry(RootKey root, const std::string& key, const std::string& ownLog,
                                    const std::string& successorLog) override {
    StopWhenDue();
    win::RegKey entry;
    if (entry.Open(RootKeyHandle(root), key, KEY_READ) != ERROR_SUCCESS) return {};
    const std::string command = ReadString(entry.Get(), L"UninstallString");
    const std::string named = UninstallLogPathFromCommand(command);
    if (named.empty() || !paths::SameFile(named, ownLog, paths::SystemPaths())) return {};
    const std::size_t at = command.find(named);
    const std::string changed = command.substr(0, at) + successorLog + command.substr(at + named.size());
    const RegistryResult written = SystemRegistryAccess().WriteString(root, key, "UninstallString", changed);
    if (written) return {};
    return "a bejegyz\xC3\xA9s nem \xC3\xADrhat\xC3\xB3 (" + win::ErrorText(written.Error) + ")";
  }

};

// The logs of one application name: the one its entry's command names and
// those its list holds.
// With `withoutRemoved`, the logs an uninstall marked as removed and that
// are gone are left out (in whatever spelling the command names them).
std::vector<std::string> EntryLogs(HKEY entry, const std::string& command, bool withoutRemoved = false) {
  std::vector<std::string> logs = {UninstallLogPathFromCommand(command)};
  for (auto& log : ListedLogs(entry)) logs.push_back(std::move(log));
  if (withoutRemoved) {
    std::vector<std::string> removed;
    for (const auto& log : ListedLogs(entry)) {
      if (RemovedAndGone(entry, log)) removed.push_back(log);
    }
    std::erase_if(logs, [&](const std::string& log) {
      return std::any_of(removed.begin(), removed.end(), [&](const std::string& gone) {
        return !text::IsBlank(log) && paths::SameFile(log, gone, paths::SystemPaths());
      });
    });
  }
  return logs;
}

// The logs of each application name this engine's uninstall entries name
// (32-bit view).
// Calls `visit` with the name and the key, opened for reading, of each
// uninstall entry, until it answers false.
template <class Visit>
void ForEachUninstallEntry(Visit visit) {
  win::RegKey entries;
  if (entries.Open(HKEY_LOCAL_MACHINE, kUninstallKeyPrefix, KEY_READ) != ERROR_SUCCESS) return;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD length = 256;
    const LONG rc = RegEnumKeyExW(entries.Get(), i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) continue;
    win::RegKey entry;
    const std::string entryName = Narrow(name);
    if (entry.Open(entries.Get(), entryName, KEY_READ) != ERROR_SUCCESS) continue;
    if (!visit(entryName, entry.Get())) break;
  }
}

std::vector<std::vector<std::string>> UninstallEntriesLogs() {
  std::vector<std::vector<std::string>> names;
  const std::string engine = paths::UpperPathName(ExpandVariables(kSharedEngineCopy));
  ForEachUninstallEntry([&](const std::string&, HKEY entry) {
    const std::string command = ReadString(entry, L"UninstallString");
    // Only entries of this engine name a log in its format.
    if (paths::UpperPathName(command).find(engine) != std::string::npos) names.push_back(EntryLogs(entry, command, true));
    return true;
  });
  // The lists kept beside the script copies, also of names whose entry a
  // registry cleaner deleted.
  const std::string copy = ExpandVariables(kSharedEngineCopy);
  const std::string shared = copy.substr(0, copy.find_last_of('\\') + 1);
  WIN32_FIND_DATAW data;
  const win::UniqueFindHandle search(FindFirstFileW(Widen(shared + "*").c_str(), &data));
  if (search.Valid()) {
    do {
      const std::string name = Narrow(data.cFileName);
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name == "." || name == "..") continue;
      std::string bytes;
      try {
        if (!ReadFileBytes(shared + name + "\\" + kInstallationListFile, bytes)) continue;
      } catch (const std::exception&) {
        continue;
      }
      // Only the installations found: the entry's list is the one that
      // keeps an unfound one in doubt, and this one stands in for it only
      // where a cleaner took it (a list left by installations long gone
      // would otherwise keep every uninstall in doubt).
      std::vector<std::string> logs = {std::string()};  // no command names one
      for (auto& log : InstallationListLines(bytes)) {
        if (FileAttributesSayFile(log)) logs.push_back(std::move(log));
      }
      names.push_back(std::move(logs));
    } while (FindNextFileW(search.Get(), &data));
  }
  return names;
}

// Whether the drive (or share) a path lies on is there now.
bool RootReachable(const std::string& path) {
  std::string root;
  if (path.size() >= 2 && path[1] == ':') {
    root = path.substr(0, 2) + "\\";
  } else if (path.rfind("\\\\", 0) == 0) {
    const std::size_t server = path.find('\\', 2);
    const std::size_t share = server == std::string::npos ? server : path.find('\\', server + 1);
    root = (share == std::string::npos ? path : path.substr(0, share)) + "\\";
  } else {
    return false;
  }
  return GetFileAttributesW(Widen(root).c_str()) != INVALID_FILE_ATTRIBUTES;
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

// The paths of every folder in the system's known-folder list that has one.
std::vector<std::string> EveryKnownFolder() {
  std::vector<std::string> folders;
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IKnownFolderManager* manager = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_KnownFolderManager, nullptr, CLSCTX_INPROC_SERVER, IID_IKnownFolderManager,
                                 reinterpret_cast<void**>(&manager)))) {
    KNOWNFOLDERID* ids = nullptr;
    UINT count = 0;
    if (SUCCEEDED(manager->GetFolderIds(&ids, &count))) {
      for (UINT i = 0; i < count; ++i) {
        PWSTR path = nullptr;
        if (SUCCEEDED(SHGetKnownFolderPath(ids[i], KF_FLAG_DONT_VERIFY, nullptr, &path)) && path) folders.push_back(Narrow(path));
        CoTaskMemFree(path);
      }
      CoTaskMemFree(ids);
    }
    manager->Release();
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return folders;
}

}  // namespace

std::string UnfoundLogReason(const std::string& log) {
  if (!RootReachable(log)) return "a meghajt\xC3\xB3ja nem \xC3\xA9rhet\xC5\x91 el";
  if (!FileAttributesSayFile(log)) return "nem tal\xC3\xA1lhat\xC3\xB3";
  return "nem elt\xC3\xA1vol\xC3\xADt\xC3\xA1si napl\xC3\xB3";
}

UnfoundInstallation FindUnfoundInstallation(const std::string& log) {
  UnfoundInstallation found;
  found.Reason = UnfoundLogReason(log);
  paths::PathSystem& names = paths::SystemPaths();
  ForEachUninstallEntry([&](const std::string& name, HKEY entry) {
    const std::vector<std::string> logs = EntryLogs(entry, ReadString(entry, L"UninstallString"));
    const bool names_it = std::any_of(logs.begin(), logs.end(), [&](const std::string& named) {
      return !text::IsBlank(named) && paths::SameFile(named, log, names);
    });
    if (!names_it) return true;
    found.EntryKey = std::string(kUninstallKeyPrefix) + name;
    for (const auto& listed : ListedLogs(entry)) {
      if (paths::SameFile(listed, log, names)) found.RemovedWaiting = WaitingFoldersOfRemoved(ListedLogData(entry, listed));
    }
    found.DisplayName = ReadString(entry, L"DisplayName");
    if (text::IsBlank(found.DisplayName)) found.DisplayName = name;
    std::set<std::string> seen = {paths::PathKey(log, names)};
    for (const auto& other : logs) {
      if (text::IsBlank(other) || !seen.insert(paths::PathKey(other, names)).second) continue;
      if (FileAttributesSayFile(other) && IsUninstallLog(other)) found.Remaining.push_back(other);
    }
    return false;
  });
  return found;
}

namespace {

// The uninstall shortcuts in the user's and all users' program folders that
// start the uninstall of this log.
std::vector<std::string> UninstallShortcutsOf(const std::string& log) {
  std::vector<std::string> shortcuts;
  for (const int csidl : {CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS}) {
    const std::string folder = ShellFolder(csidl);
    if (folder.empty()) continue;
    WIN32_FIND_DATAW data;
    const win::UniqueFindHandle search(FindFirstFileW(Widen(folder + "\\*.lnk").c_str(), &data));
    if (!search.Valid()) continue;
    do {
      const std::string shortcut = folder + "\\" + Narrow(data.cFileName);
      const std::string named = UninstallLogPathFromCommand(GetShortcutInfo(shortcut).Arguments);
      if (!named.empty() && paths::SameFile(named, log, paths::SystemPaths())) shortcuts.push_back(shortcut);
    } while (FindNextFileW(search.Get(), &data));
  }
  return shortcuts;
}

}  // namespace

std::vector<std::string> ForgetUnfoundInstallation(const UnfoundInstallation& found, const std::string& log) {
  std::vector<std::string> failures;
  auto note = [&failures](const std::string& what, const std::string& reason) {
    if (!reason.empty()) failures.push_back(what + ": " + reason);
  };
  WinUninstallSystem system;
  // The folders an uninstall stopped after the log went left to go (each
  // only when empty, deepest first as marked).
  if (found.RemovedWaiting) {
    for (const auto& folder : *found.RemovedWaiting) {
      if (!RemoveDirectoryW(Widen(folder).c_str()) && GetLastError() != ERROR_DIR_NOT_EMPTY)
        note(folder, Outcome(GetLastError()));
    }
  }
  const std::vector<std::string> shortcuts = UninstallShortcutsOf(log);
  // The script copy's folder, where the list of installations is kept too.
  std::string scriptFolder;
  if (!found.EntryKey.empty()) {
    const std::string engine = ExpandVariables(kSharedEngineCopy);
    scriptFolder = engine.substr(0, engine.find_last_of('\\') + 1) +
                   found.EntryKey.substr(found.EntryKey.find_last_of('\\') + 1);
  }
  if (!found.Remaining.empty()) {
    if (!scriptFolder.empty())
      note(scriptFolder, system.UnlistBesideScriptCopy(scriptFolder + "\\" + kInstallationListFile, log));
    // Led to the successor before the log leaves the list: the entry never
    // names a log its list does not account for.
    const std::string& successor = found.Remaining.front();
    for (const auto& shortcut : shortcuts) note(shortcut, system.RepointUninstallShortcut(shortcut, log, successor));
    if (!found.EntryKey.empty()) {
      note(found.EntryKey, system.RepointUninstallEntry(RootKey::rkLocalMachine, found.EntryKey, log, successor));
      note(found.EntryKey, system.UnlistInstallation(RootKey::rkLocalMachine, found.EntryKey, log));
    }
    return failures;
  }
  if (!found.EntryKey.empty()) {
    note(found.EntryKey, Outcome(static_cast<DWORD>(RegDeleteTreeW(HKEY_LOCAL_MACHINE, Widen(found.EntryKey).c_str()))));
    note(found.EntryKey, Outcome(static_cast<DWORD>(RegDeleteKeyExW(HKEY_LOCAL_MACHINE, Widen(found.EntryKey).c_str(),
                                                                    KEY_WOW64_32KEY, 0))));
    // The script copy the entry's engine read, the list beside it, and
    // their folder once empty.
    for (const char* file : {"setup.inf", kInstallationListFile}) {
      if (!DeleteFileW(Widen(scriptFolder + "\\" + file).c_str())) note(scriptFolder, Outcome(GetLastError()));
    }
    RemoveDirectoryW(Widen(scriptFolder).c_str());
  }
  for (const auto& shortcut : shortcuts) {
    if (!DeleteFileW(Widen(shortcut).c_str())) note(shortcut, Outcome(GetLastError()));
  }
  return failures;
}

bool AnyInstallationListed() { return !UninstallEntriesLogs().empty(); }

bool ListBesideScriptCopy(const std::string& listFile, const std::string& ownLog) {
  std::string bytes;
  try {
    ReadFileBytes(listFile, bytes);
  } catch (const std::exception&) {
    return false;
  }
  std::vector<std::string> logs = InstallationListLines(bytes);
  for (const auto& log : logs) {
    if (paths::SameFile(log, ownLog, paths::SystemPaths())) return true;
  }
  logs.push_back(ownLog);
  return uninstall_log::ReplaceFileContent(listFile, InstallationListBytes(logs));
}

UninstallSystem& SystemUninstall() {
  static WinUninstallSystem system;
  return system;
}

UninstallActionList OtherInstallationsActions(const std::string& ownLogPath) {
  return OtherInstallations(ownLogPath).InUseByOthers;
}

UninstallScope OtherInstallations(const std::string& ownLogPath, const std::function<void()>& pump) {
  UninstallScope scope;
  paths::PathSystem& names = paths::SystemPaths();
  // Each log once, however many entries name it: its key is worked out once
  // (the logs of a busy machine are many, and asking the file system for a
  // path's long name takes its time).
  std::set<std::string> seen;
  for (const auto& logs : UninstallEntriesLogs()) {
    const std::vector<std::string> others = OtherInstallationsLogs(logs, ownLogPath, names);
    // The entry names this installation's log too: the others are of its name.
    const bool ownName = static_cast<std::ptrdiff_t>(others.size()) <
                         std::count_if(logs.begin(), logs.end(), [](const std::string& log) { return !text::IsBlank(log); });
    for (const auto& log : others) {
      if (pump) pump();
      if (!seen.insert(paths::PathKey(log, names)).second) continue;
      std::string why;
      if (FileAttributesSayFile(log) && IsUninstallLog(log)) {
        try {
          ReadUninstallLog(scope.InUseByOthers, log);
          scope.InUseByOthersLog.resize(scope.InUseByOthers.size(), log);
          if (ownName && scope.SuccessorLog.empty()) scope.SuccessorLog = log;
          continue;
        } catch (const std::exception& error) {
          why = error.what();
        }
      } else {
        // A log not there, even on a drive that answers, may be on a drive
        // mapped elsewhere now or in a folder the user renamed: that
        // installation may still be there, and only the user can say it is
        // gone (its entry's uninstall asks).
        why = UnfoundLogReason(log);
      }
      // It may record anything: the uninstall keeps what it cannot be sure of.
      LogInstallerEvent("Egy m\xC3\xA1sik telep\xC3\xADt\xC3\xA9s napl\xC3\xB3ja most nem olvashat\xC3\xB3: " + log + " (" +
                        why + "); amit az is r\xC3\xB6gz\xC3\xADthet, az elt\xC3\xA1vol\xC3\xADt\xC3\xA1s megtartja.");
      scope.UnreadableLogs.push_back(log);
    }
  }
  return scope;
}

void ListEntrysCurrentLog(const std::string& entryKey, const std::string& ownLog) {
  win::RegKey entry;
  if (entry.Open(HKEY_LOCAL_MACHINE, entryKey, KEY_READ) != ERROR_SUCCESS) return;
  const std::string earlier = EntryLogToList(ReadString(entry.Get(), L"UninstallString"), ListedLogs(entry.Get()),
                                             ownLog, paths::SystemPaths());
  if (earlier.empty()) return;
  const std::string listKey = entryKey + "\\" + kInstallationLogsKey;
  if (SystemRegistryAccess().CreateKey(RootKey::rkLocalMachine, listKey) &&
      SystemRegistryAccess().WriteString(RootKey::rkLocalMachine, listKey, earlier, ""))
    return;
  LogInstallerEvent("Egy kor\xC3\xA1" "bbi telep\xC3\xADt\xC3\xA9s napl\xC3\xB3ja nem ker\xC3\xBClt a "
                    "telep\xC3\xADt\xC3\xA9sek list\xC3\xA1j\xC3\xA1ra: " + earlier + " (HKEY_LOCAL_MACHINE\\" +
                    listKey + ")");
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
  // And every other folder the system knows (contacts, links, saved games,
  // searches, whatever this Windows adds), as its known-folder list says.
  for (auto& folder : EveryKnownFolder()) folders.push_back(std::move(folder));
  std::erase_if(folders, [](const std::string& folder) { return text::IsBlank(folder); });
  return folders;
}

UninstallScope MachineUninstallScope(const std::string& ownLogPath, const std::function<void()>& pump) {
  UninstallScope scope;
  scope.ProtectedFolders = WellKnownFolders();
  for (auto& folder : ShellKnownFolders()) scope.ProtectedFolders.push_back(std::move(folder));
  const std::string engine = ExpandVariables(kSharedEngineCopy);
  scope.UninstallerFolder = engine.substr(0, engine.find_last_of('\\'));
  if (pump) pump();
  UninstallScope others = OtherInstallations(ownLogPath, pump);
  scope.InUseByOthers = std::move(others.InUseByOthers);
  scope.InUseByOthersLog = std::move(others.InUseByOthersLog);
  scope.SuccessorLog = std::move(others.SuccessorLog);
  scope.UnreadableLogs = std::move(others.UnreadableLogs);
  return scope;
}

}  // namespace kv::installer

// ---- the log's files ------------------------------------------------------------

namespace kv::installer {

namespace {

std::string Words(DWORD code) { return win::ErrorText(code) + " (" + std::to_string(code) + ")"; }

// Writes all the bytes; `done` counts what the system took.
std::optional<std::string> WriteAll(HANDLE file, std::string_view bytes, std::size_t& done) {
  done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>((std::min<std::size_t>)(bytes.size() - done, 1u << 20));
    const BOOL ok = WriteFile(file, bytes.data() + done, chunk, &written, nullptr);
    done += written;
    if (!ok) return Words(GetLastError());
    if (written == 0) return Words(ERROR_DISK_FULL);
  }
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

  std::optional<std::string> Open(const std::string& path, std::uint64_t size) override {
    // Readers are welcome; nobody may write, move or delete it meanwhile.
    file_ = win::UniqueHandle(CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_.Valid()) return Words(GetLastError());
    return Seek(size);
  }

  std::optional<std::string> Write(std::string_view bytes, std::size_t& written) override {
    return WriteAll(file_.Get(), bytes, written);
  }

  std::optional<std::string> Flush() override {
    if (!file_.Valid() || FlushFileBuffers(file_.Get())) return std::nullopt;
    return Words(GetLastError());
  }

  std::optional<std::string> CutTo(std::uint64_t size) override {
    if (auto failure = Seek(size)) return failure;
    if (!SetEndOfFile(file_.Get())) return Words(GetLastError());
    return std::nullopt;
  }

  void Close() override { file_ = win::UniqueHandle(); }

  std::optional<std::string> Replace(const std::string& path, std::string_view bytes) override {
    const std::wstring temporary = Widen(files::TemporaryNameFor(path));
    std::optional<std::string> failure;
    {
      win::UniqueHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
      if (!file.Valid()) return Words(GetLastError());
      std::size_t written = 0;
      failure = WriteAll(file.Get(), bytes, written);
      if (!failure && !FlushFileBuffers(file.Get())) failure = Words(GetLastError());
    }
    if (!failure && !MoveFileExW(temporary.c_str(), Widen(path).c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      failure = Words(GetLastError());
    if (failure) DeleteFileW(temporary.c_str());
    return failure;
  }

 private:
  std::optional<std::string> Seek(std::uint64_t size) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFilePointerEx(file_.Get(), at, nullptr, FILE_BEGIN)) return Words(GetLastError());
    return std::nullopt;
  }

  win::UniqueHandle file_;
};

}  // namespace

UninstallLogFiles& SystemUninstallLogFiles() {
  static WinUninstallLogFiles files;
  return files;
}

}  // namespace kv::installer
