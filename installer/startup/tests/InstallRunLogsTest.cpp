/*
 * Tests for the files a run leaves behind: the install.dat status file, the timed event log,
 * setup-params.log and debuginfo. They also cover the free-space rule and how unattended errors
 * are recorded. Every test compares exact bytes with ReadBytes, so line endings, the code page and
 * the byte order mark are all part of what is checked. The fixture gives each test its own scratch
 * root, with the year folder already made. Tests that need a missing folder therefore use a
 * sibling year that is never created.
 */
#include "InstallRunLogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "FilePath.h"
#include "InstallStatusFile.h"
#include "InstallerScripts.h"
#include "ScratchFolder.h"
#include "TestFiles.h"

namespace kv::installer {
namespace {

namespace fs = std::filesystem;
using testkit::ReadBytes;
using testkit::WriteBytes;




// The year folder is created in SetUp, so installDat's parent exists before any test writes. Tests
// that need an absent parent point at the 2026 sibling instead.
class RunLogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = scratch.Path();
    fs::create_directories(root / "KELVORA.WIN" / "2025");
    installDat = Utf8FromPath(root / "KELVORA.WIN" / "2025" / "install.dat");
  }

  // A date the encoder rejects fails the test through EXPECT_TRUE and returns 0, so later byte
  // comparisons fail with a wrong timestamp rather than stopping the test.
  static delphi::DateTime At(int y, int mo, int d, int h, int mi, int s) {
    delphi::DateTime t = 0;
    EXPECT_TRUE(delphi::TryEncodeDateTime({y, mo, d, h, mi, s, 0}, t));
    return t;
  }

  testkit::ScratchFolder scratch{"kv-runlogs"};
  fs::path root;
  std::string installDat;
};

// The multi-line error block must be gone after the progress write. If writes appended or only
// overwrote the start, the exact comparison would still find the older text.
TEST_F(RunLogsTest, EveryStatusWriteReplacesTheWholeFile) {
  WriteStatusBlock(installDat, status::OtherErrorBlock("first error\nwith a second line"));
  WriteProgressStatus(installDat, 300, 150);
  EXPECT_EQ(ReadBytes(installDat), "progressBarMax=300\r\nprogressBarPos=150\r\n");
  WriteLockedFilesStatus(installDat, {"c:\\kelvora.win\\2025\\velt2025.exe"});
  EXPECT_EQ(ReadBytes(installDat), status::LockedFilesBlock({"c:\\kelvora.win\\2025\\velt2025.exe"}));
}

// Whatever outcome the earlier run left, StartStatusFile resets the file to a zero progress block.
// For a missing year folder it writes nothing and creates no folder, and an empty path must simply
// return.
TEST_F(RunLogsTest, ARunStartsItsStatusFileAfreshOverAnEarlierRunsOutcome) {
  for (const std::string& earlier : {status::ProgressBlock(100, 100), status::OtherErrorBlock("old"),
                                     status::LockedFilesBlock({"c:\\x.dll"})}) {
    WriteStatusBlock(installDat, earlier);
    StartStatusFile(installDat);
    EXPECT_EQ(ReadBytes(installDat), "progressBarMax=0\r\nprogressBarPos=0\r\n");
  }
  const fs::path missing = root / "KELVORA.WIN" / "2026";
  StartStatusFile(Utf8FromPath(missing / "install.dat"));
  EXPECT_FALSE(fs::exists(missing));
  StartStatusFile("");
}

// A write into an absent folder neither creates the folder nor throws, so a status update can
// never stop the run.
TEST_F(RunLogsTest, StatusWriteIntoAMissingYearFolderIsIgnored) {
  const fs::path missing = root / "KELVORA.WIN" / "2026";
  EXPECT_NO_THROW(WriteProgressStatus(Utf8FromPath(missing / "install.dat"), 100, 1));
  EXPECT_FALSE(fs::exists(missing));
  // A path that cannot be a file leaves what is there.
  fs::create_directories(root / "dir" / "install.dat");
  EXPECT_NO_THROW(WriteProgressStatus(Utf8FromPath(root / "dir" / "install.dat"), 100, 1));
  EXPECT_TRUE(fs::is_directory(root / "dir" / "install.dat"));
}

