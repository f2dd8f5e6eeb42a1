// The web-update requests of the bootstrapper through the base library's
// request objects: each is created, started on its worker thread, waited for
// (the window stays live while a file comes) and freed.
#pragma once

#include <mutex>
#include <string>

#include "BootstrapContext.h"

namespace kv::kvlib {
class TnHttpInThread;
}

namespace kv::bootstrap {

class TWebUpdateClientWin : public IWebUpdateClient {
 public:
  // `serverHost` replaces the web-update server (host and optional port) when
  // not empty; `pumpMessages` runs while a download waits.
  explicit TWebUpdateClientWin(std::string serverHost = {}, std::function<void()> pumpMessages = {});

  void setServerHost(std::string host) override { serverHost_ = std::move(host); }

  TGetInstallersAnswer getInstallers(const kvlib::THttpCommonSettings& settings, bool teszt, std::int64_t timeoutMs,
                                     const TCancelCheck& cancelled) override;
  bool downloadFile(const kvlib::THttpCommonSettings& settings, const std::string& url, const std::string& destFn,
                    std::int64_t timeoutMs, std::int64_t ceiling, const TReceiveDataEvent& progress, const TCancelCheck& cancelled,
                    std::string& errorMessage) override;

 private:
  // Waits until the request's thread ends, serving the window every
  // message-pump period and telling the request when `cancelled` says so.
  void waitServingWindow(kvlib::TnHttpInThread& request, const TCancelCheck& cancelled);

  std::string serverHost_;
  std::function<void()> pumpMessages_;
  // Handed to every request object, which stores it without entering it.
  std::mutex fGlobalCriticalSection;
};

}  // namespace kv::bootstrap
