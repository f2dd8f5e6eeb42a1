// Running the installer engine for one year and staying with it: the engine's
// command line, the poll of its exit code and status file, the stall rules,
// and the report of an error the engine wrote. The process itself is behind
// IEngineProcess so the wait can be driven by a scripted stand-in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "BootstrapState.h"
#include "BootstrapUi.h"
#include "InstallStatusReader.h"

namespace kv::bootstrap {

// What a running engine reports as its exit code.
inline constexpr std::uint32_t kStillActive = 259;

class IEngineProcess {
 public:
  virtual ~IEngineProcess() = default;
  // Starts the command line minimised; false when no process was made.
  virtual bool start(const std::string& commandLine) = 0;
  // The started process's exit code (kStillActive while it runs); false when
  // it cannot be queried.
  virtual bool queryExitCode(std::uint32_t& code) = 0;
  // Whether a running process has this full path; `processList` gets the paths
  // seen. A failed snapshot counts as running.
  virtual bool isProcessRunning(const std::string& exeFn, std::string& processList) = 0;
  virtual void sleepMs(int ms) = 0;
  // Lets go of the process (it runs on).
  virtual void close() = 0;
  // The temporary folder the started engine inherits, where it keeps its
  // event log; empty when unknown.
  virtual std::string tempFolder() { return {}; }
};

// The engine's parameters for a drive letter and a year.
std::string engineParameters(std::string_view drive, int year);

// The box text for an error the engine reported; empty when there is nothing
// to show.
std::string engineErrorBoxText(std::string_view lockedFiles, std::string_view errorMessage);

// Runs "<installerFolder>\Installer.exe" for the year; true only when the
// engine's run succeeded.
bool installByFolder(TBootstrapState& state, IBootstrapUi& ui, IEngineProcess& process,
                     std::string_view installerFolder, std::string_view actYearFolder, int yearInt);

bool runInstallerWithProgress(TBootstrapState& state, IBootstrapUi& ui, IEngineProcess& process,
                              std::string_view installerExeFn, std::string_view runParameters,
                              std::string_view actYearFolder);

}  // namespace kv::bootstrap
