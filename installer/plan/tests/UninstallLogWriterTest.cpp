// The uninstall log as a run writes it: begun before anything is put down,
// each action in the file before it is made, so that a run ended at any
// moment leaves a log the uninstall reads; a finished run's log is byte for
// byte the one the whole-block writer makes; a later run joins a log an
// ended run left; a write that fails or comes up short anywhere leaves only
// whole records, stops the run there and names the log and the system's
// words; the disk is asked to keep the lines in groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "FileBytes.h"
#include "StepsTestSupport.h"
#include "UninstallLog.h"
#include "w32Utils.h"

namespace kv::installer {
namespace {

using namespace testing_support;

constexpr double kStart = 45688.5;  // 2025.01.31 12:00:00

UninstallLogHeader Header(double start = kStart) { return {start, "C:\\Temp\\kelvoraInstaller_2025\\", "Morvel 2025"}; }

// The files on this disk through the standard library, each write able to
// fail (with the system's words the test gives) after taking all, part or
// none of its bytes.
class DiskFiles : public UninstallLogFiles {
 public:
  int writesLeft = -1;       // the writes that succeed before one fails (-1: all)
  std::size_t failingTakes = 0;  // the bytes the failing write still puts down
  std::optional<std::string> replaceFails;
  int writes = 0;
  int flushes = 0;
  std::size_t writtenSinceFlush = 0;

  bool Read(const std::string& path, std::string& bytes) override { return ReadFileBytes(path, bytes); }
  std::optional<std::string> MakeFolders(const std::string& folder) override {
    std::filesystem::create_directories(PathFromUtf8(folder));
    return std::nullopt;
  }
  std::optional<std::string> Open(const std::string& path, std::uint64_t size) override {
    path_ = path;
    if (!std::filesystem::exists(PathFromUtf8(path))) WriteFileBytes(path, "");
    EXPECT_EQ(std::filesystem::file_size(PathFromUtf8(path)) >= size, true);
    return std::nullopt;
  }
  std::optional<std::string> Write(std::string_view bytes, std::size_t& written) override {
    EXPECT_FALSE(path_.empty()) << "a write with no file open";
    ++writes;
    written = bytes.size();
    if (writesLeft == 0) written = std::min(failingTakes, bytes.size());
    std::ofstream out(PathFromUtf8(path_), std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(written));
    writtenSinceFlush += written;
    if (writesLeft == 0) return std::string("Nincs el\xC3\xA9g hely a lemezen.");
    if (writesLeft > 0) --writesLeft;
    return std::nullopt;
  }
  std::optional<std::string> Flush() override {
    ++flushes;
    writtenSinceFlush = 0;
    return std::nullopt;
  }
  std::optional<std::string> CutTo(std::uint64_t size) override {
    std::filesystem::resize_file(PathFromUtf8(path_), size);
    return std::nullopt;
  }
  void Close() override { path_.clear(); }
  std::optional<std::string> Replace(const std::string& path, std::string_view bytes) override {
    EXPECT_TRUE(path_.empty()) << "the log is replaced while the writer holds it open";
    if (replaceFails) return replaceFails;
    WriteFileBytes(path, bytes);
    return std::nullopt;
  }

