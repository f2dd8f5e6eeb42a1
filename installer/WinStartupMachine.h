// The machine the wizard's creation asks: drive types, files, the uninstall
// log, the test flag and the proxy values of the current user's registry.
#pragma once

#include "RunSetup.h"

namespace kv::installer {

class WinStartupMachine : public StartupMachine {
 public:
  unsigned DriveType(const std::string& root) const override;
  bool FileExists(const std::string& path) const override;
  std::vector<std::string> ReadLines(const std::string& path) const override;
  bool TestFlag() const override;
  std::optional<std::string> RegistryPathString(const std::string& spec) const override;
  double Now() const override;
  EngineProxySettings ProxySettings() const override;
};

}  // namespace kv::installer
