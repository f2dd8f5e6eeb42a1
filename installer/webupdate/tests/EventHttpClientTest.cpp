// The wizard's second HTTP client: what its logging handlers write for each
// event, and which proxy values reach it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "EventHttpClient.h"

namespace kv::installer {
namespace {

using ::testing::ElementsAre;
using Event = EventHttpClient::Event;

// Fixture: a client whose logging handlers append to lines, with progress recorded as "progress
// <count>". The lambdas capture this, so a copy of a Bound would still write into the original's
// lines; each test therefore builds one in place.
struct Bound {
  EventHttpClient client;
  std::vector<std::string> lines;
  Bound() {
    BindLoggingHandlers(
        client, [this](const std::string& text) { lines.push_back(text); },
        [this](std::int64_t received) { lines.push_back("progress " + std::to_string(received)); });
  }
};

// Every event in the table logs exactly one start and one done line under the name paired with it;
// for example, SocksError logs under "OnSockError". A fresh Bound per event keeps each event's
// lines separate from the next.
TEST(EventHttpClient, EveryEventLogsStartAndDoneUnderItsName) {
  const std::pair<Event, const char*> names[] = {
      {Event::BeforeHeaderSend, "OnBeforeHeaderSend"}, {Event::Command, "OnCommand"},
      {Event::Cookie, "OnCookie"}, {Event::DataPush, "OnDataPush"}, {Event::DataPush2, "OnDataPush2"},
      {Event::DocBegin, "OnDocBegin"}, {Event::DocEnd, "OnDocEnd"}, {Event::HeaderBegin, "OnHeaderBegin"},
      {Event::HeaderData, "OnHeaderData"}, {Event::HeaderEnd, "OnHeaderEnd"},
      {Event::LocationChange, "OnLocationChange"}, {Event::RequestDone, "OnRequestDone"},
      {Event::RequestHeaderBegin, "OnRequestHeaderBegin"}, {Event::RequestHeaderEnd, "OnRequestHeaderEnd"},
      {Event::SendBegin, "OnSendBegin"}, {Event::SendData, "OnSendData"}, {Event::SendEnd, "OnSendEnd"},
      {Event::SessionClosed, "OnSessionClosed"}, {Event::SessionConnected, "OnSessionConnected"},
      {Event::SocketError, "OnSocketError"}, {Event::SocksAuthState, "OnSocksAuthState"},
      {Event::SocksConnected, "OnSocksConnected"}, {Event::SocksError, "OnSockError"},
      {Event::StateChange, "OnStateChange"}, {Event::Trace, "OnTrace"},
  };
  for (const auto& [event, name] : names) {
    Bound bound;
    // A nonzero received count shows that these events never call the progress handler.
    bound.client.RcvdCount = 4096;
    bound.client.Raise(event);
    EXPECT_THAT(bound.lines, ElementsAre(std::string(name) + " start", std::string(name) + " done")) << name;
  }
}

TEST(EventHttpClient, DocumentDataShowsTheReceivedCountBetweenItsLines) {
  Bound bound;
  bound.client.RcvdCount = 70000;
  // DocData alone reports progress, giving RcvdCount between its start and done lines.
  bound.client.Raise(Event::DocData);
  EXPECT_THAT(bound.lines, ElementsAre("OnDocData start", "progress 70000", "OnDocData done"));
}

TEST(EventHttpClient, UnboundEventsDoNothing) {
  EventHttpClient client;
  // Raising an event with no handlers bound must leave the client untouched, its proxy included.
  client.Raise(Event::DocData);
  EXPECT_EQ(client.Proxy, EventHttpProxy{});
}

TEST(EventHttpClient, ProxyValuesThatArePresentArriveWithThePortAsText) {
  EventHttpClient client;
  client.Proxy = {"old.example", "3128", "old user", "old password"};
  EngineProxySettings stored;
  stored.server = "proxy.local";
  stored.port = 8080;
  // The server and port that are set replace the old ones, with the port number turned into text.
  // The user name and password left unset keep the client's old values.
  ApplyProxy(client, stored);
  EXPECT_EQ(client.Proxy, (EventHttpProxy{"proxy.local", "8080", "old user", "old password"}));

  // A user name set to an empty text still counts as present, so it clears the old one.
  stored.userName = "";
  stored.password = "titok";
  ApplyProxy(client, stored);
  EXPECT_EQ(client.Proxy, (EventHttpProxy{"proxy.local", "8080", "", "titok"}));
}

}  // namespace
}  // namespace kv::installer
