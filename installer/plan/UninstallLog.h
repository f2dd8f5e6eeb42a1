// The uninstall log: the Finish page of an installing run puts this run's
// actions in front of it as one block; an uninstall run reads every block back
// and undoes what they record (files, shortcuts, registry values and keys,
// then the folders that became empty). Deciding and file format only; the
// machine is changed through UninstallSystem (UninstallLogWin.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "InstallActions.h"
#include "InstallerScripts.h"

namespace kv::installer {

class CopyProgress;

// The kinds as an uninstall reads them back (Copy File and Clone File are one).
enum class UninstallKind : std::uint8_t {
  MakeDir = 0,
  CopyFile = 1,
  CreateIcon = 2,
  CreateRegKey = 3,
  WriteRegValue = 4,
};

struct TUninstallRecord {
  UninstallKind Kind = UninstallKind::MakeDir;
  std::string Text;  // the line's text after its first ":", trimmed

  bool operator==(const TUninstallRecord&) const = default;
};

using UninstallActionList = std::vector<TUninstallRecord>;

// ---- writing -----------------------------------------------------------------

// What the four header lines of a block say about the run.
struct UninstallLogHeader {
  double StartTime = 0;         // the run's start as a date-time
  std::string EngineFolder;     // the running engine's folder
  std::string ApplicationName;  // $ApplicationName$ expanded
};
// The header from the run state, ProgramDir and $ApplicationName$.
UninstallLogHeader CurrentUninstallLogHeader();

// The block's lines (UTF-8, no line ends): the header, then one line per
// action; an action of an unknown kind adds none.
std::vector<std::string> UninstallLogBlock(const InstallActionList& actions, const UninstallLogHeader& header);

// Puts this run's block in front of the log (or replaces the log when
// keepOld is false or there is none), creating the log's folder first. The
// new content goes to a temporary file that then replaces the log, so a
// failed write never costs the blocks of earlier installations. Failures are
// not raised: the run goes on without a log, and the answer is false.
bool WriteUninstallLog(const InstallActionList& actions, const std::string& logPath, bool keepOld,
                       const UninstallLogHeader& header);
bool WriteUninstallLog(const InstallActionList& actions, const std::string& logPath, bool keepOld);

// ---- reading -----------------------------------------------------------------

// The action of one log line; none for header lines, empty lines and lines
// whose name before the first ":" is not one of the six action names.
std::optional<TUninstallRecord> ParseUninstallLogLine(std::string_view line);

// Appends the actions of every block, in file order. A missing log adds none.
void ReadUninstallLog(UninstallActionList& list, const std::string& logPath);

// The log path an uninstall entry's command line names after "/l"; empty
// when it names none.
std::string UninstallLogPathFromCommand(std::string_view uninstallString);

// ---- undoing -----------------------------------------------------------------

// The machine as an uninstall changes it.
class UninstallSystem {
 public:
  virtual ~UninstallSystem() = default;
  virtual bool FileExists(const std::string& path) = 0;
  // Sets the attributes to archive only (a read-only file can go), then
  // deletes; failures are ignored.
  virtual void DeleteFileForced(const std::string& path) = 0;
  virtual bool FolderExists(const std::string& path) = 0;
  // Removes the folder when it is empty; failures are ignored.
  virtual void RemoveEmptyFolder(const std::string& path) = 0;
  // Opens the key without creating it and deletes the value when present.
  virtual void DeleteRegValue(RootKey root, const std::string& key, const std::string& valueName) = 0;
  virtual bool RegKeyExists(RootKey root, const std::string& key) = 0;
  // Deletes the key with all its sub-keys and values.
  virtual void DeleteRegKeyTree(RootKey root, const std::string& key) = 0;
};

// What an uninstall leaves alone. A log records an installation wherever it
// went (any drive, the destination's root, the system, program-files and
// common-files folders), and every record is undone there; but a log is a
// text file anyone can edit, and an installation may have put files beside
// other programs': a drive root, the Windows folder and the other well-known
// folders themselves are never deleted, nor anything that another
// installation's log records as its own.
struct UninstallScope {
  // Folders that are never deleted themselves, whatever a log says.
  std::vector<std::string> ProtectedFolders;
  // The actions of the other installations' uninstall logs.
  UninstallActionList InUseByOthers;
};

// The well-known folders of this machine, expanded now: the Windows, system,
// program-files, common-files and temporary folders and the shell's
// shortcut folders.
std::vector<std::string> WellKnownFolders();

// An absolute path (drive or UNC) without "." or ".." parts that is neither
// a drive root (or share) nor one of the protected folders.
bool DeletablePath(const std::string& path, const std::vector<std::string>& protectedFolders);

// A key path an uninstall may delete with everything below it: at least two
// non-empty parts below the root, none of them "." or "..".
bool DeletableRegistryKey(const std::string& key);

// The file holds at least one block of an uninstall log (a "[...]" line
// followed by "Installation Started: ").
bool IsUninstallLog(const std::string& logPath);

// Undoes the actions: files, then shortcuts, registry values, registry keys,
// the log itself (only when it is an uninstall log: "/l" may name any file),
// then the recorded folders that are empty by then (deepest first). Each
// action advances the progress bar.
void UninstallApplication(const UninstallActionList& actions, const std::string& logPath,
                          const UninstallScope& scope, UninstallSystem& system, CopyProgress& progress);

// ---- Windows (UninstallLogWin.cpp) -------------------------------------------------

// The files, folders and registry (32-bit view) of this machine.
UninstallSystem& SystemUninstall();

// The actions recorded in the uninstall logs of the other installations this
// engine made: the logs the system's uninstall entries name (32-bit view),
// except ownLogPath.
UninstallActionList OtherInstallationsActions(const std::string& ownLogPath);

}  // namespace kv::installer
