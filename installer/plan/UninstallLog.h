// The uninstall log: an installing run begins its block before it puts
// anything down and appends each action before it is made, so a run ended at
// any moment leaves a log an uninstall reads, with nothing made unrecorded; the run's end moves the block in
// front of the older ones. An uninstall run reads every block back
// and undoes what they record (files, shortcuts, registry values, the keys
// and folders that became empty), keeping in the log what it could not undo.
// Deciding and file format only; the machine is changed through
// UninstallSystem (UninstallLogWin.cpp).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "InstallActions.h"
#include "InstallerScripts.h"
#include "PathIdentity.h"

namespace kv::installer {

class CopyProgress;

// The kinds as an uninstall reads them back (Copy File and Clone File are one).
enum class UninstallKind : std::uint8_t {
  MakeDir = 0,
  CopyFile = 1,
  CreateIcon = 2,
  CreateRegKey = 3,
  WriteRegValue = 4,
  UsedFile = 5,  // never undone: the file stays for whoever else has it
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
  UninstallLogHeader() = default;
  // The banner may be left out: a block without one is named as before.
  UninstallLogHeader(double startTime, std::string engineFolder, std::string applicationName,
                     std::string banner = {})
      : StartTime(startTime),
        EngineFolder(std::move(engineFolder)),
        ApplicationName(std::move(applicationName)),
        Banner(std::move(banner)) {}
  double StartTime = 0;         // the run's start as a date-time
  std::string EngineFolder;     // the running engine's folder
  std::string ApplicationName;  // $ApplicationName$ expanded
  std::string Banner;           // the script's TopBanner: the window's title, kept for its uninstall
};
// The header from the run state, ProgramDir, $ApplicationName$ and the run's script.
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

// The log's lines (UTF-8) from its bytes: code page 1250, or UTF-8 after a
// byte-order mark (written so when some line holds a letter the code page
// has not). Only whole lines, each ended by its line end: a last line
// without one was cut off as it was written, and is no record.
std::vector<std::string> UninstallLogLines(std::string_view bytes);
// That cut last line (UTF-8); empty when the log ends with a line end.
std::string CutLastLine(std::string_view bytes);
// The log's bytes: its lines ended by CR LF, in code page 1250 when that
// holds every line, else in UTF-8 after a byte-order mark.
std::string UninstallLogBytes(const std::vector<std::string>& lines);
// A recorded path in its canonical full form: "\" for "/", no "." or ".."
// parts, no doubled or final separators. A path without a drive or share
// stays as it is (the uninstall refuses it).
std::string CanonicalRecordPath(std::string_view path);

// The files the run writes for its caller and for the uninstall entry,
// recorded with its actions so that the last uninstall of them takes them
// too: the status file (installDatPath), the install log (the script's
// [Configuration] InstallLogFile), the shared copy of the script and the
// folders made for it. Blank paths add nothing.
InstallActionList CallerFilesRecords(const std::string& installDatPath, const std::string& scriptPath,
                                     const std::string& scriptCopy);

// The files of the log as the writer changes them. Each answers the
// system's words when it fails, and nothing when it succeeded.
class UninstallLogFiles {
 public:
  virtual ~UninstallLogFiles() = default;
  // The file's bytes; false when there is no such file.
  virtual bool Read(const std::string& path, std::string& bytes) = 0;
  // Creates the folder with its parents.
  virtual std::optional<std::string> MakeFolders(const std::string& folder) = 0;
  // Opens the file (created when missing) for writing at `size`, its end,
  // and keeps it open until Close; others may read it meanwhile, nobody
  // else may write, move or delete it.
  virtual std::optional<std::string> Open(const std::string& path, std::uint64_t size) = 0;
  // Writes the bytes at the open file's end: done when the system has taken
  // them all (a process ended after this loses none). `written` says how
  // many it took, also when it failed.
  virtual std::optional<std::string> Write(std::string_view bytes, std::size_t& written) = 0;
  // Has what was written on the disk.
  virtual std::optional<std::string> Flush() = 0;
  // Cuts the open file back to `size` bytes.
  virtual std::optional<std::string> CutTo(std::uint64_t size) = 0;
  virtual void Close() = 0;
  // Replaces the file's content: written beside it, then moved over it, so a
  // failure leaves the file as it was and nothing beside it.
  virtual std::optional<std::string> Replace(const std::string& path, std::string_view bytes) = 0;
};

// The run's journal: its block of the log as it is made. Begin adds the
// block's header, the actions recorded so far and the files the writer
// itself may make (the log's folders, its temporary file) at the end of the
// log; Append adds one action line before the action is made. Each line is
// whole in the file before the call returns, or not there at all: a write
// that fails or comes up short cuts the file back to its last whole line,
// and from then on the writer takes nothing more (the run stops there).
// Lines reach the disk in groups (every kFlushEvery lines or kFlushPeriod,
// and at Finish). Finish moves the block in front of the older ones, the
// place a finished run's block has. A failure's text names the operation,
// the log and the system's words.
//
// For the drills that end a run after each of its records: when the
// environment variable KV_ENGINE_STOP_AFTER_RECORD holds a number N, the
// process ends at once (exit code 77, as if killed) after the writer's Nth
// write (the block's beginning is the first, each record after it one more).
class UninstallLogWriter {
 public:
  static constexpr std::size_t kFlushEvery = 64;
  static constexpr std::chrono::milliseconds kFlushPeriod{500};
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit UninstallLogWriter(UninstallLogFiles& files, Clock now = {});
  ~UninstallLogWriter();
  UninstallLogWriter(const UninstallLogWriter&) = delete;
  UninstallLogWriter& operator=(const UninstallLogWriter&) = delete;

