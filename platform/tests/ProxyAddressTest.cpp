// The proxy's address as users write it, with or without a scheme, a port or
// a trailing slash, and the port field beside it.
#include <gtest/gtest.h>

#include "ProxyAddress.h"

namespace kv::net {
namespace {

TEST(ProxyAddressTest, TheHostAndPortAreTakenFromWhatTheUserWrote) {
  struct Case {
    const char* written;
    int port;
    const char* host;
    int expectedPort;
  };
  const Case cases[] = {
      {"localhost", 3128, "localhost", 3128},
      {"http://localhost", 3128, "localhost", 3128},
      {"  HTTP://proxy.ceg.hu/  ", 8080, "proxy.ceg.hu", 8080},
      {"http://proxy:3128/", 0, "proxy", 3128},       // the written port when the field has none
      {"proxy:3128", 8080, "proxy", 8080},            // the field's port wins
      {"10.0.0.1:99999", 0, "10.0.0.1", 0},           // no port that big
      {"[::1]:3128", 0, "[::1]", 3128},
      {"[::1]", 8080, "[::1]", 8080},
      {"http://", 8080, "", 8080},                    // nothing left: no proxy
      {"proxy:abc", 8080, "proxy", 8080},
      {"https://proxy:3128", 0, "proxy", 3128},
  };
  for (const auto& c : cases) {
    const ProxyAddress a = ProxyAddressOf(c.written, c.port);
    EXPECT_EQ(a.host, c.host) << c.written;
    EXPECT_EQ(a.port, c.expectedPort) << c.written;
  }
}

}  // namespace
}  // namespace kv::net
