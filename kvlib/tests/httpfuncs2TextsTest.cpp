/*
 * Tests the request layer's text work: turning socket errors and status lines into Hungarian user
 * texts, building and fixing request URLs, form encoding, decoding response bodies by charset, and
 * the exact request-log entries. It also covers case-insensitive name-value lists, typed
 * request-header properties stored in those lists, response accessors, and the fixed verb ordinals
 * and names.
 */
#include "httpfuncs2Texts.h"

#include <gtest/gtest.h>

#include <string>

#include "httpfuncs2ExpectedTexts.h"
#include "httpfuncs2Types.h"

namespace kv::kvlib {
namespace {

using testing::k10053;
using testing::k10054;
using testing::k10060;
using testing::k11001;
using testing::k11002;
using testing::k404Prefix;
using testing::k500;

// Matching ignores case and the blanks around "#", as in "  socket error #11001  ". Lines are read
// in order, so a later status line can replace an earlier result; unknown codes and texts come
// back unchanged.
TEST(TranslateErrorMessage, KnownSocketErrorsAndStatusLinesBecomeHungarianTexts) {
  const struct {
    std::string in;
    std::string expected;
  } cases[] = {
      {"Socket Error # 10053", k10053},
      {"Socket Error # 10054", k10054},
      {"Error receiving data\r\nSocket Error # 10060", k10060},
      {"  socket error #11001  ", k11001},
      {"Socket Error # 11002", k11002},
      {"HTTP/1.1 500 Internal Server Error", k500},
      // A later status line with 404 wins, and the whole message follows its colon.
      {"Socket Error # 10060\r\nHTTP/1.1 404 Not Found", k404Prefix + "Socket Error # 10060\r\nHTTP/1.1 404 Not Found"},
      // A later status line of another kind sets the result back.
      {"Socket Error # 10060\r\nHTTP/1.1 403 Forbidden", "Socket Error # 10060\r\nHTTP/1.1 403 Forbidden"},
      // A status line without a blank is no status line.
      {"Socket Error # 10054\r\nHTTP/1.1", k10054},
      {"Socket Error # 10061", "Socket Error # 10061"},
      {"Socket Error #", "Socket Error #"},
      {"Socket Errors # 10060", "Socket Errors # 10060"},
      {"The operation timed out", "The operation timed out"},
      {"", ""},
  };
  // The input is streamed on failure, because several cases differ only slightly.
  for (const auto& c : cases) EXPECT_EQ(translateErrorMessageIfCan(c.in), c.expected) << c.in;
}

TEST(TranslateErrorMessage, TheServerErrorTextEndsTheScanAtOnce) {
  // The 500 text is returned although a known socket error follows it.
  EXPECT_EQ(translateErrorMessageIfCan("HTTP/1.1 500 Internal Server Error\r\nSocket Error # 10060"), k500);
}

TEST(RequestUrl, ParametersAreAppendedUnencodedAndTheResultFixedUp) {
  const TStrings params = {"a=1", "b=x y"};
  // The lines are joined by "&" after "?" with no percent encoding, so the blank in "x y" stays.
  EXPECT_EQ(GetParametersAsUrlString(params), "?a=1&b=x y");
  EXPECT_EQ(GetParametersAsUrlString({}), "");
  EXPECT_EQ(effectiveRequestUrl("http://h/p", params), "http://h/p?a=1&b=x y");
  // Without parameters the URL is taken exactly, trailing slash and blanks included.
  EXPECT_EQ(effectiveRequestUrl(" http://h/p/ ", {}), " http://h/p/ ");
  // The fix-up: trimmed, a scheme added, one trailing slash removed.
  EXPECT_EQ(effectiveRequestUrl(" h/p/", {"x/"}), "http://h/p/?x");
  // A URL that already has a query takes the parameters after "&".
  EXPECT_EQ(effectiveRequestUrl("http://h/p?q=1", {"a=1"}), "http://h/p?q=1&a=1");
  // Only one of the two trailing slashes goes.
  EXPECT_EQ(fixUpUrlForRest("https://h//"), "https://h/");
}

TEST(FormEncoding, NamesAndValuesArePercentEncodedAndLinesWithoutEqualsSkipped) {
  const TStrings lines = {"name=Kovács Ödön", "skipped line", "q=a&b=c", "plus=1+1", "mark=!\"#$%'()*,-./:;<>?@[\\]^_`{|}~"};
  // UTF-8 by default, so "á" becomes %C3%A1 and a blank becomes "+". "*", "-", "." and "_" stay as
  // they are, while "&", "=" and "+" inside values are encoded; "skipped line" has no "=" and is
  // dropped.
  EXPECT_EQ(formEncodeLines(lines),
            "name=Kov%C3%A1cs+%C3%96d%C3%B6n&q=a%26b%3Dc&plus=1%2B1"
            "&mark=%21%22%23%24%25%27%28%29*%2C-.%2F%3A%3B%3C%3E%3F%40%5B%5C%5D%5E_%60%7B%7C%7D%7E");
  // An empty name or value is still written with its "=".
  EXPECT_EQ(formEncodeLines({"a=", "=b"}), "a=&=b");
  EXPECT_EQ(formEncodeLines({"none"}), "");
  // In the ANSI code page (1250 here) each accented letter is one byte.
  EXPECT_EQ(formEncodeLines({"n=ő"}, THttpTextEncoding::Ansi), "n=%F5");
}

TEST(ResponseBody, DecodedByTheCharsetOfItsContentType) {
  // A UTF-8 byte-order mark is dropped from a JSON body.
  EXPECT_EQ(decodeHttpBody("\xEF\xBB\xBF{\"a\":\"\xC3\xA1\"}", "application/json"), "{\"a\":\"\xC3\xA1\"}");
  // The charset parameter is found in any case and with quotes; byte F5 means "ő" in windows-1250
  // and "õ" in iso-8859-1.
  EXPECT_EQ(decodeHttpBody("\xF5", "text/plain; Charset=\"Windows-1250\""), "ő");
  EXPECT_EQ(decodeHttpBody("\xF5", "text/plain; charset=iso-8859-1"), "õ");
  // The invalid UTF-8 byte FF becomes the replacement character, written as EF BF BD.
  EXPECT_EQ(decodeHttpBody("a\xFF", "text/plain; charset=utf-8"), "a\xEF\xBF\xBD");
}

TEST(RequestLog, EntriesAreWrittenExactly) {
  const std::string ts = "2025.03.04 05:06:07.089";
  // The timestamp is taken as given, and each entry's layout, tabs and CR LF lines are fixed.
  EXPECT_EQ(requestLogRequestEntry(ts, "http://h/x"),
            "2025.03.04 05:06:07.089\tRequest:   (url before event handler: http://h/x)\r\n");
  EXPECT_EQ(requestLogResponseEntry(ts, 42, "body", "curl  -X GET http://h/x"),
            "\r\ncurl  -X GET http://h/x\r\n\r\n2025.03.04 05:06:07.089  (42 ms)\tResponse:\r\n\r\nbody\r\n\r\n");
  EXPECT_EQ(requestLogErrorEntry(ts, "hiba\r\nraw"), "2025.03.04 05:06:07.089\tError:\r\nhiba\r\nraw\r\n\r\n");
  // The note gives only the stream's size, never its content.
  EXPECT_EQ(postDataSizeNote(12345),
            "[postDataOnlyStream küldés történik, ahol a stream tartalmát nem naplózzuk. A stream mérete: 12345]");
}

TEST(NameValuePairs, LookupIgnoresCaseAndSettingKeepsTheStoredName) {
  TNameValueArray pairs;
  // A second SetValue whose name differs only in case replaces the value and keeps the first
  // spelling of the name.
  TNameValueArrayHalper::SetValue(pairs, "Content-Type", "text/plain");
  TNameValueArrayHalper::SetValue(pairs, "content-type", "application/json");
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].Name, "Content-Type");
  EXPECT_EQ(pairs[0].Value, "application/json");
  TNameValueArrayHalper::SetValue(pairs, "Accept", "*/*");
  // The lookup ignores case; a missing name gives -1 from IndexOf and "" from GetValue.
  EXPECT_EQ(TNameValueArrayHalper::IndexOf(pairs, "ACCEPT"), 1);
  EXPECT_EQ(TNameValueArrayHalper::IndexOf(pairs, "Accept-Language"), -1);
  EXPECT_EQ(TNameValueArrayHalper::GetValue(pairs, "missing"), "");
  TNameValueArrayHalper::Clear(pairs);
  EXPECT_TRUE(pairs.empty());
}

