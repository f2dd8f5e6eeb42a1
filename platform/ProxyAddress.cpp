#include "ProxyAddress.h"

#include <cctype>

namespace kv::net {

namespace {

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

bool AllDigits(std::string_view s) {
  if (s.empty() || s.size() > 5) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

ProxyAddress ProxyAddressOf(std::string_view written, int port) {
  while (!written.empty() && IsBlankOrControl(written.front())) written.remove_prefix(1);
  while (!written.empty() && IsBlankOrControl(written.back())) written.remove_suffix(1);
  // The proxy is spoken to in plain HTTP whatever it forwards; WinHTTP takes
  // a bare host, and a scheme in front of it made the proxy unreachable.
  for (std::string_view scheme : {"http://", "https://"}) {
    if (StartsWithNoCase(written, scheme)) {
      written.remove_prefix(scheme.size());
      break;
    }
  }
  if (const auto slash = written.find('/'); slash != std::string_view::npos) written = written.substr(0, slash);
  std::string_view host = written;
  std::string_view writtenPort;
  if (!host.empty() && host.front() == '[') {
    // An IPv6 address keeps its brackets; a port may follow them.
    const auto close = host.find(']');
    if (close != std::string_view::npos && close + 1 < host.size() && host[close + 1] == ':') {
      writtenPort = host.substr(close + 2);
      host = host.substr(0, close + 1);
    }
  } else if (const auto colon = host.rfind(':'); colon != std::string_view::npos && host.find(':') == colon) {
    writtenPort = host.substr(colon + 1);
    host = host.substr(0, colon);
  }
  ProxyAddress address{std::string(host), port};
  if (port <= 0 && AllDigits(writtenPort)) {
    const int value = std::stoi(std::string(writtenPort));
    if (value > 0 && value <= 65535) address.port = value;
  }
  return address;
}

}  // namespace kv::net
