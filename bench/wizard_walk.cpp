// Runs an engine command whose wizard wants a user (an uninstall started
// from its entry) as a user who accepts every page would: Next until Finish,
// Yes to every question, OK to every message; prints how long the run took
// and its exit code. The install benchmark times the uninstall with it.
//   wizard_walk <program> [arguments]   (the arguments passed on as they are)
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

struct Search {
  DWORD process;
  const wchar_t* text;
  HWND found = nullptr;
};

BOOL CALLBACK FindButtonIn(HWND child, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  wchar_t text[64] = {};
  wchar_t kind[32] = {};
  GetClassNameW(child, kind, 32);
  GetWindowTextW(child, text, 64);
  if (_wcsicmp(kind, L"Button") == 0 && wcscmp(text, search->text) == 0 && IsWindowVisible(child) &&
      IsWindowEnabled(child)) {
    search->found = child;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK FindButtonInProcess(HWND top, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(top, &process);
  if (process != search->process || !IsWindowVisible(top) || !IsWindowEnabled(top)) return TRUE;
  EnumChildWindows(top, FindButtonIn, param);
  return search->found == nullptr;
}

// An enabled, visible button of that text in an enabled window of the process.
HWND FindButton(DWORD process, const wchar_t* text) {
  Search search{process, text};
  EnumWindows(FindButtonInProcess, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: wizard_walk <program> [arguments]\n");
    return 2;
  }
  std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"";
  for (int i = 2; i < argc; ++i) command += L" " + std::wstring(argv[i]);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  const auto start = std::chrono::steady_clock::now();
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    std::fprintf(stderr, "wizard_walk: cannot start the command (error %lu)\n", GetLastError());
    return 2;
  }
  CloseHandle(info.hThread);
  while (WaitForSingleObject(info.hProcess, 50) == WAIT_TIMEOUT) {
    for (const wchar_t* text : {L"&Igen", L"OK", L"Finish", L"Next"}) {
      if (HWND button = FindButton(info.dwProcessId, text)) {
        SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, 15000, nullptr);
        break;
      }
    }
  }
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  std::printf("%.3f s, exit code %lu\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), code);
  return 0;
}