// Exactly one backslash joins the parts: a trailing backslash on the destination is not doubled,
// and an empty destination still yields a leading backslash.
TEST(InstallDatPath, IsTheYearFolderOfTheDestination) {
  EXPECT_EQ(InstallDatPathFor("C:\\kelvora.win", "2025"), "C:\\kelvora.win\\2025\\install.dat");
  EXPECT_EQ(InstallDatPathFor("D:\\KELVORA.WIN\\", "2024"), "D:\\KELVORA.WIN\\2024\\install.dat");
  EXPECT_EQ(InstallDatPathFor("", "2025"), "\\2025\\install.dat");
}

// An unattended error reaches three places. The exit code becomes 1, the status file gets an
// otherError block, and the temp log gets a timed event line. The UTF-8 message is written to the
// log as single code-page bytes, since every letter in it fits the code page.
TEST_F(RunLogsTest, AnUnattendedErrorWithoutTheWizardIsLoggedAndFailsTheRun) {
  RunState run;
  run.InstallDatPath = installDat;
  const std::string temp = Utf8FromPath(root / "temp") + "/";
  RecordUnattendedError("A setup.inf nem nyithat\xC3\xB3 meg", temp, At(2025, 1, 2, 3, 4, 5), run);
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(ReadBytes(installDat), status::OtherErrorBlock("A setup.inf nem nyithat\xC3\xB3 meg"));
  EXPECT_EQ(ReadBytes(Utf8FromPath(root / "temp" / "kelvora-installer.log")),
            "2025.01.02 03:04:05 - Event: A setup.inf nem nyithat\xF3 meg\r\n");

  // Without a status file only the log and the exit code tell.
  RunState bare;
  // A RunState whose InstallDatPath is left empty still records the error. Only the log and
  // ExitCode change, and nothing may throw.
  EXPECT_NO_THROW(RecordUnattendedError("Hiba", temp, At(2025, 1, 2, 3, 4, 6), bare));
  EXPECT_EQ(bare.ExitCode, 1);
}

// The check fires only when the drive parameter is exactly one letter matching the drive letter in
// either case, and free space is below required plus 1 MiB.
TEST(FreeSpaceRule, OnlyTheNamedDriveBelowRequiredPlusOneMegabyte) {
  constexpr std::int64_t GiB = 1LL << 30;
  constexpr std::int64_t MiB = 1LL << 20;
  struct Case {
    char letter;
    const char* param;
    std::int64_t free, required;
    bool expected;
  };
  // Worked edges: 2 GiB + 1 MiB - 1 free is one byte short, so it is true; 2 GiB + 1 MiB is false.
  // With free -1 and required 0, -1 < 1 MiB gives true. "d:", "" and " " never name a drive. With
  // required INT64_MAX the sum would overflow, yet the result must stay true.
  const Case cases[] = {
      {'D', "d", 2 * GiB + 512 * 1024, 2 * GiB, true},
      {'D', "D", 2 * GiB + MiB - 1, 2 * GiB, true},
      {'D', "D", 2 * GiB + MiB, 2 * GiB, false},
      {'D', "D", 5 * GiB, 2 * GiB, false},
      {'D', "D", -1, 0, true},
      {'C', "D", 0, 2 * GiB, false},
      {'D', "d:", 0, 2 * GiB, false},
      {'D', "", 0, 2 * GiB, false},
      {'D', " ", 0, 2 * GiB, false},
      {'D', "D", 4 * GiB * GiB, INT64_MAX, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.letter) + " / " + c.param + " / " + std::to_string(c.free));
    EXPECT_EQ(InsufficientFreeSpace(c.letter, c.param, c.free, c.required), c.expected);
  }
}

// A drive that does not match leaves no file at all. A matching lower-case parameter is written
// upper-cased into the block, here "D".
TEST_F(RunLogsTest, FreeSpaceCheckWritesTheBlockForTheNamedDriveOnly) {
  constexpr std::int64_t GiB = 1LL << 30;
  CheckFreeSpace('C', "d", 0, 2 * GiB, installDat);
  EXPECT_FALSE(fs::exists(installDat));
  CheckFreeSpace('D', "d", 2 * GiB + 512 * 1024, 2 * GiB, installDat);
  EXPECT_EQ(ReadBytes(installDat), status::InsufficientSpaceBlock("D", 2 * GiB, 2 * GiB + 512 * 1024));
  EXPECT_NE(ReadBytes(installDat).find("a(z) D megh"), std::string::npos);
}

