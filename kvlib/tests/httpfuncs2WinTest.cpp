// The HTTP class against the local web-update server under Wine.
#include "httpfuncs2.h"

#include <winhttp.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "KvBaseTestSupport.h"
#include "httpfuncs2Client.h"
#include "httpfuncs2ExpectedTexts.h"
#include "TestServer.h"
#include "TransferTexts.h"

namespace kv::kvlib {
namespace {

using testkit::marker;
using testkit::TestServer;

using testing::k10054;
using testing::k10060;

// Each test gets a fresh client and an empty error string. The request methods fill error as an
// out-parameter, and http.lasterror is expected to carry the same text.
class HttpCommunicationTest : public testkit::ServerTest {
 protected:
  TnHttpCommunication http;
  std::string error;
};

// The expected JSON fragment holds accented UTF-8 text, so the body must come back unchanged as
// UTF-8. The marker query lets the server count this single GET.
TEST_F(HttpCommunicationTest, GetReturnsTheBodyAsText) {
  const std::string m = marker("get");
  const std::string text = http.GetURLAsString(TestServer::url("/projectSetup/api/installers.json?" + m), error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(http.lasterror, "");
  EXPECT_NE(text.find("\"megjegyzés\": \"árvíztűrő tükörfúrógép\""), std::string::npos) << text;
  ASSERT_TRUE(http.lastresponse());
  EXPECT_EQ(http.lastresponse()->StatusCode(), 200);
  EXPECT_EQ(http.Response().ContentType(), "application/json; charset=utf-8");
  const auto seen = TestServer::requestsWith(m);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]["method"], "GET");
}

// A 404 is not an error. Both error and lasterror stay empty, the server's HTML body is returned,
// and the status is read from lastresponse.
TEST_F(HttpCommunicationTest, AnErrorStatusIsAnOrdinaryResponse) {
  const std::string text = http.GetURLAsString(TestServer::url("/no/such/file.json?" + marker("404")), error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(http.lasterror, "");
  EXPECT_EQ(text, "<html><body><h1>404 Not Found</h1></body></html>\n");
  ASSERT_TRUE(http.lastresponse());
  EXPECT_EQ(http.lastresponse()->StatusCode(), 404);
  EXPECT_EQ(http.Response().ContentType(), "text/html; charset=utf-8");
}

// The server answers this path with a redirect. The client follows it, and the final 200 body
// holds installerUrl.
TEST_F(HttpCommunicationTest, RedirectsAreFollowed) {
  const std::string text = http.GetURLAsString(TestServer::url("/redirect/installers.json"), error);
  EXPECT_EQ(error, "");
  ASSERT_TRUE(http.lastresponse());
  EXPECT_EQ(http.lastresponse()->StatusCode(), 200);
  EXPECT_NE(text.find("installerUrl"), std::string::npos);
}

// The same header is set twice with different letter case, and only the later value "ketto" is
// sent, so names match without regard to case. After the first request the custom headers are
// empty, and the second request carries neither them nor the content type.
TEST_F(HttpCommunicationTest, CustomHeadersGoWithOneRequestOnly) {
  const std::string first = marker("hdr"), second = marker("hdr");
  http.Request().setContentType("application/json");
  http.Request().setAccept("application/json");
  TNameValueArrayHalper::SetValue(http.Request().CustomHeaders(), "X-Kelvora-Test", "egy");
  TNameValueArrayHalper::SetValue(http.Request().CustomHeaders(), "x-kelvora-test", "ketto");
  http.GetURLAsString(TestServer::url("/webupdate2/2025/data1.dat?" + first), error);
  EXPECT_TRUE(http.Request().CustomHeaders().empty());
  http.GetURLAsString(TestServer::url("/webupdate2/2025/data1.dat?" + second), error);

  const auto a = TestServer::requestsWith(first), b = TestServer::requestsWith(second);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(TestServer::header(a[0], "X-Kelvora-Test"), "ketto");
  EXPECT_EQ(TestServer::header(a[0], "Content-Type"), "application/json");
  EXPECT_EQ(TestServer::header(a[0], "Accept"), "application/json");
  EXPECT_EQ(TestServer::header(b[0], "X-Kelvora-Test"), "");
  EXPECT_EQ(TestServer::header(b[0], "Content-Type"), "");
}

// urlParams are joined with '&' after a '?' and appended as written, with no further encoding,
// even after a trailing slash. For example, "a=1", "b=x%20y", m gives "?a=1&b=x%20y&m".
TEST_F(HttpCommunicationTest, QueryParametersAreAppendedAsWritten) {
  const std::string m = marker("params");
  http.urlParams = {"a=1", "b=x%20y", m};
  const std::string text = http.GetURLAsString(TestServer::url("/webupdate2/2025/data1.dat/"), error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(text, "data1 of 2025\r\n");
  const auto seen = TestServer::requestsWith(m);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]["path"], "/webupdate2/2025/data1.dat/?a=1&b=x%20y&" + m);
}

// In stream mode with the target stream reset, the client refuses before connecting. It returns a
// fixed error text, the server sees no request, no response is kept, and Response() throws.
TEST_F(HttpCommunicationTest, StreamModeWithoutATargetMakesNoRequest) {
  const std::string m = marker("nostream");
  http.setMethodGetisInStreamMode(true);
  http.methodgetDataStream.reset();
  const std::string text = http.GetURLAsString(TestServer::url("/webupdate2/2025/data1.dat?" + m), error);
  EXPECT_EQ(text, "");
  EXPECT_EQ(error, "\"nhttpcommunication.getDataStream\" is null, set it before get data!");
  EXPECT_EQ(http.lasterror, error);
  EXPECT_TRUE(TestServer::requestsWith(m).empty());
  EXPECT_FALSE(http.lastresponse());
  EXPECT_THROW(http.Response(), std::runtime_error);
}

// Turning stream mode on creates a memory stream. The body is appended after what the stream
// already holds, and the returned text is empty. Turning the mode off discards the stream.
TEST_F(HttpCommunicationTest, StreamModeWritesTheBodyIntoTheTarget) {
  http.setMethodGetisInStreamMode(true);
  ASSERT_TRUE(http.methodgetDataStream);
  *http.methodgetDataStream << "elotte:";
  const std::string text = http.GetURLAsString(TestServer::url("/webupdate2/2025/data1.dat"), error);
  EXPECT_EQ(text, "");
  EXPECT_EQ(error, "");
  auto* memory = dynamic_cast<std::stringstream*>(http.methodgetDataStream.get());
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(memory->str(), "elotte:data1 of 2025\r\n");
  http.setMethodGetisInStreamMode(false);
  EXPECT_FALSE(http.methodgetDataStream);
}

// Both url-encoded fields and a raw stream are set, and only the fields are sent. They are UTF-8
// percent-encoded, with a space as '+' and '+' as %2B. The client clears postDataOnlyStream and
// leaves the caller's stream content untouched.
TEST_F(HttpCommunicationTest, PostSendsFormFieldsBeforeARawBody) {
  const std::string m = marker("post");
  const TStrings fields = {"nev=Kovács Ödön", "plus=1+1"};
  std::stringstream own("sajat torzs");
  http.postdataAsUrlEncodedStream = &fields;
  http.postDataOnlyStream = &own;
  const std::string text = http.PostMessage(TestServer::url("/echo?" + m), error, nhM_post);
  EXPECT_EQ(error, "");
  EXPECT_EQ(text, "nev=Kov%C3%A1cs+%C3%96d%C3%B6n&plus=1%2B1");
  EXPECT_EQ(http.postDataOnlyStream, nullptr);
  EXPECT_EQ(own.str(), "sajat torzs");
  const auto seen = TestServer::requestsWith(m);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]["method"], "POST");
  EXPECT_EQ(seen[0]["body"], text);
}