  std::optional<std::string> Begin(const std::string& logPath, const UninstallLogHeader& header,
                                   const InstallActionList& recorded);
  std::optional<std::string> Append(const TInstallLogRecord& action);
  // Nothing to do when no block was begun; the move is left out when the
  // block is the log's only one.
  std::optional<std::string> Finish();
  bool Begun() const { return begun_; }

 private:
  std::optional<std::string> AppendLines(const std::vector<std::string>& lines);
  std::optional<std::string> Broken(std::string failure);

  UninstallLogFiles& files_;
  Clock now_;
  std::string path_;
  // The log's lines before the block, which stay as they were.
  std::size_t oldLines_ = 0;
  // The log's size up to its last whole line.
  std::uint64_t size_ = 0;
  // The log is in UTF-8 after its mark (else in code page 1250).
  bool utf8_ = false;
  bool begun_ = false;
  bool open_ = false;
  // The first failure: every later record is refused with it.
  std::optional<std::string> failure_;
  std::size_t unflushed_ = 0;
  std::chrono::steady_clock::time_point lastFlush_{};
  // The drills' stop (none in a user's run) and the writes so far.
  std::size_t stopAfterWrite_ = 0;
  std::size_t writes_ = 0;
};

// ---- reading -----------------------------------------------------------------

// The action of one log line; none for header lines, empty lines and lines
// whose name before the first ":" is not one of the action names.
std::optional<TUninstallRecord> ParseUninstallLogLine(std::string_view line);

// Appends the actions of every block, in file order. A missing log adds none;
// a cut last line is named in the event log and adds none.
void ReadUninstallLog(UninstallActionList& list, const std::string& logPath);
// The same from the log's bytes.
void ReadUninstallLogBytes(UninstallActionList& list, const std::string& logPath, std::string_view bytes);

// The log path an uninstall entry's command line names after "/l"; empty
// when it names none.
std::string UninstallLogPathFromCommand(std::string_view uninstallString);

// ---- undoing -----------------------------------------------------------------

// The machine as an uninstall changes it. Each undoing answers the system's
// words when what it undoes stays, and nothing when it is gone (or was never
// there, or stays by design: a folder or key that still holds something).
class UninstallSystem {
 public:
  virtual ~UninstallSystem() = default;
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool FolderExists(const std::string& path) = 0;
  // A file or folder held open to be deleted: the link itself when the
  // path's last part is one, never what it leads to where the system can
  // open a link as such. What it is and where it lies are asked of the open
  // handle, and the same handle deletes it, so nothing put in its place
  // meanwhile is reached.
  class OpenedForDelete {
   public:
    virtual ~OpenedForDelete() = default;
    // What is open is a reparse point (a junction, a symbolic link, a mount
    // point).
    virtual bool IsReparsePoint() = 0;
    // The full path of what is open, every link on the way followed (the
    // "\\?\" form the system may answer included); empty when the system
    // cannot name it.
    virtual std::string FinalPath() = 0;
    // Marks it deleted (a read-only file is made archive only first); it
    // goes when the handle closes. A folder that still holds something
    // stays by design.
    virtual std::string MarkDeleted() = 0;
  };
  // Opens the file (or folder) for deletion; nothing when it cannot be
  // opened, `why` then holding the system's words (left empty when it is
  // not there).
  virtual std::unique_ptr<OpenedForDelete> OpenForDelete(const std::string& path, bool folder, std::string& why) = 0;
  // Opens the key without creating it and deletes the value when present.
  virtual std::string DeleteRegValue(RootKey root, const std::string& key, const std::string& valueName) = 0;
  virtual bool RegKeyExists(RootKey root, const std::string& key) = 0;
  // Deletes the key when it holds neither values nor sub-keys.
  virtual std::string RemoveEmptyRegKey(RootKey root, const std::string& key) = 0;
  // How the file system names paths: the guards and the comparisons with
  // other installations take the full long form of each path.
  virtual paths::PathSystem& Paths() = 0;
  // The path's last part exists and is a reparse point (a junction, a
  // symbolic link, a mount point).
  virtual bool IsReparsePoint(const std::string& path) = 0;
  // Another installation of the application stays: the uninstall shortcut
  // that starts this log's uninstall (its "/l" names ownLog) and the entry's
  // command are made to start the successor's instead. Each answers the
  // system's words when it could not, nothing when done or not this log's.
  virtual std::string RepointUninstallShortcut(const std::string& shortcut, const std::string& ownLog,
                                               const std::string& successorLog) = 0;
  virtual std::string RepointUninstallEntry(RootKey root, const std::string& key, const std::string& ownLog,
                                            const std::string& successorLog) = 0;
  // Takes this log (in any spelling) out of the entry's list of
  // installations, and the list when it is left empty: an installation made
  // by an engine older than the list recorded no value of its own there, and
  // the entry cannot go while the list stays. The system's words when it
  // could not, nothing when done or not listed.
  virtual std::string UnlistInstallation(RootKey root, const std::string& key, const std::string& ownLog) = 0;
  // Before the log goes: the entry's list says this installation is
  // removed, and which of its folders (those that held the log) still wait,
  // so that a run stopped after the log went finishes from that mark.
  virtual std::string MarkInstallationRemoved(RootKey /*root*/, const std::string& /*key*/,
                                              const std::string& /*ownLog*/,
                                              const std::vector<std::string>& /*waitingFolders*/) {
    return {};
  }
  // The names of the ordinary files right in the folder (none when it
  // cannot be read).
  virtual std::vector<std::string> FileNamesIn(const std::string& /*folder*/) { return {}; }
  // The last installation of the name goes: the entry goes whole, in one
  // call, when it holds nothing but what this installation made (its name,
  // its command, its list of this log); otherwise nothing happens and the
  // entry's records are undone one by one.
  virtual std::string RemoveFinishedEntry(RootKey /*root*/, const std::string& /*key*/,
                                          const std::string& /*ownLog*/) {
    return {};
  }
  // Takes the log (in any spelling) out of the list of installations kept
  // beside the script copy (kInstallationListFile).
  virtual std::string UnlistBesideScriptCopy(const std::string& /*listFile*/, const std::string& /*ownLog*/) {
    return {};
  }
};

// The list of an application's installations kept beside its script copy as
// well, one log path a line: a registry cleaner that deletes the entry
// leaves it, so the installations still know each other.
inline constexpr const char* kInstallationListFile = "installations.lst";
// The list's lines (UTF-8) from its bytes, and its bytes from them.
std::vector<std::string> InstallationListLines(std::string_view bytes);
std::string InstallationListBytes(const std::vector<std::string>& logs);
// Adds the log to the list beside the script copy when it lacks it (in any
// spelling). False when the file could not be written.
bool ListBesideScriptCopy(const std::string& listFile, const std::string& ownLog);

// The data of a list value whose installation is removed: the mark, then
// each folder still to go after "|" (a character no path holds).
inline constexpr const char* kRemovedInstallationMark = "*removed*";
std::string RemovedInstallationData(const std::vector<std::string>& waitingFolders);
// The folders of such data; none when it is no mark.
std::optional<std::vector<std::string>> WaitingFoldersOfRemoved(const std::string& data);

// Deletes the file (or the empty folder) a full long path names, never
// through a link: a folder on the way that is a reparse point, or what the
// path opens being one or lying elsewhere (a link the attributes do not
// show), leaves it in place, and the answer names the part that leads
// elsewhere. The check and the delete are one: both are made on the one
// handle. Nothing when it is gone (or was not there); else why it stays.
// `linkParts` remembers the answers for the folders already asked about.
std::string DeleteNotThroughLink(const std::string& fullPath, bool folder, UninstallSystem& system,
                                 std::map<std::string, bool>& linkParts);

// What an uninstall leaves alone. A log records an installation wherever it
// went (any drive, the destination's root, the system, program-files and
// common-files folders), and every record is undone there; but a log is a
// text file anyone can edit, and an installation may have put files beside
// other programs': a drive root, the Windows folder, the user's folders and
// the other well-known folders themselves are never deleted (in whatever
// spelling the log names them), nor anything that another installation's log
// records as its own.
struct UninstallScope {
  // Folders that are never deleted themselves, whatever a log says.
  std::vector<std::string> ProtectedFolders;
  // The actions of the other installations' uninstall logs.
  UninstallActionList InUseByOthers;
  // The log each of those actions comes from (index for index; may be left
  // empty): a folder or key this installation made that stays for another
  // one's files or values is handed to that one's log, so that the last
  // installation takes it.
  std::vector<std::string> InUseByOthersLog;
  // The log of another installation of the same application name, which the
  // entry and the uninstall shortcut lead to once this one is gone; empty
  // when this is the last.
  std::string SuccessorLog;
  // Logs of other installations that cannot be read now (their drive is
  // missing): they may record anything, so only what lies in this
  // installation's own folder (the log's) goes, and the rest stays recorded.
  std::vector<std::string> UnreadableLogs;
  // The folder of the shared engine copy the uninstall entry starts: what a
  // log records in it (the script copy that engine reads) goes only with the
  // entry, when nothing stays for a next run.
  std::string UninstallerFolder;
};

// The well-known folders of this machine, expanded now: the Windows, system,
// program-files, common-files and temporary folders and the shell's
// shortcut folders.
std::vector<std::string> WellKnownFolders();

// An absolute path (drive or UNC) without "." or ".." parts that is neither
// a drive root (or share) nor one of the protected folders (as written).
bool DeletablePath(const std::string& path, const std::vector<std::string>& protectedFolders);

// A key path an uninstall may delete: at least two non-empty parts below the
// root, none of them "." or "..".
bool DeletableRegistryKey(const std::string& key);

// A record of the system's uninstall entry (its key or one of its values
// under HKEY_LOCAL_MACHINE): the entry goes only with the log.
bool IsUninstallEntryRecord(const TUninstallRecord& record);

// The file holds at least one block of an uninstall log (a "[...]" line
// followed by "Installation Started: ").
bool IsUninstallLog(const std::string& logPath);
bool IsUninstallLogBytes(std::string_view bytes);

// Of the logs the uninstall entries name, those of the other installations:
// every one that is not the file ownLogPath names, in whatever spelling.
std::vector<std::string> OtherInstallationsLogs(const std::vector<std::string>& entryLogs,
                                                const std::string& ownLogPath, paths::PathSystem& paths);

// The log an application's uninstall entry names now (its command) when
// the entry's list of installations lacks it, in any spelling: an
// installation made by an engine older than the list. Before the entry is
// made to name another log, that one is listed, so the installation is still
// found. Empty when there is none to list (none named, listed already, or
// the run's own log `ownLog`).
std::string EntryLogToList(const std::string& command, const std::vector<std::string>& listedLogs,
                           const std::string& ownLog, paths::PathSystem& paths);

// Something an uninstall could not undo, and the system's words for why.
struct UndoFailure {
  TUninstallRecord Record;
  std::string Reason;
};

struct UninstallOutcome {
  // What could not be undone, to name to the user.
  std::vector<UndoFailure> Failures;
  // The records the log keeps for the next uninstall: the failures, the
  // recorded folders that hold them, and the uninstall entry. Empty when the
  // uninstallation is complete (the log and the entry are gone).
  UninstallActionList Kept;
  // Lines for the event log about the run (what stayed in doubt, a shortcut
  // or entry that could not be made to lead to the successor).
  std::vector<std::string> Notes;
};

// Undoes the actions: files, then shortcuts, registry values, registry keys
// that are empty then (deepest first), the log itself (only when it is an
// uninstall log: "/l" may name any file), the recorded folders that are
// empty by then (deepest first), and last the uninstall entry. When
// something could not be undone, the log is not deleted but keeps only the
// records still to undo, and the entry stays with it, so that running the
// uninstall again finishes the job. Each action advances the progress bar.
// `logBytes`: the log as the run read it (the actions' source), so that it
// is not read again; without them it is read here. A log that cannot be
// read is left whole rather than rewritten.
UninstallOutcome UninstallApplication(const UninstallActionList& actions, const std::string& logPath,
                                      const UninstallScope& scope, UninstallSystem& system, CopyProgress& progress,
                                      std::optional<std::string_view> logBytes = std::nullopt);

// The log's bytes with only the action lines of `kept` (header lines stay;
// a block left without actions goes).
std::string LogKeepingOnly(const std::string& logBytes, const UninstallActionList& kept);

// Adds the records to the newest block of another installation's log (it
// now owns them). False when the log cannot be read or written.
bool HandOverRecords(const std::string& logPath, const UninstallActionList& records);

// How a record is named to the user: the path, or "<root>\<key>" and
// "<root>\<key>: <value name>".
std::string UndoRecordName(const TUninstallRecord& record);
// The event-log line of one failure.
std::string UndoFailureEventText(const UndoFailure& failure);
// The message of an interactive run naming what stays, each thing once, and
// where to start the uninstall again: the entry (entryName, the application
// name) in the control panel's list of programs.
std::string UninstallLeftoversMessage(const std::vector<UndoFailure>& failures, const std::string& entryName);

// ---- Windows (UninstallLogWin.cpp) -------------------------------------------------

// The files, folders and registry (32-bit view) of this machine.
UninstallSystem& SystemUninstall();

// The log's files on this machine, through the system's own calls.
UninstallLogFiles& SystemUninstallLogFiles();

// The actions recorded in the uninstall logs of the other installations this
// engine made: the logs the system's uninstall entries name (32-bit view),
// except the one ownLogPath names.
UninstallActionList OtherInstallationsActions(const std::string& ownLogPath);
// The other installations as an uninstall sees them: every log the entries
// of this engine name (their commands and their lists of logs) except the
// own one, read; the successor of the same application name; the logs that
// cannot be read now (each said in the event log).
// `pump` lets the window answer meanwhile (a machine may list many logs).
UninstallScope OtherInstallations(const std::string& ownLogPath, const std::function<void()>& pump = {});

// An installation whose log an uninstall was started with is not found:
// the entry that names or lists the log, and the entry's other
// installations whose logs are there.
struct UnfoundInstallation {
  std::string EntryKey;                // below HKEY_LOCAL_MACHINE; empty when no entry names the log
  // The entry's list marks the log as removed by an uninstall that stopped
  // after the log went: the folders that still wait, and the rest of the
  // work to finish, no question asked.
  std::optional<std::vector<std::string>> RemovedWaiting;
  std::string DisplayName;             // the entry's name for people (its key's last part when it has none)
  std::vector<std::string> Remaining;  // the other logs of the entry that are uninstall logs
  std::string Reason;                  // UnfoundLogReason
};
UnfoundInstallation FindUnfoundInstallation(const std::string& log);

// With the user's agreement the unfound installation leaves its entry: the
// log is taken out of the entry's list; the entry and the uninstall
// shortcuts that start the log's uninstall lead to the first remaining
// installation, or, when none remains, go, with the script copy the
// entry's engine read. What could not be done, in the system's words (empty
// when all was done).
std::vector<std::string> ForgetUnfoundInstallation(const UnfoundInstallation& found, const std::string& log);

// The message that names the unfound installation and asks whether to take
// it out of the list (and what then follows).
std::string UnfoundInstallationQuestion(const UnfoundInstallation& found, const std::string& log);

// Some uninstall entry of this engine is on the machine (of any name).
bool AnyInstallationListed();

// Why a listed log cannot serve now: its drive does not answer, it is not
// there, or the file is no uninstall log (in Hungarian).
std::string UnfoundLogReason(const std::string& log);

// Before the application's uninstall entry (its key under HKEY_LOCAL_MACHINE)
// is made to name this run's log: the log it names now joins its list of
// installations when missing there (EntryLogToList). A failure is said in the
// event log; the run goes on.
void ListEntrysCurrentLog(const std::string& entryKey, const std::string& ownLog);

// The user's own folders and the shared ones of all users, as the shell
// names them: documents, music, pictures, videos, downloads, desktop,
// favourites, Start menu, its programs and startup folders, application
// data, and the profiles themselves.
std::vector<std::string> ShellKnownFolders();

// The scope of an uninstall on this machine: the well-known and the shell's
// folders protected, the other installations' actions in use.
UninstallScope MachineUninstallScope(const std::string& ownLogPath, const std::function<void()>& pump = {});

}  // namespace kv::installer
