// The proxy screen's fields and the request settings: the port typed, the
// trimmed texts, and the fields that show settings read from the file.
#include <gtest/gtest.h>

#include <limits>

#include "ProxyFields.h"

namespace kv::bootstrap {
namespace {

// The expected ports show how proxyPortOf reads the text: blanks between digits are dropped (" 31
// 28 " gives 3128), leading zeros vanish ("0080" gives 80), and text without digits gives 0.
// Anything past the int32 maximum is clamped to kLargest, so "2147483648" and "99999999999" both
// give 2147483647. "00000000008080" is clamped too, although its value is only 8080, so the clamp
// depends on the length of the digit run as well as its value.
TEST(ProxyFieldsTest, ThePortIsTheNumberOfItsDigits) {
  constexpr int kLargest = std::numeric_limits<std::int32_t>::max();
  const struct {
    const char* typed;
    int port;
  } cases[] = {
      {"8080", 8080},       {"", 0},           {"port", 0},          {" 31 28 ", 3128},
      {"0080", 80},         {"2147483647", kLargest}, {"2147483648", kLargest}, {"99999999999", kLargest},
      {"00000000008080", kLargest},
  };
  for (const auto& c : cases) EXPECT_EQ(proxyPortOf(c.typed), c.port) << '"' << c.typed << '"';
}

// applyProxyFields trims blanks and control characters only at the ends of the address, user name
// and password: the tab after "kovacs" goes, but the inner space of the password stays. The flags
// are copied as they are and the port text is parsed into a number.
TEST(ProxyFieldsTest, TypedTextsLoseTheBlanksAndControlCharactersAtTheirEnds) {
  TProxyFields typed;
  typed.serverEnable = true;
  typed.basicAuthentication = false;
  typed.serverAddress = " proxy.ceg.hu ";
  typed.port = "3128";
  typed.userName = "kovacs\t";
  typed.password = "  jó jelszó  ";
  kvlib::THttpCommonSettings s;
  applyProxyFields(typed, s);
  EXPECT_TRUE(s.proxyServerEnable);
  EXPECT_FALSE(s.basicAuthentication);
  EXPECT_EQ(s.proxyServerAddress, "proxy.ceg.hu");
  EXPECT_EQ(s.proxyPort, 3128);
  EXPECT_EQ(s.proxyUserName, "kovacs");
  EXPECT_EQ(s.proxyPassword, "jó jelszó");
}

// A round trip: proxyFieldsOf renders port 3128 as "3128", and applying the shown fields to fresh
// settings restores every field, so values that are already trimmed pass through both directions
// unchanged.
TEST(ProxyFieldsTest, SettingsShownInTheFieldsComeBackUnchanged) {
  kvlib::THttpCommonSettings s;
  s.proxyServerEnable = true;
  s.basicAuthentication = false;
  s.proxyServerAddress = "proxy.ceg.hu";
  s.proxyPort = 3128;
  s.proxyUserName = "kovacs";
  s.proxyPassword = "titok";
  const TProxyFields shown = proxyFieldsOf(s);
  EXPECT_EQ(shown.port, "3128");
  kvlib::THttpCommonSettings back;
  applyProxyFields(shown, back);
  EXPECT_EQ(back.proxyServerEnable, s.proxyServerEnable);
  EXPECT_EQ(back.basicAuthentication, s.basicAuthentication);
  EXPECT_EQ(back.proxyServerAddress, s.proxyServerAddress);
  EXPECT_EQ(back.proxyPort, s.proxyPort);
  EXPECT_EQ(back.proxyUserName, s.proxyUserName);
  EXPECT_EQ(back.proxyPassword, s.proxyPassword);
}

}  // namespace
}  // namespace kv::bootstrap