 private:
  std::string path_;
};

class UninstallLogWriterTest : public TempFolderTest {
 protected:
  std::string Log() const { return Path("KELVORA.WIN/2025/uninstall.log"); }
  std::string Bytes() const { return ReadBytes(PathFromUtf8(Log())); }
  UninstallActionList Logged() const {
    UninstallActionList list;
    ReadUninstallLog(list, Log());
    return list;
  }
  DiskFiles files;
};

const std::string kOldBlock = "[45600]\r\nInstallation Started: 2024.11.04 00:00:00\r\nSource: C:\\x\r\n"
                              "Title: Morvel 2025\r\nCopy File: C:\\KELVORA.WIN\\2025\\Sz\xE1ml\xE1z\xF3.exe\r\n";

// The writer's own records at the block's start: the log's temporary file.
TInstallLogRecord Temporary(const std::string& log) { return {InstallActionKind::CopyFile, log + ".new"}; }

InstallActionList::Recorder To(UninstallLogWriter& writer) {
  return [&writer](const TInstallLogRecord& action) { return writer.Append(action); };
}

TEST_F(UninstallLogWriterTest, EachActionIsInTheLogBeforeItIsMadeAndTheFinishedLogIsTheWholeBlocks) {
  std::filesystem::create_directories(PathFromUtf8(Path("KELVORA.WIN/2025")));
  WriteBytes(PathFromUtf8(Log()), kOldBlock);
  // What the destination page recorded before the copying began.
  InstallActionList actions = {{InstallActionKind::MakeDir, "C:\\KELVORA.WIN"}};
  UninstallLogWriter writer(files);
  ASSERT_EQ(writer.Begin(Log(), Header(), actions), std::nullopt);
  actions.RecordTo(To(writer));

  const std::vector<TInstallLogRecord> made = {
      {InstallActionKind::CopyFile, "C:\\KELVORA.WIN\\2025\\\xC3\x81pol\xC3\xB3.exe"},  // Ápoló.exe
      {InstallActionKind::CreateIcon, "C:\\Start\\Morvel.lnk"},
      {InstallActionKind::WriteRegValue, "HKEY_CURRENT_USER;Software\\Kelvora\\2025;Path"},
  };
  for (const auto& action : made) {
    actions.push_back(action);
    // The system has the line when the call returns: a run ended now leaves
    // a log that records all it did so far.
    const UninstallActionList logged = Logged();
    ASSERT_GE(logged.size(), 3u);
    EXPECT_EQ(logged.back().Text, action.Text);
  }
  // The old file, the folder, the log's temporary file, this run's actions.
  EXPECT_EQ(Logged().size(), 1u + 1u + 1u + made.size());

  // The finished log is exactly what writing the whole block at the end makes.
  ASSERT_EQ(writer.Finish(), std::nullopt);
  const std::string finished = Bytes();
  WriteBytes(PathFromUtf8(Log()), kOldBlock);
  InstallActionList whole = {actions[0], Temporary(Log())};
  for (const auto& action : made) whole.push_back(action);
  ASSERT_TRUE(WriteUninstallLog(whole, Log(), true, Header()));
  EXPECT_EQ(finished, Bytes());
}

TEST_F(UninstallLogWriterTest, ALetterTheCodePageHasNotTurnsTheLogToUtf8AndNothingIsLost) {
  std::filesystem::create_directories(PathFromUtf8(Path("KELVORA.WIN/2025")));
  WriteBytes(PathFromUtf8(Log()), kOldBlock);
  InstallActionList actions;
  UninstallLogWriter writer(files);
  ASSERT_EQ(writer.Begin(Log(), Header(), actions), std::nullopt);
  actions.RecordTo(To(writer));
  actions.push_back({InstallActionKind::CopyFile, "C:\\KELVORA.WIN\\2025\\a.txt"});
  actions.push_back({InstallActionKind::CopyFile, "C:\\KELVORA.WIN\\2025\\\xE4\xB8\xAD.txt"});  // 中.txt
  actions.push_back({InstallActionKind::CopyFile, "C:\\KELVORA.WIN\\2025\\b.txt"});
  EXPECT_EQ(Bytes().rfind("\xEF\xBB\xBF", 0), 0u);
  const UninstallActionList logged = Logged();
  ASSERT_EQ(logged.size(), 5u);
  EXPECT_EQ(logged[0].Text, "C:\\KELVORA.WIN\\2025\\Sz\xC3\xA1ml\xC3\xA1z\xC3\xB3.exe");
  EXPECT_EQ(logged[3].Text, "C:\\KELVORA.WIN\\2025\\\xE4\xB8\xAD.txt");

  ASSERT_EQ(writer.Finish(), std::nullopt);
  const std::string finished = Bytes();
  WriteBytes(PathFromUtf8(Log()), kOldBlock);
  InstallActionList whole = {Temporary(Log())};
  for (const auto& action : actions) whole.push_back(action);
  ASSERT_TRUE(WriteUninstallLog(whole, Log(), true, Header()));
  EXPECT_EQ(finished, Bytes());
}

TEST_F(UninstallLogWriterTest, ARunEndedMidwayIsJoinedByTheNextRunAndAllIsRead) {
  InstallActionList first;
  {
    UninstallLogWriter ended(files);
    ASSERT_EQ(ended.Begin(Log(), Header(45700), first), std::nullopt);
    first.RecordTo(To(ended));
    first.push_back({InstallActionKind::CopyFile, "C:\\KELVORA.WIN\\2025\\a.txt"});
    first.push_back({InstallActionKind::CreateRegKey, "HKEY_LOCAL_MACHINE;Software\\Uninstall\\Morvel"});
    // ... and the engine is ended here: no Finish.
  }
  // The log's own folders were made by the first run and are recorded by it.
  UninstallActionList logged = Logged();
  ASSERT_EQ(logged.size(), 5u);
  EXPECT_EQ(logged[0].Kind, UninstallKind::MakeDir);
  // A copy of the list does not write into the log.
  InstallActionList copy = first;
  copy.push_back({InstallActionKind::CopyFile, "C:\\elsewhere.txt"});
  EXPECT_EQ(Logged().size(), 5u);

  InstallActionList second;
  UninstallLogWriter writer(files);
  ASSERT_EQ(writer.Begin(Log(), Header(45701), second), std::nullopt);
  second.RecordTo(To(writer));
  second.push_back({InstallActionKind::CopyFile, "C:\\KELVORA.WIN\\2025\\b.txt"});
  ASSERT_EQ(writer.Finish(), std::nullopt);

  // The finished run's block stands first; the ended run's block is kept whole.
  const std::string bytes = Bytes();
  EXPECT_EQ(bytes.rfind("[45701]\r\n", 0), 0u) << bytes;
  logged = Logged();
  ASSERT_EQ(logged.size(), 7u);
  EXPECT_EQ(logged[1].Text, "C:\\KELVORA.WIN\\2025\\b.txt");
  EXPECT_EQ(logged[5].Text, "C:\\KELVORA.WIN\\2025\\a.txt");
  EXPECT_EQ(logged[6].Text, "HKEY_LOCAL_MACHINE;Software\\Uninstall\\Morvel");
}

TEST_F(UninstallLogWriterTest, ALastLineCutAsItWasWrittenIsNoRecordAndTheNextRunDropsIt) {
  std::filesystem::create_directories(PathFromUtf8(Path("KELVORA.WIN/2025")));
  // "beallit.ini.minta" cut at the disk's last byte names the user's own file.
  const std::string cut = "Copy File: C:\\KVT\\2025\\beallit.ini";
  WriteBytes(PathFromUtf8(Log()), kOldBlock + cut);
  EXPECT_EQ(CutLastLine(Bytes()), cut);
  UninstallActionList logged = Logged();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].Text, "C:\\KELVORA.WIN\\2025\\Sz\xC3\xA1ml\xC3\xA1z\xC3\xB3.exe");

