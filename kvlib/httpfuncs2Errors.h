// Failed WinHTTP calls in words, for both programs' HTTP clients: the
// system's text of the code (or our own words where the system has none) and,
// for the failures that stand for a socket error, the line
// "Socket Error # <n>" that translateErrorMessageIfCan turns into the user's
// Hungarian text.
#pragma once

#include <windows.h>

#include <string>

namespace kv::kvlib {

// The system's text of a WinHTTP or socket error code; never a bare number.
std::string winHttpErrorText(DWORD code);
// "(<code>) <text>", followed by CR LF and "Socket Error # <n>" when the code
// stands for a socket error.
std::string winHttpFailureReason(DWORD code);

}  // namespace kv::kvlib
