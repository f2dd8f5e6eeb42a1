#include "backup.h"

#include <climits>
#include <cstring>
#include <iostream>

#include "BackupPaths.h"
#include "BackupVolume.h"
#include "FileNameRules.h"
#include "TextEncoding.h"

namespace kv::installer {

namespace {

// No Windows path is longer; a longer name is a damaged archive, not a
// reason to allocate.
constexpr int32_t kMaxNameLength = 32767;
constexpr char kSignature[] = "EC2";
constexpr char kDiskPrompt[] = "Please insert disk %s and click OK to continue.";
// Written beside the target; the target is replaced only by a finished file.
constexpr char kTemporarySuffix[] = ".~kv";

}  // namespace

std::string BackupTemporaryName(const std::string& target) { return target + kTemporarySuffix; }

namespace {

[[noreturn]] void ThrowCannotReadArchive() {
  throw BackupArchiveError(BackupErrorText(kBackupErrCannotReadArchive));
}

[[noreturn]] void ThrowInvalidArchive() {
  throw BackupArchiveError(BackupErrorText(kBackupErrInvalidArchive));
}

std::string FormatDiskPrompt(int disk) {
  std::string text = kDiskPrompt;
  text.replace(text.find("%s"), 2, std::to_string(disk));
  return text;
}

// The signature is taken as text up to its first zero byte.
bool HasSignature(const char (&bytes)[4]) {
  return std::string(bytes, strnlen(bytes, 4)) == kSignature;
}

}  // namespace

std::string BackupErrorText(int code) {
  switch (code) {
    case kBackupErrCannotReadFile: return "Cannot read file";
    case kBackupErrOverwriteFailed: return "Overwriting file failed";
    case kBackupErrCannotReadArchive: return "Cannot read archive";
    case kBackupErrCannotWriteArchive: return "Cannot write to archive";
    case kBackupErrInvalidArchive: return "Invalid archive type";
    case kBackupErrCompression: return "Compression error";
    case kBackupErrTempFile: return "Cannot create temporary file to save the file IDs";
    default: return {};
  }
}

// A restored file while its data arrives. Over an existing target it is
// written to a temporary file beside it, which takes the target's place
// (dated with the stored time) only once every part of its data has arrived:
// until then, and whenever it is dropped, the existing target stays as it
// was. Where nothing was, it is written in place: there is nothing to keep,
// and the move, a second name in the folder and its removal would double
// what each file costs; a dropped file is removed again.
class TBackupFile::OutputFile {
 public:
  static std::unique_ptr<OutputFile> Create(BackupFileSystem& fs, const std::string& target,
                                            int32_t storedTime, std::optional<bool> stands) {
    const bool inPlace = !(stands ? *stands : fs.IsFile(target));
    auto file = std::unique_ptr<OutputFile>(new OutputFile(fs, target, storedTime, inPlace));
    file->stream_ = fs.CreateOutput(file->written_);
    if (!file->stream_) return nullptr;
    return file;
  }

  ~OutputFile() {
    const bool created = stream_ != nullptr || closed_;
    stream_.reset();
    if (created && !committed_) fs_.RemoveFile(written_);
  }

  const std::string& Target() const { return target_; }
  std::iostream& Stream() { return *stream_; }

  bool Commit() {
    stream_->flush();
    const bool written = static_cast<bool>(*stream_);
    stream_.reset();
    closed_ = true;
    if (!written) return false;
    fs_.SetDosTime(written_, storedTime_);
    committed_ = written_ == target_ || fs_.MoveOver(written_, target_);
    return committed_;
  }

 private:
  OutputFile(BackupFileSystem& fs, const std::string& target, int32_t storedTime, bool inPlace)
      : fs_(fs),
        target_(target),
        written_(inPlace ? target : BackupTemporaryName(target)),
        storedTime_(storedTime) {}

