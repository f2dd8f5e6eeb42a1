// The proxy's address as a user writes it ("proxy", "proxy:3128",
// "http://proxy:3128/", as a browser shows it) turned into the host and
// port the HTTP layer names the proxy by. Portable: the rule needs no
// Windows API.
#pragma once

#include <string>
#include <string_view>

namespace kv::net {

struct ProxyAddress {
  std::string host;  // without scheme, port and path; empty: no proxy
  int port = 0;      // 0: the HTTP layer's default
};

// `written` without blanks and control characters at its ends, an "http://"
// or "https://" before the host (any letter case; the proxy itself is spoken
// to in plain HTTP) and anything from the first "/" after it;
// a port written after the host ("proxy:3128", "[::1]:3128") counts only
// when `port` is not positive, and is dropped from the host either way.
ProxyAddress ProxyAddressOf(std::string_view written, int port);

}  // namespace kv::net
