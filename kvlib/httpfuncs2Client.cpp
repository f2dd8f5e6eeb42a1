#include "httpfuncs2Client.h"

#include <winhttp.h>

#include <exception>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "NetworkErrors.h"
#include "Win32Handles.h"
#include "Win32Text.h"
#include "WinHttpAsyncRequest.h"
#include "WinHttpErrors.h"
#include "WinHttpHandle.h"
#include "kvBaseNoDbStringFuncs.h"

namespace kv::kvlib {
namespace {

using win::UniqueInternetHandle;

constexpr DWORD kChunkSize = 64 * 1024;
constexpr UINT kRunOnOwnerThread = WM_APP + 1;
constexpr wchar_t kSyncWindowClass[] = L"KelvoraHttpEventWindow";

[[noreturn]] void fail(std::string_view what, DWORD code) {
  throw ENetHTTPClientException(std::string(what) + ": " + net::WinHttpFailureReason(code));
}

[[noreturn]] void failLast(std::string_view what) { fail(what, GetLastError()); }

// A step of the request failed: in the guard's words when it ended the
// request (the user's cancel, a server too slow), else in WinHTTP's.
[[noreturn]] void failStep(const net::WinHttpAsyncRequest& request, std::string_view what) {
  const DWORD code = GetLastError();
  if (!request.StopReason().empty()) throw ENetHTTPClientException(std::string(what) + ": " + request.StopReason());
  fail(what, code);
}

LRESULT CALLBACK syncWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kRunOnOwnerThread) {
    reinterpret_cast<TNetHTTPClient*>(lParam)->deliverPendingReceiveData();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND createSyncWindow() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = syncWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kSyncWindowClass;
    RegisterClassExW(&wc);
  });
  return CreateWindowExW(0, kSyncWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                         nullptr);
}

DWORD winHttpProtocols(THTTPSecureProtocols set) {
  DWORD flags = 0;
  if (set & spSSL2) flags |= WINHTTP_FLAG_SECURE_PROTOCOL_SSL2;
  if (set & spSSL3) flags |= WINHTTP_FLAG_SECURE_PROTOCOL_SSL3;
  if (set & spTLS1) flags |= WINHTTP_FLAG_SECURE_PROTOCOL_TLS1;
  if (set & spTLS11) flags |= WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_1;
  if (set & spTLS12) flags |= WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
  if (set & spTLS13) flags |= WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
  return flags;
}

std::wstring queryHeaderText(HINTERNET request, DWORD info) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  text.resize(size / sizeof(wchar_t));
  return text;
}

TNameValueArray parseRawHeaders(const std::string& raw) {
  TNameValueArray headers;
  bool statusLine = true;
  for (const std::string& line : textToLines(raw)) {
    if (statusLine) {
      statusLine = false;
      continue;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    headers.push_back({trimControls(line.substr(0, colon)), trimControls(line.substr(colon + 1))});
  }
  return headers;
}

// Header lines are written as they come; a line break inside a name or value
// would smuggle in a header of its own.
std::wstring headerBlock(const TNameValueArray& headers) {
  std::string block;
  for (const TNameValuePair& pair : headers) {
    if (pair.Name.find_first_of("\r\n:") != std::string::npos || pair.Value.find_first_of("\r\n") != std::string::npos ||
        trimControls(pair.Name).empty()) {
      throw ENetHTTPClientException("Invalid request header: " + pair.Name);
    }
    block += pair.Name + ": " + pair.Value + "\r\n";
  }
  return win::Widen(block);
}

// The bytes from the stream's position to its end, when the stream can tell.
std::int64_t remainingLength(std::istream& body) {
  const std::istream::pos_type start = body.tellg();
  if (start == std::istream::pos_type(-1)) return -1;
  body.seekg(0, std::ios::end);
  const std::istream::pos_type end = body.tellg();
  body.seekg(start);
  if (end == std::istream::pos_type(-1) || !body) return -1;
  return static_cast<std::int64_t>(end - start);
}

}  // namespace

