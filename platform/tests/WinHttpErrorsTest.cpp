/*
 * Checks how WinHTTP failure codes become text. SocketErrorForWinHttp maps some WinHTTP codes to a
 * Winsock error and lets codes 10000 through 11999 through unchanged. WinHttpFailureReason builds
 * "(code) text" and adds a socket line when there is a socket error. WinHttpFailureInWords gives
 * the prepared user text for some socket errors and the reason for the rest.
 */
#include "WinHttpErrors.h"

#include <windows.h>
#include <winhttp.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "NetworkErrorsExpectedTexts.h"

namespace kv::net {
namespace {

// 9999 and 12000 sit just outside the passed-through range, so they map to 0 and their reason has
// no socket line.
TEST(WinHttpErrors, FailuresThatStandForASocketErrorNameIt) {
  const struct {
    unsigned long code;
    int socketError;
  } cases[] = {
      {ERROR_WINHTTP_TIMEOUT, 10060},
      {ERROR_WINHTTP_CONNECTION_ERROR, 10054},
      {ERROR_WINHTTP_NAME_NOT_RESOLVED, 11001},
      {ERROR_WINHTTP_CANNOT_CONNECT, 10061},
      // The socket's own error passed through.
      {10000, 10000},
      {10053, 10053},
      {11999, 11999},
      {9999, 0},
      {12000, 0},
      {ERROR_WINHTTP_INVALID_URL, 0},
      {ERROR_WINHTTP_SECURE_FAILURE, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SocketErrorForWinHttp(c.code), c.socketError) << c.code;
    const std::string reason = WinHttpFailureReason(c.code);
    const std::string head = "(" + std::to_string(c.code) + ") " + WinHttpErrorText(c.code);
    // For ERROR_WINHTTP_TIMEOUT the expected reason is "(code) text", then CR LF, then "Socket
    // Error # 10060".
    EXPECT_EQ(reason, c.socketError ? head + "\r\nSocket Error # " + std::to_string(c.socketError) : head) << c.code;
  }
}

TEST(WinHttpErrors, EveryCodeHasWordsNeverABareNumberOrALineEnd) {
  const unsigned long codes[] = {ERROR_WINHTTP_TIMEOUT,        ERROR_WINHTTP_CANNOT_CONNECT, ERROR_WINHTTP_INVALID_URL,
                                 ERROR_WINHTTP_SECURE_FAILURE, 10054, 11002, 12999, 0x7FFFFFFF};
  for (unsigned long code : codes) {
    const std::string text = WinHttpErrorText(code);
    ASSERT_FALSE(text.empty()) << code;
    // The text must not start with a digit, so a code with no message still gets words rather than
    // its own number.
    EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(text[0]))) << code << ": " << text;
    // The last byte must be above a blank, so no trailing line end or space is left on the text.
    EXPECT_GT(static_cast<unsigned char>(text.back()), ' ') << code << ": " << text;
  }
}

TEST(WinHttpErrors, TheUserReadsTheSocketErrorsTextOrElseTheReason) {
  EXPECT_EQ(WinHttpFailureInWords(ERROR_WINHTTP_TIMEOUT), testing::k10060);
  EXPECT_EQ(WinHttpFailureInWords(ERROR_WINHTTP_CONNECTION_ERROR), testing::k10054);
  EXPECT_EQ(WinHttpFailureInWords(ERROR_WINHTTP_NAME_NOT_RESOLVED), testing::k11001);
  EXPECT_EQ(WinHttpFailureInWords(11002), testing::k11002);
  // A refused connection has no user text: the reason itself, socket line included.
  EXPECT_EQ(WinHttpFailureInWords(ERROR_WINHTTP_CANNOT_CONNECT), WinHttpFailureReason(ERROR_WINHTTP_CANNOT_CONNECT));
  // An invalid URL maps to no socket error, so its words are its reason with no socket line.
  EXPECT_EQ(WinHttpFailureInWords(ERROR_WINHTTP_INVALID_URL), WinHttpFailureReason(ERROR_WINHTTP_INVALID_URL));
}

}  // namespace
}  // namespace kv::net
