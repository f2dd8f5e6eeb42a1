// Failed WinHTTP calls in words, for both programs' HTTP clients: the
// system's text of the code (or our own words where the system has none) and,
// for the failures that stand for a socket error, the line
// "Socket Error # <n>" whose user text NetworkErrors.h gives.
#pragma once

#include <string>

namespace kv::net {

// The system's text of a WinHTTP or socket error code; never a bare number.
std::string WinHttpErrorText(unsigned long code);

// The socket error a WinHTTP failure stands for; 0 when it stands for none.
int SocketErrorForWinHttp(unsigned long code);

// "(<code>) <text>", followed by CR LF and "Socket Error # <n>" when the code
// stands for a socket error.
std::string WinHttpFailureReason(unsigned long code);

// What the user reads of a failure: the text of its socket error when that
// has one, the failure's reason otherwise.
std::string WinHttpFailureInWords(unsigned long code);

}  // namespace kv::net
