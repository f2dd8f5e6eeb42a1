// Files whose data runs over many blocks, which the reader inflates ahead on
// a second thread: the content, the events and their order must be exactly
// those of a block-by-block reader wherever the data ends, breaks off, fails
// to be written or is cancelled.

#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BackupTestSupport.h"

namespace kv::installer::test {
namespace {

using ::testing::ElementsAre;

// Small blocks make long data cheap: 64 content bytes a block.
constexpr size_t kSmallBlock = 64;
const int32_t kOld = ArchiveWriter::DosTime(2020, 1, 1, 8, 0, 0);

// The event log with runs of a file's progress lines folded into one line
// with their count ("progress out\a.bin x65"); the percentages must not go
// down within a run.
std::vector<std::string> Folded(const std::vector<std::string>& lines) {
  std::vector<std::string> folded;
  std::string run;
  int count = 0;
  int last = -1;
  const auto flush = [&] {
    if (count > 0) folded.push_back(run + " x" + std::to_string(count));
    count = 0;
    last = -1;
  };
  for (const auto& line : lines) {
    const bool fileProgress = line.rfind("progress ", 0) == 0 && line.rfind("progress - ", 0) != 0;
    if (!fileProgress) {
      flush();
      folded.push_back(line);
      continue;
    }
    const auto space = line.rfind(' ');
    const std::string head = line.substr(0, space);
    const int percent = std::stoi(line.substr(space + 1));
    if (head != run) flush();
    run = head;
    EXPECT_GE(percent, last) << line;
    last = percent;
    ++count;
  }
  flush();
  return folded;
}

class BackupLongData : public ::testing::Test {
 protected:
  void SetUp() override { PutOldTarget(); }

  void PutOldTarget() {
    WriteFile(target, "previous version");
    DefaultBackupFileSystem().SetDosTime(target, kOld);
  }

  // a.bin of the given number of blocks in the given form, then b.txt.
  std::string WriteArchive(size_t blocks, FileOptions options, unsigned seed = 1) {
    const std::string content = SampleContent(blocks * kSmallBlock, seed);
    options.blockContent = kSmallBlock;
    ArchiveWriter w(archive);
    w.AddFile(target, content, kStored, options);
    w.AddFile(dir / "out\\b.txt", "b", kStored);
    return content;
  }

  void ExpectTargetUntouched() {
    EXPECT_EQ(ReadFile(target), "previous version");
    EXPECT_EQ(DefaultBackupFileSystem().FileAge(target), kOld);
    EXPECT_THAT(FolderListing(dir / "out"), ElementsAre("a.bin"));
  }

