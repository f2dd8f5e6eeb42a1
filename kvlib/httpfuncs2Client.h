// The platform HTTP client under the bootstrapper's HTTP class: one blocking
// request per call over the programs' one transfer (WinHttpTransfer.h), with connection, send and response time-outs,
// a proxy with its user and password, a set of TLS versions, the HTTP version,
// redirects, and a receive-data event that runs on the thread that created the
// client (the window's thread), whichever thread performs the request. A
// transfer on another thread never waits for that thread: it leaves its latest
// count there and goes on; the window thread takes the count when it next
// handles its messages (steps that came meanwhile are folded into it) or when
// its owner hands over what is still waiting.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <istream>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "TransferPace.h"
#include "httpfuncs2Types.h"

namespace kv::kvlib {

// A failed transfer: not reached, timed out, refused by the proxy, cut short,
// too slow, cancelled, stopped by the receive-data event, or its data could
// not be stored.
class ENetHTTPClientException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum THTTPSecureProtocol : unsigned {
  spSSL2 = 1u << 0,
  spSSL3 = 1u << 1,
  spTLS1 = 1u << 2,
  spTLS11 = 1u << 3,
  spTLS12 = 1u << 4,
  spTLS13 = 1u << 5,
};
// A set of THTTPSecureProtocol bits.
using THTTPSecureProtocols = unsigned;

enum class THTTPProtocolVersion { UNKNOWN_HTTP, HTTP_1_0, HTTP_1_1, HTTP_2_0 };

struct TProxySettings {
  std::string Host;
  int Port = 0;
  std::string UserName;
  std::string Password;
};

// The WinHTTP scheme in which the stored proxy user answers a 407: the one the
// proxy names first when it can answer a proxy, otherwise the strongest such
// scheme among those offered (`supported`); 0 when none of them can.
DWORD proxyAuthenticationScheme(DWORD supported, DWORD first);

class TNetHTTPClient {
 public:
  // The default TLS set of the client.
  static constexpr THTTPSecureProtocols kDefaultSecureProtocols = spTLS12 | spTLS13;
  // The default of each time-out, in ms.
  static constexpr int kDefaultTimeoutMs = 60000;

  // The receive-data event will run on the calling thread.
  TNetHTTPClient();
  ~TNetHTTPClient();
  TNetHTTPClient(const TNetHTTPClient&) = delete;
  TNetHTTPClient& operator=(const TNetHTTPClient&) = delete;

  int ConnectionTimeout() const { return connectionTimeout_; }
  void setConnectionTimeout(int ms) { connectionTimeout_ = ms; }
  int SendTimeout() const { return sendTimeout_; }
  void setSendTimeout(int ms) { sendTimeout_ = ms; }
  int ResponseTimeout() const { return responseTimeout_; }
  void setResponseTimeout(int ms) { responseTimeout_ = ms; }

  const TProxySettings& ProxySettings() const { return proxy_; }
  // An empty host means no proxy.
  void setProxySettings(TProxySettings proxy) { proxy_ = std::move(proxy); }

  THTTPSecureProtocols SecureProtocols() const { return secureProtocols_; }
  void setSecureProtocols(THTTPSecureProtocols protocols) { secureProtocols_ = protocols; }
  THTTPProtocolVersion ProtocolVersion() const { return protocolVersion_; }
  void setProtocolVersion(THTTPProtocolVersion version) { protocolVersion_ = version; }
  bool HandleRedirects() const { return handleRedirects_; }
  void setHandleRedirects(bool value) { handleRedirects_ = value; }
  // Sent as Content-Type when the request's own headers name none.
  const std::string& ContentType() const { return contentType_; }
  void setContentType(std::string value) { contentType_ = std::move(value); }

  // The floor under the rate of a transfer (TransferPace.h); the shipped
  // one unless set.
  const net::LowSpeedLimit& LowSpeedLimit() const { return lowSpeed_; }
  void setLowSpeedLimit(net::LowSpeedLimit limit) { lowSpeed_ = limit; }
  // The most body bytes a response may bring (-1: no limit); a longer body
  // fails the transfer in the server's words.
  void setBodyCeiling(std::int64_t bytes) { bodyCeiling_ = bytes; }
  // From any thread: the running request and every later one end at once
  // as failures in the words of a cancelled transfer.
  void CancelTransfer();

  const TReceiveDataEvent& OnReceiveData() const { return onReceiveData_; }
  void setOnReceiveData(TReceiveDataEvent handler) { onReceiveData_ = std::move(handler); }
  // On the creating thread: runs the receive-data event for the count that a
  // transfer on another thread left and that has not been handled yet (the
  // last step of a finished transfer included); nothing when none waits.
  void deliverPendingReceiveData();

  // One request. The body, when given, is sent from its current position to
  // its end; the response body goes into `target` when given (the response
  // then holds none), else into the response. An HTTP error status is an
  // ordinary response. Throws ENetHTTPClientException when the transfer fails;
  // a body shorter than its announced length or longer than the ceiling is
  // such a failure.
  std::shared_ptr<THTTPResponse> Execute(std::string_view verb, std::string_view url, std::istream* body,
                                         const TNameValueArray& headers, std::ostream* target);

 private:
  class Request;
  // Runs the receive-data event on the creating thread.
  void raiseReceiveData(std::int64_t contentLength, std::int64_t readCount, bool& abort);

  int connectionTimeout_ = kDefaultTimeoutMs;
  int sendTimeout_ = kDefaultTimeoutMs;
  int responseTimeout_ = kDefaultTimeoutMs;
  TProxySettings proxy_;
  THTTPSecureProtocols secureProtocols_ = kDefaultSecureProtocols;
  THTTPProtocolVersion protocolVersion_ = THTTPProtocolVersion::HTTP_1_1;
  bool handleRedirects_ = true;
  std::string contentType_;
  net::LowSpeedLimit lowSpeed_;
  std::int64_t bodyCeiling_ = -1;
  std::atomic<bool> cancelRequested_{false};
  TReceiveDataEvent onReceiveData_;
  DWORD ownerThread_;
  // The creating thread's window, which all its clients share; a client is
  // freed on that thread.
  HWND syncWindow_ = nullptr;
  // The latest count of a transfer on another thread, whether the window
  // thread has been told of it and not yet taken it, and what the event
  // answered there: the abort flag and an error it raised.
  std::atomic<std::int64_t> pendingLength_{0};
  std::atomic<std::int64_t> pendingRead_{0};
  std::atomic<bool> pending_{false};
  std::atomic<bool> abortRequested_{false};
  std::mutex errorLock_;
  std::exception_ptr eventError_;
};

}  // namespace kv::kvlib
