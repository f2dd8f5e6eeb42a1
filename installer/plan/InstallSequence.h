// The copy page's install sequence as data: which steps an installing run
// takes, in their order, decided from the run's state (the database server
// due, the install kind, the package folder, the uninstall settings) before
// any of them runs. Each step is a plain record (what to restore, which
// server step, which record step); the copy page performs them one by one
// through SequencePerformer, and InstallRun applies the one failure rule.
// Portable and without a window, so the real list is tested natively.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "InstallRun.h"

// windows.h maps SetFileAttributes to its W form; the step keeps its name.
#ifdef SetFileAttributes
#undef SetFileAttributes
#endif

namespace kv::installer {

enum class SequenceStepKind : std::uint8_t {
  // What makes the run removable from its first moment: the uninstall log's
  // block is begun, the engine and the script are placed in the shared
  // folder, the uninstall entry and the uninstall shortcut are made.
  BeginUninstallLog,
  PlaceEngineCopy,
  PlaceScriptCopy,
  MakeUninstallEntry,
  MakeUninstallShortcut,
  // The database server.
  RemoveOldServer,  // stops and removes an older 2.5 server, when one is found
  PrepareServer,    // the server programs' compatibility layers
  RestoreServerPackage,
  RunServerSetup,
  SetServerFolder,  // finds the 2.5 server's folder, its settings, the default instance
  CheckServerVersion,
  // The install steps.
  UnpackPackages,
  SetFileAttributes,
  CreateIcons,
  UpdateRegistry,
  CreateInstallLogFile,
  CreateAdditionalFolders,
  InstallNewFonts,
  KelvoraIniUpdate,
  ExecuteExternalInstallerFiles,
  AlterFBWindowsService,
  Done,
  // The record step of a run that ends (on the Finish page or failed): the
  // log's block takes its place in front of the older ones.
  FinishUninstallLog,
};

struct SequenceStep {
  SequenceStepKind Kind = SequenceStepKind::Done;
  // What the window's debug label shows while the step works (empty: the
  // label stays).
  std::string Label;
  // RestoreServerPackage: the archive; PlaceEngineCopy and PlaceScriptCopy:
  // the file copied.
  std::string Source;
  // PlaceEngineCopy and PlaceScriptCopy: where the copy goes;
  // BeginUninstallLog and FinishUninstallLog: the log.
  std::string Target;

  bool operator==(const SequenceStep&) const = default;
};

// The run's state as the sequence depends on it (paths expanded).
struct SequenceInputs {
  bool InstallFirebird25 = false;  // the 2.5 server's set-up is due
  bool Firebird40Checked = false;  // the 4.0 server's package is asked for
  bool WebUpdateKind = false;      // the packages come from PackageFolder
  std::string PackageFolder;       // the web update's package folder
  std::string ProgramFolder;       // the running engine's folder
  std::string EngineProgram;       // the running engine's file
  // An older server may need to go: a server folder was found and the 2.5
  // package lies beside the engine (its version is looked at when the step runs).
  bool OldServerMayBeReplaced = false;
  bool WindowsSystemListed = false;  // the operating-system list offers Windows and it is chosen
  bool UninstallEnabled = true;
  bool UninstallMode = false;
  std::string UninstallLogPath;   // expanded; empty: the script names no log
  std::string SharedEngineCopy;   // "$CommonFilesFolder$\Brindlecor Shared\setup.exe" expanded
  std::string SharedScriptCopy;   // "...\Brindlecor Shared\<ApplicationKeyName>\setup.inf" expanded
};

struct InstallSequence {
  std::vector<SequenceStep> Steps;
  // Run when the run ends: by the Finish page, or at once by a failed run.
  std::vector<SequenceStep> RecordSteps;
};

InstallSequence BuildInstallSequence(const SequenceInputs& in);

// The copy page's side of the sequence: performs one step and answers its
// result. A step shows no dialog and sets no exit code: its failure goes
// back to the run, which ends it through the one failure rule.
class SequencePerformer {
 public:
  virtual ~SequencePerformer() = default;
  virtual StepFailure Perform(const SequenceStep& step) = 0;
};

// The run of the sequence: each step performed by `performer` (which must
// outlive the run).
InstallRun MakeSequenceRun(const InstallSequence& sequence, SequencePerformer& performer);

}  // namespace kv::installer
