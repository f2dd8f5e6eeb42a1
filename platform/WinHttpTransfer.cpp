#include "WinHttpTransfer.h"

#include <winhttp.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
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

// One read asks for at most this.
constexpr DWORD kReadSize = 64 * 1024;
// A transfer this fast (the last 64 KiB within this time) reads 64 KiB at a
// time without asking what has arrived: under Wine the answer never exceeds
// 8 KiB, and a read of that size costs a round trip to the system per 8 KiB.
// A read asking for more than has arrived waits for the rest; at this pace
// its bytes are counted at most this much later, less than a step of the
// pace rule.
constexpr std::int64_t kFastReadMs = 100;
// The reader reads into chunks of this size and hands each full one over
// as it is (no copy); the caller looks every poll period, and also at every
// full chunk, so a fast transfer's progress moves in steps of this size.
// Small chunks keep the reader's copies and the caller's writes within the
// processor's cache: with chunks of 480 KiB a download of 12 MB took 4 %
// longer here, with 64 KiB (twice the hand-overs) it took no less.
constexpr std::size_t kChunkSize = 128 * 1024;
// Full chunks not yet taken by the caller (8 MiB): a slow disk holds the
// reader back at this many instead of filling memory.
constexpr std::size_t kMostFullChunks = 64;

// Body bytes in the order they came: [taken, filled) of `bytes` are the
// caller's still.
struct Chunk {
  std::unique_ptr<char[]> bytes;
  std::size_t taken = 0;
  std::size_t filled = 0;
};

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

bool HasBody(const HttpRequest& r, int status) {
  return _stricmp(r.verb.c_str(), "HEAD") != 0 && status != 204 && status != 304 && !(status >= 100 && status < 200);
}

// The system's slim lock and condition variable: waiting and waking cost no
// trip through the system where it has them on the kernel's own waits (under
// Wine an event costs three such trips for every hand-over of a chunk).
class SlimLock {
 public:
  void lock() { AcquireSRWLockExclusive(&lock_); }
  void unlock() { ReleaseSRWLockExclusive(&lock_); }
  SRWLOCK* Native() { return &lock_; }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
};

class SlimCondition {
 public:
  // Held `lock` is let go during the wait; it may end early.
  void WaitFor(SlimLock& lock, DWORD ms) { SleepConditionVariableSRW(&condition_, lock.Native(), ms, 0); }
  void WakeAll() { WakeAllConditionVariable(&condition_); }

 private:
  CONDITION_VARIABLE condition_ = CONDITION_VARIABLE_INIT;
};

using Hold = std::unique_lock<SlimLock>;

// What the caller's thread and the reader share. Both hold it, so whichever
// leaves last frees it: a reader left behind never reaches into the caller.
struct Shared {
  explicit Shared(LowSpeedLimit limit) : lowSpeed(limit), pace(limit, NowMs()) {}

  SlimLock lock;
  SlimCondition readerWake;  // room for more body, the caller gone
  SlimCondition callerWake;  // the head, a full chunk, the end, a failure
  // The caller has left: the reader makes no further call and ends. The
  // caller never touches the request's handle itself: closed by the caller
  // while the reader is about to use it, its value could by then name a
  // request of the next transfer.
  bool callerGone = false;
  bool headReady = false;
  HttpHead head;
  // The reader fills `current` (writing past `filled` without the lock, the
  // caller reading before it with the lock) and moves it to `full` when it
  // is full; the caller gives emptied buffers back as `spare`.
  Chunk current;
  std::deque<Chunk> full;
  std::vector<std::unique_ptr<char[]>> spare;
  LowSpeedLimit lowSpeed;
  TransferPace pace;
  bool finished = false;
  std::optional<Failure> failure;
};

// The reader's side: every blocking WinHTTP call of the request, with what it
// owns (the session, the connection, the request's handle, a copy of the
// request's values, its read buffer) and the shared state. It closes its
// handles when it ends, however it ends.
class Reader {
 public:
  Reader(std::shared_ptr<Shared> shared, UniqueInternetHandle session, UniqueInternetHandle connection,
         UniqueInternetHandle handle, HttpRequest request)
      : shared_(std::move(shared)),
        session_(std::move(session)),
        connection_(std::move(connection)),
        handle_(std::move(handle)),
        request_(std::move(request)) {}

  static DWORD WINAPI ThreadMain(void* self) {
    std::unique_ptr<Reader> owned(static_cast<Reader*>(self));
    owned->Run();
    return 0;
  }

  void Run() noexcept {
    try {
      if (Head()) Body();
    } catch (const std::exception& e) {
      Fail({TransferFailure::Local, "Error receiving data from " + request_.url, 0, e.what()});
    }
  }

 private:
  // The caller has left: no further call is made.
  bool CallerGone() {
    Hold hold(shared_->lock);
    return shared_->callerGone;
  }

