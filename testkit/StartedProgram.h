// A program a test starts as a user would, in a folder of its choice: its
// process and main thread, owned, and its id.
#pragma once

#include <windows.h>

#include <string>

#include "Win32Handles.h"

namespace kv::testkit {

struct StartedProgram {
  win::UniqueHandle process;
  win::UniqueHandle thread;
  DWORD id = 0;
};

// Starts `commandLine` (the program's quoted path, then its arguments) with
// `folder` as its current folder; `process` is not valid when it could not
// start.
inline StartedProgram StartProgram(std::wstring commandLine, const std::wstring& folder) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi)) {
    return {};
  }
  return {win::UniqueHandle(pi.hProcess), win::UniqueHandle(pi.hThread), pi.dwProcessId};
}

}  // namespace kv::testkit
