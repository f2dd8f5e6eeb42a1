// One HTTP request of either program over WinHTTP, from the URL to the last
// body byte: the year list, a year's files and installer package, the
// engine's download.inf, its packages and its existence test all go through
// here. A reader thread of the transfer's own makes the blocking WinHTTP
// calls with handles and a buffer that it owns; the calling thread looks at
// the caller's cancel, the pace of the body (TransferPace) and the bytes read
// every poll period, and hands the body to the caller's sink. On a cancel,
// a server too slow or an error of the caller it returns at once: a blocking
// call cannot be ended on every system (under Wine closing the handle ends no
// pending call), so the reader is left to end on its own. The reader alone
// holds the request's handles and closes them once its call has returned; it
// touches nothing of the caller's after that.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "TransferPace.h"
#include "TransferRules.h"

namespace kv::net {

struct HttpProxy {
  std::string host;  // blank: no proxy
  int port = 0;      // 0: the host's own
  std::string user;  // empty: a 407 is the answer
  std::string password;
};

struct HttpRequest {
  std::string verb = "GET";
  std::string url;
  std::string userAgent;
  // Request header lines, each ending in CR LF.
  std::string headers;
  // Sent as the request's body.
  std::string body;
  HttpProxy proxy;
  int connectMs = 60000;
  int sendMs = 60000;
  // Also the longest silence of the server within the body.
  int receiveMs = 60000;
  bool followRedirects = false;
  // WINHTTP_FLAG_SECURE_PROTOCOL_* bits; 0 leaves the system's set.
  unsigned long secureProtocols = 0;
  // "HTTP/1.1", "HTTP/1.0"; empty: WinHTTP's own.
  std::string version = "HTTP/1.1";
  bool http2 = false;
  // The most body bytes the caller takes (a body past it fails the
  // transfer one byte after it, an announced length past it at once) and
  // whether a 2xx answer without content fails it.
  BodyLimits limits;
};

struct HttpHead {
  int status = 0;
  std::string statusText;
  // The raw header block, status line first, lines ending in CR LF.
  std::string rawHeaders;
  std::int64_t contentLength = -1;  // -1: not announced
};

enum class TransferFailure {
  Network,    // WinHTTP failed; Code() holds its error
  Cancelled,  // the caller's cancel
  TooSlow,    // the pace rule
  Server,     // the server broke its own word or the caller's limit
  Local,      // this machine (no thread, no memory)
};

class HttpTransferError : public std::runtime_error {
 public:
  // `step` says what was being done ("Error receiving data from <url>");
  // `words` the reason, for every kind but Network.
  HttpTransferError(TransferFailure kind, std::string step, unsigned long code, std::string words);

  TransferFailure Kind() const { return kind_; }
  const std::string& Step() const { return step_; }
  unsigned long Code() const { return code_; }
  // The step and the reason, a network failure as the user reads it
  // (WinHttpFailureInWords); what() gives it with the code and the socket
  // error line (WinHttpFailureReason).
  std::string InWords() const;

 private:
  TransferFailure kind_;
  std::string step_;
  unsigned long code_;
  std::string words_;
};

struct TransferWatch {
  LowSpeedLimit lowSpeed;
  // Asked on the calling thread at every look: true ends the transfer as
  // cancelled.
  std::function<bool()> cancelled;
  // Run on the calling thread after each wait between its looks, which ends
  // when the reader has something for it or `pollMs` have passed: the
  // engine's window handles its messages there.
  std::function<void()> pump;
  int pollMs = 50;
};

// Runs `request` and returns its head. When the head has arrived, `onHead`
// (when given) may look at it and answers whether the body is wanted; the
// body (of a request that has one) then goes to `sink` piece by piece on the
// calling thread. A body shorter than its announced length, longer than the
// ceiling, a cancel, a server too slow, a failed WinHTTP call and an error
// thrown by `onHead` or `sink` end the transfer by an exception; the first
// four as HttpTransferError.
using HttpBodySink = std::function<void(const char* data, std::size_t size)>;
HttpHead RunHttpTransfer(const HttpRequest& request, const TransferWatch& watch,
                         const std::function<bool(const HttpHead&)>& onHead, const HttpBodySink& sink);

// The WinHTTP scheme in which a stored proxy user answers a 407: the one the
// proxy names first when it can answer a proxy, otherwise the strongest such
// scheme among those offered (`supported`); 0 when none of them can.
unsigned long ProxyAuthenticationScheme(unsigned long supported, unsigned long first);

}  // namespace kv::net
