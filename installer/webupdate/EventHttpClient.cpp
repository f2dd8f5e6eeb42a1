/*
 * Names the client's events, keeps one handler per event in a fixed array indexed by the enum's
 * numeric value, and calls a bound handler when an event is raised. BindLoggingHandlers fills
 * every slot with a closure that logs around the event and, for document data only, reports the
 * received byte count. ApplyProxy copies only the proxy values that are present, writing the port
 * as decimal text.
 */
#include "EventHttpClient.h"

#include <utility>

namespace kv::installer {

namespace {

// The order must match the Event enum exactly, since EventName indexes this array by the enum's
// value; an event added without a name here would read a null pointer from the zero-filled tail.
constexpr const char* kEventNames[EventHttpClient::kEventCount] = {
    "OnBeforeHeaderSend", "OnCommand",         "OnCookie",           "OnDataPush",
    "OnDataPush2",        "OnDocBegin",        "OnDocData",          "OnDocEnd",
    "OnHeaderBegin",      "OnHeaderData",      "OnHeaderEnd",        "OnLocationChange",
    "OnRequestDone",      "OnRequestHeaderBegin", "OnRequestHeaderEnd", "OnSendBegin",
    "OnSendData",         "OnSendEnd",         "OnSessionClosed",    "OnSessionConnected",
    "OnSocketError",      "OnSocksAuthState",  "OnSocksConnected",   "OnSockError",
    "OnStateChange",      "OnTrace",
};

}  // namespace

const char* EventHttpClient::EventName(Event event) {
  return kEventNames[static_cast<std::size_t>(event)];
}

void EventHttpClient::SetHandler(Event event, Handler handler) {
  handlers_[static_cast<std::size_t>(event)] = std::move(handler);
}

void EventHttpClient::Raise(Event event) {
  const Handler& handler = handlers_[static_cast<std::size_t>(event)];
  // An unbound event does nothing; a bound handler receives the client itself as sender.
  if (handler) handler(*this);
}

void BindLoggingHandlers(EventHttpClient& client, std::function<void(const std::string&)> log,
                         std::function<void(std::int64_t received)> showProgress) {
  for (std::size_t i = 0; i < EventHttpClient::kEventCount; ++i) {
    const auto event = static_cast<EventHttpClient::Event>(i);
    const std::string name = EventHttpClient::EventName(event);
    const bool documentData = event == EventHttpClient::Event::DocData;
    // The closure holds its own copies of log, showProgress and the name, so it stays valid after
    // this call returns.
    client.SetHandler(event, [log, showProgress, name, documentData](EventHttpClient& sender) {
      log(name + " start");
      // Progress uses RcvdCount as it stands when DocData is raised; a null showProgress is
      // skipped, while log is called without a check and must be bound.
      if (documentData && showProgress) showProgress(sender.RcvdCount);
      log(name + " done");
    });
  }
}

void ApplyProxy(EventHttpClient& client, const EngineProxySettings& proxy) {
  if (proxy.server) client.Proxy.server = *proxy.server;
  // A port of 8080 is stored as the text "8080".
  if (proxy.port) client.Proxy.port = std::to_string(*proxy.port);
  if (proxy.userName) client.Proxy.userName = *proxy.userName;
  if (proxy.password) client.Proxy.password = *proxy.password;
}

}  // namespace kv::installer
