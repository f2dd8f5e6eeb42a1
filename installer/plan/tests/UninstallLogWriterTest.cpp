// The uninstall log as a run writes it: begun before anything is put down,
// each action on the disk as it is recorded, so that a run ended at any
// moment leaves a log the uninstall reads; a finished run's log is byte for
// byte the one the whole-block writer makes; a later run joins a log an
// ended run left; a failed write names the log and the system's words.
#include <gtest/gtest.h>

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

// The files on this disk through the standard library, each operation able
// to fail with the system's words the test gives.
class DiskFiles : public UninstallLogFiles {
 public:
  int appendsLeft = -1;  // the appends that succeed before they fail (-1: all)
  std::optional<std::string> replaceFails;

  bool Read(const std::string& path, std::string& bytes) override { return ReadFileBytes(path, bytes); }
  std::optional<std::string> MakeFolders(const std::string& folder) override {
    std::filesystem::create_directories(PathFromUtf8(folder));
    return std::nullopt;
  }
  std::optional<std::string> AppendFlushed(const std::string& path, std::string_view bytes) override {
    if (appendsLeft == 0) return std::string("Nincs elég hely a lemezen.");
    if (appendsLeft > 0) --appendsLeft;
    std::ofstream out(PathFromUtf8(path), std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    return std::nullopt;
  }
  std::optional<std::string> Replace(const std::string& path, std::string_view bytes) override {
    if (replaceFails) return replaceFails;
    WriteFileBytes(path, bytes);
    return std::nullopt;
  }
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

TEST_F(UninstallLogWriterTest, EachActionIsInTheLogAsItIsRecordedAndTheFinishedLogIsTheWholeBlocks) {
  std::filesystem::create_directories(PathFromUtf8(Path("KELVORA.WIN/2025")));
  WriteBytes(PathFromUtf8(Log()), kOldBlock);
  // What the destination page recorded before the copying began.
  InstallActionList actions = {{InstallActionKind::MakeDir, "C:\\KELVORA.WIN"}};
  UninstallLogWriter writer(files);
  ASSERT_EQ(writer.Begin(Log(), Header(), actions), std::nullopt);
  actions.RecordTo([&writer](const TInstallLogRecord& action) { ASSERT_EQ(writer.Append(action), std::nullopt); });

  const std::vector<TInstallLogRecord> made = {
      {InstallActionKind::CopyFile, "C:\\KELVORA.WIN\\2025\\\xC3\x81pol\xC3\xB3.exe"},  // Ápoló.exe
      {InstallActionKind::CreateIcon, "C:\\Start\\Morvel.lnk"},
      {InstallActionKind::WriteRegValue, "HKEY_CURRENT_USER;Software\\Kelvora\\2025;Path"},
  };
  for (const auto& action : made) {
    actions.push_back(action);
    // A run ended now leaves a log that records all it did so far.
    const UninstallActionList logged = Logged();
    ASSERT_GE(logged.size(), 3u);
    EXPECT_EQ(logged.back().Text, action.Text);
  }
  EXPECT_EQ(Logged().size(), 1u + 1u + made.size());  // the old file, the folder, this run's actions

  // The finished log is exactly what writing the whole block at the end makes.
  ASSERT_EQ(writer.Finish(), std::nullopt);
  const std::string finished = Bytes();
  WriteBytes(PathFromUtf8(Log()), kOldBlock);
  ASSERT_TRUE(WriteUninstallLog(actions, Log(), true, Header()));
  EXPECT_EQ(finished, Bytes());
}

TEST_F(UninstallLogWriterTest, ALetterTheCodePageHasNotTurnsTheLogToUtf8AndNothingIsLost) {
  std::filesystem::create_directories(PathFromUtf8(Path("KELVORA.WIN/2025")));
  WriteBytes(PathFromUtf8(Log()), kOldBlock);
  InstallActionList actions;
  UninstallLogWriter writer(files);
  ASSERT_EQ(writer.Begin(Log(), Header(), actions), std::nullopt);
  actions.RecordTo([&writer](const TInstallLogRecord& action) { ASSERT_EQ(writer.Append(action), std::nullopt); });
  actions.push_back({InstallActionKind::CopyFile, "C:\\KELVORA.WIN\\2025\\a.txt"});
  actions.push_back({InstallActionKind::CopyFile, "C:\\KELVORA.WIN\\2025\\\xE4\xB8\xAD.txt"});  // 中.txt
  actions.push_back({InstallActionKind::CopyFile, "C:\\KELVORA.WIN\\2025\\b.txt"});
  EXPECT_EQ(Bytes().rfind("\xEF\xBB\xBF", 0), 0u);
  const UninstallActionList logged = Logged();
  ASSERT_EQ(logged.size(), 4u);
  EXPECT_EQ(logged[0].Text, "C:\\KELVORA.WIN\\2025\\Sz\xC3\xA1ml\xC3\xA1z\xC3\xB3.exe");
  EXPECT_EQ(logged[2].Text, "C:\\KELVORA.WIN\\2025\\\xE4\xB8\xAD.txt");

  ASSERT_EQ(writer.Finish(), std::nullopt);
  const std::string finished = Bytes();
  WriteBytes(PathFromUtf8(Log()), kOldBlock);
  ASSERT_TRUE(WriteUninstallLog(actions, Log(), true, Header()));
  EXPECT_EQ(finished, Bytes());
}

TEST_F(UninstallLogWriterTest, ARunEndedMidwayIsJoinedByTheNextRunAndAllIsRead) {
  InstallActionList first;
  {
    UninstallLogWriter ended(files);
    ASSERT_EQ(ended.Begin(Log(), Header(45700), first), std::nullopt);
    first.RecordTo([&ended](const TInstallLogRecord& action) { ended.Append(action); });
    first.push_back({InstallActionKind::CopyFile, "C:\\KELVORA.WIN\\2025\\a.txt"});
    first.push_back({InstallActionKind::CreateRegKey, "HKEY_LOCAL_MACHINE;Software\\Uninstall\\Morvel"});
    // ... and the engine is ended here: no Finish.
  }
  // The log's own folders were made by the first run and are recorded by it.
  UninstallActionList logged = Logged();
  ASSERT_EQ(logged.size(), 4u);
  EXPECT_EQ(logged[0].Kind, UninstallKind::MakeDir);
  // A copy of the list does not write into the log.
  InstallActionList copy = first;
  copy.push_back({InstallActionKind::CopyFile, "C:\\elsewhere.txt"});
  EXPECT_EQ(Logged().size(), 4u);

  InstallActionList second;
  UninstallLogWriter writer(files);
  ASSERT_EQ(writer.Begin(Log(), Header(45701), second), std::nullopt);
  second.RecordTo([&writer](const TInstallLogRecord& action) { writer.Append(action); });
  second.push_back({InstallActionKind::CopyFile, "C:\\KELVORA.WIN\\2025\\b.txt"});
  ASSERT_EQ(writer.Finish(), std::nullopt);

  // The finished run's block stands first; the ended run's block is kept whole.
  const std::string bytes = Bytes();
  EXPECT_EQ(bytes.rfind("[45701]\r\n", 0), 0u) << bytes;
  logged = Logged();
  ASSERT_EQ(logged.size(), 5u);
  EXPECT_EQ(logged[0].Text, "C:\\KELVORA.WIN\\2025\\b.txt");
  EXPECT_EQ(logged[3].Text, "C:\\KELVORA.WIN\\2025\\a.txt");
  EXPECT_EQ(logged[4].Text, "HKEY_LOCAL_MACHINE;Software\\Uninstall\\Morvel");
}

TEST_F(UninstallLogWriterTest, AnOldLogWithoutALastLineEndStillReadsWhole) {
  std::filesystem::create_directories(PathFromUtf8(Path("KELVORA.WIN/2025")));
  WriteBytes(PathFromUtf8(Log()), kOldBlock.substr(0, kOldBlock.size() - 2));
  InstallActionList actions;
  UninstallLogWriter writer(files);
  ASSERT_EQ(writer.Begin(Log(), Header(), actions), std::nullopt);
  ASSERT_EQ(writer.Append({InstallActionKind::CopyFile, "C:\\new.txt"}), std::nullopt);
  EXPECT_EQ(Logged().size(), 2u);
  ASSERT_EQ(writer.Finish(), std::nullopt);
  EXPECT_EQ(Logged().size(), 2u);
  EXPECT_EQ(Bytes().substr(Bytes().size() - kOldBlock.size()), kOldBlock);
}

TEST_F(UninstallLogWriterTest, AFailedWriteNamesTheLogAndTheSystemsWordsAndLosesNothingWritten) {
  std::filesystem::create_directories(PathFromUtf8(Path("KELVORA.WIN/2025")));
  WriteBytes(PathFromUtf8(Log()), kOldBlock);
  InstallActionList actions;
  UninstallLogWriter writer(files);
  files.appendsLeft = 1;  // the block's header goes in, the first action does not
  ASSERT_EQ(writer.Begin(Log(), Header(), actions), std::nullopt);
  const std::optional<std::string> failure = writer.Append({InstallActionKind::CopyFile, "C:\\new.txt"});
  ASSERT_TRUE(failure);
  EXPECT_EQ(*failure, "Az elt\xC3\xA1vol\xC3\xADt\xC3\xA1si napl\xC3\xB3 nem \xC3\xADrhat\xC3\xB3: " + Log() +
                          " (Nincs el\xC3\xA9g hely a lemezen.)");

  // The block cannot move in front: it stays where it is, and both read.
  files.replaceFails = "A hozz\xC3\xA1" "f\xC3\xA9r\xC3\xA9s megtagadva.";
  const std::string before = Bytes();
  const std::optional<std::string> moved = writer.Finish();
  ASSERT_TRUE(moved);
  EXPECT_NE(moved->find(Log()), std::string::npos) << *moved;
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(Bytes().rfind(kOldBlock, 0), 0u);

  // A log that cannot be begun fails at once, naming it.
  files.appendsLeft = 0;
  UninstallLogWriter refused(files);
  const std::optional<std::string> begun = refused.Begin(Log(), Header(), actions);
  ASSERT_TRUE(begun);
  EXPECT_NE(begun->find(Log()), std::string::npos) << *begun;
  EXPECT_FALSE(refused.Begun());
  EXPECT_EQ(refused.Finish(), std::nullopt);
}

}  // namespace
}  // namespace kv::installer