DWORD proxyAuthenticationScheme(DWORD supported, DWORD first) {
  // Strongest first; Passport answers servers only, never a proxy.
  constexpr DWORD kForProxies[] = {WINHTTP_AUTH_SCHEME_NEGOTIATE, WINHTTP_AUTH_SCHEME_NTLM,
                                   WINHTTP_AUTH_SCHEME_DIGEST, WINHTTP_AUTH_SCHEME_BASIC};
  for (const DWORD scheme : kForProxies)
    if (first == scheme && (supported & scheme)) return scheme;
  for (const DWORD scheme : kForProxies)
    if (supported & scheme) return scheme;
  return 0;
}

TNetHTTPClient::TNetHTTPClient() : ownerThread_(GetCurrentThreadId()), syncWindow_(createSyncWindow()) {}

void TNetHTTPClient::CancelTransfer() { cancelRequested_.store(true, std::memory_order_release); }

TNetHTTPClient::~TNetHTTPClient() {
  if (syncWindow_) DestroyWindow(syncWindow_);
}

void TNetHTTPClient::raiseReceiveData(std::int64_t contentLength, std::int64_t readCount, bool& abort) {
  if (!onReceiveData_) return;
  if (GetCurrentThreadId() == ownerThread_ || !syncWindow_) {
    onReceiveData_(this, contentLength, readCount, abort);
    return;
  }
  // The handler belongs to the creating (window) thread. The transfer leaves
  // its count for it and goes on; one message at a time tells that thread,
  // and the steps that come before it is handled only move the count on.
  pendingLength_.store(contentLength, std::memory_order_relaxed);
  pendingRead_.store(readCount, std::memory_order_relaxed);
  if (!pending_.exchange(true, std::memory_order_acq_rel)) {
    PostMessageW(syncWindow_, kRunOnOwnerThread, 0, reinterpret_cast<LPARAM>(this));
  }
  if (abortRequested_.load(std::memory_order_acquire)) {
    std::lock_guard lock(errorLock_);
    if (eventError_) std::rethrow_exception(std::exchange(eventError_, nullptr));
    abort = true;
  }
}

void TNetHTTPClient::deliverPendingReceiveData() {
  if (!pending_.exchange(false, std::memory_order_acq_rel) || !onReceiveData_) return;
  bool abort = false;
  try {
    onReceiveData_(this, pendingLength_.load(std::memory_order_relaxed), pendingRead_.load(std::memory_order_relaxed),
                   abort);
  } catch (...) {
    std::lock_guard lock(errorLock_);
    eventError_ = std::current_exception();
    abort = true;
  }
  if (abort) abortRequested_.store(true, std::memory_order_release);
}

