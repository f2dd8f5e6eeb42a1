// Arbitrary text as a .proxysettings file: the lenient reading must not crash,
// it either throws the not-an-object error or fills the settings, and the
// flags and the port it read survive a write and a second reading.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "ProxySettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  kv::kvlib::THttpCommonSettings settings;
  try {
    kv::bootstrap::readProxySettingsText(text, settings);
  } catch (const std::runtime_error&) {
    return 0;
  }
  // Texts need not survive (invalid UTF-8 and characters outside the code
  // page are replaced); the flags and the port must.
  const std::string written = kv::bootstrap::proxySettingsFileText(settings);
  kv::kvlib::THttpCommonSettings back;
  kv::bootstrap::readProxySettingsText(written.substr(3), back);
  if (back.proxyServerEnable != settings.proxyServerEnable || back.proxyPort != settings.proxyPort)
    __builtin_trap();
  return 0;
}
