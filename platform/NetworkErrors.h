// Network failures as the user reads them, shared by both programs' HTTP
// clients: a failure names its socket error on a line "Socket Error # <n>",
// and the socket errors a user can act on have Hungarian texts that say the
// likely causes. No Windows API here; the WinHTTP side is in WinHttpErrors.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv::net {

// "Socket Error # <n>".
std::string SocketErrorLine(int socketError);

// The user's text of a socket error; nothing for a code without one.
std::optional<std::string> SocketErrorUserText(int socketError);

// The user's text of a line "Socket Error # <n>" (any case, blanks and
// control characters around the words, only the digits after "#" counted)
// whose code has one; nothing for any other line.
std::optional<std::string> SocketErrorLineUserText(std::string_view line);

}  // namespace kv::net