  void Fail(Failure failure) {
    {
      Hold hold(shared_->lock);
      if (!shared_->failure) shared_->failure = std::move(failure);
    }
    WakeCaller();
  }

  // Called once the lock is let go: a caller woken while the reader held it
  // would at once wait for it.
  void WakeCaller() { shared_->callerWake.WakeAll(); }
  bool FailLast(const std::string& step) {
    Fail({TransferFailure::Network, step, GetLastError(), {}});
    return false;
  }

  // Sends the request (answering a proxy's 407 once with the stored user)
  // and hands the head to the caller; true when a body follows. The body is
  // read on without waiting for the caller's look at the head: a caller that
  // does not want it leaves, and the ceiling bounds what is read meanwhile.
  bool Head() {
    const bool proxyCredentials = !request_.proxy.host.empty() && !request_.proxy.user.empty();
    bool credentialsGiven = false;
    DWORD status = 0;
    const DWORD bodyLength = static_cast<DWORD>(request_.body.size());
    const HINTERNET h = handle_.Get();
    for (;;) {
      if (CallerGone()) return false;
      if (!WinHttpSendRequest(h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, bodyLength, 0)) {
        return FailLast("Error sending the request to " + request_.url);
      }
      for (DWORD sent = 0; sent < bodyLength;) {
        DWORD written = 0;
        const DWORD n = std::min<DWORD>(kReadSize, bodyLength - sent);
        if (CallerGone()) return false;
        if (!WinHttpWriteData(h, request_.body.data() + sent, n, &written)) return FailLast("Error sending data");
        sent += written;
      }
      if (CallerGone()) return false;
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
    if (CallerGone()) return false;
    HttpHead head;
    head.status = static_cast<int>(status);
    head.statusText = win::Narrow(QueryText(h, WINHTTP_QUERY_STATUS_TEXT));
    head.rawHeaders = win::Narrow(QueryText(h, WINHTTP_QUERY_RAW_HEADERS_CRLF));
    head.contentLength = ParseLength(win::Narrow(QueryText(h, WINHTTP_QUERY_CONTENT_LENGTH)));
    contentLength_ = head.contentLength;
    {
      Hold hold(shared_->lock);
      shared_->head = std::move(head);
      shared_->headReady = true;
    }
    WakeCaller();
    return HasBody(request_, static_cast<int>(status));
  }

  // Reads what has arrived, as it arrives, so the count the pace looks at is
  // the count received (a fast transfer in larger reads, see kFastReadMs);
  // at most one byte past the ceiling.
  void Body() {
    const std::string step = "Error receiving data from " + request_.url;
    const std::int64_t fastMs =
        std::max<std::int64_t>(1, std::min<std::int64_t>(kFastReadMs, shared_->lowSpeed.windowMs / 32));
    {
      Hold hold(shared_->lock);
      shared_->current.bytes.reset(new char[kChunkSize]);
    }
    std::int64_t received = 0;
    std::int64_t markMs = NowMs(), sinceMark = 0;
    bool fast = false;
    const HINTERNET h = handle_.Get();
    for (;;) {
      DWORD want = kReadSize;
      if (!fast) {
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(h, &available)) {
          FailLast(step);
          return;
        }
        if (available == 0) break;
        want = std::min(available, kReadSize);
      }
      // Only the reader changes the chunk being filled and its end.
      char* const into = shared_->current.bytes.get() + shared_->current.filled;
      const std::size_t room = kChunkSize - shared_->current.filled;
      want = static_cast<DWORD>(NextReadSize(std::min<std::int64_t>(want, room), received, request_.limits));
      DWORD n = 0;
      if (!WinHttpReadData(h, into, want, &n)) {
        FailLast(step);
        return;
      }
      if (n == 0) break;
      received += n;
      sinceMark += n;
      const std::int64_t now = NowMs();
      if (sinceMark >= static_cast<std::int64_t>(kReadSize)) {
        fast = now - markMs <= fastMs;
        markMs = now;
        sinceMark = 0;
      } else if (now - markMs > fastMs) {
        fast = false;
      }
      bool handedOver = false;
      {
        Hold hold(shared_->lock);
        if (shared_->callerGone) return;
        shared_->current.filled += n;
        shared_->pace.Received(now, received);
        if (shared_->current.filled == kChunkSize) {
          if (shared_->full.size() >= kMostFullChunks) {
            shared_->callerWake.WakeAll();
            while (!shared_->callerGone && shared_->full.size() >= kMostFullChunks) {
              shared_->readerWake.WaitFor(shared_->lock, INFINITE);
            }
            if (shared_->callerGone) return;
          }
          shared_->full.push_back(std::move(shared_->current));
          shared_->current = Chunk{};
          if (!shared_->spare.empty()) {
            shared_->current.bytes = std::move(shared_->spare.back());
            shared_->spare.pop_back();
          }
          handedOver = true;
        }
      }
      if (handedOver) {
        WakeCaller();
        // Only the reader sets the chunk being filled: a new one is made
        // outside the lock, which the caller may be waiting for.
        if (!shared_->current.bytes) {
          std::unique_ptr<char[]> fresh(new char[kChunkSize]);
          Hold hold(shared_->lock);
          shared_->current.bytes = std::move(fresh);
        }
      }
      if (std::optional<std::string> problem = BodyProblem(received, false, contentLength_, request_.limits)) {
        Fail({TransferFailure::Server, step, 0, std::move(*problem)});
        return;
      }
    }
    if (std::optional<std::string> problem = BodyProblem(received, true, contentLength_, request_.limits)) {
      Fail({TransferFailure::Server, step, 0, std::move(*problem)});
      return;
    }
    {
      Hold hold(shared_->lock);
      shared_->finished = true;
    }
    WakeCaller();
  }

