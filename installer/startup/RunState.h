// The engine's process-wide run state: the values the wizard's creation sets
// once from the command line, the script and the registry, and that every
// later step of the run reads (unattended or not, uninstall or not, where the
// status file goes, the exit code).
#pragma once

#include <string>
#include <vector>

namespace kv::installer {

struct RunState {
  std::string SetupInfPath;        // the script driving this run
  bool DebugInfoEnabled = false;   // "/debuginfo"
  std::vector<std::string> DebugInfoList;  // per-file decisions, saved at exit

  bool SilentMode = false;         // unattended run
  bool UninstallMode = false;      // "/u"
  bool AdminSwitch = false;        // "/a"
  bool AdminFreedomGranted = false;
  bool AllComponentsSwitch = false;  // "/all" in an unattended run
  bool UninstallEnabled = true;    // [Configuration] UnInstall
  std::string UninstallLogPath;
  int LanguageIndex = 0;           // [Configuration] Language
  bool InstallFinished = false;
  double StartTime = 0;            // Delphi date-time of the wizard's creation

  // Values of the name=value options, as typed after the prefix.
  std::string InstallDriveParam;
  std::string AcceptEulaParam;
  std::string InstallModeParam;
  std::string CreateShortcutParam;
  std::string ShortcutNameParam;
  std::string SkipFinishScreenParam;

  std::string InstallDatPath;      // empty: no status file in this run

  // Process exit code: starts at 0 and is only ever set to 1.
  int ExitCode = 0;
  void SetExitCodeFailed() { ExitCode = 1; }
};

// The one run state of the process.
RunState& Run();

}  // namespace kv::installer
