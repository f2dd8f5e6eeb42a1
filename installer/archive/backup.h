// The package-archive reader: unpacks data1.dat, <component>.dat and the
// database-server archives into the file system, entry by entry, offering
// each file to the install steps' handlers, asking for continuation volumes
// and reporting progress and errors through its events. Long file data is
// inflated partly on a second thread (BackupInflateAhead.h); every event,
// read and write happens on the thread that called Restore.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "BackupFileSystem.h"
#include "BackupInflateAhead.h"
#include "BackupInflater.h"

namespace kv::installer {

enum class TRestoreMode : uint8_t { rmAll, rmNoOverwrite, rmNewer, rmExisting, rmExistingNewer };
using TPercentage = uint8_t;

// Error codes and their texts (BackupErrorText).
inline constexpr int kBackupErrCannotReadFile = 1;
inline constexpr int kBackupErrOverwriteFailed = 2;
inline constexpr int kBackupErrCannotReadArchive = 3;
inline constexpr int kBackupErrCannotWriteArchive = 4;
inline constexpr int kBackupErrInvalidArchive = 5;
inline constexpr int kBackupErrCompression = 6;
inline constexpr int kBackupErrTempFile = 7;

// The text of an error code; empty for a code without one.
std::string BackupErrorText(int code);

// The file a restored entry is written to beside its target before it takes
// the target's place.
std::string BackupTemporaryName(const std::string& target);

// An archive that cannot be read at all: its message is "Cannot read archive"
// or "Invalid archive type". It leaves Restore without an OnError.
class BackupArchiveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TBackupFile;
class BackupVolume;

using TProgressEvent =
    std::function<void(TBackupFile& sender, const std::string& filename, TPercentage percent,
                       bool& continueRun)>;
using TNeedDiskEvent = std::function<void(TBackupFile& sender, uint16_t diskId, bool& continueRun)>;
using TRestoreFileEvent = std::function<void(TBackupFile& sender, std::string& filename,
                                             int32_t storedTime, bool& doRestore)>;
// The stream is the file being written, still open, positioned at its end;
// the handler may read it but must leave it open.
using TFileRestoredEvent =
    std::function<void(TBackupFile& sender, std::string& filename, std::iostream& stream)>;
// The file has taken its target's place: every part of its data arrived and
// the move over the target succeeded.
using TFileWrittenEvent = std::function<void(TBackupFile& sender, const std::string& filename)>;
using TBackupErrorEvent =
    std::function<void(TBackupFile& sender, int error, const std::string& errString)>;

class TBackupFile {
 public:
  // ArchiveName that makes Restore read the attached stream.
  static constexpr const char* kStreamArchiveName = ":STREAM";
  static constexpr size_t kBlockSize = 16384;

  // The engine on Windows passes WindowsBackupFileSystem() (BackupWin.h),
  // so restored files are dated as its other time checks read them.
  explicit TBackupFile(BackupFileSystem& fileSystem = DefaultBackupFileSystem());
  ~TBackupFile();
  TBackupFile(const TBackupFile&) = delete;
  TBackupFile& operator=(const TBackupFile&) = delete;

  // Restores every file of the archive that begins with the volume
  // archiveName; an empty destDir keeps each file's stored path (as
  // OnRestoreFile may change it). True when the run ended without error and
  // was not cancelled; false also when the archive does not exist. Throws
  // BackupArchiveError for an archive it cannot read.
  bool Restore(const std::string& archiveName, const std::string& destDir);

  // The stream ":STREAM" reads from its current position; never closed here.
  void AttachSourceStream(std::istream* stream) { source_ = stream; }

  // The error code the last run ended with (0: none).
  int ErrorCode() const { return run_.errorCode; }

  // Settings of the restore (the writing side's settings have no part in
  // this system).
  TRestoreMode RestoreMode() const { return restoreMode_; }
  void SetRestoreMode(TRestoreMode mode) { restoreMode_ = mode; }
  bool RestoreFullPath() const { return restoreFullPath_; }
  void SetRestoreFullPath(bool value) { restoreFullPath_ = value; }

  TProgressEvent OnProgress;
  TNeedDiskEvent OnNeedDisk;
  TRestoreFileEvent OnRestoreFile;
  TFileRestoredEvent OnFileRestored;
  TFileWrittenEvent OnFileWritten;
  TBackupErrorEvent OnError;

  // What the component falls back on without OnError or OnNeedDisk: the
  // program's standard message dialogs (an error with OK; a question with OK
  // and Cancel, true for OK). Unbound, an error goes unshown and a disk
  // prompt counts as cancelled.
  std::function<void(const std::string& text)> ShowErrorDialog;
  std::function<bool(const std::string& text)> AskOkCancelDialog;
  // Lets the program handle its pending window messages after every block.
  std::function<void()> ProcessMessages;

  // For an OnRestoreFile handler that has just asked whether a file stands
  // at the name it leaves: the reader writes that file (beside a standing
  // one, or in place) by this answer instead of asking again, so the two
  // agree, and under Wine each question about a name that is not there reads
  // the whole folder. An answer for another name is not taken.
  void TargetStands(const std::string& target, bool stands) { run_.knownTarget = {target, stands}; }

 private:
  class OutputFile;
  enum class DataEnd { Complete, Stopped, Failed };
  enum class Part { First, Continued };

  struct RunState {
    std::string target;
    bool continueRun = true;
    int errorCode = 0;
    int32_t totalSize = 0;
    int32_t spare = 0;
    int64_t bytesWritten = 0;
    // The verdict of the last file entry, which its continued data follows;
    // its stored time travels with its OutputFile.
    bool lastVerdict = true;
    // The folder the last restored file went into, made or found.
    std::string lastFolder;
    // Whether a file stands at a name, as OnRestoreFile's handler found.
    std::optional<std::pair<std::string, bool>> knownTarget;
  };

  void ReadHeader(BackupVolume& volume);
  std::string ReadName(BackupVolume& volume, int32_t length);
  void RestoreEntry(BackupVolume& volume, const std::string& storedName, const std::string& destDir,
                    std::unique_ptr<OutputFile>& pending);
  void ChangeVolume(BackupVolume& volume, std::string& archiveName, const std::string& storedName,
                    std::unique_ptr<OutputFile>& pending);
  bool ContinuesInNextVolume(BackupVolume& volume);
  DataEnd RestoreFileData(BackupVolume& volume, std::iostream* output, Part part);
  DataEnd SkipFileData(BackupVolume& volume);
  DataEnd WriteFileData(BackupVolume& volume, std::iostream& output);
  // Writes one position of a batch and reports it; the end of the data when
  // this position ends it.
  std::optional<DataEnd> WriteBlock(const BackupBlockBatch& batch, size_t i, std::iostream& output);
  void Commit(std::unique_ptr<OutputFile>& file);
  bool Gate(int32_t storedTime, int32_t age) const;
  void AskForDisk(int disk);
  void RaiseProgress(const std::string& filename, TPercentage percent);
  void RaiseFileRestored(OutputFile& file);
  TPercentage Percent() const;
  DataEnd Fail(int code);
  void ReportError(int code);

  BackupFileSystem& fs_;
  std::istream* source_ = nullptr;
  bool running_ = false;
  RunState run_;
  BackupInflater inflater_;
  std::unique_ptr<BackupBlockBatch> batches_[2];
  // Started by the first file whose data is longer than a batch.
  std::unique_ptr<BackupInflateThread> inflateThread_;

  TRestoreMode restoreMode_ = TRestoreMode::rmAll;
  bool restoreFullPath_ = false;
};

}  // namespace kv::installer
