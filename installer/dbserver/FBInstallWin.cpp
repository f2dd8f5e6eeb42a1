// The system side of FBInstall: the server's windows, folders, firebird.conf,
// its registry values and the main program's connection files.
#include <windows.h>

#include "ExtIniFiles.h"
#include "FBInstall.h"
#include "FileBytes.h"
#include "InstallRunLogs.h"
#include "InstallerUtils.h"
#include "OSVersion.h"
#include "TextEncoding.h"
#include "Win32Handles.h"
#include "Win32Text.h"
#include "w32Utils.h"

namespace kv::installer {
namespace {

constexpr char kLocalInterBaseSection[] = "Local InterBase";

bool ServerWindowExists(const wchar_t* windowClass) { return FindWindowW(windowClass, nullptr) != nullptr; }

using win::WriteStringValue;

std::vector<std::string> ValueNames(const win::RegKey& key) {
  std::vector<std::string> names;
  constexpr DWORD kMaxValueName = 16384;  // the registry's own limit, in characters
  std::wstring name(kMaxValueName, L'\0');
  for (DWORD index = 0;; ++index) {
    DWORD length = kMaxValueName;
    const LONG rc = RegEnumValueW(key.Get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) break;
    names.push_back(win::Narrow(std::wstring_view(name.data(), length)));
  }
  return names;
}

struct FolderEntry {
  std::wstring name;
  DWORD attributes;
};

// The folder's entries other than "." and "..", read before anything is
// deleted so that the deletions cannot disturb the listing.
std::vector<FolderEntry> ListFolder(const std::wstring& folder) {
  std::vector<FolderEntry> entries;
  WIN32_FIND_DATAW data{};
  const win::UniqueFindHandle find(FindFirstFileW((folder + L"\\*.*").c_str(), &data));
  if (!find) return entries;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") entries.push_back({name, data.dwFileAttributes});
  } while (FindNextFileW(find.Get(), &data));
  return entries;
}

// "<path> (<the system's words for the last error>)".
std::string Leftover(const std::wstring& path) {
  const DWORD error = GetLastError();
  return win::Narrow(path) + " (" + win::ErrorText(error) + ")";
}

// Goes on past every failure; what could not be deleted is added to `left`.
void DeleteFolderContents(const std::wstring& folder, std::vector<std::string>& left) {
  const std::vector<FolderEntry> entries = ListFolder(folder);
  for (const FolderEntry& e : entries) {
    if (!(e.attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (e.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
    const std::wstring sub = folder + L"\\" + e.name;
    // A linked folder leads outside the tree: the link goes, its target stays.
    if (!(e.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) DeleteFolderContents(sub, left);
    if (!RemoveDirectoryW(sub.c_str())) left.push_back(Leftover(sub));
  }
  for (const FolderEntry& e : entries) {
    if (e.attributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::wstring file = folder + L"\\" + e.name;
    if (!(e.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileW(file.c_str())) left.push_back(Leftover(file));
  }
}

void WriteConnectionFile(const std::string& path, const std::string& yearFolder, bool withUse) {
  ForceFolder(FolderPartOf(path));
  TExtIniFile ini(path);
  if (withUse) ini.WriteBool(kLocalInterBaseSection, "Use", true);
  ini.WriteString(kLocalInterBaseSection, "Path", yearFolder);
  ini.WriteString(kLocalInterBaseSection, "UserName", kDatabaseUserName);
  ini.WriteString(kLocalInterBaseSection, "PassWord", kDatabasePassword);
  ini.UpdateFile();
}

}  // namespace

void FindFirebirdServerFolder(bool& classic, std::uint16_t major, std::uint16_t minor, std::string& folder) {
  const std::string base = ExpandVariables(FirebirdBaseFolderVariable(IsWow64() && FirebirdIs64Bit()));
  FindFirebirdServerFolder(SystemServerFiles(), base, classic, major, minor, folder);
}

std::optional<std::string> InstalledServerProblem(const std::string& folder, const std::string& expected) {
  const std::string base = ExpandVariables(FirebirdBaseFolderVariable(IsWow64() && FirebirdIs64Bit()));
  return InstalledServerProblem(SystemServerFiles(), base, folder, expected);
}

bool DatabaseServerInstalled() { return DatabaseServerInstalled(SystemRegistry(), SystemServerFiles()); }

bool FirebirdIs64Bit() { return FirebirdIs64Bit(SystemRegistry(), IsWow64()); }

void StopAllDatabaseServices() {
  StopAndDisableService(kFbGuardianServiceName);
  StopAndDisableService(kFbServerServiceName);
  StopAndDisableService(kInterBaseServiceName);
}

bool StopDatabaseServer() {
  StopAllDatabaseServices();
  const wchar_t* windowClass = L"IB_Server";
  HWND window = FindWindowW(windowClass, nullptr);
  if (!window) {
    windowClass = L"FB_Server";
    window = FindWindowW(windowClass, nullptr);
  }
  // A server window that hangs or asks a question must not stop the engine
  // for good: after the wait it counts as still running.
  if (window) SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 15000, nullptr);
  return !ServerWindowExists(windowClass);
}

bool RemoveOldFirebirdServer(const std::string& folder, const std::string& version, const ServiceStopWait& wait,
                             const std::function<void()>& pump) {
  if (!DatabaseServerInstalled() || !FirebirdServerOlderThan(folder, version)) return false;
  // A server that is still running keeps its files open; deleting around it
  // would leave a running server without its configuration and a folder
  // that is neither the old server nor gone. The stop control only asks:
  // the services are waited for until they report STOPPED.
  if (!StopDatabaseServer()) return false;
  const std::vector<std::string> running = WaitUntilServicesStopped(
      {kFbGuardianServiceName, kFbServerServiceName, kInterBaseServiceName}, wait,
      [](const std::string& name) { return ServiceStopped(name); },
      [&pump](std::chrono::milliseconds period) {
        if (pump) pump();
        Sleep(static_cast<DWORD>(period.count()));
      });
  for (const std::string& name : running) {
    LogInstallerEvent("The service " + name + " did not stop within " + std::to_string(wait.limit.count()) +
                      " ms; the old server folder " + folder + " is kept.");
  }
  if (!running.empty()) return false;
  // Half an old server left behind is neither the old server nor gone: the
  // run must not go on as if it had been removed.
  const std::vector<std::string> left = DeleteFolderTree(folder);
  for (const std::string& leftover : left) {
    LogInstallerEvent("Could not delete from the old server folder " + folder + ": " + leftover);
  }
  if (!left.empty()) throw OldServerFolderError(OldServerFolderLeftText(folder, left));
  return true;
}

std::vector<std::string> DeleteFolderTree(const std::string& folder) {
  if (!IsDeletableFolderTree(folder)) {
    return {folder + " (a mappa nem t\xC3\xB6r\xC3\xB6lhet\xC5\x91: nem egy meghajt\xC3\xB3 vagy "
                     "megoszt\xC3\xA1s alatti teljes el\xC3\xA9r\xC3\xA9si \xC3\xBAt)"};
  }
  std::vector<std::string> left;
  const std::wstring root = win::Widen(ExcludeTrailingChar(folder, '\\'));
  if (GetFileAttributesW(root.c_str()) == INVALID_FILE_ATTRIBUTES) return left;  // nothing there to delete
  DeleteFolderContents(root, left);
  if (!RemoveDirectoryW(root.c_str())) left.push_back(Leftover(root));
  return left;
}

void SetFirebirdConfValue(const std::string& folder, const std::string& name, const std::string& value) {
  const std::string path = IncludeTrailingChar(folder, '\\') + "firebird.conf";
  std::string conf;
  if (text::IsBlank(folder) || !ReadFileBytes(path, conf))
    throw FileOpenError(sys::FileFailureText(sys::FileOperation::Open, path, ERROR_FILE_NOT_FOUND));
  WriteFileBytes(path, SetFirebirdConfLine(conf, name, value));
}

void SetFirebirdDefaultInstance(const std::string& folder) {
  // No server folder was found: the instance another server recorded stays,
  // and so does its guardian's start at logon.
  if (text::IsBlank(folder)) return;
  const char* runKey = IsWow64() ? "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run"
                                 : "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  win::RegKey run;
  if (run.Open(HKEY_LOCAL_MACHINE, runKey, KEY_SET_VALUE, win::RegistryView::Default32) == ERROR_SUCCESS)
    RegDeleteValueW(run.Get(), L"Firebird");
  win::RegKey instances;
  if (instances.Create(HKEY_LOCAL_MACHINE, kFirebirdInstancesKey, KEY_SET_VALUE, win::RegistryView::Default32) ==
      ERROR_SUCCESS)
    WriteStringValue(instances, kFirebirdDefaultInstanceValue, folder);
}

void ClearFirebirdCompatFlags() {
  win::RegKey layers;
  if (layers.Create(HKEY_CURRENT_USER, kCompatLayersKey, KEY_QUERY_VALUE | KEY_SET_VALUE,
                    win::RegistryView::Default32) != ERROR_SUCCESS)
    return;
  for (const std::string& name : ValueNames(layers))
    if (IsFirebirdCompatFlagName(name)) RegDeleteValueW(layers.Get(), win::Widen(name).c_str());
}

void SetFirebirdRunAsAdmin() {
  const std::string folder = FirebirdRunAsAdminFolder(SystemRegistry(), IsWow64() && FirebirdIs64Bit());
  if (text::IsBlank(folder)) return;
  win::RegKey layers;
  if (layers.Create(HKEY_CURRENT_USER, kCompatLayersKey, KEY_SET_VALUE, win::RegistryView::Default32) !=
      ERROR_SUCCESS)
    return;
  for (const std::string& name : RunAsAdminValueNames(folder)) WriteStringValue(layers, name, "RUNASADMIN");
}

void KelvoraIniUpdate(bool freshInstall, bool writeDatabaseIni) {
  if (!freshInstall || !writeDatabaseIni) return;
  const ServerFiles& files = SystemServerFiles();
  const std::string yearFolder = ExpandVariables("$DefaultDestination$\\$varProgramYear$");

  const std::string startInf = ExpandVariables("$DefaultDestination$\\$varProgramYear$\\startinf.ini");
  if (!files.FileExists(startInf)) WriteConnectionFile(startInf, yearFolder, false);

  const std::string pastIni = ExpandVariables("$DefaultDestination$\\$varPastProgYear$\\velt$varPastProgYear$.ini");
  const std::string yearIni = ExpandVariables("$DefaultDestination$\\$varProgramYear$\\velt$varProgramYear$.ini");
  if (!files.FileExists(pastIni) && !files.FileExists(yearIni)) WriteConnectionFile(yearIni, yearFolder, true);
}

}  // namespace kv::installer
