// The Windows half of w32Utils: system folders, the process's command line,
// starting and waiting for outside programs, folder trees, file time
// stamps and version resources.
#include <windows.h>

#include <vector>

#include "TextEncoding.h"
#include "Win32Handles.h"
#include "Win32Text.h"
#include "w32Utils.h"

namespace kv::installer {
namespace {

using QueryFolder = UINT(WINAPI*)(LPWSTR, UINT);

std::string QueryFolderPath(QueryFolder query) {
  wchar_t buf[MAX_PATH + 1] = {};
  const UINT n = query(buf, MAX_PATH);
  std::string path = n > 0 && n <= MAX_PATH ? win::Narrow(std::wstring_view(buf, n)) : std::string();
  AppendTrailingChar(path, '\\');
  return path;
}

UINT WINAPI TempPath(LPWSTR buf, UINT size) { return GetTempPathW(size, buf); }

std::string ModulePath() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return std::string();
    if (n < buf.size()) return win::Narrow(std::wstring_view(buf.data(), n));
    buf.resize(buf.size() * 2);
  }
}

}  // namespace

void DispatchPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

namespace {

// The runtime's folder-tree creation: walks up to a folder that exists (or a
// drive), then creates each level. Running out of path before reaching one
// (a path without any separator) is an error rather than a folder relative to
// wherever the process happens to stand.
bool ForceDirectories(const std::string& path) {
  if (path.empty()) throw FolderCreateError("A mappa nem hozhat\xC3\xB3 l\xC3\xA9tre");
  const std::string dir = ExcludeTrailingChar(path, '\\');
  if (dir.size() < 3 || FileAttributesSayFolder(dir) || FolderPartOf(dir) == dir) return true;
  if (!ForceDirectories(FolderPartOf(dir))) return false;
  if (CreateDirectoryW(win::Widen(dir).c_str(), nullptr)) return true;
  // Another run may make it between the look and the make: a folder there
  // now is what was asked for.
  const DWORD code = GetLastError();
  if (code == ERROR_ALREADY_EXISTS && FileAttributesSayFolder(dir)) return true;
  SetLastError(code);
  return false;
}

}  // namespace

std::string GetWindowsDir() { return QueryFolderPath(&GetWindowsDirectoryW); }
std::string GetSystemDir() { return QueryFolderPath(&GetSystemDirectoryW); }
std::string GetTempDir() { return QueryFolderPath(&TempPath); }

void InitFolderGlobals() {
  const std::string program = ModulePath();
  const std::size_t cut = program.find_last_of("\\:");
  SetFolderGlobals(GetWindowsDir(), GetSystemDir(), GetTempDir(),
                   cut == std::string::npos ? std::string() : program.substr(0, cut + 1));
}

std::vector<std::string> ProcessParams() {
  std::vector<std::string> params = SplitCommandLine(win::Narrow(GetCommandLineW()));
  if (params.empty()) params.emplace_back();
  params[0] = ModulePath();
  return params;
}

int RunAndWait(const std::string& program, const std::string& parameters,
               const std::function<void()>& pump) {
  std::wstring commandLine = win::Widen(RunCommandLine(program, parameters));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  GetStartupInfoW(&si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS,
                      nullptr, nullptr, &si, &pi))
    return -1;
  const win::UniqueHandle process(pi.hProcess);
  const win::UniqueHandle thread(pi.hThread);

  WaitForInputIdle(process.Get(), 10000);
  // Wait for the process object itself: an exit code that happens to be 259
  // (the "still active" value) must not keep the engine waiting for ever.
  WaitPumpingMessages(process.Get(), pump);
  DWORD code = 0;
  if (!GetExitCodeProcess(process.Get(), &code)) return -1;
  return static_cast<int>(code);
}

void WaitPumpingMessages(void* handle, const std::function<void()>& pump) {
  for (;;) {
    const HANDLE h = handle;
    const DWORD r = MsgWaitForMultipleObjectsEx(1, &h, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (r == WAIT_OBJECT_0 || r == WAIT_FAILED) return;
    if (pump) pump();
    else DispatchPending();
  }
}

bool FileAttributesSayFile(const std::string& path) {
  const DWORD a = GetFileAttributesW(win::Widen(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool FileAttributesSayFolder(const std::string& path) {
  const DWORD a = GetFileAttributesW(win::Widen(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int GetFileTimeStamp(const std::string& path) {
  WIN32_FIND_DATAW data{};
  const win::UniqueFindHandle find(FindFirstFileW(win::Widen(path).c_str(), &data));
  if (!find) return 0;
  while (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    if (!FindNextFileW(find.Get(), &data)) return 0;
  }
  FILETIME local{};
  WORD date = 0;
  WORD time = 0;
  if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) ||
      !FileTimeToDosDateTime(&local, &date, &time))
    return 0;
  return static_cast<int>((static_cast<std::uint32_t>(date) << 16) | time);
}

bool ReadFixedVersion(const std::string& path, std::uint32_t& fileVersionMS,
                      std::uint32_t& fileVersionLS, std::uint32_t& productVersionMS,
                      std::uint32_t& productVersionLS) {
  const std::wstring wide = win::Widen(path);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(wide.c_str(), &ignored);
  if (size == 0) return false;
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(wide.c_str(), 0, size, block.data())) return false;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT infoSize = 0;
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &infoSize) ||
      info == nullptr || infoSize < sizeof(VS_FIXEDFILEINFO))
    return false;
  fileVersionMS = info->dwFileVersionMS;
  fileVersionLS = info->dwFileVersionLS;
  productVersionMS = info->dwProductVersionMS;
  productVersionLS = info->dwProductVersionLS;
  return true;
}

TVersionRecord GetVersionRecord(const std::string& path) {
  std::uint32_t fms = 0, fls = 0, pms = 0, pls = 0;
  if (!ReadFixedVersion(path, fms, fls, pms, pls)) return {};
  return MakeVersionRecord(fms, fls, pms, pls, VersionTextFrom::Product);
}

bool ForceFolder(const std::string& path) {
  if (text::IsBlank(path)) return false;
  try {
    return ForceDirectories(path);
  } catch (const FolderCreateError& e) {
    throw FolderCreateError(std::string(e.what()) + " (" + path + ")");
  }
}

}  // namespace kv::installer
