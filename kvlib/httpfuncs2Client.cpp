#include "httpfuncs2Client.h"

#include <winhttp.h>

#include <exception>
#include <functional>
#include <mutex>
#include <utility>
#include <iterator>
#include <vector>

#include "ProxyAddress.h"
#include "WinHttpTransfer.h"
#include "kvBaseNoDbStringFuncs.h"

namespace kv::kvlib {
namespace {

constexpr UINT kRunOnOwnerThread = WM_APP + 1;
constexpr wchar_t kSyncWindowClass[] = L"KelvoraHttpEventWindow";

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

// The window through which transfers on other threads reach the clients made
// on this thread: one for all of them, kept for the thread's life (the
// system frees it with the thread). A window for every client cost each
// request about half a millisecond to make and to destroy.
HWND ownerThreadWindow() {
  thread_local HWND window = nullptr;
  if (!window) window = createSyncWindow();
  return window;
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
std::string headerBlock(const TNameValueArray& headers) {
  std::string block;
  for (const TNameValuePair& pair : headers) {
    if (pair.Name.find_first_of("\r\n:") != std::string::npos || pair.Value.find_first_of("\r\n") != std::string::npos ||
        trimControls(pair.Name).empty()) {
      throw ENetHTTPClientException("Invalid request header: " + pair.Name);
    }
    block += pair.Name + ": " + pair.Value + "\r\n";
  }
  return block;
}

}  // namespace

DWORD proxyAuthenticationScheme(DWORD supported, DWORD first) { return net::ProxyAuthenticationScheme(supported, first); }

TNetHTTPClient::TNetHTTPClient() : ownerThread_(GetCurrentThreadId()), syncWindow_(ownerThreadWindow()) {}

void TNetHTTPClient::CancelTransfer() { cancelRequested_.store(true, std::memory_order_release); }

TNetHTTPClient::~TNetHTTPClient() {
  if (!syncWindow_) return;
  // A step still queued for this client must not reach it once it is freed;
  // the other clients' steps are queued again.
  std::vector<LPARAM> others;
  MSG msg;
  while (PeekMessageW(&msg, syncWindow_, kRunOnOwnerThread, kRunOnOwnerThread, PM_REMOVE | PM_NOYIELD)) {
    if (msg.lParam != reinterpret_cast<LPARAM>(this)) others.push_back(msg.lParam);
  }
  for (LPARAM other : others) PostMessageW(syncWindow_, kRunOnOwnerThread, 0, other);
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
  net::HttpRequest request;
  request.verb = std::string(verb);
  request.url = std::string(url);
  request.userAgent = "Kelvora installKelvora";
  // Written as the user wrote it ("http://proxy:3128/" included).
  if (const net::ProxyAddress proxy = net::ProxyAddressOf(proxy_.Host, proxy_.Port); !proxy.host.empty()) {
    request.proxy = {proxy.host, proxy.port, proxy_.UserName, proxy_.Password};
  }
  request.connectMs = connectionTimeout_;
  request.sendMs = sendTimeout_;
  request.receiveMs = responseTimeout_;
  request.followRedirects = handleRedirects_;
  request.secureProtocols = winHttpProtocols(secureProtocols_);
  request.version = protocolVersion_ == THTTPProtocolVersion::HTTP_1_0        ? "HTTP/1.0"
                    : protocolVersion_ == THTTPProtocolVersion::UNKNOWN_HTTP ? ""
                                                                              : "HTTP/1.1";
  request.http2 = protocolVersion_ == THTTPProtocolVersion::HTTP_2_0;
  request.limits.ceiling = bodyCeiling_;

  TNameValueArray allHeaders = headers;
  if (!contentType_.empty() && TNameValueArrayHalper::IndexOf(allHeaders, "Content-Type") < 0) {
    allHeaders.push_back({"Content-Type", contentType_});
  }
  request.headers = headerBlock(allHeaders);
  if (body) {
    // The transfer's reader owns what it sends: the body goes as a copy.
    request.body.assign(std::istreambuf_iterator<char>(*body), std::istreambuf_iterator<char>());
  }

  net::TransferWatch watch;
  watch.lowSpeed = lowSpeed_;
  watch.cancelled = [this] { return cancelRequested_.load(std::memory_order_acquire); };

  std::string received;
  std::int64_t readCount = 0;
  std::int64_t contentLength = -1;
  net::HttpHead head;
  try {
    head = net::RunHttpTransfer(
        request, watch,
        [&](const net::HttpHead& h) {
          contentLength = h.contentLength;
          return true;
        },
        [&](const char* data, std::size_t size) {
          if (target) {
            target->write(data, static_cast<std::streamsize>(size));
            if (!*target) throw ENetHTTPClientException("Could not store the received data");
          } else {
            received.append(data, size);
          }
          readCount += static_cast<std::int64_t>(size);
          bool abort = false;
          raiseReceiveData(contentLength, readCount, abort);
          if (abort) throw ENetHTTPClientException("The transfer of " + std::string(url) + " was stopped");
        });
  } catch (const net::HttpTransferError& e) {
    throw ENetHTTPClientException(e.what());
  }
  TNameValueArray responseHeaders = parseRawHeaders(head.rawHeaders);
  return std::make_shared<THTTPResponse>(head.status, head.statusText, std::move(responseHeaders),
                                         std::move(received));
}

}  // namespace kv::kvlib