  InstallActionList actions;
  UninstallLogWriter writer(files);
  ASSERT_EQ(writer.Begin(Log(), Header(), actions), std::nullopt);
  ASSERT_EQ(writer.Append({InstallActionKind::CopyFile, "C:\\new.txt"}), std::nullopt);
  ASSERT_EQ(writer.Finish(), std::nullopt);
  EXPECT_EQ(Bytes().find("beallit.ini\r\n"), std::string::npos) << Bytes();
  logged = Logged();
  ASSERT_EQ(logged.size(), 3u);
  for (const auto& record : logged) EXPECT_EQ(record.Text.find("beallit"), std::string::npos) << record.Text;
  EXPECT_EQ(Bytes().substr(Bytes().size() - kOldBlock.size()), kOldBlock);
  EXPECT_EQ(CutLastLine(Bytes()), "");
}

// Every write of a run, each failing in turn after taking none, a part or
// all but the line end of its bytes: the log holds whole records only, and
// exactly those of the actions made; the first refused record stops the run
// (nothing after it is made or recorded), naming the log and the words.
TEST_F(UninstallLogWriterTest, AWriteFailingAnywhereLeavesWholeRecordsOfExactlyWhatWasMade) {
  std::filesystem::create_directories(PathFromUtf8(Path("KELVORA.WIN/2025")));
  const std::vector<TInstallLogRecord> run = {
      {InstallActionKind::MakeDir, "C:\\KVT\\2025"},
      {InstallActionKind::CopyFile, "C:\\KVT\\2025\\beallit.ini.minta"},
      {InstallActionKind::CreateRegKey, "HKEY_LOCAL_MACHINE;Software\\Kelvora\\2025"},
      {InstallActionKind::WriteRegValue, "HKEY_LOCAL_MACHINE;Software\\Kelvora\\2025;Path"},
  };
  for (int failing = 0; failing <= static_cast<int>(run.size()); ++failing) {
    for (const std::size_t takes : {std::size_t{0}, std::size_t{5}, std::size_t{1000}}) {
      SCOPED_TRACE("write " + std::to_string(failing) + " takes " + std::to_string(takes));
      WriteBytes(PathFromUtf8(Log()), kOldBlock);
      DiskFiles disk;
      disk.writesLeft = failing;  // the block's start is the first write
      disk.failingTakes = takes;
      UninstallLogWriter writer(disk);
      InstallActionList actions;
      std::vector<TInstallLogRecord> made;
      std::optional<std::string> failure = writer.Begin(Log(), Header(), actions);
      if (!failure) {
        actions.RecordTo(To(writer));
        for (const auto& action : run) {
          try {
            actions.push_back(action);
          } catch (const ActionNotRecorded& refused) {
            failure = refused.what();
            break;
          }
          made.push_back(action);
        }
        // Nothing more goes in once a record was refused.
        if (failure) {
          EXPECT_TRUE(writer.Append(run[0]).has_value());
        }
        writer.Finish();
      }
      EXPECT_EQ(failure.has_value(), failing < static_cast<int>(run.size()) + 1);
      if (failure) {
        EXPECT_NE(failure->find(Log()), std::string::npos) << *failure;
        EXPECT_NE(failure->find("Nincs el\xC3\xA9g hely"), std::string::npos) << *failure;
      }
      EXPECT_EQ(actions.size(), made.size());
      // Whole lines only, and the records are the old one's and those made.
      EXPECT_EQ(CutLastLine(Bytes()), "");
      UninstallActionList expected = {{UninstallKind::CopyFile, "C:\\KELVORA.WIN\\2025\\Sz\xC3\xA1ml\xC3\xA1z\xC3\xB3.exe"}};
      if (failing > 0) expected.push_back({UninstallKind::CopyFile, CanonicalRecordPath(Log() + ".new")});
      for (const auto& action : made) {
        UninstallActionList one;
        ReadUninstallLogBytes(one, Log(), UninstallLogBlock({action}, Header())[4] + "\r\n");
        expected.push_back(one.at(0));
      }
      UninstallActionList logged = Logged();
      std::sort(logged.begin(), logged.end(), [](auto& a, auto& b) { return a.Text < b.Text; });
      std::sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.Text < b.Text; });
      EXPECT_EQ(logged, expected);
    }
  }
}