  TempFolder dir;
  TBackupFile backup;
  EventLog log{dir};
  std::string archive = dir / "data1.dat";
  std::string target = dir / "out\\a.bin";
};

TEST_F(BackupLongData, EveryLengthAroundTheReadAheadRestoresExactly) {
  // Lengths around one, two and three batches of blocks read ahead, in each
  // kind of block.
  for (size_t blocks : {1, 14, 15, 16, 17, 31, 32, 33, 47, 48, 49, 100}) {
    for (BlockKind kind : {BlockKind::Zlib, BlockKind::Stored, BlockKind::Smallest}) {
      SCOPED_TRACE("blocks " + std::to_string(blocks) + " kind " + std::to_string(int(kind)));
      const std::string content = WriteArchive(blocks, DataIn(kind, kSmallBlock), unsigned(blocks));
      log.lines.clear();
      log.Bind(backup);
      ASSERT_TRUE(backup.Restore(archive, ""));
      EXPECT_EQ(ReadFile(target), content);
      EXPECT_EQ(DefaultBackupFileSystem().FileAge(target), kStored);
      const std::string size = std::to_string(content.size());
      // A progress event for every block and one for the end of the data.
      EXPECT_THAT(Folded(log.lines),
                  ElementsAre("restore out\\a.bin yes", "progress out\\a.bin x" + std::to_string(blocks + 1),
                              "restored out\\a.bin " + size, "restore out\\b.txt yes",
                              "progress out\\b.txt x2", "restored out\\b.txt 1", "progress - 100"));
    }
  }
}

TEST_F(BackupLongData, DamageAnywhereInTheDataIsReportedAtItsBlock) {
  struct Case {
    DataFault fault;
    int code;
    // Progress events of a.bin for damage in block k.
    size_t (*events)(size_t k);
  };
  const Case cases[] = {
      // The damaged block is written and reported, then the run stops.
      {DataFault::CorruptZlib, 6, [](size_t k) { return k + 1; }},
      {DataFault::TruncatedZlib, 6, [](size_t k) { return k + 1; }},
      {DataFault::ZlibTrailingBytes, 6, [](size_t k) { return k + 1; }},
      // The archive ends inside block k: the blocks before it are reported.
      {DataFault::CutOff, 1, [](size_t k) { return k; }},
  };
  const std::string text[] = {"", "Cannot read file", "", "", "", "", "Compression error"};
  for (const auto& c : cases) {
    for (size_t k : {0, 1, 15, 16, 17, 31, 32, 33, 50, 63}) {
      SCOPED_TRACE("fault " + std::to_string(int(c.fault)) + " in block " + std::to_string(k));
      FileOptions options = DataIn(BlockKind::Zlib, kSmallBlock, c.fault);
      options.faultBlock = k;
      WriteArchive(64, options);
      log.lines.clear();
      log.Bind(backup);
      EXPECT_FALSE(backup.Restore(archive, ""));
      EXPECT_EQ(backup.ErrorCode(), c.code);
      std::vector<std::string> expected = {"restore out\\a.bin yes"};
      if (c.events(k) > 0) expected.push_back("progress out\\a.bin x" + std::to_string(c.events(k)));
      expected.push_back("progress - 100");
      expected.push_back("error " + std::to_string(c.code) + " " + text[c.code]);
      EXPECT_EQ(Folded(log.lines), expected);
      ExpectTargetUntouched();
    }
  }
}

TEST_F(BackupLongData, CancelAtAnyBlockKeepsTheOldTarget) {
  WriteArchive(64, DataIn(BlockKind::Zlib, kSmallBlock));
  for (size_t cancelAt : {1, 15, 16, 17, 32, 33, 64, 65}) {
    SCOPED_TRACE("cancel at progress event " + std::to_string(cancelAt));
    PutOldTarget();
    log.lines.clear();
    log.Bind(backup);
    size_t calls = 0;
    backup.OnProgress = [&](TBackupFile&, const std::string& f, TPercentage p, bool& continueRun) {
      log.lines.push_back("progress " + log.Rel(f) + " " + std::to_string(p));
      if (++calls == cancelAt) continueRun = false;
    };
    EXPECT_FALSE(backup.Restore(archive, ""));
    EXPECT_EQ(backup.ErrorCode(), 0);
    if (cancelAt == 65) {
      // Cancelled at the end of the data: a.bin is whole and kept.
      EXPECT_THAT(Folded(log.lines), ElementsAre("restore out\\a.bin yes", "progress out\\a.bin x65",
                                                 "restored out\\a.bin 4096", "progress - 100"));
      EXPECT_EQ(ReadFile(target).size(), 64 * kSmallBlock);
    } else {
      EXPECT_THAT(Folded(log.lines),
                  ElementsAre("restore out\\a.bin yes",
                              "progress out\\a.bin x" + std::to_string(cancelAt), "progress - 100"));
      ExpectTargetUntouched();
    }
    EXPECT_FALSE(FileExists(dir / "out\\b.txt"));
  }
}

TEST_F(BackupLongData, AHandlerThatThrowsLeavesNoTraceAndTheReaderUsable) {
  const std::string content = WriteArchive(64, DataIn(BlockKind::Zlib, kSmallBlock));
  for (int throwAt : {1, 20, 40}) {
    int calls = 0;
    backup.OnProgress = [&](TBackupFile&, const std::string&, TPercentage, bool&) {
      if (++calls == throwAt) throw std::runtime_error("handler failed");
    };
    EXPECT_THROW(backup.Restore(archive, ""), std::runtime_error) << throwAt;
    ExpectTargetUntouched();
  }
  backup.OnProgress = nullptr;
  EXPECT_TRUE(backup.Restore(archive, ""));
  EXPECT_EQ(ReadFile(target), content);
}

// Output that takes a number of bytes and then fails, as a disk that fills up.
class FillingDisk : public BackupFileSystem {
 public:
  explicit FillingDisk(size_t room) : room_(room) {}
  std::unique_ptr<std::iostream> CreateOutput(const std::string& path) override {
    if (!BackupFileSystem::CreateOutput(path)) return nullptr;
    buffer_.left = room_;
    return std::make_unique<std::iostream>(&buffer_);
  }

 private:
  struct LimitedBuffer : std::streambuf {
    size_t left = 0;
    int_type overflow(int_type c) override {
      if (left == 0 || traits_type::eq_int_type(c, traits_type::eof())) return traits_type::eof();
      --left;
      return c;
    }
  } buffer_;
  size_t room_;
};

TEST_F(BackupLongData, AWriteThatFailsStopsAtItsBlock) {
  // Room for 40 blocks and a half: the 41st block's write fails.
  FillingDisk disk(40 * kSmallBlock + kSmallBlock / 2);
  TBackupFile onDisk(disk);
  WriteArchive(64, DataIn(BlockKind::Zlib, kSmallBlock));
  log.Bind(onDisk);
  EXPECT_FALSE(onDisk.Restore(archive, ""));
  EXPECT_THAT(Folded(log.lines), ElementsAre("restore out\\a.bin yes", "progress out\\a.bin x40",
                                             "progress - 100", "error 1 Cannot read file"));
  ExpectTargetUntouched();
}

TEST_F(BackupLongData, LongDataContinuedInOtherVolumes) {
  ArchiveOptions options;
  options.volumeSize = 1500;
  const std::string content = SampleContent(100 * kSmallBlock, 7);
  std::vector<std::string> volumes;
  {
    ArchiveWriter w(archive, options);
    w.AddFile(target, content, kStored, DataIn(BlockKind::Stored, kSmallBlock));
    w.AddFile(dir / "out\\b.txt", "b", kStored);
    volumes = w.Finish();
  }
  ASSERT_GE(volumes.size(), 4u);  // about twenty blocks in each
  std::vector<std::string> restored;
  backup.OnNeedDisk = [](TBackupFile&, uint16_t, bool&) {};
  backup.OnFileRestored = [&](TBackupFile&, std::string& f, std::iostream& stream) {
    stream.seekg(0, std::ios::end);
    restored.push_back(log.Rel(f) + " " + std::to_string(static_cast<long long>(stream.tellg())));
  };
  EXPECT_TRUE(backup.Restore(archive, ""));
  EXPECT_EQ(ReadFile(target), content);
  // a.bin after each of its parts, growing to its whole size, then b.txt.
  ASSERT_GE(restored.size(), volumes.size());
  EXPECT_EQ(restored[restored.size() - 2], "out\\a.bin " + std::to_string(content.size()));
  EXPECT_EQ(restored.back(), "out\\b.txt 1");
}

}  // namespace
}  // namespace kv::installer::test
