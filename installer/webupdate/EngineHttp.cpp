#include "EngineHttp.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "Win32Handles.h"
#include "Win32Text.h"
#include "WinHttpAsyncRequest.h"
#include "WinHttpErrors.h"
#include "WinHttpHandle.h"
#include "w32Utils.h"

namespace kv::installer {

namespace {

using win::UniqueInternetHandle;

// The network's reason in words: the user's text for the socket errors both
// programs explain, the system's text otherwise.
std::string NetworkReason(DWORD code) { return net::WinHttpFailureInWords(code); }

[[noreturn]] void FailLast(const std::string& what) {
  const DWORD code = GetLastError();
  throw EngineHttpError(what + ": " + NetworkReason(code));
}

// A step of the request failed: in the guard's words when it ended the
// request (the user's cancel, a server too slow), else the network's.
[[noreturn]] void FailStep(const net::WinHttpAsyncRequest& request, const std::atomic<bool>& cancelled,
                           const std::string& what) {
  const DWORD code = GetLastError();
  if (!request.StopReason().empty()) {
    if (cancelled.load(std::memory_order_acquire)) throw EngineHttpCancelled(what + ": " + request.StopReason());
    throw EngineHttpError(what + ": " + request.StopReason());
  }
  throw EngineHttpError(what + ": " + NetworkReason(code));
}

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

// Body pieces from the transfer thread to the calling thread, which writes
// them and shows the progress. A few pieces wait at most, so a slow disk
// holds the transfer back instead of filling memory.
class TransferChannel {
 public:
  TransferChannel() : signal_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    if (!signal_) throw std::runtime_error("could not create an event (error " + std::to_string(GetLastError()) + ")");
  }
  HANDLE Signal() const { return signal_.Get(); }

  // Transfer thread: false when the caller no longer wants the body.
  bool Push(std::vector<char> piece) {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return pieces_.size() < kMaxPending || gaveUp_; });
    if (gaveUp_) return false;
    pieces_.push_back(std::move(piece));
    SetEvent(signal_.Get());
    return true;
  }
  void Finish(std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    error_ = std::move(error);
    SetEvent(signal_.Get());
  }

  // Calling thread: the pieces so far; `finished` once the last one is among them.
  std::deque<std::vector<char>> Take(bool& finished, std::exception_ptr& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::deque<std::vector<char>> taken;
    taken.swap(pieces_);
    finished = finished_;
    error = error_;
    room_.notify_all();
    return taken;
  }
  void GiveUp() {
    std::lock_guard<std::mutex> lock(mutex_);
    gaveUp_ = true;
    pieces_.clear();
    room_.notify_all();
  }

 private:
  static constexpr std::size_t kMaxPending = 8;
  std::mutex mutex_;
  std::condition_variable room_;
  std::deque<std::vector<char>> pieces_;
  bool finished_ = false;
  bool gaveUp_ = false;
  std::exception_ptr error_;
  win::UniqueHandle signal_;
};