  BackupFileSystem& fs_;
  std::string target_;
  std::string written_;  // the target itself, or the temporary file beside it
  int32_t storedTime_;
  std::unique_ptr<std::iostream> stream_;
  bool closed_ = false;
  bool committed_ = false;
};

TBackupFile::TBackupFile(BackupFileSystem& fileSystem)
    : fs_(fileSystem),
      batches_{std::make_unique<BackupBlockBatch>(kBlockSize),
               std::make_unique<BackupBlockBatch>(kBlockSize)} {}

TBackupFile::~TBackupFile() = default;

bool TBackupFile::Restore(const std::string& archiveName, const std::string& destDir) {
  if (running_) throw std::logic_error("TBackupFile::Restore called during a run");
  struct RunningFlag {
    bool& flag;
    explicit RunningFlag(bool& f) : flag(f) { flag = true; }
    ~RunningFlag() { flag = false; }
  } runningFlag(running_);

  std::string dest = destDir;
  if (!dest.empty() && dest.back() != '\\') dest += '\\';
  run_ = RunState{};

  std::string archive = archiveName;
  BackupVolume volume;
  if (archive == kStreamArchiveName) {
    if (source_ == nullptr) ThrowCannotReadArchive();
    volume.Attach(*source_);
  } else {
    if (!fs_.IsFile(archive)) return false;
    if (!volume.Open(fs_, archive)) ThrowCannotReadArchive();
  }
  ReadHeader(volume);

  // The last restored file stays pending until the next entry shows it does
  // not continue in another volume.
  std::unique_ptr<OutputFile> pending;
  bool endReached = false;
  while (!endReached && run_.continueRun) {
    int32_t nameLength = 0;
    if (!volume.ReadInt32(nameLength)) ThrowCannotReadArchive();
    if (nameLength == 0) {
      endReached = true;
      continue;
    }
    if (nameLength < 0) continue;  // an empty entry: nothing follows it
    const std::string storedName = ReadName(volume, nameLength);
    if (IsNextDiskEntry(storedName)) {
      ChangeVolume(volume, archive, storedName, pending);
      continue;
    }
    if (pending) {
      Commit(pending);
      if (!run_.continueRun) break;
    }
    RestoreEntry(volume, storedName, dest, pending);
  }
  if (pending && (endReached || !ContinuesInNextVolume(volume))) Commit(pending);
  pending.reset();
  volume.Close();

  const bool result = run_.errorCode == 0 && run_.continueRun;
  RaiseProgress("", 100);
  if (run_.errorCode != 0) ReportError(run_.errorCode);
  return result;
}

void TBackupFile::ReadHeader(BackupVolume& volume) {
  int32_t titleLength = 0;
  if (!volume.ReadInt32(titleLength) || titleLength < 0) ThrowCannotReadArchive();
  // The title is not used: step over it rather than hold it.
  if (!volume.Skip(static_cast<uint64_t>(titleLength))) ThrowCannotReadArchive();
  if (!volume.ReadInt32(run_.totalSize) || !volume.ReadInt32(run_.spare)) ThrowCannotReadArchive();
}

std::string TBackupFile::ReadName(BackupVolume& volume, int32_t length) {
  if (length > kMaxNameLength || static_cast<uint64_t>(length) > volume.Remaining()) {
    ThrowCannotReadArchive();
  }
  std::string name(static_cast<size_t>(length), '\0');
  if (!volume.Read(name.data(), name.size())) ThrowCannotReadArchive();
  return name;
}

bool TBackupFile::Gate(int32_t storedTime, int32_t age) const {
  const bool exists = age != -1;
  switch (restoreMode_) {
    case TRestoreMode::rmAll: return true;
    case TRestoreMode::rmNoOverwrite: return !exists;
    case TRestoreMode::rmNewer: return !exists || storedTime > age;
    case TRestoreMode::rmExisting: return exists;
    case TRestoreMode::rmExistingNewer: return exists && storedTime > age;
  }
  return false;
}

void TBackupFile::RestoreEntry(BackupVolume& volume, const std::string& storedName,
                               const std::string& destDir, std::unique_ptr<OutputFile>& pending) {
  int32_t storedTime = 0;
  if (!volume.ReadInt32(storedTime)) ThrowCannotReadArchive();

  bool verdict = false;
  if (storedName != kFileListName) {
    const auto target =
        RestoreTarget(destDir, text::Cp1250ToUtf8(storedName), restoreFullPath_);
    if (!target) {
      run_.lastVerdict = false;
      Fail(kBackupErrCannotReadFile);
      return;
    }
    run_.target = *target;
    // Every other mode asks the target's age; rmAll (the wizard's) needs none.
    verdict = restoreMode_ == TRestoreMode::rmAll || Gate(storedTime, fs_.FileAge(run_.target));
    run_.knownTarget.reset();
    if (OnRestoreFile) OnRestoreFile(*this, run_.target, storedTime, verdict);
    // Whatever the handlers made of the name (the script's target path), a
    // device such as "nul.txt" or "COM1" is never written to as a file.
    if (verdict && names::HasDevicePart(run_.target)) {
      run_.lastVerdict = false;
      Fail(kBackupErrCannotReadFile);
      return;
    }
  }
  run_.lastVerdict = verdict;
  if (!verdict) {
    RestoreFileData(volume, nullptr, Part::First);
    return;
  }

  const std::string folder = FolderOf(run_.target);
  std::unique_ptr<OutputFile> file;
  // Files of one folder follow one another: the folder made for the one
  // before serves the next without asking the file system again.
  if (!folder.empty() && (folder == run_.lastFolder || fs_.MakeFolder(folder))) {
    run_.lastFolder = folder;
    std::optional<bool> stands;
    if (run_.knownTarget && run_.knownTarget->first == run_.target) stands = run_.knownTarget->second;
    file = OutputFile::Create(fs_, run_.target, storedTime, stands);
  }
  if (!file) {
    Fail(kBackupErrCannotReadFile);
    return;
  }
  if (RestoreFileData(volume, &file->Stream(), Part::First) != DataEnd::Complete) return;
  RaiseFileRestored(*file);
  pending = std::move(file);
}

void TBackupFile::ChangeVolume(BackupVolume& volume, std::string& archiveName,
                               const std::string& storedName,
                               std::unique_ptr<OutputFile>& pending) {
  const auto digits = NextDiskDigits(storedName);
  if (!digits) ThrowCannotReadArchive();
  volume.Close();
  // The question comes before the test: the user is asked even when the
  // next volume already lies beside this one.
  do {
    AskForDisk(std::stoi(*digits));
    archiveName = NextVolumeName(archiveName, *digits);
  } while (!fs_.IsFile(archiveName) && run_.continueRun);
  if (!run_.continueRun) {
    pending.reset();  // its remaining parts never came: the target stays as it was
    return;
  }
  if (!volume.Open(fs_, archiveName)) ThrowCannotReadArchive();

  if (!run_.lastVerdict) {
    RestoreFileData(volume, nullptr, Part::Continued);
    return;
  }
  // Continued data with no file before it to continue.
  if (!pending) ThrowCannotReadArchive();
  std::iostream& stream = pending->Stream();
  stream.clear();
  stream.seekp(0, std::ios::end);
  if (RestoreFileData(volume, &stream, Part::Continued) != DataEnd::Complete) {
    pending.reset();
    return;
  }
  RaiseFileRestored(*pending);
}

bool TBackupFile::ContinuesInNextVolume(BackupVolume& volume) {
  // The run stopped right after a file's data: look at the next entry to
  // learn whether that file was whole.
  int32_t nameLength = 0;
  if (!volume.ReadInt32(nameLength) || nameLength < static_cast<int32_t>(kNextDiskPrefix.size()) ||
      nameLength > kMaxNameLength || static_cast<uint64_t>(nameLength) > volume.Remaining()) {
    return false;
  }
  std::string name(static_cast<size_t>(nameLength), '\0');
  return volume.Read(name.data(), name.size()) && IsNextDiskEntry(name);
}

TBackupFile::DataEnd TBackupFile::RestoreFileData(BackupVolume& volume, std::iostream* output,
                                                  Part part) {
  char signature[4];
  if (!volume.Read(signature, sizeof signature)) {
    if (output != nullptr) return Fail(kBackupErrCannotReadFile);
    ThrowCannotReadArchive();
  }
  if (!HasSignature(signature)) {
    if (output != nullptr && part == Part::First) return Fail(kBackupErrCannotReadFile);
    ThrowInvalidArchive();
  }
  return output != nullptr ? WriteFileData(volume, *output) : SkipFileData(volume);
}

TBackupFile::DataEnd TBackupFile::SkipFileData(BackupVolume& volume) {
  int32_t length = -1;
  while (length != 0 && run_.continueRun) {
    if (!volume.ReadInt32(length)) ThrowCannotReadArchive();
    if (length != 0) {
      if (OversizeBlockLength(length, kBlockSize)) ThrowInvalidArchive();
      if (!volume.Skip(static_cast<uint64_t>(length < 0 ? -length : length))) {
        ThrowCannotReadArchive();
      }
    }
    if (ProcessMessages) ProcessMessages();
  }
  if (run_.errorCode != 0) return DataEnd::Failed;
  return length == 0 ? DataEnd::Complete : DataEnd::Stopped;
}

TBackupFile::DataEnd TBackupFile::WriteFileData(BackupVolume& volume, std::iostream& output) {
  // However this ends, no batch is left with the second thread.
  struct Settle {
    std::unique_ptr<BackupInflateThread>& thread;
    ~Settle() {
      if (thread) thread->WaitAll();
    }
  } settle{inflateThread_};

  BackupBlockBatch& onThread = *batches_[0];
  BackupBlockBatch& here = *batches_[1];
  const auto writeAll = [&](const BackupBlockBatch& batch) -> std::optional<DataEnd> {
    for (size_t i = 0; i < batch.Count(); ++i) {
      if (const auto end = WriteBlock(batch, i, output)) return end;
    }
    return std::nullopt;
  };

  onThread.Read(volume);
  if (onThread.Last()) {
    // Data that fits one batch: nothing to write meanwhile, so no hand-over.
    onThread.Inflate(inflater_);
    return *writeAll(onThread);
  }
  // Longer data: the batches are read in turn for the second thread and for
  // this one, inflated side by side, and written in their order.
  if (!inflateThread_) inflateThread_ = std::make_unique<BackupInflateThread>();
  inflateThread_->Start(onThread);
  for (;;) {
    // A last batch ends with the end of the data or where the data broke
    // off, so writing it returns.
    if (!onThread.Last()) {
      here.Read(volume);
      here.Inflate(inflater_);
    }
    inflateThread_->Wait(onThread);
    if (const auto end = writeAll(onThread)) return *end;
    if (!here.Last()) {
      onThread.Read(volume);
      inflateThread_->Start(onThread);
    }
    if (const auto end = writeAll(here)) return *end;
  }
}

std::optional<TBackupFile::DataEnd> TBackupFile::WriteBlock(const BackupBlockBatch& batch,
                                                            size_t i, std::iostream& output) {
  const BackupBlockKind kind = batch.Kind(i);
  size_t written = 0;
  switch (kind) {
    case BackupBlockKind::ReadFailed: return Fail(kBackupErrCannotReadFile);
    case BackupBlockKind::Oversize: return Fail(kBackupErrCompression);
    case BackupBlockKind::End: break;
    case BackupBlockKind::Data:
      // What a damaged block yielded is written all the same; it only ever
      // reaches the temporary file.
      if (!batch.Intact(i)) Fail(kBackupErrCompression);
      written = batch.ContentSize(i);
      output.write(batch.Content(i), static_cast<std::streamsize>(written));
      if (!output) return Fail(kBackupErrCannotReadFile);
      break;
  }
  if (ProcessMessages) ProcessMessages();
  run_.bytesWritten += static_cast<int64_t>(written);
  RaiseProgress(run_.target, Percent());
  if (run_.errorCode != 0) return DataEnd::Failed;
  if (kind == BackupBlockKind::End) return DataEnd::Complete;
  if (!run_.continueRun) return DataEnd::Stopped;
  return std::nullopt;
}

void TBackupFile::Commit(std::unique_ptr<OutputFile>& file) {
  if (!file->Commit()) {
    Fail(kBackupErrCannotReadFile);
  } else if (OnFileWritten) {
    OnFileWritten(*this, file->Target());
  }
  file.reset();
}

TPercentage TBackupFile::Percent() const {
  const int64_t total = run_.totalSize;
  if (total == 0) return 100;
  if (total < 0) return 0;
  // bytes * 100 / total rounded to the nearest, halves to the even one.
  const int64_t scaled = run_.bytesWritten * 100;
  int64_t quotient = scaled / total;
  const int64_t twiceRemainder = (scaled % total) * 2;
  if (twiceRemainder > total || (twiceRemainder == total && (quotient & 1) != 0)) ++quotient;
  return static_cast<TPercentage>(quotient > 100 ? 100 : quotient);
}

void TBackupFile::RaiseProgress(const std::string& filename, TPercentage percent) {
  if (!OnProgress) return;
  // A handler may cancel the run but never resume one that has stopped.
  bool continueRun = run_.continueRun;
  OnProgress(*this, filename, percent, continueRun);
  if (!continueRun) run_.continueRun = false;
}

void TBackupFile::RaiseFileRestored(OutputFile& file) {
  if (!OnFileRestored) return;
  std::string filename = file.Target();
  OnFileRestored(*this, filename, file.Stream());
}

void TBackupFile::AskForDisk(int disk) {
  if (OnNeedDisk) {
    bool continueRun = run_.continueRun;
    OnNeedDisk(*this, static_cast<uint16_t>(disk), continueRun);
    run_.continueRun = continueRun;
  } else if (AskOkCancelDialog) {
    run_.continueRun = AskOkCancelDialog(FormatDiskPrompt(disk));
  } else {
    run_.continueRun = false;
  }
}

TBackupFile::DataEnd TBackupFile::Fail(int code) {
  if (run_.errorCode == 0) run_.errorCode = code;
  run_.continueRun = false;
  return DataEnd::Failed;
}

void TBackupFile::ReportError(int code) {
  const std::string text = BackupErrorText(code);
  if (OnError) {
    OnError(*this, code, text);
  } else if (ShowErrorDialog) {
    ShowErrorDialog(text);
  }
}

}  // namespace kv::installer
