/*
 * Tests the uninstall log and the uninstall run that works from it. WriteUninstallLog puts a new
 * block of install actions in front of the earlier blocks, ReadUninstallLog turns every block back
 * into UninstallActionList records in file order, and UninstallApplication undoes those records
 * through an UninstallSystem. FakeMachine plays that system as tables of files, folders, keys,
 * links and refusals and appends each piece of work to `done`, so the tests compare the exact
 * order of work. UninstallScope carries what other installations still record, the protected
 * folders and the logs that cannot be read. A run rewrites its own log to keep what it could not
 * undo.
 */
#include "UninstallLog.h"

#include <gtest/gtest.h>

#include <array>

#include <map>
#include <optional>
#include <set>

#include "CopyProgress.h"
#include "StepsTestSupport.h"
#include "w32Utils.h"

namespace kv::installer {
namespace {

using namespace testing_support;

// 2025.01.31 12:00:00
constexpr double kStart = 45688.5;

// The start time is a serial day number; it comes back both as the bracketed block tag and as the
// formatted Installation Started line, and the source folder's trailing backslash is dropped from
// the written Source line.
UninstallLogHeader Header(std::string app = "Morvel 2025", std::string banner = {}) {
  return {kStart, "C:\\Users\\a\\Temp\\kelvoraInstaller_2025\\", std::move(app), std::move(banner)};
}

// Each log test gets its own scratch folder through TempFolderTest, so the paths from Path() are
// real files that can be read back.
class UninstallLogFile : public TempFolderTest {};

// Actions arrive in UTF-8 and are written in code page 1250 when every line fits it; the old block
// follows the new one unchanged. The Title keeps only the text before the first semicolon, a
// non-empty banner adds a Top Banner line, and the record of unknown kind 9 writes nothing.
TEST_F(UninstallLogFile, NewBlockGoesInFrontOfTheOldOnesByteForByte) {
  const std::string log = Path("KELVORA.WIN/2025/uninstall.log");
  // An earlier block, with accented text in code page 1250 ("Számlázó").
  const std::string old = "[45600]\r\nInstallation Started: 2024.11.04 00:00:00\r\nSource: C:\\x\r\n"
                          "Title: Morvel 2025\r\nCopy File: C:\\KELVORA.WIN\\2025\\Sz\xE1ml\xE1z\xF3.exe\r\n";
  // WriteBytes stores the bytes exactly, so the old block stays in its single-byte code page.
  WriteBytes(PathFromUtf8(log), old);
  const InstallActionList actions = {
      {InstallActionKind::MakeDir, "C:\\KELVORA.WIN\\2025\\Bin"},
      {InstallActionKind::CopyFile, "C:\\KELVORA.WIN\\2025\\Bin\\\xC3\x81pol\xC3\xB3.exe"},  // Ápoló.exe
      {InstallActionKind::CloneFile, "C:\\x\\clone.dat"},
      {InstallActionKind::CreateIcon, "C:\\Start\\Morvel.lnk"},
      {InstallActionKind::CreateRegKey, "HKEY_CURRENT_USER;Software\\Kelvora\\2025"},
      {InstallActionKind::WriteRegValue, "HKEY_CURRENT_USER;Software\\Kelvora\\2025;Path"},
      {static_cast<InstallActionKind>(9), "ignored"},
  };
  ASSERT_TRUE(WriteUninstallLog(actions, log, true, Header("Morvel 2025;extra", "Morvel 2025 telep\xC3\xADt\xC3\xA9se")));
  EXPECT_EQ(ReadBytes(PathFromUtf8(log)),
            "[45688.5]\r\n"
            "Installation Started: 2025.01.31 12:00:00\r\n"
            "Source: C:\\Users\\a\\Temp\\kelvoraInstaller_2025\r\n"
            "Title: Morvel 2025\r\n"
            "Top Banner: Morvel 2025 telep\xEDt\xE9se\r\n"
            "Make Dir: C:\\KELVORA.WIN\\2025\\Bin\r\n"
            "Copy File: C:\\KELVORA.WIN\\2025\\Bin\\\xC1pol\xF3.exe\r\n"
            "Clone File: C:\\x\\clone.dat\r\n"
            "Create Icon: C:\\Start\\Morvel.lnk\r\n"
            "Create Reg Key: HKEY_CURRENT_USER;Software\\Kelvora\\2025\r\n"
            "Write Reg Value: HKEY_CURRENT_USER;Software\\Kelvora\\2025;Path\r\n" +
                old);
}

// With keepOld false every earlier block is dropped. Folders missing on the way to the log are
// made, and each one is recorded after the run's own actions as a canonical Make Dir, from the
// outermost to the innermost.
TEST_F(UninstallLogFile, WithoutKeepOldTheLogHoldsOnlyTheNewBlockAndMissingFoldersAreMade) {
  const std::string log = Path("deep/new/folder/uninstall.log");
  ASSERT_TRUE(WriteUninstallLog({{InstallActionKind::CopyFile, "C:\\a.txt"}}, log, false, Header()));
  // The folders made for the log are recorded with the run's actions.
  EXPECT_EQ(ReadBytes(PathFromUtf8(log)),
            "[45688.5]\r\nInstallation Started: 2025.01.31 12:00:00\r\n"
            "Source: C:\\Users\\a\\Temp\\kelvoraInstaller_2025\r\nTitle: Morvel 2025\r\nCopy File: C:\\a.txt\r\n"
            "Make Dir: " + CanonicalRecordPath(Path("deep")) + "\r\nMake Dir: " +
                CanonicalRecordPath(Path("deep/new")) + "\r\nMake Dir: " +
                CanonicalRecordPath(Path("deep/new/folder")) + "\r\n");
  // A file holding only a stale block is overwritten to show that none of its old text is carried
  // over.
  WriteBytes(PathFromUtf8(log), "[1]\r\n");
  // An empty action list still succeeds.
  ASSERT_TRUE(WriteUninstallLog({}, log, false, Header()));
  EXPECT_EQ(ReadBytes(PathFromUtf8(log)).find("[1]"), std::string::npos);
}

// The log is written through a temporary file named after it with ".new" added; a folder standing
// in that name makes the write fail, which must return false and leave the original log byte for
// byte.
TEST_F(UninstallLogFile, AFailedWriteKeepsTheEarlierBlocksAndSaysSo) {
  const std::string log = Path("uninstall.log");
  WriteBytes(PathFromUtf8(log), "[1]\r\nCopy File: C:\\old.txt\r\n");
  // The temporary file cannot be made: a folder stands in its place.
  fs::create_directories(PathFromUtf8(log + ".new"));
  EXPECT_FALSE(WriteUninstallLog({{InstallActionKind::CopyFile, "C:\\new.txt"}}, log, true, Header()));
  EXPECT_EQ(ReadBytes(PathFromUtf8(log)), "[1]\r\nCopy File: C:\\old.txt\r\n");
}

#ifndef _WIN32
// A disk that fills up under the new log: the write fails at its end, and
// neither the earlier blocks nor the temporary file are the worse for it.
TEST_F(UninstallLogFile, AFullDiskKeepsTheEarlierBlocksAndLeavesNoTemporaryFile) {
  const std::string log = Path("uninstall.log");
  WriteBytes(PathFromUtf8(log), "[1]\r\nCopy File: C:\\old.txt\r\n");
  std::error_code ec;
  // /dev/full accepts the open but fails every write with a full-disk error, so the failure comes
  // only when the data reaches the file.
  fs::create_symlink("/dev/full", PathFromUtf8(log + ".new"), ec);
  // Where the link cannot be made the test is skipped, not failed.
  if (ec) GTEST_SKIP() << "no /dev/full to write into: " << ec.message();
  EXPECT_FALSE(WriteUninstallLog({{InstallActionKind::CopyFile, "C:\\new.txt"}}, log, true, Header()));
  EXPECT_EQ(ReadBytes(PathFromUtf8(log)), "[1]\r\nCopy File: C:\\old.txt\r\n");
  // symlink_status looks at the link itself, not at /dev/full, so this checks that the temporary
  // name was removed after the failure.
  EXPECT_FALSE(fs::exists(fs::symlink_status(PathFromUtf8(log + ".new"))));
}
#endif

// Reading accepts both CRLF and bare LF endings, trims spaces around the path, turns code page
// text into UTF-8, keeps semicolons inside a value name and maps Clone File to CopyFile. An
// unknown tag such as Make Directory, a tag in lower case and a last line without an ending give
// no record, a path ending in [1] is not taken for a block header, and duplicates are kept.
TEST_F(UninstallLogFile, ReadsTheActionsOfEveryBlockInFileOrder) {
  const std::string log = Path("uninstall.log");
  WriteBytes(PathFromUtf8(log),
      "[45688.5]\r\nInstallation Started: 2025.01.31 12:00:00\r\nSource: C:\\s\r\nTitle: Morvel 2025\r\n"
      "Copy File: C:\\KELVORA.WIN\\2025\\Sz\xE1ml\xE1z\xF3.exe\r\n"
      "Write Reg Value: HKEY_CURRENT_USER;Software\\K;Name;with;semicolons\r\n"
      "\r\n"
      "[45600]\nInstallation Started: 2024.11.04 00:00:00\nTitle: Morvel 2025\n"
      "Make Dir:   C:\\KELVORA.WIN\\2025\\Bin  \n"
      "Clone File: C:\\c.dat\n"
      "Create Icon: C:\\Start\\Old.pif\n"
      "Create Reg Key: HKEY_LOCAL_MACHINE;Software\\K\n"
      "Copy File: C:\\KELVORA.WIN\\2025\\data[1]\n"
      "Make Directory: C:\\hand\\edited\n"
      "copy file: C:\\lower\\case\n"
      "Copy File: C:\\KELVORA.WIN\\2025\\Sz\xE1ml\xE1z\xF3.exe\n"
      // Cut as it was written: no record.
      "Copy File: C:\\KELVORA.WIN\\2025\\beallit.ini");
  // ReadUninstallLog appends to the list it is given, so the record put there beforehand stays
  // first.
  UninstallActionList list = {{UninstallKind::MakeDir, "kept"}};
  ReadUninstallLog(list, log);
  const UninstallActionList expected = {
      {UninstallKind::MakeDir, "kept"},
      {UninstallKind::CopyFile, "C:\\KELVORA.WIN\\2025\\Sz\xC3\xA1ml\xC3\xA1z\xC3\xB3.exe"},
      {UninstallKind::WriteRegValue, "HKEY_CURRENT_USER;Software\\K;Name;with;semicolons"},
      {UninstallKind::MakeDir, "C:\\KELVORA.WIN\\2025\\Bin"},
      {UninstallKind::CopyFile, "C:\\c.dat"},
      {UninstallKind::CreateIcon, "C:\\Start\\Old.pif"},
      {UninstallKind::CreateRegKey, "HKEY_LOCAL_MACHINE;Software\\K"},
      {UninstallKind::CopyFile, "C:\\KELVORA.WIN\\2025\\data[1]"},
      {UninstallKind::CopyFile, "C:\\KELVORA.WIN\\2025\\Sz\xC3\xA1ml\xC3\xA1z\xC3\xB3.exe"},
  };
  EXPECT_EQ(list, expected);
}

// A log that does not exist leaves the list as it was.
TEST_F(UninstallLogFile, AMissingLogGivesNoActions) {
  UninstallActionList list;
  ReadUninstallLog(list, Path("none.log"));
  EXPECT_TRUE(list.empty());
}

// The second write keeps the first block and goes in front of it, so the MakeDir reads back before
// the CopyFile and the CreateIcon.
TEST_F(UninstallLogFile, WhatIsWrittenReadsBackAsTheSameActions) {
  const std::string log = Path("u.log");
  ASSERT_TRUE(WriteUninstallLog({{InstallActionKind::CopyFile, "C:\\a\\b.exe"},
                                 {InstallActionKind::CreateIcon, "C:\\p\\M.lnk"}},
                                log, true, Header()));
  ASSERT_TRUE(WriteUninstallLog({{InstallActionKind::MakeDir, "C:\\a"}}, log, true, Header()));
  UninstallActionList list;
  ReadUninstallLog(list, log);
  const UninstallActionList expected = {{UninstallKind::MakeDir, "C:\\a"},
                                        {UninstallKind::CopyFile, "C:\\a\\b.exe"},
                                        {UninstallKind::CreateIcon, "C:\\p\\M.lnk"}};
  EXPECT_EQ(list, expected);
}

// A line that code page 1250 cannot hold makes the writer store the whole file as UTF-8 behind a
// byte-order mark, earlier blocks re-encoded from the code page. LogKeepingOnly filters the file's
// bytes down to the records given: the kept UTF-8 block keeps the mark, while a kept block that
// fits the code page comes back in code page 1250 without it.
TEST_F(UninstallLogFile, ALineTheCodePageCannotHoldMakesTheLogUtf8AndEveryBlockReadsBackWhole) {
  const std::string log = Path("u.log");
  // An earlier block in code page 1250 ("Számlázó").
  WriteBytes(PathFromUtf8(log), "[45600]\r\nInstallation Started: 2024.11.04 00:00:00\r\nTitle: Morvel\r\n"
                                "Copy File: C:\\K\\Sz\xE1ml\xE1z\xF3.exe\r\n");
  const std::string group = "C:\\Start\\Men\xC3\xBC \xCE\xA9m\xC3\xA9ga \xE6\x97\xA5";  // Menü Ωméga 日
  ASSERT_TRUE(WriteUninstallLog({{InstallActionKind::MakeDir, group},
                                 {InstallActionKind::CreateIcon, group + "\\Morvel.lnk"}},
                                log, true, Header()));
  const std::string bytes = ReadBytes(PathFromUtf8(log));
  // EF BB BF is the UTF-8 byte-order mark.
  EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(bytes.find("Copy File: C:\\K\\Sz\xC3\xA1ml\xC3\xA1z\xC3\xB3.exe\r\n"), std::string::npos);
  UninstallActionList list;
  ReadUninstallLog(list, log);
  EXPECT_EQ(list, (UninstallActionList{{UninstallKind::MakeDir, group},
                                       {UninstallKind::CreateIcon, group + "\\Morvel.lnk"},
                                       {UninstallKind::CopyFile, "C:\\K\\Sz\xC3\xA1ml\xC3\xA1z\xC3\xB3.exe"}}));
  // The byte-order mark does not stop the file from being recognised as an uninstall log.
  EXPECT_TRUE(IsUninstallLog(log));
  // What is kept of it stays whole too.
  const std::string kept = LogKeepingOnly(bytes, {{UninstallKind::MakeDir, group}});
  EXPECT_EQ(kept, "\xEF\xBB\xBF[45688.5]\r\nInstallation Started: 2025.01.31 12:00:00\r\n"
                  "Source: C:\\Users\\a\\Temp\\kelvoraInstaller_2025\r\nTitle: Morvel 2025\r\nMake Dir: " + group + "\r\n");
  EXPECT_EQ(LogKeepingOnly(bytes, {{UninstallKind::CopyFile, "C:\\K\\Sz\xC3\xA1ml\xC3\xA1z\xC3\xB3.exe"}}),
            "[45600]\r\nInstallation Started: 2024.11.04 00:00:00\r\nTitle: Morvel\r\nCopy File: C:\\K\\Sz\xE1ml\xE1z\xF3.exe\r\n");
}

// Paths are stored in canonical form when written: dot parts resolved, forward and doubled slashes
// made single backslashes and a trailing separator dropped. A registry value's name is left as it
// is, its slash included.
TEST_F(UninstallLogFile, PathsAreRecordedInTheirCanonicalFullForm) {
  const std::string log = Path("u.log");
  ASSERT_TRUE(WriteUninstallLog({{InstallActionKind::CopyFile, "C:\\KELVORA.WIN\\2025\\..\\Kozos\\kozos.dll"},
                                 {InstallActionKind::MakeDir, "C:/KELVORA.WIN//2025/./Sablonok/"},
                                 {InstallActionKind::WriteRegValue, "HKEY_CURRENT_USER;Software\\K;a/b"}},
                                log, false, Header()));
  UninstallActionList list;
  ReadUninstallLog(list, log);
  EXPECT_EQ(list, (UninstallActionList{{UninstallKind::CopyFile, "C:\\KELVORA.WIN\\Kozos\\kozos.dll"},
                                       {UninstallKind::MakeDir, "C:\\KELVORA.WIN\\2025\\Sablonok"},
                                       {UninstallKind::WriteRegValue, "HKEY_CURRENT_USER;Software\\K;a/b"}}));
}

// The report's folder too: a failed run writes its report after its records stopped.
TEST_F(UninstallLogFile, TheFilesTheRunWritesForItsCallerAreRecordedWithTheFoldersMadeForThem) {
  // CallerFilesRecords lists what the run writes beyond its actions: the report's folders, the
  // report, a .pb file with the report's stem beside it, the InstallLogFile named in the script's
  // Configuration section, then the script copy's folders, its ".new" temporary and the copy
  // itself.
  const std::string script = Path("setup.inf");
  WriteBytes(PathFromUtf8(script), "[Configuration]\r\nInstallLogFile=C:\\K\\2025\\install.log\r\n");
  const std::string copy = Path("Shared/Morvel/setup.inf");
  const std::string report = Path("K/2025/install.dat");
  EXPECT_EQ(CallerFilesRecords(report, script, copy),
            (InstallActionList{{InstallActionKind::MakeDir, Path("K")},
                               {InstallActionKind::MakeDir, Path("K/2025")},
                               {InstallActionKind::CopyFile, report},
                               {InstallActionKind::CopyFile, Path("K/2025/install.pb")},
                               {InstallActionKind::CopyFile, "C:\\K\\2025\\install.log"},
                               {InstallActionKind::MakeDir, Path("Shared")},
                               {InstallActionKind::MakeDir, Path("Shared/Morvel")},
                               {InstallActionKind::CopyFile, copy + ".new"},
                               {InstallActionKind::CopyFile, copy}}));
  // Without an InstallLogFile line, and with empty report and copy paths, nothing is recorded.
  WriteBytes(PathFromUtf8(script), "[Configuration]\r\n");
  EXPECT_TRUE(CallerFilesRecords("", script, "").empty());
}

// ".." never climbs above a drive root or a UNC share, and a relative path comes back unchanged,
// its dots kept.
TEST(CanonicalRecordPath, ResolvesDotsSlashesAndDoubledSeparators) {
  const struct {
    const char* path;
    const char* canonical;
  } cases[] = {
      {"C:\\KELVORA.WIN\\2025\\a.exe", "C:\\KELVORA.WIN\\2025\\a.exe"},
      {"C:\\KELVORA.WIN\\2025\\..\\Kozos\\kozos.dll", "C:\\KELVORA.WIN\\Kozos\\kozos.dll"},
      {"C:/a//b/./c/", "C:\\a\\b\\c"},
      {"C:\\..\\..\\a", "C:\\a"},
      {"C:\\", "C:\\"},
      {"\\\\srv\\share\\x\\..\\y", "\\\\srv\\share\\y"},
      {"//srv/share//y/", "\\\\srv\\share\\y"},
      {"relative\\..\\x", "relative\\..\\x"},
  };
  for (const auto& c : cases) EXPECT_EQ(CanonicalRecordPath(c.path), c.canonical) << c.path;
}

// The log path follows a /l switch, quoted or not and with or without a space before it; a "/l"
// inside a path is not a switch, and a command without the switch gives an empty path.
TEST(UninstallEntry, TheLogPathComesFromTheCommandLine) {
  const struct {
    const char* command;
    const char* log;
  } cases[] = {
      {"\"C:\\Program Files\\Common Files\\Brindlecor Shared\\setup.exe\" /u /l\"C:\\KELVORA.WIN\\2025\\u.log\"",
       "C:\\KELVORA.WIN\\2025\\u.log"},
      {"setup.exe /u /l \"C:\\a b\\u.log\"", "C:\\a b\\u.log"},
      {"setup.exe /u /lC:\\x\\u.log /q", "C:\\x\\u.log"},
      {"C:\\tools\\/lib\\setup.exe /u", ""},
      {"setup.exe /u", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(UninstallLogPathFromCommand(c.command), c.log) << c.command;
}

TEST(UninstallScopeRules, AnyAbsolutePathIsDeletableExceptRootsProtectedFoldersAndWalkingUp) {
  // The entries mix trailing backslashes and letter case to show that neither matters when
  // matching.
  const std::vector<std::string> protectedFolders = {"C:\\Windows\\", "C:\\Windows\\system32",
                                                     "C:\\Program Files\\Common Files"};
  const struct {
    const char* path;
    bool deletable;
  } cases[] = {
      {"C:\\KELVORA.WIN\\2025\\Bin\\a.exe", true},
      {"D:\\KELVORA.WIN\\velt2025.exe", true},  // another drive, the destination's root
      {"D:\\KELVORA.WIN", true},
      {"C:/Windows/System32/gds32.dll", true},  // a file in the system folder
      {"C:\\Program Files\\Common Files\\Kelvora\\shared.dll", true},
      {"\\\\SRV\\Share\\kelvora\\x.dat", true},
      {"E:\\Sajat mappa\\Morvel", true},  // a folder chosen on the Destination page
      {"C:\\", false},  // a drive root
      {"D:", false},
      {"\\\\srv\\share\\", false},
      {"C:\\Windows", false},
      {"c:\\windows\\", false},
      {"C:\\WINDOWS\\System32\\", false},
      {"C:\\Program Files\\Common Files", false},
      {"C:\\KELVORA.WIN\\2025\\..\\2024\\a.exe", false},
      {"C:\\KELVORA.WIN\\2025\\...\\a.exe", false},
      {"C:\\KELVORA.WIN\\2025\\. \\a.exe", false},
      {"C:\\Windows\\.", false},
      {"KELVORA.WIN\\2025\\a.exe", false},
      {"\\KELVORA.WIN\\2025\\a.exe", false},
      {"\\\\?\\C:\\KELVORA.WIN\\2025\\a.exe", false},
      {"   ", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(DeletablePath(c.path, protectedFolders), c.deletable) << c.path;
}

// WellKnownFolders is built from the folder globals: the first three folders given are protected,
// the fourth is not, and a file inside a protected folder may still go.
TEST(UninstallScopeRules, TheWellKnownFoldersAreProtected) {
  SetFolderGlobals("C:\\Windows", "C:\\Windows\\system32", "C:\\Temp", "C:\\Engine");
  const auto folders = WellKnownFolders();
  EXPECT_FALSE(DeletablePath("C:\\Windows", folders));
  EXPECT_FALSE(DeletablePath("C:\\Windows\\System32", folders));
  EXPECT_FALSE(DeletablePath("C:\\Temp", folders));
  EXPECT_TRUE(DeletablePath("C:\\Windows\\System32\\gds32.dll", folders));
  EXPECT_TRUE(DeletablePath("C:\\Engine", folders));
  // Resets the globals so that later tests see no folders.
  SetFolderGlobals("", "", "", "");
}

// A key is removed whole only with at least two non-empty parts below its root and no ".." part;
// "Software\" has an empty second part.
TEST(UninstallScopeRules, OnlyKeysTwoLevelsBelowTheRootAreDeletedWhole) {
  EXPECT_TRUE(DeletableRegistryKey("Software\\Kelvora"));
  EXPECT_TRUE(DeletableRegistryKey("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Morvel 2025"));
  EXPECT_FALSE(DeletableRegistryKey("Software"));
  EXPECT_FALSE(DeletableRegistryKey("Software\\"));
  EXPECT_FALSE(DeletableRegistryKey(""));
  EXPECT_FALSE(DeletableRegistryKey("Software\\..\\System"));
}

// The file system as a table: each spelling's full long path; no file
// identities, so names decide.
class TablePaths : public paths::PathSystem {
 public:
  // Keys are spellings exactly as passed, letter case included.
  std::map<std::string, std::string> longNames;
  std::string FullLongPath(const std::string& path) override {
    const auto it = longNames.find(path);
    return it == longNames.end() ? path : it->second;
  }
  std::optional<paths::FileIdentity> Identity(const std::string&) override { return std::nullopt; }
};

// The machine as a table: what exists, what refuses to go (with the system's
// words), and what the uninstall did, in order.
class FakeMachine : public UninstallSystem {
 public:
  // Plain string sets: a path is found only in the spelling stored, so each test decides which
  // spelling the code must reach.
  std::set<std::string> files, folders, keys;
  std::set<std::string> keysHoldingOthers;  // keys with values no record names
  // Path to the system's message; a refused delete returns that text and changes nothing.
  std::map<std::string, std::string> refusals;
  std::set<std::string> links;                     // parts that are reparse points
  std::map<std::string, std::string> leadsTo;      // what opening a path reaches, when elsewhere
  TablePaths names;
  // Performed work as "del", "rmdir", "delvalue", "delkey", "repoint", "unlist", "mark" and
  // "whole" lines, compared whole by the tests so that order counts.
  std::vector<std::string> done;

  bool FileExists(const std::string& p) override { return files.count(p) > 0; }
  bool FolderExists(const std::string& p) override { return folders.count(p) > 0; }
  // Only direct children are listed, without the folder prefix: for the folder C:\K, the file
  // C:\K\a.dll gives "a.dll", while C:\K\Log\x.log is skipped because another backslash follows.
  std::vector<std::string> FileNamesIn(const std::string& folder) override {
    std::vector<std::string> names;
    for (const auto& f : files) {
      if (f.size() > folder.size() + 1 && f.rfind(folder + "\\", 0) == 0 &&
          f.find('\\', folder.size() + 1) == std::string::npos)
        names.push_back(f.substr(folder.size() + 1));
    }
    return names;
  }
  // What is open answers as the tables say at the time it was opened.
  class Opened : public OpenedForDelete {
   public:
    Opened(FakeMachine& m, std::string path, bool folder) : m_(m), path_(std::move(path)), folder_(folder) {}
    // Only the exact opened path is looked up; parent parts are asked through
    // FakeMachine::IsReparsePoint.
    bool IsReparsePoint() override { return m_.links.count(path_) > 0; }
    std::string FinalPath() override {
      const auto it = m_.leadsTo.find(path_);
      return it != m_.leadsTo.end() ? it->second : "\\\\?\\" + path_;
    }
    // A refusal returns its text and changes nothing; otherwise the deletion is recorded and an
    // empty string means success. A folder is only recorded and stays in `folders`.
    std::string MarkDeleted() override {
      if (m_.refusals.count(path_)) return m_.refusals[path_];
      if (folder_) {
        m_.done.push_back("rmdir " + path_);
      } else {
        m_.files.erase(path_);
        m_.done.push_back("del " + path_);
      }
      return {};
    }

   private:
    FakeMachine& m_;
    std::string path_;
    bool folder_;
  };
  // Opening gives nullptr when the path is not in the set for its kind, and the error text is left
  // empty, so the code sees the target as already gone.
  std::unique_ptr<OpenedForDelete> OpenForDelete(const std::string& p, bool folder, std::string&) override {
    if (!(folder ? folders : files).count(p)) return nullptr;
    return std::make_unique<Opened>(*this, p, folder);
  }
  // The root shows as its enum number: in these tests 2 where the record says HKEY_CURRENT_USER
  // and 3 where it says HKEY_LOCAL_MACHINE.
  std::string DeleteRegValue(RootKey root, const std::string& key, const std::string& name) override {
    done.push_back("delvalue " + std::to_string(static_cast<int>(root)) + " " + key + " [" + name + "]");
    return {};
  }
  // The root is ignored: a key exists under any root when its path is in `keys`.
  bool RegKeyExists(RootKey, const std::string& key) override { return keys.count(key) > 0; }
  // A key listed in keysHoldingOthers is left unrecorded while success is still returned; no key
  // is ever taken out of `keys`.
  std::string RemoveEmptyRegKey(RootKey root, const std::string& key) override {
    if (!keysHoldingOthers.count(key)) done.push_back("delkey " + std::to_string(static_cast<int>(root)) + " " + key);
    return {};
  }
  paths::PathSystem& Paths() override { return names; }
  bool IsReparsePoint(const std::string& p) override { return links.count(p) > 0; }
  // Only the shortcut and the successor log are recorded; the middle argument is ignored.
  std::string RepointUninstallShortcut(const std::string& shortcut, const std::string&,
                                       const std::string& successor) override {
    done.push_back("repoint " + shortcut + " " + successor);
    return {};
  }
  std::string RepointUninstallEntry(RootKey, const std::string& key, const std::string&,
                                    const std::string& successor) override {
    done.push_back("repoint " + key + " " + successor);
    return {};
  }
  std::string UnlistInstallation(RootKey, const std::string& key, const std::string& log) override {
    done.push_back("unlist " + key + " " + log);
    return {};
  }
  // Each waiting folder is appended after " | ", so the order in which the run passes them is
  // checked too.
  std::string MarkInstallationRemoved(RootKey, const std::string& key, const std::string& log,
                                      const std::vector<std::string>& waiting) override {
    std::string line = "mark " + key + " " + log;
    for (const auto& folder : waiting) line += " | " + folder;
    done.push_back(line);
    return {};
  }
  std::string RemoveFinishedEntry(RootKey, const std::string& key, const std::string&) override {
    done.push_back("whole " + key);
    return {};
  }
};

class UninstallRun : public TempFolderTest {
 protected:
  // Overwrites u.log in the scratch folder on every call and returns its engine path.
  std::string Log(const std::string& text) {
    WriteBytes(root / "u.log", text);
    return Path("u.log");
  }
};

// A recorded setup.exe, in any letter case, in a folder named as a year also takes the relaunch
// copies beside it, named setup_ and two groups of digits, and the daily logs in its Log
// subfolder, then Log once nothing else is in it; setup_2025.exe and a .bak file stay. Elsewhere,
// or for another program name, only the recorded file goes.
TEST_F(UninstallRun, TheBootstrappersRelaunchCopiesAndDailyLogsGoWithTheSetupExeItPutInAYearFolder) {
  const struct {
    const char* what;
    std::string setup;          // the recorded bootstrapper
    std::set<std::string> more;  // files beside it besides the copies and logs
    std::vector<std::string> gone;
  } cases[] = {
      {"in a year folder", "C:\\KELVORA.WIN\\2025\\SETUP.EXE", {},
       {"del C:\\KELVORA.WIN\\2025\\SETUP.EXE", "del C:\\KELVORA.WIN\\2025\\SETUP_20250307_140509043.EXE",
        "del C:\\KELVORA.WIN\\2025\\setup_20250307_140509042.exe",
        "del C:\\KELVORA.WIN\\2025\\Log\\kelvoraInstaller_20250307.log", "rmdir C:\\KELVORA.WIN\\2025\\Log"}},
      // A file of the user's in Log keeps Log whole.
      {"a log folder with more", "C:\\KELVORA.WIN\\2025\\setup.exe", {"C:\\KELVORA.WIN\\2025\\Log\\jegyzet.txt"},
       {"del C:\\KELVORA.WIN\\2025\\setup.exe", "del C:\\KELVORA.WIN\\2025\\SETUP_20250307_140509043.EXE",
        "del C:\\KELVORA.WIN\\2025\\setup_20250307_140509042.exe"}},
      // The bootstrapper relaunches from no other folder.
      {"no year folder", "C:\\KELVORA.WIN\\archiv\\SETUP.EXE", {}, {"del C:\\KELVORA.WIN\\archiv\\SETUP.EXE"}},
      {"another program", "C:\\KELVORA.WIN\\2025\\install.exe", {}, {"del C:\\KELVORA.WIN\\2025\\install.exe"}},
  };
  for (const auto& c : cases) {
    const std::string log = Log("[45688.5]\r\nInstallation Started: 2025.01.31 12:00:00\r\n");
    // The folder of the recorded setup, where the copies are placed.
    const std::string folder = c.setup.substr(0, c.setup.find_last_of('\\'));
    FakeMachine m;
    m.files = {c.setup, folder + "\\setup_20250307_140509042.exe", folder + "\\SETUP_20250307_140509043.EXE",
               folder + "\\setup_2025.exe", folder + "\\setup_20250307_140509042.exe.bak",
               folder + "\\Log\\kelvoraInstaller_20250307.log"};
    m.files.insert(c.more.begin(), c.more.end());
    m.folders = {folder + "\\Log"};
    CopyProgress progress;
    // An empty scope protects nothing and names no other installation, so only the file-name rules
    // decide.
    UninstallApplication({{UninstallKind::CopyFile, c.setup}}, log, {}, m, progress);
    EXPECT_EQ(m.done, c.gone) << c.what;
  }
}

// Files go first, then shortcuts, values, keys and folders deepest first, and the log itself last.
// A missing target, a duplicate record, a MakeDir differing only in letter case and a missing key
// add no work.
TEST_F(UninstallRun, UndoesFilesShortcutsValuesKeysThenFoldersDeepestFirst) {
  const std::string log = Log("[45688.5]\r\nInstallation Started: 2025.01.31 12:00:00\r\n");
  FakeMachine m;
  // The log is among the files, so it is deleted once everything else has gone.
  m.files = {"C:\\K\\2025\\Bin\\a.exe", "C:\\K\\2025\\b.dll", "C:\\Start\\M.lnk", "C:\\Start\\Old.pif", log};
  m.folders = {"C:\\K\\2025\\Bin", "C:\\K\\2025\\Bin\\Sub", "C:\\K\\2025\\Data"};
  m.keys = {"Software\\Kelvora\\2025"};
  const UninstallActionList actions = {
      {UninstallKind::MakeDir, "C:\\K\\2025\\Bin"},
      {UninstallKind::CreateRegKey, "HKEY_CURRENT_USER;Software\\Kelvora\\2025"},
      {UninstallKind::CopyFile, "C:\\K\\2025\\Bin\\a.exe"},
      {UninstallKind::WriteRegValue, "HKEY_CURRENT_USER;Software\\Kelvora\\2025;Name;with;semi"},
      {UninstallKind::CreateIcon, "C:\\Start\\M.lnk"},
      {UninstallKind::MakeDir, "C:\\K\\2025\\Bin\\Sub"},
      {UninstallKind::CopyFile, "C:\\K\\2025\\b.dll"},
      {UninstallKind::CopyFile, "C:\\K\\2025\\b.dll"},  // second block: already gone
      {UninstallKind::CreateIcon, "C:\\Start\\Old.pif"},
      {UninstallKind::MakeDir, "C:\\K\\2025\\gone"},
      {UninstallKind::MakeDir, "c:\\k\\2025\\bin"},
      {UninstallKind::CreateRegKey, "HKEY_CURRENT_USER;Software\\Kelvora\\Missing"},
  };
  CopyProgress progress;
  UninstallApplication(actions, log, {}, m, progress);
  const std::vector<std::string> expected = {
      "del C:\\K\\2025\\Bin\\a.exe",
      "del C:\\K\\2025\\b.dll",
      "del C:\\Start\\M.lnk",
      "del C:\\Start\\Old.pif",
      "delvalue 2 Software\\Kelvora\\2025 [Name;with;semi]",
      "delkey 2 Software\\Kelvora\\2025",
      "rmdir C:\\K\\2025\\Bin\\Sub",
      "rmdir C:\\K\\2025\\Bin",
      "del " + log,
  };
  EXPECT_EQ(m.done, expected);
  // Every record moves the bar twice (its path worked out, then undone),
  // also those of what was gone already.
  EXPECT_EQ(progress.Max(), 24);
  // Twelve records at two steps each give 24 for both the maximum and the final position.
  EXPECT_EQ(progress.Position(), 24);
}

// Besides what other logs record, only protected folders, drive roots, relative and ".." paths,
// non-shortcut icons and unknown roots are left. The System32 file goes though C:\Windows is
// protected, a file on another drive and its folder go, and a shared file or value stays whatever
// its letter case. The two-part key stays because another installation's value remains in it.
TEST_F(UninstallRun, UndoesEveryRecordWhereverItPointsButLeavesWhatOthersStillUse) {
  FakeMachine m;
  m.files = {"C:\\Windows\\System32\\gds32.dll", "C:\\K\\2025\\..\\2024\\main.exe", "C:\\K\\2025\\shared.dll",
             "C:\\Start\\program.exe", "C:\\K\\2025\\own.dll", "D:\\KELVORA.WIN\\velt2025.exe", "relative.dll"};
  m.folders = {"C:\\Windows\\Fonts2", "C:\\Windows", "D:\\KELVORA.WIN", "D:\\", "Relative"};
  m.keys = {"Software", "Software\\Kelvora", "Software\\Kelvora\\2025"};
  const UninstallActionList actions = {
      {UninstallKind::CopyFile, "C:\\Windows\\System32\\gds32.dll"},
      {UninstallKind::CopyFile, "C:\\K\\2025\\..\\2024\\main.exe"},
      {UninstallKind::CopyFile, "C:\\K\\2025\\shared.dll"},
      {UninstallKind::CopyFile, "C:\\K\\2025\\own.dll"},
      {UninstallKind::CopyFile, "D:\\KELVORA.WIN\\velt2025.exe"},
      {UninstallKind::CopyFile, "relative.dll"},
      {UninstallKind::CreateIcon, "C:\\Start\\program.exe"},  // not a shortcut
      {UninstallKind::MakeDir, "C:\\Windows\\Fonts2"},
      {UninstallKind::MakeDir, "C:\\Windows"},
      {UninstallKind::MakeDir, "D:\\KELVORA.WIN"},
      {UninstallKind::MakeDir, "D:\\"},
      {UninstallKind::MakeDir, "Relative"},
      {UninstallKind::CreateRegKey, "HKEY_CURRENT_USER;Software"},
      {UninstallKind::CreateRegKey, "HKEY_CURRENT_USER;Software\\Kelvora"},
      {UninstallKind::WriteRegValue, "HKEY_CURRENT_USER;Software\\Kelvora;Path"},
      {UninstallKind::WriteRegValue, "HKEY_CURRENT_USER;Software\\Kelvora;Own"},
      {UninstallKind::WriteRegValue, "NO_SUCH_ROOT;Software\\Kelvora;Own"},
  };
  UninstallScope scope;
  // The trailing backslash still matches the MakeDir record for C:\Windows.
  scope.ProtectedFolders = {"C:\\Windows\\"};
  // Another year's log: the same shared file, a value in the same key.
  scope.InUseByOthers = {{UninstallKind::CopyFile, "c:\\k\\2025\\SHARED.dll"},
                         {UninstallKind::WriteRegValue, "HKEY_CURRENT_USER;software\\kelvora\\2024;Path"},
                         {UninstallKind::WriteRegValue, "HKEY_CURRENT_USER;Software\\Kelvora;path"}};
  CopyProgress progress;
  // This log path names no existing file, so no deletion of the log appears.
  UninstallApplication(actions, "C:\\K\\2025\\u.log", scope, m, progress);
  const std::vector<std::string> expected = {
      "del C:\\Windows\\System32\\gds32.dll",
      "del C:\\K\\2025\\own.dll",
      "del D:\\KELVORA.WIN\\velt2025.exe",
      "delvalue 2 Software\\Kelvora [Own]",
      "rmdir D:\\KELVORA.WIN",
      "rmdir C:\\Windows\\Fonts2",
  };
  EXPECT_EQ(m.done, expected);
}

// The log is deleted only if its text holds a bracketed block header followed by an Installation
// Started line; an empty file, a file of another format and one with the two lines the other way
// round are left. IsUninstallLog still accepts a block that comes after other lines.
TEST_F(UninstallRun, ALogPathNamingAnyOtherFileLeavesThatFile) {
  for (const std::string& text : {std::string("[boot loader]\r\ntimeout=30\r\n"), std::string(""),
                                 std::string("Installation Started: 2025.01.31\r\n[1]\r\n")}) {
    const std::string log = Log(text);
    FakeMachine m;
    m.files = {log};
    CopyProgress progress;
    UninstallApplication({}, log, {}, m, progress);
    EXPECT_TRUE(m.done.empty()) << text;
  }
  EXPECT_TRUE(IsUninstallLog(Log("Title: x\r\n[45600]\nInstallation Started: 2024.11.04 00:00:00\n")));
}


// Entries that name the own log after long-path resolution, or that differ from it only in letter
// case, accented letters included, are dropped, and so are empty entries. Dropping the accent
// names another folder, so that entry stays; the rest keep their spelling and order.
TEST(OtherInstallations, TheOwnLogInAnySpellingIsNotAnothersAndEveryOtherLogIs) {
  TablePaths names;
  const std::string own = "C:\\kvm\xC3\xA1sodik\\2025\\uninstall.log";
  names.longNames = {{"c:\\kvm\xC3\xA1sodik\\.\\2025\\uninstall.log", own},
                     {"C:\\KVMASO~1\\2025\\UNINST~1.LOG", own},
                     {"C:\\x\\..\\kvm\xC3\xA1sodik\\2025\\uninstall.log", own}};
  const std::vector<std::string> entries = {
      "C:\\KVM\xC3\x81SODIK\\2025\\UNINSTALL.LOG",      // another letter case, the accent too
      "c:\\kvm\xC3\xA1sodik\\.\\2025\\uninstall.log",   // a "." part
      "C:\\KVMASO~1\\2025\\UNINST~1.LOG",              // the short name
      "C:\\x\\..\\kvm\xC3\xA1sodik\\2025\\uninstall.log",
      "C:\\kvmasodik\\2025\\uninstall.log",            // without the accent: another folder
      "D:\\KELVORA.WIN\\2024\\uninstall.log",
      "",
  };
  EXPECT_EQ(OtherInstallationsLogs(entries, own, names),
            (std::vector<std::string>{"C:\\kvmasodik\\2025\\uninstall.log", "D:\\KELVORA.WIN\\2024\\uninstall.log"}));
}

// The log path is read from the entry's uninstall command and returned unless the entry's list
// already names it in some spelling or it is the run's own log; in those cases, and when the
// command names no log, the result is empty.
TEST(OtherInstallations, TheLogAnEntryNamesIsListedBeforeTheEntryNamesAnotherUnlessItIsListedOrTheOwn) {
  TablePaths names;
  names.longNames = {{"C:\\KVMASO~1\\2024\\UNINST~1.LOG", "C:\\kvm\xC3\xA1sodik\\2024\\uninstall.log"}};
  // Ends in " /l", so appending a quoted path makes a full command, and dropping the last three
  // characters leaves a command with no log.
  const std::string engine = "\"C:\\Program Files\\Common Files\\Brindlecor Shared\\setup.exe\" /u /l";
  const std::string own = "C:\\KELVORA.WIN\\2025\\uninstall.log";
  const struct {
    std::string command;
    std::vector<std::string> listed;
    std::string toList;
  } cases[] = {
      // An older engine's installation, and the entry's list is none yet.
      {engine + "\"C:\\kvm\xC3\xA1sodik\\2024\\uninstall.log\"", {}, "C:\\kvm\xC3\xA1sodik\\2024\\uninstall.log"},
      {engine + "\"C:\\kvm\xC3\xA1sodik\\2024\\uninstall.log\"", {"D:\\K\\2023\\uninstall.log"},
       "C:\\kvm\xC3\xA1sodik\\2024\\uninstall.log"},
      // Listed already, in another spelling.
      {engine + "\"C:\\kvm\xC3\xA1sodik\\2024\\uninstall.log\"", {"C:\\KVMASO~1\\2024\\UNINST~1.LOG"}, ""},
      {engine + "\"c:\\kelvora.win\\2025\\UNINSTALL.LOG\"", {}, ""},  // the run's own log
      {engine.substr(0, engine.size() - 3), {}, ""},                             // names no log
      {"", {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EntryLogToList(c.command, c.listed, own, names), c.toList) << c.command;
}

// In the first run the refused file fails. The rewritten log keeps its record, the Make Dir
// records of the folders holding it and the entry's key and values, and drops the other undone
// records and the older block. The second run, with nothing refused, deletes the file and its
// folders, marks the entry's listing removed, deletes the log, removes the entry whole and still
// unlists it and deletes its values and key one by one.
TEST_F(UninstallRun, WhatCannotBeRemovedStaysInTheLogWithTheEntryAndTheNextRunFinishes) {
  const std::string entry = "HKEY_LOCAL_MACHINE;Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Morvel 2025";
  const std::string log = Log(
      "[45688.5]\r\nInstallation Started: 2025.01.31 12:00:00\r\nSource: C:\\s\r\nTitle: Morvel 2025\r\n"
      "Make Dir: C:\\K\\2025\r\nMake Dir: C:\\K\\2025\\Bin\r\nCopy File: C:\\K\\2025\\Bin\\velt2025.exe\r\n"
      "Copy File: C:\\K\\2025\\b.dll\r\nCreate Icon: C:\\Start\\Morvel.lnk\r\n"
      "Write Reg Value: HKEY_CURRENT_USER;Software\\Kelvora;Path\r\n"
      "Create Reg Key: " + entry + "\r\nWrite Reg Value: " + entry + ";DisplayName\r\n"
      "Write Reg Value: " + entry + ";UninstallString\r\n"
      "[45600]\r\nInstallation Started: 2024.11.04 00:00:00\r\nSource: C:\\s\r\nTitle: Morvel 2025\r\n"
      "Copy File: C:\\K\\old.dll\r\n");
  FakeMachine m;
  m.files = {"C:\\K\\2025\\Bin\\velt2025.exe", "C:\\K\\2025\\b.dll", "C:\\Start\\Morvel.lnk", "C:\\K\\old.dll", log};
  m.folders = {"C:\\K\\2025", "C:\\K\\2025\\Bin"};
  // substr(19) drops the 19 characters of "HKEY_LOCAL_MACHINE;" and leaves the key path as the
  // fake stores it.
  m.keys = {entry.substr(19)};
  m.refusals = {{"C:\\K\\2025\\Bin\\velt2025.exe", "in use"}};
  UninstallActionList actions;
  ReadUninstallLog(actions, log);
  CopyProgress progress;
  const UninstallOutcome first = UninstallApplication(actions, log, {}, m, progress);
  // The folders holding the refused file get no rmdir, and the entry is not touched.
  EXPECT_EQ(m.done, (std::vector<std::string>{"del C:\\K\\2025\\b.dll", "del C:\\K\\old.dll",
                                               "del C:\\Start\\Morvel.lnk", "delvalue 2 Software\\Kelvora [Path]"}));
  ASSERT_EQ(first.Failures.size(), 1u);
  EXPECT_EQ(first.Failures[0].Record.Text, "C:\\K\\2025\\Bin\\velt2025.exe");
  // The event text is a fixed lead-in, the record's path and the system's reason in parentheses.
  EXPECT_EQ(UndoFailureEventText(first.Failures[0]),
            "Nem siker\xC3\xBClt elt\xC3\xA1vol\xC3\xADtani: C:\\K\\2025\\Bin\\velt2025.exe (in use)");
  // Named once though two spellings record it; the entry says where to start again.
  std::vector<UndoFailure> twice = first.Failures;
  twice.push_back(first.Failures[0]);
  twice.back().Record.Text = "c:\\k\\2025\\BIN\\velt2025.exe";
  // Failures that differ only in letter case are named once, in the first failure's spelling, and
  // the message names the entry's display name.
  const std::string message = UninstallLeftoversMessage(twice, "Morvel 2025");
  EXPECT_NE(message.find("\r\nC:\\K\\2025\\Bin\\velt2025.exe\r\n"), std::string::npos) << message;
  EXPECT_EQ(message.find("BIN\\velt2025"), std::string::npos) << message;
  EXPECT_NE(message.find("Programok \xC3\xA9s szolg\xC3\xA1ltat\xC3\xA1sok\xE2\x80\x9D list\xC3\xA1j\xC3\xA1" "b\xC3\xB3l "
                         "(\xE2\x80\x9EMorvel 2025\xE2\x80\x9D)"),
            std::string::npos) << message;
  // The log keeps the file, the folders that hold it and the entry; the
  // older block, all undone, goes.
  EXPECT_EQ(ReadBytes(PathFromUtf8(log)),
            "[45688.5]\r\nInstallation Started: 2025.01.31 12:00:00\r\nSource: C:\\s\r\nTitle: Morvel 2025\r\n"
            "Make Dir: C:\\K\\2025\r\nMake Dir: C:\\K\\2025\\Bin\r\nCopy File: C:\\K\\2025\\Bin\\velt2025.exe\r\n"
            "Create Reg Key: " + entry + "\r\nWrite Reg Value: " + entry + ";DisplayName\r\n"
            "Write Reg Value: " + entry + ";UninstallString\r\n");

  // The program is closed; the uninstall runs again.
  m.refusals.clear();
  m.done.clear();
  actions.clear();
  // The log is read again, so the second run works only from what the first one kept.
  ReadUninstallLog(actions, log);
  const UninstallOutcome second = UninstallApplication(actions, log, {}, m, progress);
  EXPECT_TRUE(second.Failures.empty());
  EXPECT_TRUE(second.Kept.empty());
  const std::string key = entry.substr(19);
  // The folders go before the log, the entry's list marking it removed
  // first; the entry goes whole when it can. The log records no value in
  // the entry's list of installations (an engine older than the list wrote
  // none): its listing goes all the same, before the key it would hold.
  EXPECT_EQ(m.done, (std::vector<std::string>{"del C:\\K\\2025\\Bin\\velt2025.exe",
                                               "rmdir C:\\K\\2025\\Bin", "rmdir C:\\K\\2025",
                                               "mark " + key + " " + log, "del " + log, "whole " + key,
                                               "unlist " + key + " " + log,
                                               "delvalue 3 " + key + " [DisplayName]",
                                               "delvalue 3 " + key + " [UninstallString]", "delkey 3 " + key}));
}

// A file under a folder that is a reparse point, and a file whose handle reaches another path, are
// not deleted; each becomes a failure whose reason ends with the part to blame. Their records stay
// in the log with the folders holding them and the entry's key. The mapped drive's file, whose
// handle reaches its share, is deleted.
TEST_F(UninstallRun, NothingIsDeletedThroughALinkAndWhatStaysBehindOneIsNamedAndKeptWithTheEntry) {
  const std::string entry = "HKEY_LOCAL_MACHINE;Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Morvel 2025";
  const std::string head = "[45688.5]\r\nInstallation Started: 2025.01.31 12:00:00\r\nTitle: Morvel 2025\r\n";
  const std::string kept = "Make Dir: C:\\K\\2025\r\nMake Dir: C:\\K\\2025\\Sablonok\r\n"
                           "Copy File: C:\\K\\2025\\Sablonok\\szamla.txt\r\nCopy File: C:\\K\\2025\\olvass_el.txt\r\n";
  const std::string log = Log(head + kept + "Copy File: C:\\K\\2025\\own.dll\r\nCopy File: X:\\K\\net.dll\r\n"
                              "Create Reg Key: " + entry + "\r\n");
  FakeMachine m;
  m.files = {"C:\\K\\2025\\Sablonok\\szamla.txt", "C:\\K\\2025\\olvass_el.txt", "C:\\K\\2025\\own.dll",
             "X:\\K\\net.dll", log};
  m.folders = {"C:\\K\\2025", "C:\\K\\2025\\Sablonok"};
  m.keys = {entry.substr(19)};
  // The user moved the templates to Documents and left a folder link; the
  // read-me is a file link the attributes do not show; the network drive
  // reaches its share.
  m.links = {"C:\\K\\2025\\Sablonok"};
  m.leadsTo = {{"C:\\K\\2025\\olvass_el.txt", "\\\\?\\C:\\Users\\kv\\Documents\\olvass_el.txt"},
               {"X:\\K\\net.dll", "\\\\?\\UNC\\srv\\kozos\\K\\net.dll"}};
  UninstallActionList actions;
  ReadUninstallLog(actions, log);
  CopyProgress progress;
  const UninstallOutcome outcome = UninstallApplication(actions, log, {}, m, progress);
  // The folders get no rmdir while they still hold the kept files.
  EXPECT_EQ(m.done, (std::vector<std::string>{"del C:\\K\\2025\\own.dll", "del X:\\K\\net.dll"}));
  ASSERT_EQ(outcome.Failures.size(), 2u);
  EXPECT_EQ(outcome.Failures[0].Record.Text, "C:\\K\\2025\\Sablonok\\szamla.txt");
  EXPECT_TRUE(outcome.Failures[0].Reason.ends_with(": C:\\K\\2025\\Sablonok")) << outcome.Failures[0].Reason;
  EXPECT_EQ(outcome.Failures[1].Record.Text, "C:\\K\\2025\\olvass_el.txt");
  EXPECT_TRUE(outcome.Failures[1].Reason.ends_with(": C:\\K\\2025\\olvass_el.txt")) << outcome.Failures[1].Reason;
  EXPECT_EQ(ReadBytes(PathFromUtf8(log)), head + kept + "Create Reg Key: " + entry + "\r\n");
}

// Whatever the other installation also records, in any letter case, stays: the shared file, the
// shortcut, the entry key and its values. Before this installation's listing goes, the shortcut
// and the entry are repointed to SuccessorLog, and its own value under Installations is still
// deleted, while that key stays for the other's value.
TEST_F(UninstallRun, ANameTwoInstallationsShareKeepsWhatTheOtherRecordsAndItsEntryAndShortcutLeadToTheOther) {
  const std::string entry = "HKEY_LOCAL_MACHINE;Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Morvel";
  const std::string key = entry.substr(19);
  const std::string log = Log("[45688.5]\r\nInstallation Started: 2025.01.31 12:00:00\r\nTitle: Morvel\r\n");
  const std::string shortcut = "C:\\Start\\Uninstall Morvel.lnk";
  FakeMachine m;
  m.files = {"C:\\KVCommon\\kozos.dll", "C:\\K\\2025\\velt2025.exe", shortcut, log};
  m.keys = {key, key + "\\Installations"};
  const UninstallActionList actions = {
      {UninstallKind::CopyFile, "C:\\KVCommon\\kozos.dll"},
      {UninstallKind::CopyFile, "C:\\K\\2025\\velt2025.exe"},
      {UninstallKind::CreateIcon, shortcut},
      {UninstallKind::WriteRegValue, entry + ";DisplayName"},
      {UninstallKind::WriteRegValue, entry + ";UninstallString"},
      {UninstallKind::CreateRegKey, entry + "\\Installations"},
      {UninstallKind::WriteRegValue, entry + "\\Installations;" + log},
  };
  UninstallScope scope;
  // 2024, installed first: the shared file, the shortcut, the entry.
  scope.InUseByOthers = {{UninstallKind::CopyFile, "c:\\kvcommon\\KOZOS.DLL"},
                         {UninstallKind::CreateIcon, shortcut},
                         {UninstallKind::CreateRegKey, entry},
                         {UninstallKind::WriteRegValue, entry + ";DisplayName"},
                         {UninstallKind::WriteRegValue, entry + ";UninstallString"},
                         {UninstallKind::WriteRegValue, entry + "\\Installations;C:\\K\\2024\\u.log"}};
  // The log the shortcut and the entry are handed to.
  scope.SuccessorLog = "C:\\K\\2024\\u.log";
  CopyProgress progress;
  const UninstallOutcome outcome = UninstallApplication(actions, log, scope, m, progress);
  EXPECT_TRUE(outcome.Failures.empty());
  EXPECT_TRUE(outcome.Kept.empty());
  // The entry and the shortcut lead to the other before this one leaves
  // the list.
  EXPECT_EQ(m.done, (std::vector<std::string>{"del C:\\K\\2025\\velt2025.exe", "mark " + key + " " + log,
                                               "del " + log, "repoint " + shortcut + " C:\\K\\2024\\u.log",
                                               "repoint " + key + " C:\\K\\2024\\u.log",
                                               "unlist " + key + " " + log,
                                               "delvalue 3 " + key + "\\Installations [" + log + "]"}));
}

// With another installation's log unreadable, only what lies in the own log's folder goes, that
// folder being found through the log's long path. The shared file, the keys, the values and the
// script copy stay recorded, and a single note names this run's log.
TEST_F(UninstallRun, WhileAnotherInstallationsLogCannotBeReadOnlyTheOwnFolderGoesAndTheRestStaysRecorded) {
  const std::string entry = "HKEY_LOCAL_MACHINE;Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Morvel";
  const std::string own = "C:\\K\\2025\\velt2025.exe";
  const std::string head = "[45688.5]\r\nInstallation Started: 2025.01.31 12:00:00\r\nTitle: Morvel\r\n";
  const std::string stays = "Copy File: C:\\KVCommon\\kozos.dll\r\nCreate Reg Key: HKEY_CURRENT_USER;Software\\Kelvora\\2025\r\n"
                            "Write Reg Value: HKEY_CURRENT_USER;Software\\Kelvora\\2025;Path\r\n"
                            "Write Reg Value: " + entry + ";UninstallString\r\n"
                            "Copy File: C:\\Common\\Brindlecor Shared\\Morvel\\setup.inf\r\n";
  const std::string log = Log(head + "Copy File: " + own + "\r\n" + stays);
  FakeMachine m;
  m.files = {own, "C:\\KVCommon\\kozos.dll", "C:\\Common\\Brindlecor Shared\\Morvel\\setup.inf", log};
  m.names.longNames = {{log, "C:\\K\\2025\\u.log"}};  // the log lies in the installation's folder
  m.keys = {"Software\\Kelvora\\2025", entry.substr(19)};
  UninstallActionList actions;
  ReadUninstallLog(actions, log);
  UninstallScope scope;
  scope.UnreadableLogs = {"Q:\\KELVORA.WIN\\2024\\uninstall.log"};
  scope.UninstallerFolder = "C:\\Common\\Brindlecor Shared";  // the script copy the next run reads stays too
  CopyProgress progress;
  const UninstallOutcome outcome = UninstallApplication(actions, log, scope, m, progress);
  EXPECT_EQ(m.done, (std::vector<std::string>{"del " + own}));
  EXPECT_TRUE(outcome.Failures.empty());
  ASSERT_EQ(outcome.Notes.size(), 1u);
  EXPECT_NE(outcome.Notes[0].find(log), std::string::npos);
  // The log keeps its header and every record that was not undone; only the deleted file's record
  // is gone.
  EXPECT_EQ(ReadBytes(PathFromUtf8(log)), head + stays);
}

// A folder and a key this run made stay when the other installation's file or value lies in them.
// Their Make Dir and Create Reg Key records go into that installation's log, named by
// InUseByOthersLog. The folder is tried and, still being there afterwards, is handed over. The key
// holding the other's subkey is never tried.
TEST_F(UninstallRun, AFolderAndAKeyThatStayForAnotherInstallationAreHandedToItsLog) {
  const std::string head = "[45600]\r\nInstallation Started: 2024.11.04 00:00:00\r\nSource: C:\\s\r\nTitle: Morvel\r\n";
  const std::string otherBody = "Copy File: C:\\KVCommon\\kozos.dll\r\nWrite Reg Value: HKEY_CURRENT_USER;Software\\Kelvora\\2024;Path\r\n";
  WriteBytes(root / "other.log", head + otherBody);
  const std::string other = Path("other.log");
  UninstallScope scope;
  // Records are appended and InUseByOthersLog pairs each one, by index, with the log it came from.
  ReadUninstallLog(scope.InUseByOthers, other);
  scope.InUseByOthersLog.assign(scope.InUseByOthers.size(), other);
  FakeMachine m;
  m.files = {"C:\\KVCommon\\kozos.dll", "C:\\KVCommon\\own.dll"};
  m.folders = {"C:\\KVCommon"};  // still there after the removal: it holds the other's file
  m.keys = {"Software\\Kelvora", "Software\\Kelvora\\2025"};
  const UninstallActionList actions = {
      {UninstallKind::MakeDir, "C:\\KVCommon"},
      {UninstallKind::CopyFile, "C:\\KVCommon\\kozos.dll"},
      {UninstallKind::CopyFile, "C:\\KVCommon\\own.dll"},
      {UninstallKind::CreateRegKey, "HKEY_CURRENT_USER;Software\\Kelvora"},
      {UninstallKind::CreateRegKey, "HKEY_CURRENT_USER;Software\\Kelvora\\2025"},
  };
  CopyProgress progress;
  // The run's own log does not exist, so only the other log is rewritten.
  const UninstallOutcome outcome = UninstallApplication(actions, Path("none.log"), scope, m, progress);
  EXPECT_TRUE(outcome.Failures.empty());
  EXPECT_TRUE(outcome.Notes.empty());
  EXPECT_EQ(m.done, (std::vector<std::string>{"del C:\\KVCommon\\own.dll", "delkey 2 Software\\Kelvora\\2025",
                                               "rmdir C:\\KVCommon"}));
  // The handed-over records come right after the other block's header, the key before the folder,
  // ahead of its own records.
  EXPECT_EQ(ReadBytes(root / "other.log"),
            head + "Create Reg Key: HKEY_CURRENT_USER;Software\\Kelvora\r\nMake Dir: C:\\KVCommon\r\n" + otherBody);
}

// Three years share one file, each having made it (Copy File) or found it
// in place (Used File, its rule keeping the copy there), uninstalled in
// every order: the file is there exactly while some installation that has
// it remains, and one that was there before any installation stays.
TEST_F(UninstallRun, ASharedFileGoesWithTheLastInstallationHavingItAndOneNoneMadeStays) {
  const std::string file = "C:\\KVCommon\\kozos.dll";
  const struct {
    const char* what;
    std::array<const char*, 3> kinds;  // 2023, 2024, 2025 in installing order
  } cases[] = {
      {"2023 makes it, 2024 keeps it by rule 1, 2025 by rule 2", {"Copy File", "Used File", "Used File"}},
      {"every year writes it by rule 0", {"Copy File", "Copy File", "Copy File"}},
      {"2024 keeps it, 2025 writes it again", {"Copy File", "Used File", "Copy File"}},
      {"it was there before any", {"Used File", "Used File", "Used File"}},
  };
  for (const auto& c : cases) {
    // Starting from sorted order, next_permutation goes through all 6 uninstall orders.
    std::array<int, 3> order = {0, 1, 2};
    do {
      SCOPED_TRACE(std::string(c.what) + ", uninstalled " + std::to_string(2023 + order[0]) + " " +
                   std::to_string(2023 + order[1]) + " " + std::to_string(2023 + order[2]));
      std::array<std::string, 3> logs;
      for (int year = 0; year < 3; ++year) {
        const std::string name = "u" + std::to_string(2023 + year) + ".log";
        // Each year's log holds one block whose only record is that year's kind for the shared
        // file.
        WriteBytes(root / name, "[4560" + std::to_string(year) + "]\r\nInstallation Started: 2024.11.04 00:00:00\r\n"
                                "Source: C:\\s\r\nTitle: Morvel " + std::to_string(2023 + year) + "\r\n" +
                                    c.kinds[static_cast<std::size_t>(year)] + ": " + file + "\r\n");
        logs[static_cast<std::size_t>(year)] = Path(name);
      }
      FakeMachine m;
      m.files = {file};
      // The years not yet uninstalled; each run's scope is built from their logs.
      std::set<int> remaining = {0, 1, 2};
      for (const int year : order) {
        remaining.erase(year);
        UninstallScope scope;
        for (const int other : remaining) {
          ReadUninstallLog(scope.InUseByOthers, logs[static_cast<std::size_t>(other)]);
          // The index list grows to match the records just appended, all paired with this other
          // log.
          scope.InUseByOthersLog.resize(scope.InUseByOthers.size(), logs[static_cast<std::size_t>(other)]);
        }
        UninstallActionList actions;
        ReadUninstallLog(actions, logs[static_cast<std::size_t>(year)]);
        CopyProgress progress;
        const UninstallOutcome outcome =
            UninstallApplication(actions, logs[static_cast<std::size_t>(year)], scope, m, progress);
        EXPECT_TRUE(outcome.Failures.empty());
        EXPECT_TRUE(outcome.Notes.empty());
        // Only the first installer could have made the file; if it only used it, the file was
        // there before all of them.
        const bool someoneMadeIt = std::string(c.kinds[0]) == "Copy File";
        // The file must exist while any installation remains, and after the last one only when
        // none made it.
        EXPECT_EQ(m.files.count(file) == 1, !remaining.empty() || !someoneMadeIt) << "after " << 2023 + year;
      }
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

// The script copy under UninstallerFolder, and its folder, stay as long as the log does. While a
// refused file keeps the log, nothing at all is done and the log reads back with every record;
// once the file goes, the log is deleted and then the copy and its folder.
TEST_F(UninstallRun, TheScriptCopyTheUninstallerReadsStaysAsLongAsTheLogAndGoesWithTheEntry) {
  const std::string shared = "C:\\Common\\Brindlecor Shared";
  const std::string log = Log("[45688.5]\r\nInstallation Started: 2025.01.31 12:00:00\r\nTitle: Morvel\r\n"
                              "Copy File: C:\\K\\2025\\velt2025.exe\r\nMake Dir: " + shared + "\\Morvel\r\n"
                              "Copy File: " + shared + "\\Morvel\\setup.inf\r\n");
  FakeMachine m;
  m.files = {"C:\\K\\2025\\velt2025.exe", shared + "\\Morvel\\setup.inf", log};
  m.folders = {shared + "\\Morvel"};
  m.refusals = {{"C:\\K\\2025\\velt2025.exe", "in use"}};
  UninstallScope scope;
  scope.UninstallerFolder = shared;
  UninstallActionList actions;
  ReadUninstallLog(actions, log);
  CopyProgress progress;
  UninstallApplication(actions, log, scope, m, progress);
  // The refused file keeps the log, so the copy and its folder wait too and no other record is
  // undone in this run.
  EXPECT_TRUE(m.done.empty());
  UninstallActionList kept;
  ReadUninstallLog(kept, log);
  // Nothing was undone, so the rewritten log gives back the same records.
  EXPECT_EQ(kept, actions);

  m.refusals.clear();
  // The same list is used again because the log was kept whole.
  UninstallApplication(actions, log, scope, m, progress);
  EXPECT_EQ(m.done, (std::vector<std::string>{"del C:\\K\\2025\\velt2025.exe", "del " + log,
                                               "del " + shared + "\\Morvel\\setup.inf", "rmdir " + shared + "\\Morvel"}));
}

// Deletion goes only through a handle whose final path names the same file, letter case aside,
// with no part of the path being a reparse point; otherwise the reason ends with the part to
// blame. That part is the linked part itself, or the whole path when the handle reaches elsewhere
// or cannot be named. A mapped drive counts when its UNC answer ends in the same relative path.
TEST(UninstallLinks, NothingIsDeletedWhenAPartIsALinkOrWhatTheHandleOpensLiesElsewhere) {
  const struct {
    const char* path;
    const char* link;    // a part that is a reparse point, or ""
    const char* opened;  // what the handle opened names; nullptr: the file is not there
    const char* found;   // the part the answer names; "": deleted (when there)
    bool askedBefore;    // the folders were asked before a link was made at C:\K
  } cases[] = {
      {"C:\\K\\2025\\a.txt", "", "\\\\?\\C:\\K\\2025\\a.txt", "", false},
      {"C:\\K\\2025\\a.txt", "", "\\\\?\\c:\\k\\2025\\A.TXT", "", false},
      {"C:\\K\\2025\\a.txt", "", nullptr, "", false},  // gone already
      {"C:\\K\\2025\\a.txt", "C:\\K", "\\\\?\\C:\\K\\2025\\a.txt", "C:\\K", false},
      {"C:\\K\\2025\\a.txt", "C:\\K\\2025\\a.txt", "\\\\?\\C:\\K\\2025\\a.txt", "C:\\K\\2025\\a.txt", false},
      {"C:\\K\\2025\\a.txt", "", "\\\\?\\C:\\Users\\kv\\a.txt", "C:\\K\\2025\\a.txt", false},
      {"C:\\K\\2025\\a.txt", "", "\\\\?\\D:\\K\\2025\\a.txt", "C:\\K\\2025\\a.txt", false},  // a link to another drive
      {"C:\\K\\2025\\a.txt", "", "", "C:\\K\\2025\\a.txt", false},  // the system cannot name what is open
      // A link made at C:\K after its folder was asked: what the handle
      // opened shows it, and the handle is what would delete.
      {"C:\\K\\2025\\a.txt", "C:\\K", "\\\\?\\C:\\Users\\kv\\2025\\a.txt", "C:\\K\\2025\\a.txt", true},
      {"X:\\K\\a.txt", "", "\\\\?\\UNC\\srv\\share\\sub\\K\\a.txt", "", false},  // a mapped drive
      {"X:\\K\\a.txt", "", "\\\\?\\UNC\\srv\\share\\L\\a.txt", "X:\\K\\a.txt", false},
      {"\\\\srv\\share\\K\\a.txt", "\\\\srv\\share\\K", "\\\\?\\UNC\\srv\\share\\K\\a.txt", "\\\\srv\\share\\K", false},
  };
  for (const auto& c : cases) {
    FakeMachine m;
    if (*c.link) m.links.insert(c.link);
    if (c.opened) {
      m.files.insert(c.path);
      m.leadsTo[c.path] = c.opened;
    }
    // Parts already asked whether they are links; a cached false is used without asking again, so
    // only the handle's final path can catch a link made later.
    std::map<std::string, bool> asked;
    if (c.askedBefore) asked["C:\\K"] = false;
    const std::string reason = DeleteNotThroughLink(c.path, false, m, asked);
    // A non-empty `found` means a refusal naming that part, with nothing deleted.
    if (*c.found) {
      EXPECT_TRUE(reason.ends_with(std::string(": ") + c.found)) << c.path << " " << c.opened << ": " << reason;
      EXPECT_TRUE(m.done.empty()) << c.path << " " << c.opened;
    } else {
      EXPECT_EQ(reason, "") << c.path;
      // A deletion is expected only when the file was there to open.
      EXPECT_EQ(m.done, c.opened ? std::vector<std::string>{std::string("del ") + c.path} : std::vector<std::string>{})
          << c.path;
    }
  }
}

// The mark is "*removed*" followed by each waiting folder after a "|". Reading it skips empty
// parts and gives nullopt for any value that does not start with the mark, as an ordinary listing
// does not.
TEST(RemovedInstallationMark, NamesTheFoldersStillToGoAndNothingElseIsAMark) {
  EXPECT_EQ(RemovedInstallationData({}), "*removed*");
  EXPECT_EQ(RemovedInstallationData({"C:\\K\\2025", "C:\\K"}), "*removed*|C:\\K\\2025|C:\\K");
  EXPECT_EQ(WaitingFoldersOfRemoved("*removed*|C:\\K\\2025|C:\\K"),
            (std::vector<std::string>{"C:\\K\\2025", "C:\\K"}));
  EXPECT_EQ(WaitingFoldersOfRemoved("*removed*"), std::vector<std::string>{});
  EXPECT_EQ(WaitingFoldersOfRemoved("*removed*||C:\\K|"), std::vector<std::string>{"C:\\K"});
  EXPECT_EQ(WaitingFoldersOfRemoved(""), std::nullopt);  // an installation's ordinary listing
  EXPECT_EQ(WaitingFoldersOfRemoved("C:\\K|*removed*"), std::nullopt);
}

// The refused folder keeps its Make Dir and the entry's key in the log. The log and the entry
// stay, and since nothing else is recorded no work is done.
TEST_F(UninstallRun, AFolderThatCannotGoIsNamedAndKeptWithTheEntry) {
  const std::string entry = "HKEY_LOCAL_MACHINE;Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Morvel 2025";
  const std::string log = Log("[45688.5]\r\nInstallation Started: 2025.01.31 12:00:00\r\nTitle: Morvel 2025\r\n"
                              "Make Dir: C:\\K\\2025\r\nCreate Reg Key: " + entry + "\r\n");
  FakeMachine m;
  m.files = {log};
  m.folders = {"C:\\K\\2025"};
  m.keys = {entry.substr(19)};
  m.refusals = {{"C:\\K\\2025", "access denied"}};
  UninstallActionList actions;
  ReadUninstallLog(actions, log);
  CopyProgress progress;
  const UninstallOutcome outcome = UninstallApplication(actions, log, {}, m, progress);
  ASSERT_EQ(outcome.Failures.size(), 1u);
  EXPECT_EQ(outcome.Failures[0].Reason, "access denied");
  // The log never went: it keeps what is left, so that the next run can
  // finish.
  EXPECT_TRUE(m.done.empty());
  EXPECT_EQ(ReadBytes(PathFromUtf8(log)), "[45688.5]\r\nInstallation Started: 2025.01.31 12:00:00\r\nTitle: Morvel 2025\r\n"
                                "Make Dir: C:\\K\\2025\r\nCreate Reg Key: " + entry + "\r\n");
}

// Protected folders are matched after long-name resolution, ignoring letter case and a trailing
// backslash, so none of the three spellings is removed, while a folder inside one still goes. A
// value is deleted from a key holding others, and the removal asked for that key leaves it; the
// other keys go deepest first.
TEST_F(UninstallRun, AnEditedLogNeverReachesTheUsersFoldersInAnySpellingNorKeysThatHoldOthersValues) {
  FakeMachine m;
  const std::string startup = "C:\\Users\\kv\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
  // The short names resolve through the fake's table to the protected long path.
  m.names.longNames = {{"C:\\Users\\kv\\AppData\\Roaming\\MICROS~1\\Windows\\STARTM~1\\Programs\\Startup", startup}};
  UninstallScope scope;
  scope.ProtectedFolders = {startup, "C:\\Users\\kv\\Music", "C:\\Users\\kv\\K\xC3\xA9pek"};
  m.folders = {"C:\\Users\\kv\\AppData\\Roaming\\MICROS~1\\Windows\\STARTM~1\\Programs\\Startup",
               "c:\\users\\KV\\music\\", "C:\\USERS\\KV\\K\xC3\x89PEK", "C:\\Users\\kv\\Music\\Kelvora"};
  m.keys = {"Control Panel\\Mouse", "Software\\Kelvora", "Software\\Kelvora\\2025\\Sub"};
  m.keysHoldingOthers = {"Control Panel\\Mouse"};
  const UninstallActionList actions = {
      {UninstallKind::MakeDir, "C:\\Users\\kv\\AppData\\Roaming\\MICROS~1\\Windows\\STARTM~1\\Programs\\Startup"},
      {UninstallKind::MakeDir, "c:\\users\\KV\\music\\"},
      {UninstallKind::MakeDir, "C:\\USERS\\KV\\K\xC3\x89PEK"},
      {UninstallKind::MakeDir, "C:\\Users\\kv\\Music\\Kelvora"},
      {UninstallKind::CreateRegKey, "HKEY_CURRENT_USER;Control Panel\\Mouse"},
      {UninstallKind::WriteRegValue, "HKEY_CURRENT_USER;Control Panel\\Mouse;DoubleClickSpeed"},
      {UninstallKind::CreateRegKey, "HKEY_CURRENT_USER;Software\\Kelvora"},
      {UninstallKind::CreateRegKey, "HKEY_CURRENT_USER;Software\\Kelvora\\2025\\Sub"},
  };
  CopyProgress progress;
  // This log path names no file, so only the records decide.
  UninstallApplication(actions, Path("none.log"), scope, m, progress);
  // Keys deepest first, and only those that are empty by then.
  EXPECT_EQ(m.done, (std::vector<std::string>{"delvalue 2 Control Panel\\Mouse [DoubleClickSpeed]",
                                               "delkey 2 Software\\Kelvora\\2025\\Sub", "delkey 2 Software\\Kelvora",
                                               "rmdir C:\\Users\\kv\\Music\\Kelvora"}));
}

}  // namespace
}  // namespace kv::installer
