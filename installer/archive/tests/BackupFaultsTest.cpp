// Damaged archives and failing writes: which error code or exception each
// gives, the order of the events around it, and that a file whose data fails
// never replaces (or dates) what was there.

#include <climits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BackupTestSupport.h"

namespace kv::installer::test {
namespace {

using ::testing::ElementsAre;

// The fixture's target carries this date so that ExpectTargetUntouched can tell whether a failed
// run dated the file, apart from changing its content.
const int32_t kOld = ArchiveWriter::DosTime(2020, 1, 1, 8, 0, 0);

// The message of the BackupArchiveError that Restore throws, or "" when it
// returns.
std::string ArchiveErrorOf(TBackupFile& backup, const std::string& archive) {
  // Restore runs with an empty destDir, so every entry goes to its stored path. Any normal return,
  // true or false, yields "", so a case that expects "" checks only that nothing was thrown.
  try {
    backup.Restore(archive, "");
  } catch (const BackupArchiveError& e) {
    return e.what();
  }
  return "";
}

// Every test starts with out\a.txt holding "previous version" dated kOld, and with that file as
// the only name in out.
class BackupFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(target, "previous version");
    // The date is set after writing, because writing the file would give it the current time.
    DefaultBackupFileSystem().SetDosTime(target, kOld);
  }

  // The target as it was before the run: content, date, no stray file beside it.
  void ExpectTargetUntouched() {
    EXPECT_EQ(ReadFile(target), "previous version");
    EXPECT_EQ(DefaultBackupFileSystem().FileAge(target), kOld);
    // A temporary left by BackupTemporaryName, or a file written after the failure, would show
    // here as a second name.
    EXPECT_THAT(FolderListing(dir / "out"), ElementsAre("a.txt"));
  }

  // Writes hand-built bytes as the first volume, for layouts the ArchiveWriter does not make.
  std::string WriteArchive(const Bytes& bytes) {
    WriteFile(archive, bytes.str());
    return archive;
  }

  TempFolder dir;
  TBackupFile backup;
  EventLog log{dir};
  std::string archive = dir / "data1.dat";
  std::string target = dir / "out\\a.txt";
};