std::shared_ptr<THTTPResponse> TNetHTTPClient::Execute(std::string_view verb, std::string_view url, std::istream* body,
                                                       const TNameValueArray& headers, std::ostream* target) {
  abortRequested_.store(false, std::memory_order_relaxed);
  {
    std::lock_guard lock(errorLock_);
    eventError_ = nullptr;
  }
  std::wstring wideUrl = win::Widen(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = DWORD(-1);
  if (!WinHttpCrackUrl(wideUrl.c_str(), static_cast<DWORD>(wideUrl.size()), 0, &parts)) {
    fail("Invalid URL " + std::string(url), GetLastError());
  }
  const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring object(parts.lpszUrlPath, parts.dwUrlPathLength);
  object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (object.empty()) object = L"/";

  const bool useProxy = !trimControls(proxy_.Host).empty();
  std::wstring proxyName;
  if (useProxy) {
    proxyName = win::Widen(trimControls(proxy_.Host));
    if (proxy_.Port > 0) proxyName += L":" + std::to_wstring(proxy_.Port);
  }
  UniqueInternetHandle session(WinHttpOpen(L"Kelvora installKelvora",
                                           useProxy ? WINHTTP_ACCESS_TYPE_NAMED_PROXY : WINHTTP_ACCESS_TYPE_NO_PROXY,
                                           useProxy ? proxyName.c_str() : WINHTTP_NO_PROXY_NAME,
                                           WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
  if (!session) failLast("Error opening the HTTP session");
  DWORD protocols = winHttpProtocols(secureProtocols_);
  bool protocolsSet = WinHttpSetOption(session.Get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof(protocols));
  if (!protocolsSet && (protocols & WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3)) {
    // Older systems do not know TLS 1.3 and refuse the whole set.
    protocols &= ~DWORD(WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3);
    protocolsSet = WinHttpSetOption(session.Get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof(protocols));
  }
  // Plain HTTP does not use them.
  if (!protocolsSet && secure) failLast("Error setting the secure protocols");

  UniqueInternetHandle connection(WinHttpConnect(session.Get(), host.c_str(), parts.nPort, 0));
  if (!connection) failLast("Error connecting to " + win::Narrow(host));

  const wchar_t* version = protocolVersion_ == THTTPProtocolVersion::HTTP_1_0 ? L"HTTP/1.0"
                           : protocolVersion_ == THTTPProtocolVersion::UNKNOWN_HTTP ? nullptr
                                                                                     : L"HTTP/1.1";
  const std::wstring wideVerb = win::Widen(verb);
  net::TransferGuard guard;
  guard.lowSpeed = lowSpeed_;
  guard.cancelled = &cancelRequested_;
  net::WinHttpAsyncRequest request(WinHttpOpenRequest(connection.Get(), wideVerb.c_str(), object.c_str(), version,
                                                      WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                      secure ? WINHTTP_FLAG_SECURE : 0),
                                   guard);
  if (!request.Valid()) failLast("Error opening the request");
  if (!WinHttpSetTimeouts(request.Get(), 0, connectionTimeout_, sendTimeout_, responseTimeout_)) {
    failLast("Error setting the time-outs");
  }
  DWORD responseTimeout = static_cast<DWORD>(responseTimeout_);
  WinHttpSetOption(request.Get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseTimeout, sizeof(responseTimeout));
  if (!handleRedirects_) {
    DWORD feature = WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption(request.Get(), WINHTTP_OPTION_DISABLE_FEATURE, &feature, sizeof(feature));
  }
  if (protocolVersion_ == THTTPProtocolVersion::HTTP_2_0) {
    DWORD http2 = WINHTTP_PROTOCOL_FLAG_HTTP2;
    WinHttpSetOption(request.Get(), WINHTTP_OPTION_ENABLE_HTTP_PROTOCOL, &http2, sizeof(http2));
  }

  TNameValueArray allHeaders = headers;
  if (!contentType_.empty() && TNameValueArrayHalper::IndexOf(allHeaders, "Content-Type") < 0) {
    allHeaders.push_back({"Content-Type", contentType_});
  }
  const std::wstring block = headerBlock(allHeaders);
  if (!block.empty() && !WinHttpAddRequestHeaders(request.Get(), block.c_str(), static_cast<DWORD>(block.size()),
                                                  WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) {
    failLast("Error adding the request headers");
  }

  // A body that cannot tell its length is sent from memory.
  std::string bodyBytes;
  std::int64_t bodyLength = 0;
  std::istream::pos_type bodyStart = 0;
  if (body) {
    bodyLength = remainingLength(*body);
    if (bodyLength < 0) {
      bodyBytes.assign(std::istreambuf_iterator<char>(*body), std::istreambuf_iterator<char>());
      bodyLength = static_cast<std::int64_t>(bodyBytes.size());
      body = nullptr;
    } else {
      bodyStart = body->tellg();
    }
  }
  if (bodyLength > 0xFFFFFFFFll) throw ENetHTTPClientException("The request body is too large");

  const bool proxyCredentials = useProxy && !proxy_.UserName.empty();
  bool credentialsGiven = false;
  DWORD status = 0;
  for (;;) {
    if (!request.Send(static_cast<DWORD>(bodyLength))) failStep(request, "Error sending the request to " + std::string(url));
    if (bodyLength > 0) {
      std::vector<char> chunk(kChunkSize);
      std::int64_t sent = 0;
      if (body) body->seekg(bodyStart);
      while (sent < bodyLength) {
        const DWORD n = static_cast<DWORD>(std::min<std::int64_t>(kChunkSize, bodyLength - sent));
        if (body) {
          body->read(chunk.data(), n);
          if (body->gcount() != static_cast<std::streamsize>(n)) {
            throw ENetHTTPClientException("Could not read the request body");
          }
        } else {
          std::copy_n(bodyBytes.data() + sent, n, chunk.data());
        }
        if (!request.Write(chunk.data(), n)) failStep(request, "Error sending data");
        sent += n;
      }
    }
    if (!request.ReceiveResponse()) failStep(request, "Error receiving the response of " + std::string(url));
    DWORD size = sizeof(status);
    if (!WinHttpQueryHeaders(request.Get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
      failLast("Error reading the status");
    }
    if (status != HTTP_STATUS_PROXY_AUTH_REQ || !proxyCredentials || credentialsGiven) break;
    // The proxy asks who we are: answer once with the stored user in the
    // scheme it prefers, then the proxy's second answer stands.
    DWORD supported = 0, first = 0, authTarget = 0;
    if (!WinHttpQueryAuthSchemes(request.Get(), &supported, &first, &authTarget)) break;
    const DWORD scheme = proxyAuthenticationScheme(supported, first);
    if (scheme == 0) break;
    const std::wstring user = win::Widen(proxy_.UserName), password = win::Widen(proxy_.Password);
    if (!WinHttpSetCredentials(request.Get(), WINHTTP_AUTH_TARGET_PROXY, scheme, user.c_str(), password.c_str(),
                               nullptr)) {
      failLast("Error setting the proxy credentials");
    }
    credentialsGiven = true;
  }

  const std::string statusText = win::Narrow(queryHeaderText(request.Get(), WINHTTP_QUERY_STATUS_TEXT));
  TNameValueArray responseHeaders = parseRawHeaders(win::Narrow(queryHeaderText(request.Get(), WINHTTP_QUERY_RAW_HEADERS_CRLF)));
  std::int64_t contentLength = -1;
  const std::string lengthText = TNameValueArrayHalper::GetValue(responseHeaders, "Content-Length");
  if (!lengthText.empty() && lengthText.find_first_not_of("0123456789") == std::string::npos && lengthText.size() < 19) {
    contentLength = std::stoll(lengthText);
  }

  std::string received;
  std::int64_t readCount = 0;
  const bool hasBody = verb != "HEAD" && status != 204 && status != 304 && !(status >= 100 && status < 200);
  if (hasBody) {
    std::vector<char> chunk(kChunkSize);
    for (;;) {
      // Only what has arrived is read: a read that waited for more could not
      // be left while the server is silent.
      DWORD available = 0;
      if (!request.QueryDataAvailable(available)) failStep(request, "Error receiving data from " + std::string(url));
      if (available == 0) break;
      DWORD n = 0;
      if (!request.Read(chunk.data(), std::min(available, kChunkSize), n)) {
        failStep(request, "Error receiving data from " + std::string(url));
      }
      if (n == 0) break;
      if (target) {
        target->write(chunk.data(), n);
        if (!*target) throw ENetHTTPClientException("Could not store the received data");
      } else {
        received.append(chunk.data(), n);
      }
      readCount += n;
      bool abort = false;
      raiseReceiveData(contentLength, readCount, abort);
      if (abort) throw ENetHTTPClientException("The transfer of " + std::string(url) + " was stopped");
    }
    if (contentLength >= 0 && readCount != contentLength) {
      throw ENetHTTPClientException("Error receiving data from " + std::string(url) + ": the connection ended after " +
                                    std::to_string(readCount) + " of " + std::to_string(contentLength) +
                                    " bytes\r\n" + net::SocketErrorLine(10054));
    }
  }
  return std::make_shared<THTTPResponse>(static_cast<int>(status), statusText, std::move(responseHeaders),
                                         std::move(received));
}

}  // namespace kv::kvlib
