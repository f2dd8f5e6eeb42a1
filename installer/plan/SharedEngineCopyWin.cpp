#include "SharedEngineCopy.h"

#include <windows.h>

#include <cstdlib>

#include "InstallRunLogs.h"
#include "InstallerScripts.h"
#include "PathIdentity.h"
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

std::string Words(DWORD code) { return win::ErrorText(code) + " (" + std::to_string(code) + ")"; }

std::string ThisProgram() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return Narrow(path);
}

// The file's identity on its volume; 0 when it cannot be opened.
unsigned long long FileIndex(const std::string& path) {
  win::UniqueFileHandle file(CreateFileW(Widen(path).c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!file || !GetFileInformationByHandle(file.Get(), &info)) return 0;
  return (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

// Deletes the file when it is still the one of that identity.
std::string DeleteIfStill(const std::string& path, unsigned long long index) {
  win::UniqueFileHandle file(CreateFileW(Widen(path).c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) {
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? std::string() : Words(code);
  }
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(file.Get(), &info)) return Words(GetLastError());
  if (((static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow) != index) return {};
  FILE_BASIC_INFO basic = {};
  basic.FileAttributes = FILE_ATTRIBUTE_ARCHIVE;
  SetFileInformationByHandle(file.Get(), FileBasicInfo, &basic, sizeof basic);
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = TRUE;
  if (!SetFileInformationByHandle(file.Get(), FileDispositionInfo, &disposition, sizeof disposition))
    return Words(GetLastError());
  return {};
}

// The parameter log beside the copy, then the folder when nothing else is in it.
void RemoveWhatLiesBeside(const std::string& shared) {
  const std::string folder = shared.substr(0, shared.find_last_of('\\'));
  DeleteFileW(Widen(folder + "\\" + kSetupParamsLogFileName).c_str());
  RemoveDirectoryW(Widen(folder).c_str());
}

}  // namespace

void RemoveSharedEngineCopyWhenLast() {
  if (AnyInstallationListed()) return;
  const std::string shared = ExpandVariables(kSharedEngineCopy);
  const unsigned long long index = FileIndex(shared);
  if (index == 0) return;
  const std::string self = ThisProgram();
  if (!paths::SameFile(self, shared, paths::SystemPaths())) {
    if (const std::string why = DeleteIfStill(shared, index); !why.empty()) {
      LogInstallerEvent("A k\xC3\xB6z\xC3\xB6s telep\xC3\xADt\xC5\x91 nem t\xC3\xB6r\xC3\xB6lhet\xC5\x91: " + shared + " (" +
                        why + ")");
      return;
    }
    RemoveWhatLiesBeside(shared);
    return;
  }
  // This program is the copy: a copy of it in the temporary folder removes
  // it once this run has ended.
  const std::string remover = IncludeTrailingChar(TempDir(), '\\') + "kv-remove-shared-" +
                              std::to_string(GetCurrentProcessId()) + ".exe";
  if (!CopyFileW(Widen(self).c_str(), Widen(remover).c_str(), FALSE)) {
    LogInstallerEvent("A k\xC3\xB6z\xC3\xB6s telep\xC3\xADt\xC5\x91 nem t\xC3\xB6r\xC3\xB6lhet\xC5\x91: " + shared + " (" +
                      Words(GetLastError()) + ")");
    return;
  }
  std::wstring command = L"\"" + Widen(remover) + L"\" " + Widen(kRemoveSharedSwitch) + L" " +
                         std::to_wstring(GetCurrentProcessId()) + L" " + std::to_wstring(index) + L" \"" +
                         Widen(shared) + L"\"";
  // The copy goes itself when it ends: it holds the one handle that deletes
  // it once closed.
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  win::UniqueFileHandle goesWithIt(CreateFileW(Widen(remover).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                               &inherited, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, goesWithIt.Valid(), CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &started)) {
    LogInstallerEvent("A k\xC3\xB6z\xC3\xB6s telep\xC3\xADt\xC5\x91 nem t\xC3\xB6r\xC3\xB6lhet\xC5\x91: " + shared + " (" +
                      Words(GetLastError()) + ")");
    DeleteFileW(Widen(remover).c_str());
    return;
  }
  win::UniqueHandle process(started.hProcess);
  win::UniqueHandle thread(started.hThread);
}

bool RemoveSharedEngineCopyFor(const std::vector<std::string>& params) {
  if (params.size() < 5 || !text::EqualsNoCase(params[1], kRemoveSharedSwitch)) return false;
  const DWORD parent = static_cast<DWORD>(std::strtoul(params[2].c_str(), nullptr, 10));
  const unsigned long long index = std::strtoull(params[3].c_str(), nullptr, 10);
  const std::string& shared = params[4];
  {
    // The uninstall that started this ends first: its file is in use until then.
    win::UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, parent));
    if (process) WaitForSingleObject(process.Get(), 5 * 60 * 1000);
  }
  // An installation made meanwhile keeps it (and placed a file of its own).
  if (index != 0 && !AnyInstallationListed() && DeleteIfStill(shared, index).empty()) RemoveWhatLiesBeside(shared);
  // This copy goes as it ends, through the handle its starter gave it; at
  // the latest when the system next starts.
  MoveFileExW(Widen(ThisProgram()).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  return true;
}

}  // namespace kv::installer
