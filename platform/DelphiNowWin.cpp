// The local clock on Windows: the system's local time. The C runtime's
// local time follows a TZ variable of the environment, which Windows itself
// ignores, so logs and the uninstall log's times would disagree with the
// system clock the user sees.
#include <windows.h>

#include "DelphiFormat.h"

namespace kv::delphi {

DateTime NowLocal() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  DateTime out = 0;
  TryEncodeDateTime({now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds}, out);
  return out;
}

}  // namespace kv::delphi
