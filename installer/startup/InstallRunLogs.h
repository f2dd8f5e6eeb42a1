// What the engine reports outside its window: install.dat for the web
// bootstrapper (progress, free space, errors, locked files), an unattended
// error that no error page can show, the event log of network and start-up
// steps, the command-line log and the debug file.
// None of these writes may turn into an install error: failures are ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DelphiFormat.h"
#include "RunState.h"

namespace kv::installer {

// ---- install.dat ----------------------------------------------------------

// Replaces the whole status file with one block (InstallStatusFile.h). A
// blank path (no "installMode=" in this run) writes nothing; a write that
// fails, most often because the year folder does not exist yet, is ignored
// and leaves the previous file. The file is never deleted.
void WriteStatusBlock(const std::string& installDatPath, const std::string& block);
// An error block (other error, locked files) first makes the status file's
// folder when it is missing: the bootstrapper waits for the run's outcome
// there, also when the run failed before anything was installed.
void WriteErrorStatusBlock(const std::string& installDatPath, const std::string& block);
// The status file of a run installing into `destination`: the destination
// with a backslash, the script's program year, "\install.dat".
std::string InstallDatPathFor(const std::string& destination, const std::string& yearText);
void WriteProgressStatus(const std::string& installDatPath, std::int64_t progressMax, std::int64_t progressPos);
// Starts the status file afresh (progress 0 of 0) where a run has just
// learned it lies, so an earlier run's outcome left there is never read as
// this run's: the file then holds what this run did, also when it found
// nothing to do. A missing year folder writes nothing (and holds no file).
void StartStatusFile(const std::string& installDatPath);
void WriteLockedFilesStatus(const std::string& installDatPath, const std::vector<std::string>& lockedFiles);

// The margin the destination drive must have beyond the declared file sizes.
inline constexpr std::int64_t kFreeSpaceMargin = 1048576;

// True when the drive row `driveLetter` is the drive "installDrive=" names
// (the whole value, any case) and its free space is below the required space
// plus the margin.
bool InsufficientFreeSpace(char driveLetter, const std::string& installDriveParam, std::int64_t freeBytes,
                           std::int64_t requiredBytes);
// The Destination page's check for one drive row: writes the
// insufficient-space block when InsufficientFreeSpace holds. The run goes on.
void CheckFreeSpace(char driveLetter, const std::string& installDriveParam, std::int64_t freeBytes,
                    std::int64_t requiredBytes, const std::string& installDatPath);

// ---- errors without the wizard ---------------------------------------------

// An error of an unattended run that no error page can show (before the
// wizard exists, or one that escapes the program): to the event log in
// `tempDir` and, when the run has a status file, into its "other error"
// block; the run exits with code 1. Never throws from its own writes.
void RecordUnattendedError(const std::string& message, const std::string& tempDir, delphi::DateTime now,
                           RunState& run = Run());

// ---- event log --------------------------------------------------------------

inline constexpr const char* kEventLogFileName = "kelvora-installer.log";
// The text that deletes the event log instead of adding a line (exact case).
inline constexpr const char* kDeleteEventLog = "DELETE";

std::string EventLogPath(const std::string& tempDir);
// "yyyy.mm.dd hh:nn:ss - Event: <text>" with the engine's fixed settings.
std::string EventLogLine(delphi::DateTime now, const std::string& text);

// Appends one line to TempDir's event log, or deletes the log for "DELETE".
// The temporary folder is created when missing; failures are ignored.
void LogInstallerEvent(const std::string& text);
void LogInstallerEvent(const std::string& tempDir, const std::string& text, delphi::DateTime now);

// ---- command-line log and debug file --------------------------------------

inline constexpr const char* kSetupParamsLogFileName = "setup-params.log";
inline constexpr const char* kDebugInfoFileName = "debuginfo";

// Parameters 0 to the last, one per line, replacing ProgramDir's
// setup-params.log, or TempDir's when that cannot be written.
void WriteSetupParamsLog(const std::vector<std::string>& params);
void WriteSetupParamsLog(const std::string& programDir, const std::string& tempDir,
                         const std::vector<std::string>& params);

// At exit: with "/debuginfo" and decisions recorded, writes them to
// ProgramDir's debuginfo file; then empties the list.
void SaveDebugInfo(RunState& run = Run());
void SaveDebugInfo(const std::string& programDir, RunState& run);

}  // namespace kv::installer
