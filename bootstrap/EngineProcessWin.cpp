#include "EngineProcessWin.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <iterator>

#include "Win32Text.h"
#include "kvBaseNoDbStringFuncs.h"
#include "kvWindowsUtils.h"

namespace kv::bootstrap {

bool TEngineProcessWin::start(const std::string& commandLine) {
  PROCESS_INFORMATION info{};
  process_.Reset(kvlib::RunProgramASync(commandLine, info, SW_MINIMIZE));
  return process_.Valid();
}

std::string TEngineProcessWin::tempFolder() {
  // The engine inherits this process's environment, so its temporary folder
  // is the one the system gives here.
  wchar_t buffer[MAX_PATH + 1];
  const DWORD n = GetTempPathW(static_cast<DWORD>(std::size(buffer)), buffer);
  if (n == 0 || n > MAX_PATH) return {};
  return win::Narrow(std::wstring(buffer, n));
}

bool TEngineProcessWin::queryExitCode(std::uint32_t& code) {
  DWORD exitCode = 0;
  if (!process_.Valid() || !GetExitCodeProcess(process_.Get(), &exitCode)) return false;
  code = exitCode;
  return true;
}

bool TEngineProcessWin::isProcessRunning(const std::string& exeFn, std::string& processList) {
  // The process we started still running is the surest answer (reading the
  // path of another process can fail for a moment under load); otherwise the
  // engine may live on under its path in another process.
  DWORD exitCode = 0;
  if (process_.Valid() && GetExitCodeProcess(process_.Get(), &exitCode) && exitCode == STILL_ACTIVE &&
      WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) {
    processList = exeFn;
    return true;
  }
  return CheckIfProcessRunning(exeFn, processList);
}

void TEngineProcessWin::sleepMs(int ms) { Sleep(static_cast<DWORD>(ms < 0 ? 0 : ms)); }

void TEngineProcessWin::close() { process_.Reset(); }

bool forEachRunningProgram(const std::function<bool(const std::string& path)>& visit) {
  win::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.Valid() || snapshot.Get() == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
    wchar_t path[MAX_PATH + 1] = {};
    win::UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, entry.th32ProcessID));
    if (!process.Valid() || GetModuleFileNameExW(process.Get(), nullptr, path, MAX_PATH) == 0) {
      // The module list of a process that is still starting, of another
      // bitness or of higher rights cannot be read; the system still knows
      // its image.
      if (!process.Valid()) process.Reset(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
      DWORD size = MAX_PATH;
      if (!process.Valid() || !QueryFullProcessImageNameW(process.Get(), 0, path, &size)) continue;
    }
    if (visit(win::Narrow(path))) break;
  }
  return true;
}

bool CheckIfProcessRunning(const std::string& exeFn, std::string& runningProcessListText) {
  runningProcessListText.clear();
  const std::string wanted = kvlib::uppercaseTrim(exeFn);
  bool found = false;
  const bool listed = forEachRunningProgram([&](const std::string& text) {
    if (!runningProcessListText.empty()) runningProcessListText += "\r\n";
    runningProcessListText += text;
    OutputDebugStringW(win::Widen("                       CheckIfProcessRunning    = = = = >    " + text).c_str());
    found = kvlib::uppercaseTrim(text) == wanted;
    return found;
  });
  // A failed snapshot counts as running.
  return !listed || found;
}

}  // namespace kv::bootstrap
