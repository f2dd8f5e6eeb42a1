// The proxy screen's fields as the user typed them, and how they become the
// request settings (and the settings read from the file become the fields):
// the window only moves texts and ticks between its controls and this.
#pragma once

#include <string>
#include <string_view>

#include "httpCommonSettings.h"

namespace kv::bootstrap {

struct TProxyFields {
  bool serverEnable = false;
  bool basicAuthentication = false;
  std::string serverAddress;
  std::string port;
  std::string userName;
  std::string password;
};

// The fields that show `settings` (the port in decimal).
TProxyFields proxyFieldsOf(const kvlib::THttpCommonSettings& settings);

// The fields into `settings`: each text without the control characters and
// blanks at its ends, the port from its digits.
void applyProxyFields(const TProxyFields& fields, kvlib::THttpCommonSettings& settings);

// The port typed: the number its digits make, 0 without a digit, the largest
// 32-bit number for more.
int proxyPortOf(std::string_view text);

}  // namespace kv::bootstrap
