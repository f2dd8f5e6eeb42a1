// The installer engine as a real process: started minimised without waiting,
// its exit code queried, and the running processes searched for its path
// when its progress has stalled.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "EngineRunner.h"
#include "Win32Handles.h"

namespace kv::bootstrap {

class TEngineProcessWin : public IEngineProcess {
 public:
  bool start(const std::string& commandLine) override;
  bool queryExitCode(std::uint32_t& code) override;
  bool isProcessRunning(const std::string& exeFn, std::string& processList) override;
  void sleepMs(int ms) override;
  void close() override;
  std::string tempFolder() override;

 private:
  win::UniqueHandle process_;
};

// Visits the full path of each running process that can be read, until
// `visit` answers true. False when the processes cannot be listed.
bool forEachRunningProgram(const std::function<bool(const std::string& path)>& visit);

// Whether a running process has the full path `exeFn` (compared trimmed and
// upper-cased); `runningProcessListText` gets the paths that could be read.
// A failed snapshot counts as running.
bool CheckIfProcessRunning(const std::string& exeFn, std::string& runningProcessListText);

}  // namespace kv::bootstrap