// The log folder is created when missing. Lines read yyyy.MM.dd HH:mm:ss followed by " - Event: "
// and end in CRLF. Only the exact text "DELETE" removes the log, while "delete" is logged as an
// ordinary event.
TEST_F(RunLogsTest, EventLogAppendsTimedLinesAndDeleteRemovesIt) {
  const fs::path temp = root / "Temp" / "sub";  // missing: created first
  const std::string tempDir = Utf8FromPath(temp) + "/";
  LogInstallerEvent(tempDir, "WebFileExists start", At(2025, 3, 7, 9, 5, 3));
  LogInstallerEvent(tempDir, "Download start: http://x/\xC3\xA9v.dat", At(2025, 12, 31, 23, 59, 59));
  LogInstallerEvent(tempDir, "delete", At(2026, 1, 1, 0, 0, 0));
  const fs::path log = temp / "kelvora-installer.log";
  EXPECT_EQ(ReadBytes(log),
            "2025.03.07 09:05:03 - Event: WebFileExists start\r\n"
            "2025.12.31 23:59:59 - Event: Download start: http://x/\xE9v.dat\r\n"
            "2026.01.01 00:00:00 - Event: delete\r\n");
  LogInstallerEvent(tempDir, "DELETE", At(2026, 1, 1, 0, 0, 0));
  EXPECT_FALSE(fs::exists(log));
  // A DELETE when no log exists must be a quiet no-op.
  EXPECT_NO_THROW(LogInstallerEvent(tempDir, "DELETE", At(2026, 1, 1, 0, 0, 0)));
}

// Before appending, a last line without LF gets its missing CRLF. A lone CR is completed to CRLF,
// but a bare LF ending is left as it is, and an empty file gets nothing.
TEST_F(RunLogsTest, AnEventStartsOnALineOfItsOwnWhateverTheLogsLastLine) {
  const std::string tempDir = Utf8FromPath(root) + "/";
  const fs::path log = root / "kelvora-installer.log";
  const struct {
    const char* before;
    const char* after;
  } cases[] = {
      {"x", "x\r\n2024.03.07 10:00:00 - Event: e\r\n"},
      {"x\r", "x\r\n2024.03.07 10:00:00 - Event: e\r\n"},
      {"x\n", "x\n2024.03.07 10:00:00 - Event: e\r\n"},
      {"x\r\n", "x\r\n2024.03.07 10:00:00 - Event: e\r\n"},
      {"", "2024.03.07 10:00:00 - Event: e\r\n"},
  };
  for (const auto& c : cases) {
    WriteBytes(log, c.before);
    LogInstallerEvent(tempDir, "e", At(2024, 3, 7, 10, 0, 0));
    EXPECT_EQ(ReadBytes(log), c.after) << c.before;
  }
}

// While every event fits the code page the log stays single-byte. The first event that does not
// fit rewrites the whole file as UTF-8 after a byte order mark, earlier lines included. Later
// events are then appended in UTF-8.
TEST_F(RunLogsTest, AnEventWithALetterTheCodePageLacksTurnsTheLogIntoMarkedUtf8) {
  // A refused record named "Ωméga" on a Hungarian system, a Cyrillic reason:
  // the log keeps every letter of what came before and after.
  const std::string tempDir = Utf8FromPath(root) + "/";
  const fs::path log = root / "kelvora-installer.log";
  LogInstallerEvent(tempDir, "Download start: http://x/\xC3\xA9v.dat", At(2025, 1, 2, 3, 4, 5));
  EXPECT_EQ(ReadBytes(log), "2025.01.02 03:04:05 - Event: Download start: http://x/\xE9v.dat\r\n");
  LogInstallerEvent(tempDir, "\xCE\xA9m\xC3\xA9ga", At(2025, 1, 2, 3, 4, 6));
  LogInstallerEvent(tempDir, "\xD0\x94\xD0\xB0 \xC5\x91", At(2025, 1, 2, 3, 4, 7));  // Да ő
  EXPECT_EQ(ReadBytes(log),
            "\xEF\xBB\xBF"
            "2025.01.02 03:04:05 - Event: Download start: http://x/\xC3\xA9v.dat\r\n"
            "2025.01.02 03:04:06 - Event: \xCE\xA9m\xC3\xA9ga\r\n"
            "2025.01.02 03:04:07 - Event: \xD0\x94\xD0\xB0 \xC5\x91\r\n");
  // A new log whose first event needs it begins marked.
  LogInstallerEvent(tempDir, "DELETE", At(2025, 1, 2, 3, 4, 8));
  LogInstallerEvent(tempDir, "\xCE\xA9", At(2025, 1, 2, 3, 4, 9));
  EXPECT_EQ(ReadBytes(log), "\xEF\xBB\xBF" "2025.01.02 03:04:09 - Event: \xCE\xA9\r\n");
}

