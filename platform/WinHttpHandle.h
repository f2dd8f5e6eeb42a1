// An owned WinHTTP handle (session, connection or request), closed by its
// destructor; both programs' HTTP clients hold theirs this way.
#pragma once

#include <windows.h>
#include <winhttp.h>

#include "Win32Handles.h"

namespace kv::win {

struct InternetHandleTraits {
  static HINTERNET Invalid() { return nullptr; }
  static void Close(HINTERNET h) { WinHttpCloseHandle(h); }
};
using UniqueInternetHandle = OwnedHandle<InternetHandleTraits>;

}  // namespace kv::win
