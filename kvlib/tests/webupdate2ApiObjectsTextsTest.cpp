/*
 * Checks the web-update text helpers without any network. It covers the base URL for the normal
 * and the test server, the status error text and its 500-character cut, the CR LF before each
 * problem line, the one-line status text, message IDs, and what THttpCommonSettings::clear resets.
 */
#include "webupdate2ApiObjectsTexts.h"

#include <gtest/gtest.h>

#include <string>

#include "GccRestrictWarning.h"
#include "TextEncoding.h"
#include "httpCommonSettings.h"

namespace kv::kvlib {
namespace {

TEST(WebUpdateUrls, TheTestServerUsesTheApiTestPath) {
  EXPECT_EQ(webUpdate2BaseUrl("h:81", false) + std::string(getJsonFileName()),
            "http://h:81/projectSetup/api/installers.json");
  EXPECT_EQ(webUpdate2BaseUrl("h:81", true) + std::string(getJsonFileName()),
            "http://h:81/projectSetup/api_test/installers.json");
}

// A body that is blank after trimming adds nothing to the status line. Otherwise the body follows,
// trimmed of surrounding blanks and line breaks.
TEST(WebUpdateProblems, AStatusErrorShowsAtMost500CharactersOfTheBody) {
  EXPECT_EQ(installersStatusErrorText(404, " \r\n "),
            "getInstallers.onAfterHttpGet >> A szerver hibajelzést küldött. A HTTP hiba kódja: 404");
  EXPECT_EQ(installersStatusErrorText(500, "\r\n Belső hiba \r\n"),
            "getInstallers.onAfterHttpGet >> A szerver hibajelzést küldött. A HTTP hiba kódja: 500\r\n\r\n"
            "A szervertől érkezett adatok: \r\nBelső hiba");

  // 800 characters, accented ones among them: exactly the first 500 are shown.
  std::string body;
  // Even positions get "a" and odd ones the two-byte "ő", so these first 400 characters take 600
  // bytes.
  for (int i = 0; i < 400; ++i) body += i % 2 ? "ő" : "a";
  body += std::string(400, 'b');
  const std::string text = installersStatusErrorText(503, body);
  const std::string head =
      "getInstallers.onAfterHttpGet >> A szerver hibajelzést küldött. A HTTP hiba kódja: 503\r\n\r\n"
      "A szervertől érkezett adatok első 500 karaktere:\r\n";
  ASSERT_EQ(text.substr(0, head.size()), head);
  const std::string shown = text.substr(head.size());
  // The cut counts characters as UTF-16 units, not bytes. 400 mixed characters plus 100 'b' make
  // the 500, which is 700 bytes.
  EXPECT_EQ(text::Utf8ToUtf16(shown).size(), 500u);
  EXPECT_EQ(shown, body.substr(0, 600) + std::string(100, 'b'));

  // Exactly 500 characters still count as the whole text.
  EXPECT_NE(installersStatusErrorText(503, std::string(500, 'x')).find("adatok: \r\n" + std::string(500, 'x')),
            std::string::npos);
}

// The first line gets a leading CR LF too.
TEST(WebUpdateProblems, EachLineBeginsWithCrLf) {
  std::string problems;
  appendErrorLine(problems, kInstallersNoAnswerLine);
  EXPECT_EQ(problems, "\r\ngetInstallers.onAfterHttpGet >> nem érkezett válasz a szervertől.");
  appendErrorLine(problems, "b");
  EXPECT_EQ(problems, "\r\ngetInstallers.onAfterHttpGet >> nem érkezett válasz a szervertől.\r\nb");
}

TEST(WebUpdateStatusText, SuccessOrTheProblemsOnOneLine) {
  const std::string ts = "2025.01.02 03:04:05.006";
  // On success the problem texts are ignored, and only the extra text follows the timestamp.
  EXPECT_EQ(apiStatusText(ts, true, "kész", "\r\nx", "y", {}), "   2025.01.02 03:04:05.006  - Sikeres -  kész");
  // On failure each CR LF becomes two spaces and the leading one is dropped. The two problem texts
  // are joined with no separator, and the result lines are left out.
  EXPECT_EQ(apiStatusText(ts, false, "kész", "\r\nelső\r\nmásik", "hálózat\r\nhiba", {"r"}),
            "   2025.01.02 03:04:05.006  - Hiba -  első  másikhálózat  hiba");
  // When both problem texts are blank, the result lines stand in for them, joined by two spaces.
  EXPECT_EQ(apiStatusText(ts, false, "", " ", "", {"sor1", "sor2"}), "   2025.01.02 03:04:05.006  - Hiba -  sor1  sor2");
}

// The 36-character GUID text has a dash after the first eight characters, and two calls give
// different IDs.
TEST(WebUpdateIds, AMessageIdIsAGuidWithoutBraces) {
  const std::string id = getNewMessageId();
  ASSERT_EQ(id.size(), 36u);
  EXPECT_EQ(id[8], '-');
  EXPECT_EQ(id.find_first_of("{}"), std::string::npos);
  EXPECT_NE(getNewMessageId(), id);
}

// clear turns the fields set here off, empty or zero, except basicAuthentication, which it turns
// on.
TEST(HttpCommonSettings, ClearLeavesBasicAuthenticationOn) {
  THttpCommonSettings settings;
  settings.isTest = true;
  settings.proxyServerEnable = true;
  settings.basicAuthentication = false;
  KV_GCC_RESTRICT_FALSE_POSITIVE_BEGIN  // short literals put into the strings
  settings.proxyServerAddress = "proxy";
  settings.proxyUserName = "u";
  settings.proxyPassword = "p";
  KV_GCC_RESTRICT_FALSE_POSITIVE_END
  settings.proxyPort = 8080;
  settings.clear();
  EXPECT_FALSE(settings.isTest);
  EXPECT_FALSE(settings.proxyServerEnable);
  EXPECT_TRUE(settings.basicAuthentication);
  EXPECT_EQ(settings.proxyServerAddress + settings.proxyUserName + settings.proxyPassword, "");
  EXPECT_EQ(settings.proxyPort, 0);
}

}  // namespace
}  // namespace kv::kvlib