  std::shared_ptr<Shared> shared_;
  // Freed in the reverse order: the request's handle before its connection
  // and session.
  UniqueInternetHandle session_;
  UniqueInternetHandle connection_;
  UniqueInternetHandle handle_;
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
      Hold hold(shared_->lock);
      shared_->callerGone = true;
    }
    shared_->readerWake.WakeAll();
  }

  // One look: the cancel, the pace, the reader's failure. Throws.
  void Look(const std::string& step) {
    if (watch_.cancelled && watch_.cancelled()) Stop({TransferFailure::Cancelled, step, 0, kTransferCancelledText});
    std::optional<Failure> failure;
    {
      Hold hold(shared_->lock);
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

  // Until `ready` (asked under the lock) holds or the poll period has
  // passed; then the caller's pump.
  template <class Ready>
  void Wait(Ready ready) {
    const DWORD ms = static_cast<DWORD>(std::max(1, watch_.pollMs));
    {
      Hold hold(shared_->lock);
      if (!ready() && !shared_->failure) shared_->callerWake.WaitFor(shared_->lock, ms);
    }
    if (watch_.pump) watch_.pump();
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
  CallerSide caller(shared, watch);
  {
    // The reader runs on a thread of the system's pool (a new thread for
    // every transfer would cost more than a small file's transfer), which
    // owns the reader and frees it when it ends. A reader left behind in a
    // blocking call holds its pool thread until the call ends; the pool
    // makes another for the next transfer.
    auto reader = std::make_unique<Reader>(shared, std::move(opened.session), std::move(opened.connection),
                                           std::move(opened.request), request);
    if (!QueueUserWorkItem(&Reader::ThreadMain, reader.get(), WT_EXECUTELONGFUNCTION)) {
      ThrowLast("Error starting the transfer of " + request.url);
    }
    reader.release();
  }

  const std::string answerStep = "Error receiving the response of " + request.url;
  for (;;) {
    caller.Look(answerStep);
    {
      Hold hold(shared->lock);
      if (shared->headReady) break;
    }
    caller.Wait([&] { return shared->headReady; });
  }
  const HttpHead head = shared->head;  // the reader no longer writes it
  if (onHead && !onHead(head)) return head;
  if (std::optional<std::string> problem = HeadProblem(head.status, head.contentLength, request.limits)) {
    caller.Stop({TransferFailure::Server, answerStep, 0, std::move(*problem)});
  }
  if (!HasBody(request, head.status)) return head;
  const std::string step = "Error receiving data from " + request.url;
  std::deque<Chunk> taken;
  std::vector<char> part;
  for (;;) {
    bool finished = false;
    {
      Hold hold(shared->lock);
      taken.swap(shared->full);
      finished = shared->finished;
      Chunk& current = shared->current;
      if (finished) {
        // The reader is done with it.
        taken.push_back(std::move(current));
        current = Chunk{};
      } else if (taken.empty() && current.filled > current.taken) {
        // What came since the last look, though no chunk is full: a slow
        // transfer's bytes reach the caller (and its progress) each look.
        part.assign(current.bytes.get() + current.taken, current.bytes.get() + current.filled);
        current.taken = current.filled;
      }
    }
    shared->readerWake.WakeAll();
    for (Chunk& chunk : taken) {
      if (sink && chunk.filled > chunk.taken) sink(chunk.bytes.get() + chunk.taken, chunk.filled - chunk.taken);
    }
    if (!part.empty()) {
      if (sink) sink(part.data(), part.size());
      part.clear();
    }
    if (!taken.empty()) {
      Hold hold(shared->lock);
      for (Chunk& chunk : taken) {
        if (chunk.bytes) shared->spare.push_back(std::move(chunk.bytes));
      }
      taken.clear();
    }
    if (finished) return head;
    caller.Look(step);
    caller.Wait([&] { return !shared->full.empty() || shared->finished; });
  }
}

}  // namespace kv::net
