/*
 * Wraps process start, shell-folder look-up and drive enumeration. The local application-data
 * folder is taken from the user's registry first, and from the shell API when the registry gives
 * an empty or nonexistent folder.
 */
#include "kvWindowsUtils.h"

#include <shlobj.h>

#include <vector>

#include "Win32Text.h"
#include "kvBaseNoDbFileFuncs.h"
#include "kvRegistry.h"

namespace kv::kvlib {

HANDLE RunProgramASync(std::string_view CmdLine, PROCESS_INFORMATION& ProcessInfo, WORD Showing) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = Showing;
  // Reset before the call, and again on failure, so the caller never sees stale handles.
  ProcessInfo = PROCESS_INFORMATION{};
  // CreateProcessW may write into the command line.
  std::wstring command = win::Widen(CmdLine);
  std::vector<wchar_t> writable(command.begin(), command.end());
  writable.push_back(L'\0');
  if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &ProcessInfo)) {
    ProcessInfo = PROCESS_INFORMATION{};
    return nullptr;
  }
  // Only the process handle is handed back; the thread handle is closed here.
  CloseHandle(ProcessInfo.hThread);
  ProcessInfo.hThread = nullptr;
  return ProcessInfo.hProcess;
}

std::string GetSpecialFolderPathByApi(int folderId) {
  wchar_t path[MAX_PATH + 1] = {};
  if (FAILED(SHGetFolderPathW(nullptr, folderId, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
  return win::Narrow(path);
}

std::string GetWindowsUserLocalAppDataFolderByApi() { return GetSpecialFolderPathByApi(CSIDL_LOCAL_APPDATA); }

std::string GetWindowsUserLocalAppDataFolder() {
  std::string folder = trimControls(regReadString(
      HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Local AppData", ""));
  if (folder.empty() || !DirectoryExists(folder)) folder = GetWindowsUserLocalAppDataFolderByApi();
  return aktualisMappaFeloldasa(folder);
}

// The suffix is appended as is, so an empty folder gives just "temp\".
std::string GetWindowsUserLocalAppDataTempFolder() { return GetWindowsUserLocalAppDataFolder() + "temp\\"; }

void ListDrivesOfType(int DriveType, TStrings& Drives) {
  Drives.clear();
  const DWORD mask = GetLogicalDrives();
  // Bit i of the mask is drive 'A' + i: a mask of 5 offers A: and C: to the type test.
  for (int i = 0; i < 26; ++i) {
    if (!(mask & (1u << i))) continue;
    const std::string drive{static_cast<char>('A' + i), ':'};
    // GetDriveTypeW is asked with the root form "C:\", while the list keeps "C:".
    const wchar_t root[] = {static_cast<wchar_t>(L'A' + i), L':', L'\\', L'\0'};
    if (static_cast<int>(GetDriveTypeW(root)) == DriveType) Drives.push_back(drive);
  }
}

}  // namespace kv::kvlib