TEST(RequestHeaders, TypedPropertiesReadBackAsStored) {
  TRequestCustomParams request;
  // -1 means no usable Content-Length.
  EXPECT_EQ(request.ContentLength(), -1);
  EXPECT_FALSE(request.FoldLines());
  request.setFoldLines(false);
  // true is stored as "-1" and false as "0".
  EXPECT_EQ(TNameValueArrayHalper::GetValue(request.CustomHeaders(), "FoldLines"), "0");
  EXPECT_FALSE(request.FoldLines());
  request.setFoldLines(true);
  EXPECT_EQ(TNameValueArrayHalper::GetValue(request.CustomHeaders(), "FoldLines"), "-1");
  EXPECT_TRUE(request.FoldLines());
  const struct {
    const char* stored;
    bool expected;
  } folds[] = {{"1", true}, {"7", true}, {"TRUE", true}, {"0", false}, {"igen", false}, {"", false}};
  for (const auto& f : folds) {
    TNameValueArrayHalper::SetValue(request.CustomHeaders(), "FoldLines", f.stored);
    EXPECT_EQ(request.FoldLines(), f.expected) << f.stored;
  }
  request.setContentLength(1234);
  EXPECT_EQ(request.ContentLength(), 1234);
  // The lower-case name reaches the same entry, and "12a" is not a whole number, so the result
  // falls back to -1.
  TNameValueArrayHalper::SetValue(request.CustomHeaders(), "content-length", "12a");
  EXPECT_EQ(request.ContentLength(), -1);
  request.setAccept("application/json");
  request.setCacheControl("no-cache");
  request.setCharSet("utf-8");
  request.setContentType("text/plain");
  EXPECT_EQ(request.Accept(), "application/json");
  EXPECT_EQ(TNameValueArrayHalper::GetValue(request.CustomHeaders(), "Cache-control"), "no-cache");
  EXPECT_EQ(request.CharSet(), "utf-8");
  EXPECT_EQ(request.ContentType(), "text/plain");
  // Six entries: FoldLines, Content-Length, Accept, Cache-control, CharSet and Content-Type, with
  // none added twice.
  EXPECT_EQ(request.CustomHeaders().size(), 6u);
}

