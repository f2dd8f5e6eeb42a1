/*
 * Writes what a run reports outside its window: install.dat blocks built by the status namespace,
 * the event log in the temporary folder, the command-line log and the debug file. Every file write
 * goes through ReplaceFile, which swallows any exception, so a failed write ends as a false result
 * or as nothing at all. Error blocks first create the status file's folder, while progress and
 * free-space blocks write only where that folder already exists. The overloads without folder or
 * time arguments fill in ProgramDir, TempDir and the local time, then call the full overloads.
 */
#include "InstallRunLogs.h"

#include <filesystem>
#include <limits>
#include <system_error>

#include "ExtIniFiles.h"
#include "FilePath.h"
#include "InstallStatusFile.h"
#include "LogFile.h"
#include "TextEncoding.h"
#include "w32Utils.h"

namespace kv::installer {

namespace {

namespace fs = std::filesystem;

fs::path PathOf(const std::string& utf8) { return PathFromUtf8(utf8); }
using text::IsBlank;

// The folder with a separator after it; a folder that already ends with one
// keeps it.
std::string InFolder(const std::string& folder, const char* fileName) {
  std::string path = folder;
  // An empty folder also gets a backslash, giving "\name". A folder such as "C:\Temp/" gains
  // nothing.
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
  return path + fileName;
}

// Writes the bytes as the file's whole content; false when that fails.
bool ReplaceFile(const std::string& path, const std::string& bytes) noexcept {
  try {
    WriteFileBytes(path, bytes);
    return true;
  } catch (...) {
    return false;
  }
}

// Lines ended by CR LF, in the engine's code page when it holds them all,
// else in UTF-8 after a byte-order mark.
std::string Cp1250Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    text += line;
    text += "\r\n";
  }
  // The lines are converted as one text, so one letter outside the code page switches the whole
  // file to marked UTF-8.
  return text::Utf8ToCp1250OrMarkedUtf8(text);
}

}  // namespace

void WriteStatusBlock(const std::string& installDatPath, const std::string& block) {
  // A blank path means the run has no status file.
  if (IsBlank(installDatPath)) return;
  ReplaceFile(installDatPath, block);
}

void WriteErrorStatusBlock(const std::string& installDatPath, const std::string& block) {
  if (IsBlank(installDatPath)) return;
  std::error_code ec;
  // The error_code overload does not throw; if the folder cannot be made, the write below fails
  // and is ignored as well.
  fs::create_directories(PathOf(installDatPath).parent_path(), ec);
  ReplaceFile(installDatPath, block);
}

std::string InstallDatPathFor(const std::string& destination, const std::string& yearText) {
  // The destination "D:\Apps" with yearText "Y" gives "D:\Apps\Y\install.dat", and "D:\Apps\"
  // gives the same path.
  return InFolder(destination, "") + yearText + "\\install.dat";
}

void WriteProgressStatus(const std::string& installDatPath, std::int64_t progressMax, std::int64_t progressPos) {
  WriteStatusBlock(installDatPath, status::ProgressBlock(progressMax, progressPos));
}

void StartStatusFile(const std::string& installDatPath) { WriteProgressStatus(installDatPath, 0, 0); }

void WriteLockedFilesStatus(const std::string& installDatPath, const std::vector<std::string>& lockedFiles) {
  WriteErrorStatusBlock(installDatPath, status::LockedFilesBlock(lockedFiles));
}

bool InsufficientFreeSpace(char driveLetter, const std::string& installDriveParam, std::int64_t freeBytes,
                           std::int64_t requiredBytes) {
  if (IsBlank(installDriveParam)) return false;
  // The whole parameter must equal the one letter, so "C:" never matches drive 'C'.
  if (text::AsciiUpper(installDriveParam) != text::AsciiUpper(std::string(1, driveLetter))) return false;
  // Guards requiredBytes + margin against int64 overflow; such a size counts as not fitting.
  if (requiredBytes > std::numeric_limits<std::int64_t>::max() - kFreeSpaceMargin) return true;
  // Required 4194304 plus the margin is 5242880, so free space of exactly 5242880 passes and
  // 5242879 fails.
  return freeBytes < requiredBytes + kFreeSpaceMargin;
}

void CheckFreeSpace(char driveLetter, const std::string& installDriveParam, std::int64_t freeBytes,
                    std::int64_t requiredBytes, const std::string& installDatPath) {
  if (!InsufficientFreeSpace(driveLetter, installDriveParam, freeBytes, requiredBytes)) return;
  WriteStatusBlock(installDatPath, status::InsufficientSpaceBlock(installDriveParam, requiredBytes, freeBytes));
}

void RecordUnattendedError(const std::string& message, const std::string& tempDir, delphi::DateTime now,
                           RunState& run) {
  // The exit code is set before the writes, so the run counts as failed even when both writes come
  // to nothing.
  run.SetExitCodeFailed();
  LogInstallerEvent(tempDir, message, now);
  WriteErrorStatusBlock(run.InstallDatPath, status::OtherErrorBlock(message));
}

std::string EventLogPath(const std::string& tempDir) { return InFolder(tempDir, kEventLogFileName); }

std::string EventLogLine(delphi::DateTime now, const std::string& text) {
  return delphi::FormatDateTime("yyyy.mm.dd hh:nn:ss", now, delphi::HungarianFormatSettings()) + " - Event: " + text;
}

void LogInstallerEvent(const std::string& text) { LogInstallerEvent(TempDir(), text, delphi::NowLocal()); }

void LogInstallerEvent(const std::string& tempDir, const std::string& text, delphi::DateTime now) {
  std::error_code ignored;
  // With an empty tempDir nothing is created, and the log path becomes "\kelvora-installer.log".
  if (!tempDir.empty()) fs::create_directories(PathOf(tempDir), ignored);
  const std::string path = EventLogPath(tempDir);
  // The comparison is exact, so "delete" is logged as an ordinary line.
  if (text == kDeleteEventLog) {
    // The log file only: a folder of that name is not the log.
    if (!fs::is_directory(PathOf(path), ignored)) fs::remove(PathOf(path), ignored);
    return;
  }
  files::AppendLogLine(PathOf(path), EventLogLine(now, text));
}

void WriteSetupParamsLog(const std::vector<std::string>& params) {
  WriteSetupParamsLog(ProgramDir(), TempDir(), params);
}

void WriteSetupParamsLog(const std::string& programDir, const std::string& tempDir,
                         const std::vector<std::string>& params) {
  const std::string text = Cp1250Lines(params);
  // The temporary folder is tried only when the program folder's write fails; both attempts get
  // the same bytes.
  if (ReplaceFile(InFolder(programDir, kSetupParamsLogFileName), text)) return;
  ReplaceFile(InFolder(tempDir, kSetupParamsLogFileName), text);
}

void SaveDebugInfo(RunState& run) { SaveDebugInfo(ProgramDir(), run); }

void SaveDebugInfo(const std::string& programDir, RunState& run) {
  if (run.DebugInfoEnabled && !run.DebugInfoList.empty()) {
    ReplaceFile(InFolder(programDir, kDebugInfoFileName), Cp1250Lines(run.DebugInfoList));
  }
  // The list is cleared even when nothing was written, so a second call writes nothing.
  run.DebugInfoList.clear();
}

}  // namespace kv::installer
