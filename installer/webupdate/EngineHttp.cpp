/*
 * Sends HEAD and GET through one Execute, which fills a net::HttpRequest from the proxy settings
 * and the shared time-outs. Execute wires the cancel check and the message pump into a
 * TransferWatch and hands everything to RunHttpTransfer. The head callback records the status, the
 * length and the header lines, and throws EngineHttpError on a non-2xx status. Body pieces go to
 * the sink, and a running byte count goes to the work event. Transfer errors come back out as
 * EngineHttpCancelled or EngineHttpError.
 */
#include "EngineHttp.h"

#include <windows.h>

#include "WinHttpTransfer.h"
#include "w32Utils.h"

namespace kv::installer {

namespace {

// Splits on CRLF and drops empty lines, so "A\r\n\r\nB" gives {"A", "B"}. A last piece without
// CRLF is still kept.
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

// This is a function-local static, so there is one set of time-outs for the whole process, and
// tests can change it before a run.
EngineHttpTimeouts& HttpTimeouts() {
  static EngineHttpTimeouts timeouts;
  return timeouts;
}

// HEAD passes no sink, so no content is required, the head callback asks for no body, and a
// ceiling of -1 sets no limit.
EngineHttpResponse EngineHttp::Head(const std::string& url) { return Execute("HEAD", url, nullptr, -1); }

EngineHttpResponse EngineHttp::Get(const std::string& url, const BodySink& sink, std::int64_t ceiling) {
  return Execute("GET", url, &sink, ceiling);
}

EngineHttpResponse EngineHttp::Execute(const char* verb, const std::string& url, const BodySink* sink,
                                       std::int64_t ceiling) {
  const EngineHttpTimeouts& timeouts = HttpTimeouts();
  net::HttpRequest request;
  request.verb = verb;
  request.url = url;
  request.userAgent = kEngineHttpUserAgent;
  request.headers = std::string("Accept: ") + kEngineHttpAccept + "\r\n";
  request.proxy.host = proxy_.server.value_or("");
  request.proxy.port = proxy_.port.value_or(0);
  request.proxy.user = proxy_.userName.value_or("");
  request.proxy.password = proxy_.password.value_or("");
  request.connectMs = timeouts.ConnectMs;
  request.sendMs = timeouts.SendMs;
  request.receiveMs = timeouts.ReceiveMs;
  request.limits.ceiling = ceiling;
  // Only a GET, which always has a sink, demands content.
  request.limits.contentRequired = sink != nullptr;

  net::TransferWatch watch;
  watch.lowSpeed = timeouts.LowSpeed;
  // The user's cancel comes as a window message: it is looked at as soon as
  // the messages were handled.
  watch.cancelled = [this] { return cancelled_ && cancelled_(); };
  // The window's messages are handled at every look, at least once a poll
  // period; the view takes them at its own pace.
  watch.pump = [this] {
    if (pump_) {
      pump_();
    } else {
      DispatchPending();
    }
  };

  EngineHttpResponse response;
  // Adds up across all body pieces, so the work event gets the total so far rather than the size
  // of each piece.
  std::int64_t received = 0;
  try {
    net::RunHttpTransfer(
        request, watch,
        [&](const net::HttpHead& head) {
          response.Status = head.status;
          response.ContentLength = head.contentLength;
          response.HeaderLines = SplitLines(head.rawHeaders);
          // A non-2xx status is thrown from the head callback. The message is the first header
          // line, or "HTTP/1.1 <status>" when the server sent no lines.
          if (head.status < 200 || head.status > 299) {
            // The status line, as the client reports an error status.
            throw EngineHttpError(response.HeaderLines.empty() ? "HTTP/1.1 " + std::to_string(head.status)
                                                               : response.HeaderLines.front());
          }
          // Tells the transfer to read a body only when there is a sink to take it.
          return sink != nullptr;
        },
        [&](const char* data, std::size_t size) {
          (*sink)(data, size);
          received += static_cast<std::int64_t>(size);
          if (work_) work_(received);
        });
  } catch (const net::HttpTransferError& e) {
    // A cancelled transfer becomes EngineHttpCancelled, and every other kind becomes
    // EngineHttpError. Both carry the transfer's own wording.
    if (e.Kind() == net::TransferFailure::Cancelled) throw EngineHttpCancelled(e.InWords());
    throw EngineHttpError(e.InWords());
  }
  return response;
}

}  // namespace kv::installer
