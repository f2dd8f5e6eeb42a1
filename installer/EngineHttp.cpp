/*
 * Runs one HEAD or GET per call over WinHTTP. The URL is split into host and path, then session,
 * connection and request handles are opened and closed at scope exit through the traits below.
 * Redirects are turned off. A proxy authentication request is answered once, and any status
 * outside 200–299 is thrown with its status line. A GET streams the body to the sink in chunks,
 * reports the running byte count, and checks the total against Content-Length. Every failure
 * leaves as EngineHttpError, and several of them are worded as socket errors.
 */
#include "EngineHttp.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>

#include "Win32Handles.h"
#include "Win32Text.h"

namespace kv::installer {

namespace {

// WinHTTP open calls return null on failure, so null marks an empty handle.
struct WinHttpHandleTraits {
  static HINTERNET Invalid() { return nullptr; }
  static void Close(HINTERNET h) { WinHttpCloseHandle(h); }
};
using UniqueInternetHandle = win::OwnedHandle<WinHttpHandleTraits>;

// Reads GetLastError first, so it must be called right after the failing WinHTTP call, before
// anything that could reset the code. Four connection failures get socket-error wording, and any
// other code is shown as its number.
[[noreturn]] void FailLast(const std::string& what) {
  const DWORD code = GetLastError();
  std::string reason;
  switch (code) {
    case ERROR_WINHTTP_CANNOT_CONNECT: reason = "Socket Error # 10061\r\nConnection refused."; break;
    case ERROR_WINHTTP_TIMEOUT: reason = "Read timed out."; break;
    case ERROR_WINHTTP_CONNECTION_ERROR: reason = "Socket Error # 10054\r\nConnection reset by peer."; break;
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: reason = "Socket Error # 11001\r\nHost not found."; break;
    default: reason = "error " + std::to_string(code); break;
  }
  throw EngineHttpError(what + ": " + reason);
}

// Uses two calls: the first, with no buffer, reports the needed size in bytes; the second fills
// it. Example: 40 bytes allocate 21 wide characters, and the text is then cut to the 20 actually
// written. A missing header gives empty text.
std::wstring QueryText(HINTERNET request, DWORD info) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size, WINHTTP_NO_HEADER_INDEX);
  if (size == 0) return {};
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  text.resize(size / sizeof(wchar_t));
  return text;
}