TEST_F(BackupFaults, UnreadableHeaderThrowsCannotReadArchiveWithoutEvents) {
  // Every case breaks the header before any entry is read. Each must throw without raising a
  // single event, because BackupArchiveError leaves Restore without OnError.
  const std::string cases[] = {
      Bytes().Raw(std::string_view("\x01\x00", 2)).str(),  // cut inside the title length
      Bytes().I32(100).Raw("short title").str(),       // title longer than the file
      Bytes().I32(-1).I32(0).I32(0).I32(0).str(),      // negative title length
      Bytes().I32(INT_MIN).I32(0).I32(0).I32(0).str(),
      Bytes().Text("title").I32(5).str(),              // no spare value
  };
  // The log is bound once for all five runs, so the check after the loop covers every case.
  log.Bind(backup);
  for (const auto& bytes : cases) {
    WriteFile(archive, bytes);
    EXPECT_EQ(ArchiveErrorOf(backup, archive), "Cannot read archive");
  }
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(BackupFaults, EntryTableCutShortOrOversizedThrowsCannotReadArchive) {
  // A title and two values with no entries behind them; each case below appends one broken entry.
  const Bytes header = Bytes().Text("t").I32(0).I32(0);
  const std::string cases[] = {
      Bytes(header).str(),                                     // no end entry
      Bytes(header).I32(50).Raw("only a few bytes").str(),     // name beyond the end
      Bytes(header).I32(INT_MAX).Raw("x").str(),
      Bytes(header).I32(40000).Raw(std::string(40000, 'n')).I32(0).str(),  // no path is that long
      Bytes(header).Text(target).Raw("\x01\x02").str(),        // stored time cut
      Bytes(header).Text("NEXT:DISKab1").I32(0).str(),         // no disk number
  };
  log.Bind(backup);
  for (const auto& bytes : cases) {
    WriteFile(archive, bytes);
    EXPECT_EQ(ArchiveErrorOf(backup, archive), "Cannot read archive");
  }
  // The entry table fails before OnRestoreFile, so no event is raised and the fixture's target is
  // never reached.
  EXPECT_TRUE(log.lines.empty());
  ExpectTargetUntouched();
}

TEST_F(BackupFaults, NegativeNameLengthsOfAnySizeAreEmptyEntries) {
  Bytes b;
  // Three negative name lengths come before the file entry: -1, INT_MIN and one past a block's
  // size. The file must still restore, so each of them is read as an empty entry and none as a
  // length.
  b.Text("t").I32(1).I32(0).I32(-1).I32(INT_MIN).I32(-16385);
  b.Text(target).I32(kStored).Signature().StoredBlock("1").I32(0).I32(0);
  EXPECT_TRUE(backup.Restore(WriteArchive(b), ""));
  EXPECT_EQ(ReadFile(target), "1");
}

// A label for the failure messages, writer options that plant the damage, and the ErrorCode the
// run must end with.
struct DataFaultCase {
  const char* what;
  FileOptions options;
  int code;
};

TEST_F(BackupFaults, DamagedDataOfARestoredFileStopsTheRunAndKeepsTheOldTarget) {
  // Signature and cut-off faults give 1 (Cannot read file). Inflate faults, and blocks one byte
  // over kBlockSize, give 6 (Compression error).
  const DataFaultCase cases[] = {
      {"bad signature", DataIn(BlockKind::Zlib, 16384, DataFault::BadSignature), 1},
      {"wrong Adler-32", DataIn(BlockKind::Zlib, 16384, DataFault::CorruptZlib), 6},
      {"zlib stream without its end", DataIn(BlockKind::Zlib, 16384, DataFault::TruncatedZlib), 6},
      {"bytes after the zlib stream", DataIn(BlockKind::Zlib, 16384, DataFault::ZlibTrailingBytes), 6},
      {"stored block over 16384", DataIn(BlockKind::Stored, 16385), 6},
      {"zlib content over 16384", DataIn(BlockKind::Zlib, 16385), 6},
      {"archive ends inside the data", DataIn(BlockKind::Stored, 16384, DataFault::CutOff), 1},
  };
  for (const auto& c : cases) {
    {
      ArchiveWriter w(archive);
      // 20000 bytes need two blocks of 16384, so the file's data spans more than one block.
      w.AddFile(target, SampleContent(20000), kStored, c.options);
      // This file must never appear, since the run stops at the first failure.
      // ExpectTargetUntouched checks this through the folder listing.
      w.AddFile(dir / "out\\b.txt", "next file", kStored);
    }
    // The log is cleared so that each case's event order is checked on its own.
    log.lines.clear();
    log.Bind(backup);

    EXPECT_FALSE(backup.Restore(archive, "")) << c.what;

    EXPECT_EQ(backup.ErrorCode(), c.code) << c.what;
    ASSERT_GE(log.lines.size(), 3u) << c.what;
    EXPECT_EQ(log.lines.front(), "restore out\\a.txt yes") << c.what;
    // The closing progress, with no file and 100 percent, comes before OnError, even when the run
    // fails.
    EXPECT_THAT(std::vector<std::string>(log.lines.end() - 2, log.lines.end()),
                ElementsAre("progress - 100", "error " + std::to_string(c.code) + " " +
                                                  BackupErrorText(c.code)))
        << c.what;
    // OnFileRestored is never raised for a file whose data failed.
    for (const auto& line : log.lines) {
      EXPECT_NE(line.rfind("restored", 0), 0u) << c.what << ": " << line;
    }
    ExpectTargetUntouched();
  }
}

// A refused file's data is read past rather than inflated. A bad signature or an oversized block
// still throws, but a corrupt zlib stream is never opened, so the run returns.
TEST_F(BackupFaults, DamagedDataOfAFileReadPastIsAnArchiveError) {
  struct Case {
    FileOptions options;
    const char* message;  // "" when the damage goes unseen: the data is not inflated
  };
  const Case cases[] = {
      {DataIn(BlockKind::Zlib, 16384, DataFault::BadSignature), "Invalid archive type"},
      {DataIn(BlockKind::Stored, 16385), "Invalid archive type"},
      {DataIn(BlockKind::Stored, 16384, DataFault::CutOff), "Cannot read archive"},
      {DataIn(BlockKind::Zlib, 16384, DataFault::CorruptZlib), ""},
  };
  // Refusing every file makes the reader skip each file's data.
  backup.OnRestoreFile = [](TBackupFile&, std::string&, int32_t, bool& doRestore) {
    doRestore = false;
  };
  for (const auto& c : cases) {
    {
      ArchiveWriter w(archive);
      w.AddFile(target, SampleContent(20000), kStored, c.options);
    }
    EXPECT_EQ(ArchiveErrorOf(backup, archive), c.message);
  }
  ExpectTargetUntouched();
}

TEST_F(BackupFaults, BlockLengthOfIntMinIsDamageNotAnOverflow) {
  Bytes b;
  b.Text("t").I32(1).I32(0);
  // A block length of INT_MIN. The same archive is checked twice: restored it is error 6 with
  // events, and read past it is an archive error.
  b.Text(target).I32(kStored).Signature().I32(INT_MIN).I32(0).I32(0);
  log.Bind(backup);
  EXPECT_FALSE(backup.Restore(WriteArchive(b), ""));
  EXPECT_THAT(log.lines, ElementsAre("restore out\\a.txt yes", "progress - 100",
                                     "error 6 Compression error"));
  ExpectTargetUntouched();

  backup.OnRestoreFile = [](TBackupFile&, std::string&, int32_t, bool& doRestore) {
    doRestore = false;
  };
  EXPECT_EQ(ArchiveErrorOf(backup, archive), "Invalid archive type");
}

TEST_F(BackupFaults, BlocksOfExactly16384BytesPass) {
  // Two blocks of exactly kBlockSize sit on the boundary that 16385 crosses in the cases above.
  const std::string content = SampleContent(2 * 16384, 9);
  for (BlockKind kind : {BlockKind::Zlib, BlockKind::Stored}) {
    {
      ArchiveWriter w(archive);
      w.AddFile(target, content, kStored, {kind, 16384});
    }
    EXPECT_TRUE(backup.Restore(archive, ""));
    EXPECT_EQ(ReadFile(target), content);
  }
}

TEST_F(BackupFaults, TargetFolderThatCannotBeCreatedFailsTheFile) {
  // A file stands where the target's folder must be made. Error 1 stops the run, so b.txt is never
  // written.
  WriteFile(dir / "blocker", "a file where a folder should be");
  {
    ArchiveWriter w(archive);
    w.AddFile(dir / "blocker\\a.txt", "a", kStored);
    w.AddFile(dir / "b.txt", "b", kStored);
  }
  log.Bind(backup);
  EXPECT_FALSE(backup.Restore(archive, ""));
  EXPECT_THAT(log.lines, ElementsAre("restore blocker\\a.txt yes", "progress - 100",
                                     "error 1 Cannot read file"));
  EXPECT_FALSE(FileExists(dir / "b.txt"));
}

TEST_F(BackupFaults, TargetWithoutFolderFailsTheFile) {
  {
    ArchiveWriter w(archive);
    // A stored name without any folder part fails the same way.
    w.AddFile("a.txt", "a", kStored);
  }
  log.Bind(backup);
  EXPECT_FALSE(backup.Restore(archive, ""));
  EXPECT_THAT(log.lines, ElementsAre("restore a.txt yes", "progress - 100",
                                     "error 1 Cannot read file"));
}

TEST_F(BackupFaults, TargetThatIsAFolderIsNotReplaced) {
  std::filesystem::create_directories(ToFsPath(dir / "out\\folder\\inner"));
  {
    ArchiveWriter w(archive);
    w.AddFile(dir / "out\\folder", "x", kStored);
  }
  log.Bind(backup);
  EXPECT_FALSE(backup.Restore(archive, ""));
  EXPECT_EQ(log.lines.back(), "error 1 Cannot read file");
  EXPECT_TRUE(std::filesystem::is_directory(ToFsPath(dir / "out\\folder\\inner")));
  // Only a.txt and the folder remain: no temporary was left beside the folder.
  EXPECT_THAT(FolderListing(dir / "out"), ElementsAre("a.txt", "folder"));
}

// Writes that fail as on a full disk.
class FullDisk : public BackupFileSystem {
 public:
  std::unique_ptr<std::iostream> CreateOutput(const std::string& path) override {
    // The base creates the real file so the path exists as it would on a full disk; its stream is
    // dropped at once. A null from the base, a file that cannot be created, is passed on.
    if (!BackupFileSystem::CreateOutput(path)) return nullptr;  // the file exists, as on disk
    return std::make_unique<std::iostream>(&buffer_);
  }

 private:
  struct RefusingBuffer : std::streambuf {
    // A plain streambuf has no put area, so every byte written goes to overflow. Returning eof
    // there makes the stream fail on its first write.
    int_type overflow(int_type) override { return traits_type::eof(); }
  } buffer_;
};

TEST_F(BackupFaults, FailingWriteIsCannotReadFileAndLeavesNoTrace) {
  FullDisk fs;
  TBackupFile onFullDisk(fs);
  {
    ArchiveWriter w(archive);
    w.AddFile(target, SampleContent(1000), kStored);
  }
  log.Bind(onFullDisk);
  EXPECT_FALSE(onFullDisk.Restore(archive, ""));
  // A failed write reports error 1, the same code as an unreadable file.
  EXPECT_THAT(log.lines, ElementsAre("restore out\\a.txt yes", "progress - 100",
                                     "error 1 Cannot read file"));
  ExpectTargetUntouched();
}

TEST_F(BackupFaults, NamesThatWouldLeaveTheDestinationAreRefused) {
  const std::string names[] = {
      "C:\\..\\evil.txt",
      "C:\\Data\\..\\..\\evil.txt",
      "C:\\Data\\D:\\evil.txt",
      "C:\\Data/../../evil.txt",
      "C:\\Data\\",
  };
  const std::string dest = dir / "dest\\deeper";
  for (bool fullPath : {true, false}) {
    for (const auto& name : names) {
      // Without full path, only the names with a forward slash or a trailing backslash are tried.
      if (!fullPath && name.find('/') == std::string::npos && name.back() != '\\') continue;
      {
        ArchiveWriter w(archive);
        w.AddFile(name, "evil", kStored);
      }
      backup.SetRestoreFullPath(fullPath);
      log.lines.clear();
      log.Bind(backup);
      EXPECT_FALSE(backup.Restore(archive, dest)) << name;
      // There is no "restore" line: the name is refused before OnRestoreFile is raised.
      EXPECT_THAT(log.lines, ElementsAre("progress - 100", "error 1 Cannot read file")) << name;
    }
  }
  EXPECT_FALSE(FileExists(dir / "evil.txt"));
  EXPECT_FALSE(FileExists(dir / "dest\\evil.txt"));
  // Not even the destination folder is made for a refused name.
  EXPECT_FALSE(std::filesystem::exists(ToFsPath(dest)));
}

// The names are a device as the file name, a device as a folder, and a device name with a trailing
// space and dot.
TEST_F(BackupFaults, ATargetNamingADeviceFailsTheFileAndWritesNothing) {
  // Without a destination the stored path (or what the handler makes of it,
  // the script's target) is the target: a device part is refused all the same.
  for (const std::string name : {"out\\nul.txt", "out\\COM1\\a.log", "out\\Aux ."}) {
    {
      ArchiveWriter w(archive);
      w.AddFile(dir / name, "to a device", kStored);
      w.AddFile(dir / "out\\b.txt", "b", kStored);
    }
    log.lines.clear();
    log.Bind(backup);
    EXPECT_FALSE(backup.Restore(archive, "")) << name;
    EXPECT_THAT(log.lines, ElementsAre("restore " + name + " yes", "progress - 100", "error 1 Cannot read file"))
        << name;
    EXPECT_FALSE(FileExists(dir / "out\\b.txt")) << name;
  }
  ExpectTargetUntouched();
}

TEST_F(BackupFaults, CancelInsideAFileKeepsTheOldTarget) {
  {
    ArchiveWriter w(archive);
    w.AddFile(target, SampleContent(40000), kStored);
    w.AddFile(dir / "out\\b.txt", "b", kStored);
  }
  log.Bind(backup);
  // Cancels at the first progress that names a file. That progress comes after the first block:
  // 16384 of a.txt's 40000 bytes, reported as 41.
  backup.OnProgress = [&](TBackupFile&, const std::string& f, TPercentage p, bool& continueRun) {
    log.lines.push_back("progress " + log.Rel(f) + " " + std::to_string(p));
    if (!f.empty()) continueRun = false;
  };
  EXPECT_FALSE(backup.Restore(archive, ""));
  // Cancelling is not an error: ErrorCode stays 0 and OnError is not raised.
  EXPECT_EQ(backup.ErrorCode(), 0);
  EXPECT_THAT(log.lines,
              ElementsAre("restore out\\a.txt yes", "progress out\\a.txt 41", "progress - 100"));
  ExpectTargetUntouched();
}

TEST_F(BackupFaults, CancelInsideANewFileLeavesNothingWhereNothingWas) {
  const std::string fresh = dir / "out\\new.txt";
  {
    ArchiveWriter w(archive);
    w.AddFile(fresh, SampleContent(40000), kStored);
  }
  backup.OnProgress = [&](TBackupFile&, const std::string& f, TPercentage, bool& continueRun) {
    if (!f.empty()) continueRun = false;
  };
  EXPECT_FALSE(backup.Restore(archive, ""));
  // A cancelled new file leaves neither the file nor its temporary behind.
  EXPECT_FALSE(FileExists(fresh));
  EXPECT_THAT(FolderListing(dir / "out"), ElementsAre("a.txt"));  // the fixture's own target only
  ExpectTargetUntouched();
}

TEST_F(BackupFaults, CancelAfterTheLastBlockKeepsTheFinishedFile) {
  {
    ArchiveWriter w(archive);
    w.AddFile(target, "complete", kStored);
    w.AddFile(dir / "out\\b.txt", "b", kStored);
  }
  int calls = 0;
  backup.OnProgress = [&](TBackupFile&, const std::string&, TPercentage, bool& continueRun) {
    if (++calls == 2) continueRun = false;  // at the end of a.txt's data
  };
  EXPECT_FALSE(backup.Restore(archive, ""));
  EXPECT_EQ(ReadFile(target), "complete");
  // The finished file took its target's place and was dated with its stored time before the cancel
  // stopped the run.
  EXPECT_EQ(DefaultBackupFileSystem().FileAge(target), kStored);
  EXPECT_FALSE(FileExists(dir / "out\\b.txt"));
}

TEST_F(BackupFaults, HandlerCannotResumeARunThatFailed) {
  {
    ArchiveWriter w(archive);
    FileOptions corrupt;
    corrupt.fault = DataFault::CorruptZlib;
    w.AddFile(target, SampleContent(40000), kStored, corrupt);
    w.AddFile(dir / "out\\b.txt", "b", kStored);
  }
  log.Bind(backup);
  backup.OnProgress = [&](TBackupFile&, const std::string& f, TPercentage p, bool& continueRun) {
    log.lines.push_back("progress " + log.Rel(f) + " " + std::to_string(p));
    // Setting continueRun back to true does not resume a run that failed. b.txt is never written,
    // and the error still comes after the closing progress.
    continueRun = true;
  };
  EXPECT_FALSE(backup.Restore(archive, ""));
  // The damaged block still counts what it yielded.
  EXPECT_THAT(log.lines, ElementsAre("restore out\\a.txt yes", "progress out\\a.txt 41",
                                     "progress - 100", "error 6 Compression error"));
  EXPECT_FALSE(FileExists(dir / "out\\b.txt"));
}

TEST_F(BackupFaults, WithoutOnErrorTheErrorGoesToTheDialogOnce) {
  {
    ArchiveWriter w(archive);
    FileOptions bad;
    bad.fault = DataFault::BadSignature;
    w.AddFile(target, "x", kStored, bad);
  }
  std::vector<std::string> shown;
  backup.ShowErrorDialog = [&](const std::string& text) { shown.push_back(text); };
  EXPECT_FALSE(backup.Restore(archive, ""));
  // Without OnError, the error text goes to ShowErrorDialog exactly once.
  EXPECT_THAT(shown, ElementsAre("Cannot read file"));

  backup.ShowErrorDialog = nullptr;
  // With no dialog bound, the error goes nowhere and Restore still just returns false.
  EXPECT_FALSE(backup.Restore(archive, ""));  // nobody to tell: still just false
}

}  // namespace
}  // namespace kv::installer::test