TEST_F(UninstallLogWriterTest, LinesReachTheDiskInGroupsByCountOrTime) {
  auto now = std::chrono::steady_clock::time_point{};
  UninstallLogWriter writer(files, [&now] { return now; });
  InstallActionList actions;
  ASSERT_EQ(writer.Begin(Log(), Header(), actions), std::nullopt);
  EXPECT_EQ(files.writtenSinceFlush, 0u);  // the block's start is on the disk
  const int begun = files.flushes;
  const TInstallLogRecord file = {InstallActionKind::CopyFile, "C:\\KVT\\a.txt"};
  for (std::size_t i = 1; i < UninstallLogWriter::kFlushEvery; ++i) ASSERT_EQ(writer.Append(file), std::nullopt);
  EXPECT_EQ(files.flushes, begun);
  ASSERT_EQ(writer.Append(file), std::nullopt);
  EXPECT_EQ(files.flushes, begun + 1);
  EXPECT_EQ(files.writtenSinceFlush, 0u);

  ASSERT_EQ(writer.Append(file), std::nullopt);
  EXPECT_EQ(files.flushes, begun + 1);
  now += UninstallLogWriter::kFlushPeriod;
  ASSERT_EQ(writer.Append(file), std::nullopt);
  EXPECT_EQ(files.flushes, begun + 2);

  ASSERT_EQ(writer.Append(file), std::nullopt);
  ASSERT_EQ(writer.Finish(), std::nullopt);
  EXPECT_EQ(files.writtenSinceFlush, 0u);
}

TEST_F(UninstallLogWriterTest, ABlockThatCannotMoveInFrontStaysWhereItIsAndBothRead) {
  std::filesystem::create_directories(PathFromUtf8(Path("KELVORA.WIN/2025")));
  WriteBytes(PathFromUtf8(Log()), kOldBlock);
  InstallActionList actions;
  UninstallLogWriter writer(files);
  ASSERT_EQ(writer.Begin(Log(), Header(), actions), std::nullopt);
  ASSERT_EQ(writer.Append({InstallActionKind::CopyFile, "C:\\new.txt"}), std::nullopt);
  files.replaceFails = "A hozz\xC3\xA1" "f\xC3\xA9r\xC3\xA9s megtagadva.";
  const std::string before = Bytes();
  const std::optional<std::string> moved = writer.Finish();
  ASSERT_TRUE(moved);
  EXPECT_NE(moved->find(Log()), std::string::npos) << *moved;
  EXPECT_NE(moved->find("megtagadva"), std::string::npos) << *moved;
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(Bytes().rfind(kOldBlock, 0), 0u);
  EXPECT_EQ(Logged().size(), 3u);
}

}  // namespace
}  // namespace kv::installer
