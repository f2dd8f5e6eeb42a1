// The wizard's second HTTP client: an event-driven component that never
// starts a request of its own (every transfer goes through EngineHttp). It
// keeps the proxy values the proxy dialog copies into it, with the port as
// decimal text, the byte count of the document it receives, and its events,
// which the wizard binds to handlers that only log.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "RunSetup.h"

namespace kv::installer {

struct EventHttpProxy {
  std::string server;
  std::string port;
  std::string userName;
  std::string password;
  bool operator==(const EventHttpProxy&) const = default;
};

class EventHttpClient {
 public:
  enum class Event : std::uint8_t {
    BeforeHeaderSend, Command, Cookie, DataPush, DataPush2, DocBegin, DocData, DocEnd,
    HeaderBegin, HeaderData, HeaderEnd, LocationChange, RequestDone, RequestHeaderBegin,
    RequestHeaderEnd, SendBegin, SendData, SendEnd, SessionClosed, SessionConnected,
    SocketError, SocksAuthState, SocksConnected, SocksError, StateChange, Trace,
  };
  static constexpr std::size_t kEventCount = static_cast<std::size_t>(Event::Trace) + 1;
  using Handler = std::function<void(EventHttpClient& sender)>;

  // The name its handler logs the event under ("OnSockError" for SocksError).
  static const char* EventName(Event event);

  void SetHandler(Event event, Handler handler);
  // What the component does when the event happens: its handler, if bound.
  void Raise(Event event);

  EventHttpProxy Proxy;
  // Bytes received of the current document.
  std::int64_t RcvdCount = 0;

 private:
  std::array<Handler, kEventCount> handlers_;
};

// The wizard's handlers: each event logs "<name> start" and "<name> done";
// the document-data event shows the received byte count in between.
void BindLoggingHandlers(EventHttpClient& client, std::function<void(const std::string&)> log,
                         std::function<void(std::int64_t received)> showProgress);

// Copies the proxy values that are present; absent ones keep their value.
void ApplyProxy(EventHttpClient& client, const EngineProxySettings& proxy);

}  // namespace kv::installer
