// The database server's programs as Windows services, for tests: started
// by the service control manager it reports running, and stops when asked
// (as slowly as it is told, StubRecord.h). It records every start, so a test
// sees the command line the service was configured with. Started by hand, it
// only records and exits with the code it was told; its version resource (ServiceStub.rc) is the
// block tests rewrite to make server programs of any version.
#include <windows.h>

#include "StubRecord.h"

namespace {

SERVICE_STATUS_HANDLE g_status = nullptr;
HANDLE g_stop = nullptr;

void Report(DWORD state) {
  SERVICE_STATUS status{};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
  SetServiceStatus(g_status, &status);
}

DWORD WINAPI Control(DWORD control, DWORD, void*, void*) {
  if (control == SERVICE_CONTROL_STOP || control == SERVICE_CONTROL_SHUTDOWN) {
    Report(SERVICE_STOP_PENDING);
    SetEvent(g_stop);
  }
  return NO_ERROR;
}

void WINAPI ServiceMain(DWORD, wchar_t** argv) {
  g_status = RegisterServiceCtrlHandlerExW(argv && argv[0] ? argv[0] : L"", &Control, nullptr);
  if (!g_status) return;
  g_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  Report(SERVICE_RUNNING);
  WaitForSingleObject(g_stop, INFINITE);
  while (kv::stubs::ToldToHoldStop()) Sleep(20);
  Report(SERVICE_STOPPED);
}

}  // namespace

int main() {
  kv::stubs::RecordInvocation();
  // The name is not looked at for a service of its own process.
  wchar_t name[] = L"";
  const SERVICE_TABLE_ENTRYW table[] = {{name, &ServiceMain}, {nullptr, nullptr}};
  if (StartServiceCtrlDispatcherW(table)) return 0;
  return kv::stubs::ToldExitCode();
}
