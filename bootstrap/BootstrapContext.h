// Everything one run of the install flow works with: the window's state and
// services, the web-update client, the engine process, the user's temporary
// folder, the clock and the claims on temporary folders. The window fills it with the real ones; tests with
// fakes.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "BootstrapState.h"
#include "BootstrapUi.h"
#include "DelphiFormat.h"
#include "EngineRunner.h"
#include "PaceGate.h"
#include "TempFolders.h"

namespace kv::bootstrap {

// Receive-data progress: total length (not positive when unknown), bytes read
// so far, and the abort flag the handler may set to stop the transfer.
using TReceiveDataEvent = std::function<void(std::int64_t total, std::int64_t read, bool& abort)>;
// Asked while a request waits, after the window's messages were handled:
// true ends the request at once as cancelled.
using TCancelCheck = std::function<bool()>;

struct TGetInstallersAnswer {
  bool success = false;  // status 200
  std::string url;
  std::string text;
  std::string errorMessage;
};

// The web-update requests of the bootstrapper. Each call runs the request to
// its end, keeping the window live meanwhile, as the real client does; a
// request ends early when `cancelled` says so or when the server stays slower
// than the floor of TransferPace.h.
class IWebUpdateClient {
 public:
  virtual ~IWebUpdateClient() = default;
  // Another web-update server (host and optional port) than the maker's.
  virtual void setServerHost(std::string host) = 0;
  virtual TGetInstallersAnswer getInstallers(const kvlib::THttpCommonSettings& settings, bool teszt,
                                             std::int64_t timeoutMs, const TCancelCheck& cancelled) = 0;
  // Streams `url` into `destFn`; true on status 200. A body longer than
  // `ceiling` bytes (or announced longer) ends the transfer as a failure in
  // words, and no part of it stays in `destFn`.
  virtual bool downloadFile(const kvlib::THttpCommonSettings& settings, const std::string& url,
                            const std::string& destFn, std::int64_t timeoutMs, std::int64_t ceiling,
                            const TReceiveDataEvent& progress,
                            const TCancelCheck& cancelled, std::string& errorMessage) = 0;
};

struct TBootstrapContext {
  TBootstrapState& state;
  IBootstrapUi& ui;
  IWebUpdateClient& web;
  IEngineProcess& engine;
  // The user's "<Local AppData>\temp\" folder.
  std::string localAppDataTempFolder;
  std::function<delphi::DateTime()> now = delphi::NowLocal;
  std::string host = std::string(kvlib::kWebUpdate2ServerHost);
  // Remembers the drive of a folder after a successful year (the registry in
  // the program).
  std::function<void(std::string_view folder)> storeLastInstallDrive = [](std::string_view) {};
  // The monotonic clock that paces the progress display.
  PaceGate::Clock steadyNow = &std::chrono::steady_clock::now;
  // Claims each year's folder for this run before it is made, so another
  // bootstrapper's start-up sweep leaves it alone; none in most tests.
  ITempFolderSystem* tempFolders = nullptr;
};

}  // namespace kv::bootstrap