TEST_F(HttpCommunicationTest, PostSendsARawBodyFromItsStart) {
  std::stringstream own("nyers adat");
  own.seekg(5);
  http.postDataOnlyStream = &own;
  // The stream's read position was moved to 5, yet the whole content comes back, so the client
  // sends from the stream's start.
  EXPECT_EQ(http.PostMessage(TestServer::url("/echo"), error, nhM_post), "nyers adat");
  EXPECT_EQ(error, "");
}

// With postDatas set, the form's own stream and content type are sent. With nothing set, an empty
// multipart form still goes out: its content type carries a boundary and its body starts with
// "--".
TEST_F(HttpCommunicationTest, PostSendsMultipartDataOrAnEmptyForm) {
  const std::string m1 = marker("multipart"), m2 = marker("emptyform");
  TMultipartFormData form;
  form.AddField("ev", "2025");
  http.postDatas = &form;
  EXPECT_EQ(http.PostMessage(TestServer::url("/echo?" + m1), error, nhM_post), form.Stream());
  http.postDatas = nullptr;
  const std::string empty = http.PostMessage(TestServer::url("/echo?" + m2), error, nhM_post);
  EXPECT_EQ(error, "");

  const auto a = TestServer::requestsWith(m1), b = TestServer::requestsWith(m2);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(TestServer::header(a[0], "Content-Type"), form.MimeTypeHeader());
  EXPECT_NE(a[0]["body"].get<std::string>().find("name=\"ev\"\r\n\r\n2025\r\n"), std::string::npos);
  EXPECT_EQ(TestServer::header(b[0], "Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
  EXPECT_EQ(empty.substr(0, 2), "--");
}

TEST_F(HttpCommunicationTest, DeleteAndPatchSendTheirBodies) {
  const std::string m1 = marker("delete"), m2 = marker("patch");
  const TStrings fields = {"id=7"};
  http.postdataAsUrlEncodedStream = &fields;
  // DELETE carries a body like POST. "id=7" needs no escaping, so the echo returns it unchanged.
  EXPECT_EQ(http.PostMessage(TestServer::url("/echo?" + m1), error, nhM_delete), "id=7");
  http.postdataAsUrlEncodedStream = nullptr;
  std::stringstream patch("{\"ev\":2025}");
  http.postDataOnlyStream = &patch;
  EXPECT_EQ(http.PostMessage(TestServer::url("/echo?" + m2), error, nhM_Patch), "{\"ev\":2025}");
  EXPECT_EQ(error, "");

  const auto a = TestServer::requestsWith(m1), b = TestServer::requestsWith(m2);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(a[0]["method"], "DELETE");
  EXPECT_EQ(TestServer::header(a[0], "Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(b[0]["method"], "PATCH");
  // The form content type stays on the client for later calls.
  EXPECT_EQ(TestServer::header(b[0], "Content-Type"), "application/x-www-form-urlencoded");
}

// OPTIONS without a raw stream still reaches the server, which saw OPTIONS. Even so, an error is
// reported and the text comes back empty.
TEST_F(HttpCommunicationTest, OptionsWithoutARawBodyKeepsTheBodyAndReportsAnError) {
  const std::string text = http.PostMessage(TestServer::url("/echo?" + marker("options")), error, nhM_Options);
  EXPECT_EQ(error, "No multipart sending available on \"Options\" method");
  EXPECT_EQ(http.lasterror, error);
  ASSERT_TRUE(http.lastresponse());
  EXPECT_EQ(http.lastresponse()->HeaderValue("X-Echo-Method"), "OPTIONS");
  EXPECT_EQ(text, "");
}

// HEAD returns empty text. The file's size is known only from the Content-Length header.
TEST_F(HttpCommunicationTest, HeadAnswersWithoutABody) {
  EXPECT_EQ(http.PostMessage(TestServer::url("/webupdate2/2025/morvel.dat"), error, nhM_head), "");
  EXPECT_EQ(error, "");
  ASSERT_TRUE(http.lastresponse());
  EXPECT_EQ(http.lastresponse()->HeaderValue("Content-Length"), "6000000");
}

// Nothing is expected to listen on loopback port 1. The request fails with a non-empty error that
// lasterror repeats, and no response is kept.
TEST_F(HttpCommunicationTest, AnUnreachableServerLeavesAnErrorAndNoResponse) {
  const std::string text = http.GetURLAsString("http://127.0.0.1:1/projectSetup/api/installers.json", error);
  EXPECT_EQ(text, "");
  EXPECT_NE(error, "");
  EXPECT_EQ(http.lasterror, error);
  EXPECT_FALSE(http.lastresponse());
}

// A 300 ms response timeout against the slow path gives the k10060 text in both error and
// lasterror.
TEST_F(HttpCommunicationTest, ATimeOutGivesTheHungarianTimeOutText) {
  http.setResponseTimeout(300);
  const std::string text = http.GetURLAsString(TestServer::url("/slow/projectSetup/api/installers.json"), error);
  EXPECT_EQ(text, "");
  EXPECT_EQ(error, k10060);
  EXPECT_EQ(http.lasterror, k10060);
}

TEST_F(HttpCommunicationTest, ABodyShorterThanAnnouncedIsAFailure) {
  // The server closed the connection itself: its broken word, not the
  // user's network, is named.
  const std::string text = http.GetURLAsString(TestServer::url("/webupdate2/2025/truncated.dat"), error);
  EXPECT_EQ(text, "");
  // The error must contain ShortBodyText's wording for these two byte counts and no socket-error
  // wording.
  EXPECT_NE(error.find(net::ShortBodyText(50000, 200000)), std::string::npos) << error;
  EXPECT_EQ(error.find("Socket Error"), std::string::npos) << error;
  EXPECT_FALSE(http.lastresponse());
}

// A header value holding CR LF is refused before sending. The error contains "Invalid request
// header", and the server never sees the marker.
TEST_F(HttpCommunicationTest, AHeaderWithALineBreakIsRefused) {
  const std::string m = marker("inject");
  TNameValueArrayHalper::SetValue(http.Request().CustomHeaders(), "X-A", "1\r\nX-B: 2");
  EXPECT_EQ(http.GetURLAsString(TestServer::url("/webupdate2/2025/data1.dat?" + m), error), "");
  EXPECT_NE(error.find("Invalid request header"), std::string::npos) << error;
  EXPECT_TRUE(TestServer::requestsWith(m).empty());
}

// OnWork receives the announced total and the bytes read so far. The counts rise, never falling,
// to 20000 in at least two steps. Setting the abort flag stops the transfer, giving empty text and
// an error containing "was stopped".
TEST_F(HttpCommunicationTest, ProgressReportsTheBytesAndCanStopTheTransfer) {
  std::vector<std::int64_t> counts;
  std::int64_t announced = 0;
  http.setOnWork([&](TNetHTTPClient*, std::int64_t total, std::int64_t read, bool&) {
    announced = total;
    counts.push_back(read);
  });
  http.GetURLAsString(TestServer::url("/webupdate2/2025/slow.dat"), error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(announced, 20000);
  ASSERT_GE(counts.size(), 2u);
  EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
  EXPECT_EQ(counts.back(), 20000);

  http.setOnWork([](TNetHTTPClient*, std::int64_t, std::int64_t, bool& abort) { abort = true; });
  EXPECT_EQ(http.GetURLAsString(TestServer::url("/webupdate2/2025/slow.dat"), error), "");
  EXPECT_NE(error.find("was stopped"), std::string::npos) << error;
}

// The log writes one block per request, with lines ending in CR LF. A request block holds a
// millisecond timestamp, the URL before the event handler, and a curl line with the set headers.
// It is followed by a Response block with the elapsed milliseconds, or by an Error block for the
// unreachable call.
TEST_F(HttpCommunicationTest, TheRequestLogShowsRequestResponseAndCurlTranscript) {
  kvlib::testing::ScratchFolder folder;
  const std::string log = folder / "requests.log";
  http.setLogFileName(log);
  http.Request().setContentType("application/json");
  http.Request().setAccept("application/json");
  const std::string url = TestServer::url("/webupdate2/2025/data1.dat");
  http.GetURLAsString(url, error);
  http.GetURLAsString("http://127.0.0.1:1/x", error);

  const std::string ts = R"(\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2}\.\d{3})";
  // Escapes regex metacharacters in the URL so that its dots and '?' match literally.
  const std::string quotedUrl = std::regex_replace(url, std::regex(R"([.?*+^$()\[\]{}|\\])"), R"(\$&)");
  const std::regex expected(
      "^" + ts + "\tRequest:   \\(url before event handler: " + quotedUrl + "\\)\r\n\r\n" +
      "\r\ncurl  -H \"Content-Type:application/json\"  -H \"Accept:application/json\"  -X GET " + quotedUrl +
      "\r\n\r\n" + ts + "  \\(\\d+ ms\\)\tResponse:\r\n\r\ndata1 of 2025\r\n\r\n\r\n\r\n" +
      ts + "\tRequest:   \\(url before event handler: http://127\\.0\\.0\\.1:1/x\\)\r\n\r\n" +
      ts + "\tError:\r\n(?:[^\r\n]+\r\n)+\r\n\r\n$");
  const std::string written = kvlib::testing::readBytes(log);
  EXPECT_TRUE(std::regex_match(written, expected)) << written;
}

// The defaults are checked here. All three timeouts are 60000 ms, the protocol is HTTP/1.1, TLS
// 1.0 to 1.2 are at least enabled, and neither stream mode nor logging is on. A blank log name
// still means no log. SetOnlyTl13 leaves TLS 1.3 alone. GetParametersAsUrlString starts with '?'.
// Response throws before any request.
TEST(HttpCommunicationSettings, DefaultsAsTheBootstrapperExpects) {
  TnHttpCommunication http;
  EXPECT_EQ(http.timeout(), 60000);
  EXPECT_EQ(http.responseTimeout(), 60000);
  EXPECT_EQ(http.sendTimeout(), 60000);
  EXPECT_EQ(http.protocolVersion(), THTTPProtocolVersion::HTTP_1_1);
  const THTTPSecureProtocols tls = spTLS1 | spTLS11 | spTLS12;
  EXPECT_EQ(http.SecureProtocols() & tls, tls);
  EXPECT_FALSE(http.MethodGetisInStreamMode());
  EXPECT_FALSE(http.needLog());
  http.setLogFileName("   ");
  EXPECT_FALSE(http.needLog());
  EXPECT_EQ(http.PostResponseEncoding(), THttpTextEncoding::Ansi);
  http.SetOnlyTl13();
  EXPECT_EQ(http.SecureProtocols(), THTTPSecureProtocols(spTLS13));
  http.urlParams = {"a=1", "b=2"};
  EXPECT_EQ(http.GetParametersAsUrlString(), "?a=1&b=2");
  EXPECT_THROW(http.Response(), std::runtime_error);
}

// proxyAuthenticationScheme(supported, first) returns the proxy's first scheme when it can answer
// it. When the first is Passport it picks another supported scheme instead, digest ahead of basic
// in this table. Passport alone, or nothing supported, gives 0.
TEST(ProxyAuthentication, TheStoredUserAnswersInTheSchemeTheProxyPrefers) {
  constexpr DWORD basic = WINHTTP_AUTH_SCHEME_BASIC, ntlm = WINHTTP_AUTH_SCHEME_NTLM,
                  negotiate = WINHTTP_AUTH_SCHEME_NEGOTIATE, digest = WINHTTP_AUTH_SCHEME_DIGEST,
                  passport = WINHTTP_AUTH_SCHEME_PASSPORT;
  const struct {
    DWORD supported, first, chosen;
  } cases[] = {
      {basic, basic, basic},
      {ntlm, ntlm, ntlm},
      {negotiate | ntlm, negotiate, negotiate},
      {digest, digest, digest},
      {ntlm | basic, basic, basic},           // the proxy's own order counts
      {digest | basic, digest, digest},
      {passport | digest | basic, passport, digest},  // no answer to a proxy in Passport: the strongest other
      {passport, passport, 0},
      {0, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(proxyAuthenticationScheme(c.supported, c.first), c.chosen) << c.supported << " " << c.first;
}

}  // namespace
}  // namespace kv::kvlib
