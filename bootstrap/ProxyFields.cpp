/*
 * Converts proxy settings into the proxy screen's text fields and back. The two directions are not
 * exact inverses, since applying trims the texts and reduces the port to its digits.
 */
#include "ProxyFields.h"

#include <cstdint>
#include <limits>

#include "kvBaseNoDbStringFuncs.h"

namespace kv::bootstrap {

TProxyFields proxyFieldsOf(const kvlib::THttpCommonSettings& settings) {
  TProxyFields f;
  f.serverEnable = settings.proxyServerEnable;
  f.basicAuthentication = settings.basicAuthentication;
  f.serverAddress = settings.proxyServerAddress;
  f.port = std::to_string(settings.proxyPort);
  f.userName = settings.proxyUserName;
  f.password = settings.proxyPassword;
  return f;
}

void applyProxyFields(const TProxyFields& fields, kvlib::THttpCommonSettings& settings) {
  settings.proxyServerEnable = fields.serverEnable;
  settings.basicAuthentication = fields.basicAuthentication;
  settings.proxyServerAddress = kvlib::trimControls(fields.serverAddress);
  settings.proxyPort = proxyPortOf(fields.port);
  settings.proxyUserName = kvlib::trimControls(fields.userName);
  settings.proxyPassword = kvlib::trimControls(fields.password);
}

int proxyPortOf(std::string_view text) {
  constexpr auto kLargest = std::numeric_limits<std::int32_t>::max();
  const std::string digits = kvlib::OnlyNumbers(text);
  if (digits.empty()) return 0;
  // More than ten digits cannot fit in 32 bits, and ten digits may still exceed the limit, so
  // stoll is used and the result is capped. For example, "99999999999" gives 2147483647.
  if (digits.size() > 10) return kLargest;
  const long long v = std::stoll(digits);
  return v > kLargest ? kLargest : static_cast<int>(v);
}

}  // namespace kv::bootstrap