// Splits only at CRLF and drops empty pieces, so the blank line that ends raw headers disappears.
// Example: "A\r\n\r\nB" gives "A" and "B".
std::vector<std::string> SplitLines(const std::string& block) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < block.size()) {
    std::size_t end = block.find("\r\n", start);
    if (end == std::string::npos) end = block.size();
    if (end > start) lines.push_back(block.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace

EngineHttpResponse EngineHttp::Head(const std::string& url) { return Execute(L"HEAD", url, nullptr); }

EngineHttpResponse EngineHttp::Get(const std::string& url, const BodySink& sink) {
  return Execute(L"GET", url, &sink);
}

EngineHttpResponse EngineHttp::Execute(const wchar_t* verb, const std::string& url, const BodySink* sink) {
  const std::wstring wideUrl = win::Widen(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  // Lengths of -1 make WinHttpCrackUrl return pointers into wideUrl instead of copying. That is
  // why host and object are copied out right after the call.
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = DWORD(-1);
  if (!WinHttpCrackUrl(wideUrl.c_str(), static_cast<DWORD>(wideUrl.size()), 0, &parts)) {
    throw EngineHttpError("Invalid URL " + url);
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring object(parts.lpszUrlPath, parts.dwUrlPathLength);
  object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (object.empty()) object = L"/";

  const std::string proxyHost = proxy_.server.value_or("");
  // A server value made only of blanks or tabs counts as no proxy. A port is added only when it is
  // above 0, giving "name:8080".
  const bool useProxy = proxyHost.find_first_not_of(" \t") != std::string::npos;
  std::wstring proxyName;
  if (useProxy) {
    proxyName = win::Widen(proxyHost);
    if (proxy_.port.value_or(0) > 0) proxyName += L":" + std::to_wstring(*proxy_.port);
  }
  UniqueInternetHandle session(WinHttpOpen(win::Widen(kEngineHttpUserAgent).c_str(),
                                           useProxy ? WINHTTP_ACCESS_TYPE_NAMED_PROXY : WINHTTP_ACCESS_TYPE_NO_PROXY,
                                           useProxy ? proxyName.c_str() : WINHTTP_NO_PROXY_NAME,
                                           WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) FailLast("Could not open the HTTP session");
  // nPort is the URL's port, or the scheme's default when the URL gives none.
  UniqueInternetHandle connection(WinHttpConnect(session.Get(), host.c_str(), parts.nPort, 0));
  if (!connection) FailLast("Could not connect to " + win::Narrow(host));
  UniqueInternetHandle request(WinHttpOpenRequest(connection.Get(), verb, object.c_str(), L"HTTP/1.1",
                                                  WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                  parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
  if (!request) FailLast("Could not open the request of " + url);
  // With redirects off, a 3xx answer comes back as its own status and is thrown below as an error.
  DWORD feature = WINHTTP_DISABLE_REDIRECTS;
  WinHttpSetOption(request.Get(), WINHTTP_OPTION_DISABLE_FEATURE, &feature, sizeof(feature));
  const std::wstring headers = L"Accept: " + win::Widen(kEngineHttpAccept) + L"\r\n";
  // REPLACE swaps out any Accept header already on the request instead of adding a second one.
  WinHttpAddRequestHeaders(request.Get(), headers.c_str(), static_cast<DWORD>(headers.size()),
                           WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE);

  // Credentials are sent only through a proxy and only when a user name is stored; an empty
  // password is allowed.
  const bool proxyCredentials = useProxy && !proxy_.userName.value_or("").empty();
  bool credentialsGiven = false;
  DWORD status = 0;
  for (;;) {
    if (!WinHttpSendRequest(request.Get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0)) {
      FailLast("Could not send the request to " + url);
    }
    if (!WinHttpReceiveResponse(request.Get(), nullptr)) FailLast("No answer from " + url);
    DWORD size = sizeof(status);
    if (!WinHttpQueryHeaders(request.Get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
      FailLast("No status from " + url);
    }
    // The request goes out at most twice. A second 407, or a 407 with no stored user, leaves the
    // loop and is thrown as a non-2xx status.
    if (status != HTTP_STATUS_PROXY_AUTH_REQ || !proxyCredentials || credentialsGiven) break;
    // The proxy asks who we are: answer once with the stored user.
    const std::wstring user = win::Widen(*proxy_.userName), password = win::Widen(proxy_.password.value_or(""));
    if (!WinHttpSetCredentials(request.Get(), WINHTTP_AUTH_TARGET_PROXY, WINHTTP_AUTH_SCHEME_BASIC, user.c_str(),
                               password.c_str(), nullptr)) {
      FailLast("Could not set the proxy credentials");
    }
    credentialsGiven = true;
  }

  EngineHttpResponse response;
  response.Status = static_cast<int>(status);
  response.HeaderLines = SplitLines(win::Narrow(QueryText(request.Get(), WINHTTP_QUERY_RAW_HEADERS_CRLF)));
  const std::string lengthText = win::Narrow(QueryText(request.Get(), WINHTTP_QUERY_CONTENT_LENGTH));
  // Only plain digits shorter than 19 characters are parsed, so stoll cannot overflow. Anything
  // else leaves ContentLength at its default.
  if (!lengthText.empty() && lengthText.size() < 19 && lengthText.find_first_not_of("0123456789") == std::string::npos) {
    response.ContentLength = std::stoll(lengthText);
  }
  // HeaderLines.front() is the status line, for example "HTTP/1.1 404 Not Found".
  if (status < 200 || status > 299) {
    // The status line, as the client reports an error status.
    const std::string line = response.HeaderLines.empty() ? "HTTP/1.1 " + std::to_string(status)
                                                          : response.HeaderLines.front();
    throw EngineHttpError(line);
  }
  // A HEAD request, which has no sink, returns without reading a body.
  if (!sink) return response;

  std::vector<char> chunk(64 * 1024);
  std::int64_t received = 0;
  for (;;) {
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request.Get(), &available)) FailLast("Error receiving data from " + url);
    if (available == 0) break;
    DWORD n = 0;
    // Each read asks for at most 64 KiB, even when more data is available.
    if (!WinHttpReadData(request.Get(), chunk.data(), std::min<DWORD>(available, static_cast<DWORD>(chunk.size())),
                         &n)) {
      FailLast("Error receiving data from " + url);
    }
    if (n == 0) break;
    (*sink)(chunk.data(), n);
    received += n;
    // work_ gets the running total, not the size of the last chunk.
    if (work_) work_(received);
  }
  // A body that ends short of, or runs past, a known Content-Length is reported as a connection
  // reset, even when WinHTTP itself reported no error.
  if (response.ContentLength >= 0 && received != response.ContentLength) {
    throw EngineHttpError("Error receiving data from " + url + ": the connection ended after " +
                          std::to_string(received) + " of " + std::to_string(response.ContentLength) +
                          " bytes\r\nSocket Error # 10054");
  }
  return response;
}

}  // namespace kv::installer