TEST(Response, HeadersAndTextByTheResponseOwnCharset) {
  // The body is the raw windows-1250 bytes of "árvíz".
  THTTPResponse response(404, "Not Found", {{"content-type", "text/html; charset=windows-1250"}}, "\xE1rv\xEDz");
  EXPECT_EQ(response.StatusCode(), 404);
  EXPECT_EQ(response.ContentType(), "text/html; charset=windows-1250");
  EXPECT_EQ(response.HeaderValue("Content-Length"), "");
  // ContentAsString decodes by the charset in the content type, while ContentBytes returns the
  // stored bytes unchanged.
  EXPECT_EQ(response.ContentAsString(), "árvíz");
  EXPECT_EQ(response.ContentBytes(), "\xE1rv\xEDz");
}

TEST(Verbs, OrdinalsAndNamesStayAsTheWorkerThreadExpects) {
  // The ordinals are fixed: post 1, Patch 3, head 5.
  EXPECT_EQ(static_cast<int>(nhM_post), 1);
  EXPECT_EQ(static_cast<int>(nhM_Patch), 3);
  EXPECT_EQ(static_cast<int>(nhM_head), 5);
  EXPECT_EQ(httpMethodVerb(nhM_Options), "OPTIONS");
  EXPECT_EQ(httpMethodVerb(nhM_delete), "DELETE");
}

}  // namespace
}  // namespace kv::kvlib