// One request on the transfer thread; the body, when wanted, goes to `channel`.
EngineHttpResponse Transfer(const wchar_t* verb, const std::string& url, const EngineProxySettings& proxy,
                            const EngineHttpTimeouts& timeouts, const std::atomic<bool>& cancelled,
                            TransferChannel* channel) {
  const std::wstring wideUrl = win::Widen(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = DWORD(-1);
  if (!WinHttpCrackUrl(wideUrl.c_str(), static_cast<DWORD>(wideUrl.size()), 0, &parts)) {
    throw EngineHttpError("Invalid URL " + url);
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring object(parts.lpszUrlPath, parts.dwUrlPathLength);
  object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (object.empty()) object = L"/";

  const std::string proxyHost = proxy.server.value_or("");
  const bool useProxy = proxyHost.find_first_not_of(" \t") != std::string::npos;
  std::wstring proxyName;
  if (useProxy) {
    proxyName = win::Widen(proxyHost);
    if (proxy.port.value_or(0) > 0) proxyName += L":" + std::to_wstring(*proxy.port);
  }
  UniqueInternetHandle session(WinHttpOpen(win::Widen(kEngineHttpUserAgent).c_str(),
                                           useProxy ? WINHTTP_ACCESS_TYPE_NAMED_PROXY : WINHTTP_ACCESS_TYPE_NO_PROXY,
                                           useProxy ? proxyName.c_str() : WINHTTP_NO_PROXY_NAME,
                                           WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
  if (!session) FailLast("Could not open the HTTP session");
  UniqueInternetHandle connection(WinHttpConnect(session.Get(), host.c_str(), parts.nPort, 0));
  if (!connection) FailLast("Could not connect to " + win::Narrow(host));
  net::TransferGuard guard;
  guard.lowSpeed = timeouts.LowSpeed;
  guard.cancelled = &cancelled;
  net::WinHttpAsyncRequest request(WinHttpOpenRequest(connection.Get(), verb, object.c_str(), L"HTTP/1.1",
                                                      WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                      parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0),
                                   guard);
  if (!request.Valid()) FailLast("Could not open the request of " + url);
  // A server that takes the connection and never answers ends the request.
  if (!WinHttpSetTimeouts(request.Get(), 0, timeouts.ConnectMs, timeouts.SendMs, timeouts.ReceiveMs)) {
    FailLast("Could not set the time-outs of " + url);
  }
  DWORD receiveTimeout = static_cast<DWORD>(timeouts.ReceiveMs);
  WinHttpSetOption(request.Get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &receiveTimeout, sizeof(receiveTimeout));
  DWORD feature = WINHTTP_DISABLE_REDIRECTS;
  WinHttpSetOption(request.Get(), WINHTTP_OPTION_DISABLE_FEATURE, &feature, sizeof(feature));
  const std::wstring headers = L"Accept: " + win::Widen(kEngineHttpAccept) + L"\r\n";
  WinHttpAddRequestHeaders(request.Get(), headers.c_str(), static_cast<DWORD>(headers.size()),
                           WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE);

  const bool proxyCredentials = useProxy && !proxy.userName.value_or("").empty();
  bool credentialsGiven = false;
  DWORD status = 0;
  for (;;) {
    if (!request.Send(0)) FailStep(request, cancelled, "Could not send the request to " + url);
    if (!request.ReceiveResponse()) FailStep(request, cancelled, "No answer from " + url);
    DWORD size = sizeof(status);
    if (!WinHttpQueryHeaders(request.Get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
      FailLast("No status from " + url);
    }
    if (status != HTTP_STATUS_PROXY_AUTH_REQ || !proxyCredentials || credentialsGiven) break;
    // The proxy asks who we are: answer once with the stored user.
    const std::wstring user = win::Widen(*proxy.userName), password = win::Widen(proxy.password.value_or(""));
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
  if (!lengthText.empty() && lengthText.size() < 19 && lengthText.find_first_not_of("0123456789") == std::string::npos) {
    response.ContentLength = std::stoll(lengthText);
  }
  if (status < 200 || status > 299) {
    // The status line, as the client reports an error status.
    const std::string line = response.HeaderLines.empty() ? "HTTP/1.1 " + std::to_string(status)
                                                          : response.HeaderLines.front();
    throw EngineHttpError(line);
  }
  if (!channel) return response;

  constexpr DWORD kChunkSize = 64 * 1024;
  std::int64_t received = 0;
  // A read may bring anything from a byte to the whole buffer: each piece
  // handed on is its own size, however small.
  std::vector<char> buffer(kChunkSize);
  for (;;) {
    DWORD available = 0;
    if (!request.QueryDataAvailable(available)) FailStep(request, cancelled, "Error receiving data from " + url);
    if (available == 0) break;
    DWORD n = 0;
    if (!request.Read(buffer.data(), std::min<DWORD>(available, kChunkSize), n)) {
      FailStep(request, cancelled, "Error receiving data from " + url);
    }
    if (n == 0) break;
    received += n;
    if (!channel->Push(std::vector<char>(buffer.begin(), buffer.begin() + n))) return response;
  }
  if (response.ContentLength >= 0 && received != response.ContentLength) {
    throw EngineHttpError("Error receiving data from " + url + ": the connection ended after " +
                          std::to_string(received) + " of " + std::to_string(response.ContentLength) +
                          " bytes\r\n" + NetworkReason(WSAECONNRESET));
  }
  return response;
}

}  // namespace

EngineHttpTimeouts& HttpTimeouts() {
  static EngineHttpTimeouts timeouts;
  return timeouts;
}

EngineHttpResponse EngineHttp::Head(const std::string& url) { return Execute(L"HEAD", url, nullptr); }

EngineHttpResponse EngineHttp::Get(const std::string& url, const BodySink& sink) {
  return Execute(L"GET", url, &sink);
}

EngineHttpResponse EngineHttp::Execute(const wchar_t* verb, const std::string& url, const BodySink* sink) {
  TransferChannel channel;
  EngineHttpResponse response;
  const EngineProxySettings proxy = proxy_;
  const EngineHttpTimeouts timeouts = HttpTimeouts();
  std::atomic<bool> cancelled{false};
  std::thread transfer([&] {
    try {
      response = Transfer(verb, url, proxy, timeouts, cancelled, sink ? &channel : nullptr);
      channel.Finish(nullptr);
    } catch (...) {
      channel.Finish(std::current_exception());
    }
  });
  // Whatever ends the wait, the transfer thread is gone before this returns:
  // told to stop, it ends within its poll even while the server is silent.
  struct Join {
    TransferChannel& channel;
    std::thread& thread;
    std::atomic<bool>& stop;
    ~Join() {
      stop.store(true, std::memory_order_release);
      channel.GiveUp();
      thread.join();
    }
  } join{channel, transfer, cancelled};

  // The user's cancel comes as a window message: it is looked at as soon as
  // the messages were handled (and after each piece), and the transfer ends
  // within its poll.
  const auto lookForCancel = [this, &cancelled] {
    if (cancelled_ && cancelled_()) cancelled.store(true, std::memory_order_release);
  };
  std::int64_t received = 0;
  for (;;) {
    WaitPumpingMessages(channel.Signal(), [this, &lookForCancel] {
      if (pump_) pump_();
      else DispatchPending();
      lookForCancel();
    });
    bool finished = false;
    std::exception_ptr error;
    for (std::vector<char>& piece : channel.Take(finished, error)) {
      (*sink)(piece.data(), piece.size());
      received += static_cast<std::int64_t>(piece.size());
      if (work_) work_(received);
    }
    lookForCancel();
    if (finished) {
      if (error) std::rethrow_exception(error);
      return response;
    }
  }
}

}  // namespace kv::installer
