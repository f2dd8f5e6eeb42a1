/*
 * Turns a failed WinHTTP or socket error code into text. WinHttpErrorText asks the system first,
 * searching winhttp.dll's messages and then the system's table, and falls back to fixed English
 * words and finally to "WinHTTP error". SocketErrorForWinHttp links some WinHTTP codes to socket
 * numbers. WinHttpFailureReason and WinHttpFailureInWords build their text from both of these.
 */
#include "WinHttpErrors.h"

#include <windows.h>
#include <winhttp.h>

#include "GccRestrictWarning.h"
#include "NetworkErrors.h"
#include "TextEncoding.h"
#include "Win32Text.h"

namespace kv::net {
namespace {

// Words for the failures a transfer meets, where the system has no text.
const char* fallbackWinHttpText(DWORD code) {
  // Consulted only when the system returned empty text; nullptr tells the caller to use the
  // generic words.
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

// WinHTTP's own texts live in its module; the system's table has the rest.
std::string systemErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
  // through the cast pointer, so it must be freed with LocalFree below; language 0 lets the system
  // choose.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                                     FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&buffer), 0,
                                 nullptr);
  std::string text;
  // n counts the wide characters written, so the view ends at the text without relying on its
  // terminator.
  if (n > 0 && buffer) text = text::Trim(win::Narrow(std::wstring_view(buffer, n)));
  if (buffer) LocalFree(buffer);
  return text;
}

}  // namespace

std::string WinHttpErrorText(unsigned long code) {
  std::string text = systemErrorText(code);
  if (text.empty()) {
    const char* fallback = fallbackWinHttpText(code);
    // So the result is never empty, even for a code neither source knows.
    text = fallback ? fallback : "WinHTTP error";
  }
  return text;
}

// The translation of network errors speaks in socket error numbers.
int SocketErrorForWinHttp(unsigned long code) {
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT: return 10060;
    case ERROR_WINHTTP_CONNECTION_ERROR: return 10054;
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return 11001;
    case ERROR_WINHTTP_CANNOT_CONNECT: return 10061;
    // Codes from 10000 to 11999 pass through unchanged, for example 10054 stays 10054; anything
    // else, such as 500, gives 0, meaning no socket line is added.
    default:
      // Some systems pass the socket's own error through.
      return code >= 10000 && code < 12000 ? static_cast<int>(code) : 0;
  }
}

std::string WinHttpFailureReason(unsigned long code) {
  KV_GCC_RESTRICT_FALSE_POSITIVE_BEGIN  // "(" put before the number's text
  std::string reason = "(" + std::to_string(code) + ") " + WinHttpErrorText(code);
  KV_GCC_RESTRICT_FALSE_POSITIVE_END
  if (const int socketError = SocketErrorForWinHttp(code)) reason += "\r\n" + SocketErrorLine(socketError);
  return reason;
}

std::string WinHttpFailureInWords(unsigned long code) {
  // Prefers the socket error's user text; when SocketErrorUserText offers none, the numbered
  // reason is used.
  if (auto text = SocketErrorUserText(SocketErrorForWinHttp(code))) return *text;
  return WinHttpFailureReason(code);
}

}  // namespace kv::net
