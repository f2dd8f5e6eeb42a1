// The engine's own HTTP client for the web update: HEAD and GET over the
// programs' one transfer (WinHttpTransfer.h), HTTP/1.1, redirects not
// followed, the engine's request headers and user agent, the proxy of the
// engine's settings, connect, send and receive time-outs, and a byte-count
// progress event. A call returns when its request has ended; meanwhile the
// calling thread handles its window messages, so the windows keep painting,
// and body pieces and progress are delivered on the calling thread. A failing
// request (no connection, a time-out, an error status, a body cut short or
// longer than its ceiling, no content, a server slower than the floor of
// TransferPace.h) throws EngineHttpError with the client's text, network
// failures in words; one the user cancelled throws EngineHttpCancelled.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "RunSetup.h"
#include "TransferPace.h"

namespace kv::installer {

class EngineHttpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The user ended the request while it waited.
class EngineHttpCancelled : public EngineHttpError {
 public:
  using EngineHttpError::EngineHttpError;
};

inline constexpr const char* kEngineHttpUserAgent = "Mozilla/3.0 (compatible; Indy Library)";
inline constexpr const char* kEngineHttpAccept = "text/html, */*";

// How long a request waits for the server, in ms: the base library's client
// waits 60 s for each; and the floor under a transfer's rate. Tests shorten
// them here.
struct EngineHttpTimeouts {
  int ConnectMs = 60000;
  int SendMs = 60000;
  int ReceiveMs = 60000;
  net::LowSpeedLimit LowSpeed;
};
EngineHttpTimeouts& HttpTimeouts();

struct EngineHttpResponse {
  int Status = 0;
  std::int64_t ContentLength = -1;  // -1: not announced
  std::vector<std::string> HeaderLines;  // the status line first
};

class EngineHttp {
 public:
  // Bytes of the running transfer so far.
  using WorkEvent = std::function<void(std::int64_t bytes)>;
  // Receives each piece of a body as it arrives.
  using BodySink = std::function<void(const char* data, std::size_t size)>;

  void SetProxy(const EngineProxySettings& proxy) { proxy_ = proxy; }
  void OnWork(WorkEvent event) { work_ = std::move(event); }
  // Handles the window messages while a request waits; without one, the
  // queued messages are dispatched.
  void OnWait(std::function<void()> pump) { pump_ = std::move(pump); }
  // Asked on the calling thread after the window messages of a waiting
  // request were handled: true ends the request at once as cancelled.
  void OnCancelCheck(std::function<bool()> cancelled) { cancelled_ = std::move(cancelled); }

  EngineHttpResponse Head(const std::string& url);
  // The whole body goes to `sink`; a body shorter than its announced length,
  // longer than `ceiling` bytes (-1: no limit) or a 2xx answer without
  // content is an error, so a partial download is never taken for the file.
  EngineHttpResponse Get(const std::string& url, const BodySink& sink, std::int64_t ceiling = -1);

 private:
  EngineHttpResponse Execute(const char* verb, const std::string& url, const BodySink* sink, std::int64_t ceiling);

  EngineProxySettings proxy_;
  WorkEvent work_;
  std::function<void()> pump_;
  std::function<bool()> cancelled_;
};

}  // namespace kv::installer
