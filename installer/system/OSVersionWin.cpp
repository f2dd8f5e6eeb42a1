// The Windows half of OSVersion: the system's version query.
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

}  // namespace kv::installer
