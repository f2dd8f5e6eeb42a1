// The proxy and test-server settings that the bootstrapper's window hands, by
// value, to every web-update request object.
#pragma once

#include <cstdint>
#include <string>

namespace kv::kvlib {

struct THttpCommonSettings {
  bool isTest = false;
  bool proxyServerEnable = false;
  // Carried to the communication object, which does not use it.
  bool basicAuthentication = true;
  std::string proxyServerAddress;
  std::string proxyUserName;
  // Clear text in memory; the settings file keeps it protected.
  std::string proxyPassword;
  std::int32_t proxyPort = 0;

  void clear();
};

}  // namespace kv::kvlib
