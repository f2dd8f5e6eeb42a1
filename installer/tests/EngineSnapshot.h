// The machine as the engine's end-to-end runs compare it before the first
// run and after the last uninstall.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include "MachineSnapshot.h"

namespace installer_exe {

// Left out of the comparison, by design of the system: the engine's own
// logs (the event log, the command line's and the locked files' logs beside
// it) and the test's recording stub's log; the engine copy shared by every
// installation of this machine; the database server's settings, which an
// uninstall leaves (the server stays); and the class registrations, which
// are the system's (the engine writes none).
inline bool EngineLeftOut(const std::wstring& lower) {
  if (lower == L"software\\classes") return true;
  for (const wchar_t* part : {L"\\kelvora-installer.log", L"\\setup-params.log", L"\\setuplck.log",
                              L".args.log", L"\\brindlecor shared", L"\\appcompatflags",
                              L"\\firebird project"}) {
    if (lower.find(part) != std::wstring::npos) return true;
  }
  return false;
}

// What the machine holds: every file and folder under the program and user
// folders, every key and value of the uninstall entries and the user's
// software tree.
inline MachineSnapshot TakeEngineSnapshot() {
  SnapshotScope scope;
  for (const int csidl : {CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILES_COMMON, CSIDL_PROFILE, CSIDL_COMMON_APPDATA,
                          CSIDL_COMMON_PROGRAMS, CSIDL_COMMON_DESKTOPDIRECTORY}) {
    wchar_t folder[MAX_PATH] = {};
    if (SHGetSpecialFolderPathW(nullptr, folder, csidl, FALSE)) scope.folders.emplace_back(folder);
  }
  scope.keys = {{HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
                {HKEY_CURRENT_USER, L"Software"}};
  scope.leftOut = EngineLeftOut;
  return TakeSnapshot(scope);
}

}  // namespace installer_exe
