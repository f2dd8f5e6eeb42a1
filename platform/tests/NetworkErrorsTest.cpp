/*
 * Tests the mapping from socket error codes to the Hungarian user texts in
 * NetworkErrorsExpectedTexts.h. SocketErrorUserText looks up a bare code. SocketErrorLine writes
 * the line a failure names. SocketErrorLineUserText parses such a line back to the same text, so
 * the tests check each direction alone and the round trip.
 */
#include "NetworkErrors.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "NetworkErrorsExpectedTexts.h"

namespace kv::net {
namespace {

using testing::k10053;
using testing::k10054;
using testing::k10060;
using testing::k11001;
using testing::k11002;

// A negative code is not folded to its positive form here, although in a parsed line a leading
// minus is skipped.
TEST(SocketErrorTexts, EachKnownCodeHasItsUserTextAndOthersNone) {
  const struct {
    int code;
    std::optional<std::string> expected;
  } cases[] = {
      {10053, k10053}, {10054, k10054}, {10060, k10060}, {11001, k11001}, {11002, k11002},
      {10061, std::nullopt}, {0, std::nullopt}, {-10054, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SocketErrorUserText(c.code), c.expected) << c.code;
}

TEST(SocketErrorTexts, TheLineAFailureNamesItsSocketErrorOnReadsBackAsTheUserText) {
  EXPECT_EQ(SocketErrorLine(10054), "Socket Error # 10054");
  EXPECT_EQ(SocketErrorLineUserText(SocketErrorLine(10060)), k10060);
}

// Both words and the "#" must be there with single spacing: a doubled space, a plural, or text
// before the words gives nothing. A digit run too long for a known code gives nothing and is not
// cut down to its last digits.
TEST(SocketErrorTexts, OnlyASocketErrorLineOfAKnownCodeHasAUserText) {
  const struct {
    const char* line;
    std::optional<std::string> expected;
  } cases[] = {
      {"Socket Error # 10053", k10053},
      // Case, blanks and control characters around the words do not matter.
      {"  socket error #11001\t", k11001},
      {"SOCKET ERROR#10054", k10054},
      {"Socket  Error # 10060", std::nullopt},
      // Only the digits after "#" count.
      {"Socket Error # 1x0y0z6w0", k10060},
      {"Socket Error # -11002", k11002},
      {"Socket Error # 10061", std::nullopt},
      {"Socket Error #", std::nullopt},
      {"Socket Error", std::nullopt},
      {"Socket Error # 99999999999910054", std::nullopt},
      {"Socket Errors # 10060", std::nullopt},
      {"Error receiving data: Socket Error # 10060", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SocketErrorLineUserText(c.line), c.expected) << c.line;
}

}  // namespace
}  // namespace kv::net
