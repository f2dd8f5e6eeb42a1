// Archives split across volumes: the disk prompt, continued files appended
// to, and what a cancelled prompt leaves behind.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BackupTestSupport.h"

namespace kv::installer::test {
namespace {

using ::testing::ElementsAre;

// Each test writes data1.dat into the fixture's folder, with further volumes beside it, and
// restores into that same folder, so restored files and volumes show up in one listing.
class BackupVolumes : public ::testing::Test {
 protected:
  // Volumes of at most 1000 bytes; files in stored blocks of 300 bytes. The
  // stored names are short and fixed (restored into the test folder), so the
  // first volume holds three blocks of the first file.
  std::vector<std::string> Write(const std::vector<std::pair<std::string, std::string>>& files,
                                 FileOptions options = DataIn(BlockKind::Stored, 300)) {
    ArchiveOptions archiveOptions;
    archiveOptions.volumeSize = 1000;
    ArchiveWriter w(archive, archiveOptions);
    for (const auto& [name, content] : files) w.AddFile(name, content, kStored, options);
    // Finish hands back the volume paths in order; tests check their count and that the second is
    // data1.002.
    return w.Finish();
  }

  TempFolder dir;
  TBackupFile backup;
  EventLog log{dir};
  std::string archive = dir / "data1.dat";
};

TEST_F(BackupVolumes, FileSplitAcrossTwoVolumesIsAppendedAndReportedPerPart) {
  const std::string a = std::string(600, 'a') + std::string(600, 'A');
  const auto volumes = Write({{"a.txt", a}, {"b.txt", "bbb"}});
  ASSERT_EQ(volumes.size(), 2u);
  EXPECT_EQ(volumes[1], dir / "data1.002");
  log.Bind(backup);

  // Percentages run over all 1203 bytes: 300, 600 and 900 bytes give 25, 50 and 75 (900/1203 is
  // about 74.8). Each part ends with its last percentage repeated before its restored event, whose
  // stream holds the file so far: 900 bytes, then 1200 after disk 2. The closing "progress - 100"
  // carries an empty file name.
  EXPECT_TRUE(backup.Restore(archive, dir.Path()));

  EXPECT_EQ(ReadFile(dir / "a.txt"), a);
  EXPECT_EQ(ReadFile(dir / "b.txt"), "bbb");
  // The file, appended to across two volumes, still carries the stored time.
  EXPECT_EQ(DefaultBackupFileSystem().FileAge(dir / "a.txt"), kStored);
  // 1203 bytes in all.
  EXPECT_THAT(log.lines,
              ElementsAre("restore a.txt yes", "progress a.txt 25", "progress a.txt 50",
                          "progress a.txt 75", "progress a.txt 75", "restored a.txt 900",
                          "disk 2", "progress a.txt 100", "progress a.txt 100",
                          "restored a.txt 1200", "restore b.txt yes", "progress b.txt 100",
                          "progress b.txt 100", "restored b.txt 3", "progress - 100"));
  // No temporary file is left beside the restored files and the two volumes.
  EXPECT_THAT(FolderListing(dir.Path()),
              ElementsAre("a.txt", "b.txt", "data1.002", "data1.dat"));
}

TEST_F(BackupVolumes, FileSpanningThreeVolumesIsOfferedOnceAndRestoredInThreeParts) {
  const std::string big = SampleContent(2400, 5);
  // 2400 bytes make eight 300-byte blocks, which need three volumes.
  const auto volumes = Write({{"big.bin", big}, {"tail.txt", "t"}});
  ASSERT_EQ(volumes.size(), 3u);
  std::vector<std::string> restored;
  std::vector<int> disks;
  int offered = 0;
  // Leaving doRestore untouched restores the file; the count of 2 shows the question comes once
  // per file, while OnFileRestored fires for each of big.bin's three parts.
  backup.OnRestoreFile = [&](TBackupFile&, std::string&, int32_t, bool&) { ++offered; };
  backup.OnFileRestored = [&](TBackupFile&, std::string& f, std::iostream&) {
    restored.push_back(log.Rel(f));
  };
  backup.OnNeedDisk = [&](TBackupFile&, uint16_t disk, bool&) { disks.push_back(disk); };

  EXPECT_TRUE(backup.Restore(archive, dir.Path()));

  EXPECT_EQ(ReadFile(dir / "big.bin"), big);
  EXPECT_EQ(ReadFile(dir / "tail.txt"), "t");
  EXPECT_EQ(offered, 2);
  EXPECT_THAT(restored, ElementsAre("big.bin", "big.bin", "big.bin", "tail.txt"));
  // Volumes are asked for in order, once each.
  EXPECT_THAT(disks, ElementsAre(2, 3));
}

TEST_F(BackupVolumes, ZlibBlocksAndFileListCrossVolumesToo) {
  ArchiveOptions archiveOptions;
  // Six files of 15000 to 20000 bytes and a file list of 200 names of 100 bytes against 8000-byte
  // volumes make more than three volumes, so compressed blocks and the list itself are split.
  archiveOptions.volumeSize = 8000;
  std::vector<std::string> names;
  std::vector<std::string> contents;
  {
    ArchiveWriter w(archive, archiveOptions);
    for (int i = 0; i < 6; ++i) {
      names.push_back("f" + std::to_string(i));
      contents.push_back(SampleContent(15000 + 1000 * i, i));
      w.AddFile(names.back(), contents.back(), kStored);
    }
    w.AddFileList(std::vector<std::string>(200, std::string(100, 'n')));
    EXPECT_GT(w.Finish().size(), 3u);
  }
  // A handler that leaves continueRun alone lets the run go on, every volume being in place
  // already.
  backup.OnNeedDisk = [](TBackupFile&, uint16_t, bool&) {};
  EXPECT_TRUE(backup.Restore(archive, dir.Path()));
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(ReadFile(dir / names[i]), contents[i]) << i;
}

TEST_F(BackupVolumes, DiskIsAskedForEvenWhenTheVolumeIsAlreadyThere) {
  Write({{"a.txt", std::string(1200, 'a')}});
  // With no disk handler the reader falls back to the OK/Cancel dialog, and it asks for disk 2
  // although data1.002 already sits beside data1.dat.
  backup.OnNeedDisk = nullptr;
  std::vector<std::string> prompts;
  backup.AskOkCancelDialog = [&](const std::string& text) {
    prompts.push_back(text);
    return true;
  };
  EXPECT_TRUE(backup.Restore(archive, dir.Path()));
  EXPECT_THAT(prompts, ElementsAre("Please insert disk 2 and click OK to continue."));
}

TEST_F(BackupVolumes, PromptRepeatsUntilTheVolumeAppears) {
  Write({{"a.txt", std::string(1200, 'a')}});
  const auto hidden = ToFsPath(dir / "hidden.002");
  // With volume 2 moved away the reader prompts again each time it finds no data1.002; the third
  // prompt puts it back and the run completes.
  std::filesystem::rename(ToFsPath(dir / "data1.002"), hidden);
  int asked = 0;
  backup.OnNeedDisk = [&](TBackupFile&, uint16_t disk, bool&) {
    EXPECT_EQ(disk, 2);
    if (++asked == 3) std::filesystem::rename(hidden, ToFsPath(dir / "data1.002"));
  };
  EXPECT_TRUE(backup.Restore(archive, dir.Path()));
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(ReadFile(dir / "a.txt"), std::string(1200, 'a'));
}

TEST_F(BackupVolumes, CancelledPromptStopsWithoutErrorAndLeavesTheTargetAsItWas) {
  WriteFile(dir / "a.txt", "previous version");
  Write({{"a.txt", std::string(1200, 'a')}, {"b.txt", "b"}});
  log.Bind(backup);
  backup.OnNeedDisk = [&](TBackupFile&, uint16_t disk, bool& continueRun) {
    log.lines.push_back("disk " + std::to_string(disk));
    // Clearing continueRun cancels the run at disk 2.
    continueRun = false;
  };

  EXPECT_FALSE(backup.Restore(archive, dir.Path()));

  // A cancel is no error: the code stays 0 and the log still ends with the closing "progress -
  // 100".
  EXPECT_EQ(backup.ErrorCode(), 0);
  EXPECT_THAT(log.lines,
              ElementsAre("restore a.txt yes", "progress a.txt 25", "progress a.txt 50",
                          "progress a.txt 75", "progress a.txt 75", "restored a.txt 900", "disk 2",
                          "progress - 100"));
  // The first part's 900 bytes never replace the previous a.txt, b.txt is never reached and no
  // temporary file remains.
  EXPECT_EQ(ReadFile(dir / "a.txt"), "previous version");
  EXPECT_FALSE(FileExists(dir / "b.txt"));
  EXPECT_THAT(FolderListing(dir.Path()), ElementsAre("a.txt", "data1.002", "data1.dat"));
}

TEST_F(BackupVolumes, WithoutAnyoneToAskTheRunStops) {
  Write({{"a.txt", std::string(1200, 'a')}});
  // With the disk event cleared and no dialog set by the test, nothing answers the prompt, so the
  // run ends as a cancel does: false, code 0, no a.txt.
  backup.OnNeedDisk = nullptr;
  EXPECT_FALSE(backup.Restore(archive, dir.Path()));
  EXPECT_EQ(backup.ErrorCode(), 0);
  EXPECT_FALSE(FileExists(dir / "a.txt"));
}

TEST_F(BackupVolumes, RefusedFileIsReadPastInTheNextVolumeToo) {
  Write({{"a.txt", std::string(1200, 'a')}, {"b.txt", "bb"}});
  // a.txt is refused yet still spans into volume 2, so disk 2 is needed before b.txt can be
  // reached.
  backup.OnNeedDisk = [](TBackupFile&, uint16_t, bool&) {};
  backup.OnRestoreFile = [](TBackupFile&, std::string& f, int32_t, bool& doRestore) {
    doRestore = f.find("b.txt") != std::string::npos;
  };
  std::vector<int> percents;
  // Skipped bytes give no progress calls.
  backup.OnProgress = [&](TBackupFile&, const std::string&, TPercentage p, bool&) {
    percents.push_back(p);
  };
  EXPECT_TRUE(backup.Restore(archive, dir.Path()));
  EXPECT_FALSE(FileExists(dir / "a.txt"));
  EXPECT_EQ(ReadFile(dir / "b.txt"), "bb");
  EXPECT_EQ(percents, (std::vector<int>{0, 0, 100}));  // 2 of 1202 bytes, then the final call
}

TEST_F(BackupVolumes, FailedContinuationLeavesTheTargetAsItWas) {
  WriteFile(dir / "a.txt", "previous version");
  FileOptions options;
  options.blocks = BlockKind::Zlib;
  options.blockContent = 300;
  options.level = 0;  // stored deflate: the blocks stay big enough to split
  {
    ArchiveOptions archiveOptions;
    archiveOptions.volumeSize = 1000;
    ArchiveWriter w(archive, archiveOptions);
    // 1200 bytes in zlib blocks of 300 source bytes carry on into data1.002, as in the stored
    // case.
    w.AddFile("a.txt", SampleContent(1200), kStored, options);
  }
  // Damage the continued data's first block: its last byte is part of the Adler-32.
  {
    std::fstream v(ToFsPath(dir / "data1.002"), std::ios::binary | std::ios::in | std::ios::out);
    char lengthBytes[4];
    // The second volume's first block has its Int32 length at offset 4 and its data from offset 8;
    // only the two low length bytes are combined, enough for a block near 300 bytes.
    v.seekg(4);
    v.read(lengthBytes, 4);
    const int32_t length = static_cast<unsigned char>(lengthBytes[0]) |
                           static_cast<unsigned char>(lengthBytes[1]) << 8;
    v.seekg(8 + length - 1);
    const char last = static_cast<char>(v.get());
    v.seekp(8 + length - 1);
    // Flipping every bit of that byte makes zlib's check fail on the continued part.
    v.put(static_cast<char>(last ^ 0xFF));
  }
  log.Bind(backup);
  EXPECT_FALSE(backup.Restore(archive, dir.Path()));
  // The damaged continuation ends the run with code 6 and an error event last in the log, while
  // the previous a.txt stays untouched and no temporary file remains.
  EXPECT_EQ(backup.ErrorCode(), 6);
  EXPECT_EQ(log.lines.back(), "error 6 Compression error");
  EXPECT_EQ(ReadFile(dir / "a.txt"), "previous version");
  EXPECT_THAT(FolderListing(dir.Path()), ElementsAre("a.txt", "data1.002", "data1.dat"));
}

TEST_F(BackupVolumes, WrongSignatureOfContinuedDataIsAnInvalidArchive) {
  WriteFile(dir / "a.txt", "previous version");
  FileOptions options = DataIn(BlockKind::Stored, 300);
  options.fault = DataFault::BadContinuedSignature;
  // The writer applies the fault to the continued part of a.txt.
  Write({{"a.txt", std::string(1200, 'a')}}, options);
  backup.OnNeedDisk = [](TBackupFile&, uint16_t, bool&) {};
  // A bad signature is thrown out of Restore as BackupArchiveError rather than reported through
  // ErrorCode.
  try {
    backup.Restore(archive, dir.Path());
    FAIL() << "no exception";
  } catch (const BackupArchiveError& e) {
    EXPECT_STREQ(e.what(), "Invalid archive type");
  }
  EXPECT_EQ(ReadFile(dir / "a.txt"), "previous version");
  EXPECT_THAT(FolderListing(dir.Path()), ElementsAre("a.txt", "data1.002", "data1.dat"));
}

}  // namespace
}  // namespace kv::installer::test