// DELETE removes only a regular file, so a folder bearing the log's name survives.
TEST_F(RunLogsTest, DeleteRemovesTheLogFileButNoFolderOfItsName) {
  const fs::path folder = root / "kelvora-installer.log";
  fs::create_directories(folder);
  LogInstallerEvent(Utf8FromPath(root) + "/", "DELETE", At(2026, 1, 1, 0, 0, 0));
  EXPECT_TRUE(fs::is_directory(folder));
}

// Both a folder in the log's place and a temp path whose parent is a file must leave the run going
// without throwing.
TEST_F(RunLogsTest, EventLogThatCannotBeWrittenDoesNotStopTheRun) {
  fs::create_directories(root / "Temp" / "kelvora-installer.log");  // a folder where the log should be
  EXPECT_NO_THROW(LogInstallerEvent(Utf8FromPath(root / "Temp") + "/", "Download done: x", At(2025, 1, 1, 0, 0, 0)));
  WriteBytes(root / "afile", "x");
  EXPECT_NO_THROW(LogInstallerEvent(Utf8FromPath(root / "afile" / "Temp") + "/", "x", At(2025, 1, 1, 0, 0, 0)));
}

// The program folder is used when it exists and the temp folder otherwise. Each parameter goes on
// its own CRLF line in the code page, and the file is truncated, so longer older content does not
// survive. If neither folder exists, nothing is written and nothing throws.
TEST_F(RunLogsTest, SetupParamsLogGoesBesideTheProgramElseToTemp) {
  const fs::path program = root / "Program";
  const fs::path temp = root / "Temp";
  fs::create_directories(program);
  fs::create_directories(temp);
  const std::vector<std::string> params = {"C:\\Setup\\Installer.exe", "installDrive=d", "/y2025",
                                           "shortcutName_morvel=Kelvora \xC5\x91r"};
  const std::string expected = "C:\\Setup\\Installer.exe\r\ninstallDrive=d\r\n/y2025\r\nshortcutName_morvel=Kelvora \xF5r\r\n";

  WriteBytes(program / "setup-params.log", "older and longer content\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
  WriteSetupParamsLog(Utf8FromPath(program) + "/", Utf8FromPath(temp) + "/", params);
  EXPECT_EQ(ReadBytes(program / "setup-params.log"), expected);
  EXPECT_FALSE(fs::exists(temp / "setup-params.log"));

  WriteSetupParamsLog(Utf8FromPath(root / "missing") + "/", Utf8FromPath(temp) + "/", params);
  EXPECT_EQ(ReadBytes(temp / "setup-params.log"), expected);

  EXPECT_NO_THROW(WriteSetupParamsLog(Utf8FromPath(root / "missing") + "/", Utf8FromPath(root / "missing2") + "/", params));
}

// SaveDebugInfo always empties the list. It writes debuginfo, one CRLF line per entry, only when
// DebugInfoEnabled is set and the list has entries.
TEST_F(RunLogsTest, DebugInfoIsSavedOnlyWhenAskedForAndThenEmptied) {
  const std::string dir = Utf8FromPath(root) + "/";
  RunState run;
  run.DebugInfoList = {"velt2025.exe;2025.01.02;2.04;update", "gds32.dll;locked"};
  SaveDebugInfo(dir, run);
  EXPECT_FALSE(fs::exists(root / "debuginfo"));
  EXPECT_TRUE(run.DebugInfoList.empty());

  run.DebugInfoEnabled = true;
  SaveDebugInfo(dir, run);  // nothing recorded: no file
  EXPECT_FALSE(fs::exists(root / "debuginfo"));

  run.DebugInfoList = {"velt2025.exe;2025.01.02;2.04;update", "gds32.dll;locked"};
  SaveDebugInfo(dir, run);
  EXPECT_EQ(ReadBytes(root / "debuginfo"), "velt2025.exe;2025.01.02;2.04;update\r\ngds32.dll;locked\r\n");
  EXPECT_TRUE(run.DebugInfoList.empty());

  run.DebugInfoList = {"x"};
  // A missing target folder must not throw.
  EXPECT_NO_THROW(SaveDebugInfo(Utf8FromPath(root / "missing") + "/", run));
}

}  // namespace
}  // namespace kv::installer
