/*
 * Turns a failed WinHTTP code into text. winHttpErrorText tries the system's message first, then
 * this file's own fixed words, and finally "WinHTTP error". winHttpFailureReason puts the code in
 * parentheses in front of that text. For codes that socketErrorFor maps, it also adds a CR LF and
 * a "Socket Error # n" line, which the HTTP texts later translate for the user.
 */
#include "httpfuncs2Errors.h"

#include <winhttp.h>

#include "Win32Text.h"
#include "kvBaseNoDbStringFuncs.h"

namespace kv::kvlib {

namespace {

// The translation of network errors speaks in socket error numbers; each
// WinHTTP failure that stands for one of them names it on a line of its own.
int socketErrorFor(DWORD winHttpError) {
  // A result of 0 means the code stands for no socket error, and winHttpFailureReason then adds no
  // socket line.
  switch (winHttpError) {
    case ERROR_WINHTTP_TIMEOUT: return 10060;
    case ERROR_WINHTTP_CONNECTION_ERROR: return 10054;
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return 11001;
    case ERROR_WINHTTP_CANNOT_CONNECT: return 10061;
    default:
      // Some systems pass the socket's own error through.
      return winHttpError >= 10000 && winHttpError < 12000 ? static_cast<int>(winHttpError) : 0;
  }
}

// Words for the failures a transfer meets, where the system has no text.
const char* fallbackWinHttpText(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT: return "The operation timed out";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "The server name or address could not be resolved";
    case ERROR_WINHTTP_CANNOT_CONNECT: return "A connection with the server could not be established";
    case ERROR_WINHTTP_CONNECTION_ERROR: return "The connection with the server was reset or terminated";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return "The server response could not be parsed";
    case ERROR_WINHTTP_OPERATION_CANCELLED: return "The operation was cancelled";
    case ERROR_WINHTTP_INVALID_URL: return "The URL is invalid";
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME: return "The URL does not use a recognized protocol";
    case ERROR_WINHTTP_SECURE_FAILURE: return "The secure connection could not be established";
    case ERROR_WINHTTP_REDIRECT_FAILED: return "The redirection failed";
    case ERROR_WINHTTP_HEADER_NOT_FOUND: return "The requested header could not be located";
    case 10053: return "Software caused connection abort";
    case 10054: return "Connection reset by peer";
    case 10060: return "Connection timed out";
    case 10061: return "Connection refused";
    case 11001: return "Host not found";
    case 11002: return "Non-authoritative host not found";
    default: return nullptr;
  }
}

// The system allocates the buffer (FORMAT_MESSAGE_ALLOCATE_BUFFER), which is why the address of
// the pointer is passed, cast. The winhttp.dll handle lets its own codes be found, and FROM_SYSTEM
// covers the rest. Language 0 lets the system choose.
std::string systemErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                                     FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&buffer), 0,
                                 nullptr);
  std::string text;
  if (n > 0 && buffer) text = trimControls(win::Narrow(std::wstring_view(buffer, n)));
  // The buffer is freed even when n is 0, so a partial allocation does not leak.
  if (buffer) LocalFree(buffer);
  return text;
}

}  // namespace

std::string winHttpErrorText(DWORD code) {
  std::string text = systemErrorText(code);
  if (text.empty()) {
    const char* fallback = fallbackWinHttpText(code);
    // An empty system text falls back in turn: ERROR_WINHTTP_TIMEOUT gives "The operation timed
    // out", and a code in neither table gives "WinHTTP error".
    text = fallback ? fallback : "WinHTTP error";
  }
  return text;
}

std::string winHttpFailureReason(DWORD code) {
  // For example, a timeout gives "(<code>) <text>", then CR LF, then "Socket Error # 10060".
  std::string reason = "(" + std::to_string(code) + ") " + winHttpErrorText(code);
  if (const int socketError = socketErrorFor(code)) reason += "\r\nSocket Error # " + std::to_string(socketError);
  return reason;
}

}  // namespace kv::kvlib
