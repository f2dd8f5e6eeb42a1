#include "WinHttpTransfer.h"

#include <winhttp.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "Win32Handles.h"
#include "Win32Text.h"
#include "WinHttpErrors.h"
#include "WinHttpHandle.h"

namespace kv::net {

namespace {

using win::UniqueInternetHandle;

std::int64_t NowMs() { return static_cast<std::int64_t>(GetTickCount64()); }

// One read asks for at most this; under Wine a read never offers more than
// 8 KiB at a time anyway.
constexpr DWORD kReadSize = 64 * 1024;
// Body bytes read and not yet taken by the caller: a slow disk holds the
// reader back at this much instead of filling memory.
constexpr std::size_t kPendingCap = 8 * 1024 * 1024;
// The caller looks every poll period, and also as soon as this much waits:
// a fast transfer's progress moves in steps of this size, not in one jump.
constexpr std::size_t kWakeAt = 1024 * 1024;

struct Failure {
  TransferFailure kind;
  std::string step;
  DWORD code;
  std::string words;
};

[[noreturn]] void Throw(const Failure& f) { throw HttpTransferError(f.kind, f.step, f.code, f.words); }

[[noreturn]] void ThrowLast(const std::string& step) {
  throw HttpTransferError(TransferFailure::Network, step, GetLastError(), {});
}

std::wstring QueryText(HINTERNET request, DWORD info) {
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

std::int64_t ParseLength(const std::string& text) {
  if (text.empty() || text.size() >= 19 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoll(text);
}

// What the caller's thread and the reader share. Both hold it, so whichever
// leaves last frees it: a reader left behind never reaches into the caller.
struct Shared {
  explicit Shared(LowSpeedLimit limit) : pace(limit, NowMs()) {}

  std::mutex lock;
  std::condition_variable readerWake;  // the caller's answer to the head, room for more body, the caller gone
  win::UniqueHandle callerWake{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  // Open until the first of the two closes it. The reader takes it under the
  // lock for each call and never after the caller has gone; a call in
  // flight then ends on systems where closing ends it, else on its own.
  HINTERNET request = nullptr;
  bool callerGone = false;
  bool headReady = false;
  HttpHead head;
  enum class Body { Undecided, Wanted } body = Body::Undecided;
  std::vector<char> pending;
  std::int64_t received = 0;
  TransferPace pace;
  bool finished = false;
  std::optional<Failure> failure;

  void CloseRequest() {
    if (request) WinHttpCloseHandle(request);
    request = nullptr;
  }
};

// The reader's side: every blocking WinHTTP call of the request, with what it
// owns (the session, the connection, a copy of the request's values, its
// read buffer) and the shared state.
class Reader {
 public:
  Reader(std::shared_ptr<Shared> shared, UniqueInternetHandle session, UniqueInternetHandle connection,
         HttpRequest request)
      : shared_(std::move(shared)),
        session_(std::move(session)),
        connection_(std::move(connection)),
        request_(std::move(request)) {}

  void Run() noexcept {
    try {
      if (Head()) Body();
    } catch (const std::exception& e) {
      Fail({TransferFailure::Local, "Error receiving data from " + request_.url, 0, e.what()});
    }
    std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->CloseRequest();
  }

 private:
  // The request's handle for the next call; none once the caller has gone.
  HINTERNET Handle() {
    std::lock_guard<std::mutex> hold(shared_->lock);
    return shared_->callerGone ? nullptr : shared_->request;
  }

  void Fail(Failure failure) {
    {
      std::lock_guard<std::mutex> hold(shared_->lock);
      if (!shared_->failure) shared_->failure = std::move(failure);
    }
    SetEvent(shared_->callerWake.Get());
  }
  bool FailLast(const std::string& step) {
    Fail({TransferFailure::Network, step, GetLastError(), {}});
    return false;
  }

  // Sends the request (answering a proxy's 407 once with the stored user)
  // and hands the head to the caller; true when the caller wants the body.
  bool Head() {
    const bool proxyCredentials = !request_.proxy.host.empty() && !request_.proxy.user.empty();
    bool credentialsGiven = false;
    DWORD status = 0;
    const DWORD bodyLength = static_cast<DWORD>(request_.body.size());
    for (;;) {
      HINTERNET h = Handle();
      if (!h) return false;
      if (!WinHttpSendRequest(h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, bodyLength, 0)) {
        return FailLast("Error sending the request to " + request_.url);
      }
      for (DWORD sent = 0; sent < bodyLength;) {
        DWORD written = 0;
        const DWORD n = std::min<DWORD>(kReadSize, bodyLength - sent);
        if (!(h = Handle())) return false;
        if (!WinHttpWriteData(h, request_.body.data() + sent, n, &written)) return FailLast("Error sending data");
        sent += written;
      }
      if (!(h = Handle())) return false;
      if (!WinHttpReceiveResponse(h, nullptr)) return FailLast("Error receiving the response of " + request_.url);
      DWORD size = sizeof(status);
      if (!WinHttpQueryHeaders(h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                               &status, &size, WINHTTP_NO_HEADER_INDEX)) {
        return FailLast("Error reading the status");
      }
      if (status != HTTP_STATUS_PROXY_AUTH_REQ || !proxyCredentials || credentialsGiven) break;
      // The proxy asks who we are: answer once with the stored user in the
      // scheme it prefers, then the proxy's second answer stands.
      DWORD supported = 0, first = 0, target = 0;
      if (!WinHttpQueryAuthSchemes(h, &supported, &first, &target)) break;
      const DWORD scheme = ProxyAuthenticationScheme(supported, first);
      if (scheme == 0) break;
      const std::wstring user = win::Widen(request_.proxy.user), password = win::Widen(request_.proxy.password);
      if (!WinHttpSetCredentials(h, WINHTTP_AUTH_TARGET_PROXY, scheme, user.c_str(), password.c_str(), nullptr)) {
        return FailLast("Error setting the proxy credentials");
      }
      credentialsGiven = true;
    }
    HINTERNET h = Handle();
    if (!h) return false;
    HttpHead head;
    head.status = static_cast<int>(status);
    head.statusText = win::Narrow(QueryText(h, WINHTTP_QUERY_STATUS_TEXT));
    head.rawHeaders = win::Narrow(QueryText(h, WINHTTP_QUERY_RAW_HEADERS_CRLF));
    head.contentLength = ParseLength(win::Narrow(QueryText(h, WINHTTP_QUERY_CONTENT_LENGTH)));
    contentLength_ = head.contentLength;
    std::unique_lock<std::mutex> hold(shared_->lock);
    shared_->head = std::move(head);
    shared_->headReady = true;
    SetEvent(shared_->callerWake.Get());
    shared_->readerWake.wait(hold, [this] { return shared_->callerGone || shared_->body != Shared::Body::Undecided; });
    return !shared_->callerGone;
  }

  // Reads what has arrived, as it arrives, so the count the pace looks at is
  // the count received; at most one byte past the ceiling.
  void Body() {
    const std::string step = "Error receiving data from " + request_.url;
    const std::int64_t ceiling = request_.ceiling;
    std::vector<char> buffer(kReadSize);
    std::int64_t received = 0;
    for (;;) {
      HINTERNET h = Handle();
      if (!h) return;
      DWORD available = 0;
      if (!WinHttpQueryDataAvailable(h, &available)) {
        FailLast(step);
        return;
      }
      if (available == 0) break;
      DWORD want = std::min(available, kReadSize);
      if (ceiling >= 0) want = static_cast<DWORD>(std::min<std::int64_t>(want, ceiling + 1 - received));
      DWORD n = 0;
      if (!(h = Handle())) return;
      if (!WinHttpReadData(h, buffer.data(), want, &n)) {
        FailLast(step);
        return;
      }
      if (n == 0) break;
      received += n;
      {
        std::unique_lock<std::mutex> hold(shared_->lock);
        if (shared_->pending.size() >= kPendingCap) {
          SetEvent(shared_->callerWake.Get());
          shared_->readerWake.wait(hold,
                                   [this] { return shared_->callerGone || shared_->pending.size() < kPendingCap; });
        }
        if (shared_->callerGone) return;
        const std::size_t before = shared_->pending.size();
        shared_->pending.insert(shared_->pending.end(), buffer.data(), buffer.data() + n);
        shared_->received = received;
        shared_->pace.Received(NowMs(), received);
        if (before < kWakeAt && shared_->pending.size() >= kWakeAt) SetEvent(shared_->callerWake.Get());
      }
      if (ceiling >= 0 && received > ceiling) {
        Fail({TransferFailure::Server, step, 0, MoreThanExpectedText(ceiling)});
        return;
      }
    }
    if (contentLength_ >= 0 && received < contentLength_) {
      Fail({TransferFailure::Server, step, 0, ShortBodyText(received, contentLength_)});
      return;
    }
    {
      std::lock_guard<std::mutex> hold(shared_->lock);
      shared_->finished = true;
    }
    SetEvent(shared_->callerWake.Get());
  }

  std::shared_ptr<Shared> shared_;
  UniqueInternetHandle session_;
  UniqueInternetHandle connection_;
  HttpRequest request_;
  std::int64_t contentLength_ = -1;
};

// The caller's side: ends the reader's part in the request however the
// caller leaves.
class CallerSide {
 public:
  CallerSide(std::shared_ptr<Shared> shared, const TransferWatch& watch) : shared_(std::move(shared)), watch_(watch) {}
  ~CallerSide() { Leave(); }
  CallerSide(const CallerSide&) = delete;
  CallerSide& operator=(const CallerSide&) = delete;

  void Leave() {
    {
      std::lock_guard<std::mutex> hold(shared_->lock);
      shared_->callerGone = true;
      shared_->CloseRequest();
    }
    shared_->readerWake.notify_all();
  }

  // One look: the cancel, the pace, the reader's failure. Throws.
  void Look(const std::string& step) {
    if (watch_.cancelled && watch_.cancelled()) Stop({TransferFailure::Cancelled, step, 0, kTransferCancelledText});
    std::optional<Failure> failure;
    {
      std::lock_guard<std::mutex> hold(shared_->lock);
      failure = shared_->failure;
      if (!failure) {
        if (std::optional<std::string> slow = shared_->pace.TooSlow(NowMs())) {
          failure = Failure{TransferFailure::TooSlow, step, 0, std::move(*slow)};
        }
      }
    }
    if (failure) Stop(*failure);
  }

  [[noreturn]] void Stop(const Failure& failure) {
    Leave();
    Throw(failure);
  }

  void Wait() {
    const DWORD ms = static_cast<DWORD>(std::max(1, watch_.pollMs));
    if (watch_.wait) {
      watch_.wait(shared_->callerWake.Get(), ms);
    } else {
      WaitForSingleObject(shared_->callerWake.Get(), ms);
    }
  }

 private:
  std::shared_ptr<Shared> shared_;
  const TransferWatch& watch_;
};

struct OpenedRequest {
  UniqueInternetHandle session, connection, request;
};

// The handles of the request with every option set; nothing of it waits for
// the network.
OpenedRequest Open(const HttpRequest& r) {
  const std::wstring wideUrl = win::Widen(r.url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = DWORD(-1);
  if (!WinHttpCrackUrl(wideUrl.c_str(), static_cast<DWORD>(wideUrl.size()), 0, &parts)) {
    ThrowLast("Invalid URL " + r.url);
  }
  const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring object(parts.lpszUrlPath, parts.dwUrlPathLength);
  object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (object.empty()) object = L"/";

  const bool useProxy = r.proxy.host.find_first_not_of(" \t\r\n") != std::string::npos;
  std::wstring proxyName;
  if (useProxy) {
    proxyName = win::Widen(r.proxy.host);
    if (r.proxy.port > 0) proxyName += L":" + std::to_wstring(r.proxy.port);
  }
  OpenedRequest opened;
  opened.session.Reset(WinHttpOpen(win::Widen(r.userAgent).c_str(),
                                   useProxy ? WINHTTP_ACCESS_TYPE_NAMED_PROXY : WINHTTP_ACCESS_TYPE_NO_PROXY,
                                   useProxy ? proxyName.c_str() : WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!opened.session) ThrowLast("Error opening the HTTP session");
  if (r.secureProtocols != 0) {
    DWORD protocols = r.secureProtocols;
    bool set = WinHttpSetOption(opened.session.Get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof(protocols));
    if (!set && (protocols & WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3)) {
      // Older systems do not know TLS 1.3 and refuse the whole set.
      protocols &= ~DWORD(WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3);
      set = WinHttpSetOption(opened.session.Get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof(protocols));
    }
    // Plain HTTP does not use them.
    if (!set && secure) ThrowLast("Error setting the secure protocols");
  }
  opened.connection.Reset(WinHttpConnect(opened.session.Get(), host.c_str(), parts.nPort, 0));
  if (!opened.connection) ThrowLast("Error connecting to " + win::Narrow(host));
  const std::wstring verb = win::Widen(r.verb), version = win::Widen(r.version);
  opened.request.Reset(WinHttpOpenRequest(opened.connection.Get(), verb.c_str(), object.c_str(),
                                          version.empty() ? nullptr : version.c_str(), WINHTTP_NO_REFERER,
                                          WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0));
  if (!opened.request) ThrowLast("Error opening the request of " + r.url);
  HINTERNET request = opened.request.Get();
  // A server that takes the connection and never answers ends the request.
  if (!WinHttpSetTimeouts(request, 0, r.connectMs, r.sendMs, r.receiveMs)) ThrowLast("Error setting the time-outs");
  DWORD responseTimeout = static_cast<DWORD>(r.receiveMs);
  WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseTimeout, sizeof(responseTimeout));
  if (!r.followRedirects) {
    DWORD feature = WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &feature, sizeof(feature));
  }
  if (r.http2) {
    DWORD http2 = WINHTTP_PROTOCOL_FLAG_HTTP2;
    WinHttpSetOption(request, WINHTTP_OPTION_ENABLE_HTTP_PROTOCOL, &http2, sizeof(http2));
  }
  if (!r.headers.empty()) {
    const std::wstring block = win::Widen(r.headers);
    if (!WinHttpAddRequestHeaders(request, block.c_str(), static_cast<DWORD>(block.size()),
                                  WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) {
      ThrowLast("Error adding the request headers");
    }
  }
  return opened;
}

bool HasBody(const HttpRequest& r, int status) {
  return _stricmp(r.verb.c_str(), "HEAD") != 0 && status != 204 && status != 304 && !(status >= 100 && status < 200);
}

}  // namespace

HttpTransferError::HttpTransferError(TransferFailure kind, std::string step, unsigned long code, std::string words)
    : std::runtime_error(step + ": " + (kind == TransferFailure::Network ? WinHttpFailureReason(code) : words)),
      kind_(kind),
      step_(std::move(step)),
      code_(code),
      words_(std::move(words)) {}

std::string HttpTransferError::InWords() const {
  return step_ + ": " + (kind_ == TransferFailure::Network ? WinHttpFailureInWords(code_) : words_);
}

unsigned long ProxyAuthenticationScheme(unsigned long supported, unsigned long first) {
  // Strongest first; Passport answers servers only, never a proxy.
  constexpr DWORD kForProxies[] = {WINHTTP_AUTH_SCHEME_NEGOTIATE, WINHTTP_AUTH_SCHEME_NTLM,
                                   WINHTTP_AUTH_SCHEME_DIGEST, WINHTTP_AUTH_SCHEME_BASIC};
  for (const DWORD scheme : kForProxies)
    if (first == scheme && (supported & scheme)) return scheme;
  for (const DWORD scheme : kForProxies)
    if (supported & scheme) return scheme;
  return 0;
}

HttpHead RunHttpTransfer(const HttpRequest& request, const TransferWatch& watch,
                         const std::function<bool(const HttpHead&)>& onHead, const HttpBodySink& sink) {
  OpenedRequest opened = Open(request);
  auto shared = std::make_shared<Shared>(watch.lowSpeed);
  if (!shared->callerWake) ThrowLast("Error creating an event");
  shared->request = opened.request.Release();
  CallerSide caller(shared, watch);
  try {
    std::thread([reader = std::make_shared<Reader>(shared, std::move(opened.session), std::move(opened.connection),
                                                   request)] { reader->Run(); })
        .detach();
  } catch (const std::exception& e) {
    Throw({TransferFailure::Local, "Error starting the transfer of " + request.url, 0, e.what()});
  }

  const std::string answerStep = "Error receiving the response of " + request.url;
  for (;;) {
    caller.Look(answerStep);
    {
      std::lock_guard<std::mutex> hold(shared->lock);
      if (shared->headReady) break;
    }
    caller.Wait();
  }
  const HttpHead head = shared->head;  // the reader no longer writes it
  if (onHead && !onHead(head)) return head;
  const std::string step = "Error receiving data from " + request.url;
  // A file was asked for and the server says there is none (a 205 must
  // not carry one either).
  if (request.contentRequired && (head.status == 204 || head.status == 205)) {
    caller.Stop({TransferFailure::Server, answerStep, 0, NoContentText(head.status)});
  }
  if (!HasBody(request, head.status)) return head;
  if (request.ceiling >= 0 && head.contentLength > request.ceiling) {
    caller.Stop({TransferFailure::Server, step, 0, AnnouncedTooMuchText(head.contentLength, request.ceiling)});
  }
  {
    std::lock_guard<std::mutex> hold(shared->lock);
    shared->body = Shared::Body::Wanted;
  }
  shared->readerWake.notify_all();

  std::vector<char> taken;
  for (;;) {
    bool finished = false;
    {
      std::lock_guard<std::mutex> hold(shared->lock);
      taken.swap(shared->pending);
      finished = shared->finished;
    }
    shared->readerWake.notify_all();
    if (!taken.empty()) {
      if (sink) sink(taken.data(), taken.size());
      taken.clear();
    }
    if (finished) return head;
    caller.Look(step);
    caller.Wait();
  }
}

}  // namespace kv::net
