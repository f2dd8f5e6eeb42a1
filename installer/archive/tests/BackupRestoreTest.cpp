// Restoring whole archives: the per-file gate, the handlers' say, the target
// rules, progress, the component's settings and error texts.

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BackupTestSupport.h"

namespace kv::installer::test {
namespace {

using ::testing::ElementsAre;

class BackupRestore : public ::testing::Test {
 protected:
  TempFolder dir;
  TBackupFile backup;
  EventLog log{dir};
  // Every test writes and reads this one archive inside the temp folder.
  std::string archive = dir / "data1.dat";
};

TEST_F(BackupRestore, RestoresEveryFileOfASingleVolumeWithEventsInOrder) {
  const std::string a = SampleContent(40000, 1);
  const std::string b = SampleContent(100, 2);
  {
    // The writer lives in its own block so its scope ends before the archive is read.
    ArchiveWriter w(archive);
    w.AddFile(dir / "prog\\a.bin", a, kStored);
    w.AddFile(dir / "prog\\sub\\b.txt", b, kStored, {BlockKind::Stored});
    w.AddFileList({"a.bin", "b.txt"});
  }
  log.Bind(backup);

  EXPECT_TRUE(backup.Restore(archive, ""));

  EXPECT_EQ(ReadFile(dir / "prog\\a.bin"), a);
  EXPECT_EQ(ReadFile(dir / "prog\\sub\\b.txt"), b);
  // 40100 bytes in all: a.bin in blocks of 16384, 16384 and 7232, then b.txt.
  EXPECT_THAT(log.lines,
              ElementsAre("restore prog\\a.bin yes", "progress prog\\a.bin 41",
                          "progress prog\\a.bin 82", "progress prog\\a.bin 100",
                          "progress prog\\a.bin 100", "restored prog\\a.bin 40000",
                          "restore prog\\sub\\b.txt yes", "progress prog\\sub\\b.txt 100",
                          "progress prog\\sub\\b.txt 100", "restored prog\\sub\\b.txt 100",
                          "progress - 100"));
  // The file list entry adds nothing to the folder.
  EXPECT_THAT(FolderListing(dir / "prog"), ElementsAre("a.bin", "sub"));
}

TEST_F(BackupRestore, ExistingTargetIsReplacedWhole) {
  const std::string target = dir / "a.txt";
  WriteFile(target, std::string(5000, 'x'));
  {
    ArchiveWriter w(archive);
    w.AddFile(target, "short", kStored);
  }
  // The 5000-byte old file must not keep a tail after the 5-byte content.
  EXPECT_TRUE(backup.Restore(archive, ""));
  EXPECT_EQ(ReadFile(target), "short");
}

// A missing target is written under its own name; an existing one is written to the target name
// plus ".~kv" and swapped in afterwards.
TEST_F(BackupRestore, ANewFileIsWrittenInPlaceAndAnExistingOneBesideItsTarget) {
  const std::string fresh = dir / "out\\new.txt", old = dir / "out\\old.txt";
  WriteFile(old, "before");
  {
    ArchiveWriter w(archive);
    w.AddFile(fresh, "new content", kStored);
    w.AddFile(old, "replaced", kStored);
  }
  // What the folder holds while each file's data is still open.
  std::vector<std::vector<std::string>> whileWriting;
  std::vector<std::string> oldWhileWriting;
  // The handler runs while the file's data is still open, before the new file replaces the old
  // one.
  backup.OnFileRestored = [&](TBackupFile&, std::string&, std::iostream&) {
    whileWriting.push_back(FolderListing(dir / "out"));
    oldWhileWriting.push_back(ReadFile(old));
  };
  EXPECT_TRUE(backup.Restore(archive, ""));
  ASSERT_EQ(whileWriting.size(), 2u);
  EXPECT_THAT(whileWriting[0], ElementsAre("new.txt", "old.txt"));  // no second name for a new file
  EXPECT_THAT(whileWriting[1], ElementsAre("new.txt", "old.txt", "old.txt.~kv"));
  EXPECT_EQ(oldWhileWriting[1], "before");  // the old file stays whole until the new one is
  EXPECT_EQ(ReadFile(fresh), "new content");
  EXPECT_EQ(ReadFile(old), "replaced");
  EXPECT_EQ(DefaultBackupFileSystem().FileAge(fresh), kStored);
  // After the run the ".~kv" name is gone.
  EXPECT_THAT(FolderListing(dir / "out"), ElementsAre("new.txt", "old.txt"));
}

// The file system's answers, and the names the reader asked about.
class AskedFileSystem : public BackupFileSystem {
 public:
  // Records every path the reader checks, then answers as the base file system would.
  bool IsFile(const std::string& path) override {
    asked.push_back(path);
    return BackupFileSystem::IsFile(path);
  }
  std::vector<std::string> asked;
};

// TargetStands tells the reader whether the target exists, in place of its own IsFile query, but
// only when given for the exact name about to be written.
TEST_F(BackupRestore, TheHandlersAnswerWhetherItsTargetStandsDecidesWhereTheFileIsWritten) {
  struct Case {
    const char* what;
    bool answered, forTheTarget, stands;
    bool writtenBeside, readerAsks;
  };
  const Case cases[] = {
      {"no answer: the reader asks", false, false, false, false, true},
      {"stands: beside the target, not asked again", true, true, true, true, false},
      {"free: in place, not asked again", true, true, false, false, false},
      {"an answer for another name is not taken", true, false, true, false, true},
  };
  const std::string target = dir / "out\\a.txt";
  {
    ArchiveWriter w(archive);
    w.AddFile(target, "content", kStored);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with no out folder, so the target is new and only a "stands" answer makes
    // the reader write beside it.
    std::filesystem::remove_all(ToFsPath(dir / "out"));
    AskedFileSystem fs;
    TBackupFile reader(fs);
    reader.OnRestoreFile = [&](TBackupFile& sender, std::string& name, int32_t, bool&) {
      // Answering for name plus ".other" must not count as an answer for the target.
      if (c.answered) sender.TargetStands(c.forTheTarget ? name : name + ".other", c.stands);
    };
    std::vector<std::string> whileWriting;
    reader.OnFileRestored = [&](TBackupFile&, std::string&, std::iostream&) {
      whileWriting = FolderListing(dir / "out");
    };
    EXPECT_TRUE(reader.Restore(archive, ""));
    // While writing, the folder holds one name: the ".~kv" one when told the target stands,
    // otherwise the target itself.
    EXPECT_EQ(whileWriting, std::vector<std::string>{c.writtenBeside ? "a.txt.~kv" : "a.txt"});
    EXPECT_EQ(std::count(fs.asked.begin(), fs.asked.end(), target) > 0, c.readerAsks);
    EXPECT_EQ(ReadFile(target), "content");
  }
}

struct GateCase {
  TRestoreMode mode;
  // Verdicts for a target that is missing, older, of the same time, newer.
  bool missing, older, same, newer;
};

// rmAll restores every file, rmNoOverwrite only a missing one, rmNewer a missing or older one,
// rmExisting only a present one, rmExistingNewer only a present older one; a target with the same
// time counts as not older.
TEST_F(BackupRestore, RestoreModeGatesEachFileByExistenceAndAge) {
  const GateCase cases[] = {
      {TRestoreMode::rmAll, true, true, true, true},
      {TRestoreMode::rmNoOverwrite, true, false, false, false},
      {TRestoreMode::rmNewer, true, true, false, false},
      {TRestoreMode::rmExisting, false, true, true, true},
      {TRestoreMode::rmExistingNewer, false, true, false, false},
  };
  // These stamps lie on either side of kStored, the time the writer stores; "same" is stamped with
  // kStored exactly.
  const int32_t older = ArchiveWriter::DosTime(2023, 1, 2, 3, 4, 6);
  const int32_t newer = ArchiveWriter::DosTime(2025, 1, 2, 3, 4, 6);
  {
    ArchiveWriter w(archive);
    for (const char* name : {"missing", "older", "same", "newer"}) {
      w.AddFile(dir / (std::string("t\\") + name), "new", kStored);
    }
  }
  for (const auto& c : cases) {
    // Each mode starts from the same three old targets and no "missing" file.
    std::filesystem::remove_all(ToFsPath(dir / "t"));
    WriteFile(dir / "t\\older", "old");
    WriteFile(dir / "t\\same", "old");
    WriteFile(dir / "t\\newer", "old");
    auto& fs = DefaultBackupFileSystem();
    fs.SetDosTime(dir / "t\\older", older);
    fs.SetDosTime(dir / "t\\same", kStored);
    fs.SetDosTime(dir / "t\\newer", newer);
    log.lines.clear();
    log.Bind(backup);
    backup.SetRestoreMode(c.mode);

    EXPECT_TRUE(backup.Restore(archive, ""));

    auto yes = [](bool v) { return std::string(v ? " yes" : " no"); };
    // Superset because the log also holds progress and restored lines; the yes or no shown is the
    // gate's verdict.
    EXPECT_THAT(std::vector<std::string>(log.lines.begin(), log.lines.end()),
                ::testing::IsSupersetOf({"restore t\\missing" + yes(c.missing),
                                         "restore t\\older" + yes(c.older),
                                         "restore t\\same" + yes(c.same),
                                         "restore t\\newer" + yes(c.newer)}))
        << static_cast<int>(c.mode);
    EXPECT_EQ(FileExists(dir / "t\\missing"), c.missing);
    EXPECT_EQ(ReadFile(dir / "t\\older"), c.older ? "new" : "old");
    EXPECT_EQ(ReadFile(dir / "t\\same"), c.same ? "new" : "old");
    EXPECT_EQ(ReadFile(dir / "t\\newer"), c.newer ? "new" : "old");
  }
}

// The handler gets the stored name and time before the gate acts, and can redirect the target,
// refuse the file or overrule rmNoOverwrite's "no" for kept.txt.
TEST_F(BackupRestore, RestoreFileHandlerChoosesTargetAndVerdict) {
  WriteFile(dir / "kept.txt", "old");
  {
    ArchiveWriter w(archive);
    w.AddFile("C:\\Build\\one.txt", "1", kStored);
    w.AddFile("C:\\Build\\two.txt", "2", kStored);
    w.AddFile(dir / "kept.txt", "3", kStored);
  }
  backup.SetRestoreMode(TRestoreMode::rmNoOverwrite);
  backup.OnRestoreFile = [&](TBackupFile&, std::string& file, int32_t time, bool& doRestore) {
    EXPECT_EQ(time, kStored);
    if (file == "C:\\Build\\one.txt") file = dir / "moved\\one.txt";
    if (file == "C:\\Build\\two.txt") doRestore = false;
    if (file == dir / "kept.txt") doRestore = true;  // overrides the gate's "no"
  };
  int restored = 0;
  int progress = 0;
  backup.OnFileRestored = [&](TBackupFile&, std::string&, std::iostream&) { ++restored; };
  backup.OnProgress = [&](TBackupFile&, const std::string&, TPercentage, bool&) { ++progress; };

  EXPECT_TRUE(backup.Restore(archive, ""));

  EXPECT_EQ(ReadFile(dir / "moved\\one.txt"), "1");
  EXPECT_EQ(ReadFile(dir / "kept.txt"), "3");
  EXPECT_EQ(restored, 2);
  EXPECT_EQ(progress, 5);  // two blocks and two ends of data, then the final call
}

TEST_F(BackupRestore, FilesRefusedByTheHandlerRaiseOnlyTheFinalProgress) {
  {
    ArchiveWriter w(archive);
    w.AddFile(dir / "a", SampleContent(30000), kStored);
    w.AddFile(dir / "b", "b", kStored, {BlockKind::Stored});
  }
  log.Bind(backup);
  // Every file is refused, so no restore, progress or restored event is raised for it.
  backup.OnRestoreFile = [](TBackupFile&, std::string&, int32_t, bool& doRestore) {
    doRestore = false;
  };
  EXPECT_TRUE(backup.Restore(archive, ""));
  EXPECT_THAT(log.lines, ElementsAre("progress - 100"));
  EXPECT_FALSE(FileExists(dir / "a"));
}

// Without a full path only the file name is kept, so both files land in plain whatever their
// folders.
TEST_F(BackupRestore, DestinationTakesTheFileNameOrWithFullPathAllButTheDrive) {
  {
    ArchiveWriter w(archive);
    w.AddFile("C:\\Data\\a.txt", "a", kStored);
    w.AddFile("D:\\Data\\Sub\\b.txt", "b", kStored);
  }
  const std::string plain = dir / "plain";
  EXPECT_TRUE(backup.Restore(archive, plain));  // no trailing backslash: one is added
  EXPECT_EQ(ReadFile(plain + "\\a.txt"), "a");
  EXPECT_EQ(ReadFile(plain + "\\b.txt"), "b");

  backup.SetRestoreFullPath(true);
  const std::string full = dir / "full\\";
  EXPECT_TRUE(backup.Restore(archive, full));
  // With a full path the drive is dropped and the stored folders are recreated under the
  // destination.
  EXPECT_EQ(ReadFile(full + "Data\\a.txt"), "a");
  EXPECT_EQ(ReadFile(full + "Data\\Sub\\b.txt"), "b");
}

// With no destination the full-path setting changes nothing: the stored name is the target.
TEST_F(BackupRestore, FullPathWithoutDestinationKeepsTheStoredName) {
  const std::string target = dir / "x\\y.txt";
  {
    ArchiveWriter w(archive);
    w.AddFile(target, "y", kStored);
  }
  backup.SetRestoreFullPath(true);
  log.Bind(backup);
  EXPECT_TRUE(backup.Restore(archive, ""));
  EXPECT_EQ(ReadFile(target), "y");
  EXPECT_EQ(log.lines.front(), "restore x\\y.txt yes");
}

TEST_F(BackupRestore, StreamHandedToFileRestoredHoldsTheWrittenData) {
  const std::string content = SampleContent(20000, 3);
  {
    ArchiveWriter w(archive);
    w.AddFile(dir / "a.bin", content, kStored);
  }
  std::string seen;
  backup.OnFileRestored = [&](TBackupFile&, std::string& file, std::iostream& stream) {
    EXPECT_EQ(file, dir / "a.bin");
    // The stream is positioned after the written data; it is rewound to read it from the start.
    stream.seekg(0);
    seen.assign(std::istreambuf_iterator<char>(stream), {});
  };
  EXPECT_TRUE(backup.Restore(archive, ""));
  EXPECT_EQ(seen, content);
  EXPECT_EQ(ReadFile(dir / "a.bin"), content);
}

struct PercentCase {
  int32_t total;
  std::vector<std::string> expected;
};

// Eight 1-byte blocks against a total of 8: k of 8 is 12.5, 25, 37.5 and so on, rounded half to
// even; the ninth value is the end of data.
TEST_F(BackupRestore, ProgressRoundsHalvesToEvenAndStaysWithin0To100) {
  const PercentCase cases[] = {
      // 12.5 -> 12, 37.5 -> 38, 62.5 -> 62, 87.5 -> 88
      {8, {"12", "25", "38", "50", "62", "75", "88", "100", "100"}},
      {4, {"25", "50", "75", "100", "100", "100", "100", "100", "100"}},
      {0, {"100", "100", "100", "100", "100", "100", "100", "100", "100"}},
      {-8, {"0", "0", "0", "0", "0", "0", "0", "0", "0"}},
  };
  for (const auto& c : cases) {
    ArchiveOptions options;
    options.totalSize = c.total;
    {
      ArchiveWriter w(archive, options);
      FileOptions one;
      one.blocks = BlockKind::Stored;
      one.blockContent = 1;
      w.AddFile(dir / "p", "12345678", kStored, one);
    }
    std::vector<std::string> percents;
    backup.OnProgress = [&](TBackupFile&, const std::string& file, TPercentage p, bool&) {
      // The empty file name marks the run's final call, left out here.
      if (!file.empty()) percents.push_back(std::to_string(p));
    };
    EXPECT_TRUE(backup.Restore(archive, ""));
    EXPECT_EQ(percents, c.expected) << c.total;
  }
}

TEST_F(BackupRestore, ProgressCountsAcrossFilesAgainstTheHeaderTotal) {
  {
    ArchiveWriter w(archive);
    w.AddFile(dir / "a", std::string(300, 'a'), kStored, {BlockKind::Stored});
    w.AddFile(dir / "b", std::string(100, 'b'), kStored, {BlockKind::Stored});
  }
  std::vector<int> percents;
  backup.OnProgress = [&](TBackupFile&, const std::string&, TPercentage p, bool&) {
    percents.push_back(p);
  };
  EXPECT_TRUE(backup.Restore(archive, ""));
  // The writer's total is 400 bytes: a's 300 give 75 twice (block and end of data), b reaches 400
  // of 400, then the final call adds one more 100.
  EXPECT_EQ(percents, (std::vector<int>{75, 75, 100, 100, 100}));
}

TEST_F(BackupRestore, EachRunStartsAfresh) {
  {
    ArchiveWriter w(archive);
    w.AddFile(dir / "a", std::string(10, 'a'), kStored, {BlockKind::Stored});
  }
  std::vector<int> percents;
  backup.OnProgress = [&](TBackupFile&, const std::string& f, TPercentage p, bool&) {
    if (!f.empty()) percents.push_back(p);
  };
  EXPECT_TRUE(backup.Restore(archive, ""));
  EXPECT_TRUE(backup.Restore(archive, ""));
  // Each run reports its one block and its end of data at 100 from the 10-byte total.
  EXPECT_EQ(percents, (std::vector<int>{100, 100, 100, 100}));
}

TEST_F(BackupRestore, MissingArchiveReturnsFalseWithoutAnyEvent) {
  log.Bind(backup);
  // A missing archive or a folder gives false before any event, not even the final progress.
  EXPECT_FALSE(backup.Restore(dir / "nope.dat", ""));
  EXPECT_FALSE(backup.Restore(dir.Path(), ""));  // a folder is not an archive
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(BackupRestore, CallingRestoreFromItsOwnHandlerIsRefused) {
  {
    ArchiveWriter w(archive);
    w.AddFile(dir / "a", "a", kStored);
  }
  backup.OnRestoreFile = [&](TBackupFile& sender, std::string&, int32_t, bool&) {
    // A nested Restore throws std::logic_error, and the outer run still completes and returns
    // true.
    EXPECT_THROW(sender.Restore(archive, ""), std::logic_error);
  };
  EXPECT_TRUE(backup.Restore(archive, ""));
}

TEST(BackupSettings, ErrorCodesHaveTheirTexts) {
  const std::pair<int, const char*> table[] = {
      {1, "Cannot read file"},
      {2, "Overwriting file failed"},
      {3, "Cannot read archive"},
      {4, "Cannot write to archive"},
      {5, "Invalid archive type"},
      {6, "Compression error"},
      {7, "Cannot create temporary file to save the file IDs"},
      {0, ""},
      {8, ""},
      {-1, ""},
  };
  // Codes 1 to 7 have texts; any other code, 0 included, gives an empty string.
  for (const auto& [code, text] : table) EXPECT_EQ(BackupErrorText(code), text) << code;
}

}  // namespace
}  // namespace kv::installer::test
