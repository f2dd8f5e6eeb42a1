// The Windows half of OSVersion: the system's version query and the WOW64
// probe.
#include <windows.h>

#include "OSVersion.h"

namespace kv::installer {

int GetOSVersion() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // The numbers as the system reports them to this program (compatibility
  // shims included) are what the version codes were made for.
  if (!GetVersionExW(&info)) return osUnknown;
#pragma GCC diagnostic pop
  return OSVersionFrom(info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber,
                       info.dwPlatformId);
}

bool IsWow64() {
  using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
  const HMODULE kernel = LoadLibraryW(L"kernel32.dll");
  if (!kernel) return false;
  bool result = false;
  const auto isWow64Process =
      reinterpret_cast<IsWow64ProcessFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process")));
  BOOL wow64 = FALSE;
  if (isWow64Process && isWow64Process(GetCurrentProcess(), &wow64)) result = wow64 != FALSE;
  FreeLibrary(kernel);
  return result;
}

}  // namespace kv::installer
