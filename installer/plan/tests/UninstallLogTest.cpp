#include "UninstallLog.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "CopyProgress.h"
#include "StepsTestSupport.h"
#include "w32Utils.h"

namespace kv::installer {
namespace {

using namespace testing_support;

// 2025.01.31 12:00:00
constexpr double kStart = 45688.5;

UninstallLogHeader Header(std::string app = "Morvel 2025") {
  return {kStart, "C:\\Users\\a\\Temp\\kelvoraInstaller_2025\\", std::move(app)};
}

class UninstallLogFile : public TempFolderTest {};

TEST_F(UninstallLogFile, NewBlockGoesInFrontOfTheOldOnesByteForByte) {
  const std::string log = Path("KELVORA.WIN/2025/uninstall.log");
  // An earlier block, with accented text in code page 1250 ("Számlázó").
  const std::string old = "[45600]\r\nInstallation Started: 2024.11.04 00:00:00\r\nSource: C:\\x\r\n"
                          "Title: Morvel 2025\r\nCopy File: C:\\KELVORA.WIN\\2025\\Sz\xE1ml\xE1z\xF3.exe\r\n";
  Put(FromU8(log), old);
  const InstallActionList actions = {
      {InstallActionKind::MakeDir, "C:\\KELVORA.WIN\\2025\\Bin"},
      {InstallActionKind::CopyFile, "C:\\KELVORA.WIN\\2025\\Bin\\\xC3\x81pol\xC3\xB3.exe"},  // Ápoló.exe
      {InstallActionKind::CloneFile, "C:\\x\\clone.dat"},
      {InstallActionKind::CreateIcon, "C:\\Start\\Morvel.lnk"},
      {InstallActionKind::CreateRegKey, "HKEY_CURRENT_USER;Software\\Kelvora\\2025"},
      {InstallActionKind::WriteRegValue, "HKEY_CURRENT_USER;Software\\Kelvora\\2025;Path"},
      {static_cast<InstallActionKind>(9), "ignored"},
  };
  ASSERT_TRUE(WriteUninstallLog(actions, log, true, Header("Morvel 2025;extra")));
  EXPECT_EQ(Bytes(FromU8(log)),
            "[45688.5]\r\n"
            "Installation Started: 2025.01.31 12:00:00\r\n"
            "Source: C:\\Users\\a\\Temp\\kelvoraInstaller_2025\r\n"
            "Title: Morvel 2025\r\n"
            "Make Dir: C:\\KELVORA.WIN\\2025\\Bin\r\n"
            "Copy File: C:\\KELVORA.WIN\\2025\\Bin\\\xC1pol\xF3.exe\r\n"
            "Clone File: C:\\x\\clone.dat\r\n"
            "Create Icon: C:\\Start\\Morvel.lnk\r\n"
            "Create Reg Key: HKEY_CURRENT_USER;Software\\Kelvora\\2025\r\n"
            "Write Reg Value: HKEY_CURRENT_USER;Software\\Kelvora\\2025;Path\r\n" +
                old);
}

TEST_F(UninstallLogFile, WithoutKeepOldTheLogHoldsOnlyTheNewBlockAndMissingFoldersAreMade) {
  const std::string log = Path("deep/new/folder/uninstall.log");
  ASSERT_TRUE(WriteUninstallLog({{InstallActionKind::CopyFile, "C:\\a.txt"}}, log, false, Header()));
  EXPECT_EQ(Bytes(FromU8(log)),
            "[45688.5]\r\nInstallation Started: 2025.01.31 12:00:00\r\n"
            "Source: C:\\Users\\a\\Temp\\kelvoraInstaller_2025\r\nTitle: Morvel 2025\r\nCopy File: C:\\a.txt\r\n");
  Put(FromU8(log), "[1]\r\n");
  ASSERT_TRUE(WriteUninstallLog({}, log, false, Header()));
  EXPECT_EQ(Bytes(FromU8(log)).find("[1]"), std::string::npos);
}

TEST_F(UninstallLogFile, AFailedWriteKeepsTheEarlierBlocksAndSaysSo) {
  const std::string log = Path("uninstall.log");
  Put(FromU8(log), "[1]\r\nCopy File: C:\\old.txt\r\n");
  // The temporary file cannot be made: a folder stands in its place.
  fs::create_directories(FromU8(log + ".new"));
  EXPECT_FALSE(WriteUninstallLog({{InstallActionKind::CopyFile, "C:\\new.txt"}}, log, true, Header()));
  EXPECT_EQ(Bytes(FromU8(log)), "[1]\r\nCopy File: C:\\old.txt\r\n");
}

TEST_F(UninstallLogFile, ReadsTheActionsOfEveryBlockInFileOrder) {
  const std::string log = Path("uninstall.log");
  Put(FromU8(log),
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
      "Copy File: C:\\KELVORA.WIN\\2025\\Sz\xE1ml\xE1z\xF3.exe");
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

TEST_F(UninstallLogFile, AMissingLogGivesNoActions) {
  UninstallActionList list;
  ReadUninstallLog(list, Path("none.log"));
  EXPECT_TRUE(list.empty());
}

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

TEST(UninstallScopeRules, TheWellKnownFoldersAreProtected) {
  SetFolderGlobals("C:\\Windows", "C:\\Windows\\system32", "C:\\Temp", "C:\\Engine");
  const auto folders = WellKnownFolders();
  EXPECT_FALSE(DeletablePath("C:\\Windows", folders));
  EXPECT_FALSE(DeletablePath("C:\\Windows\\System32", folders));
  EXPECT_FALSE(DeletablePath("C:\\Temp", folders));
  EXPECT_TRUE(DeletablePath("C:\\Windows\\System32\\gds32.dll", folders));
  EXPECT_TRUE(DeletablePath("C:\\Engine", folders));
  ClearFolderGlobals();
}

TEST(UninstallScopeRules, OnlyKeysTwoLevelsBelowTheRootAreDeletedWhole) {
  EXPECT_TRUE(DeletableRegistryKey("Software\\Kelvora"));
  EXPECT_TRUE(DeletableRegistryKey("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Morvel 2025"));
  EXPECT_FALSE(DeletableRegistryKey("Software"));
  EXPECT_FALSE(DeletableRegistryKey("Software\\"));
  EXPECT_FALSE(DeletableRegistryKey(""));
  EXPECT_FALSE(DeletableRegistryKey("Software\\..\\System"));
}

// The machine as a table: what exists, and what the uninstall did, in order.
class FakeMachine : public UninstallSystem {
 public:
  std::set<std::string> files, folders, keys;
  std::vector<std::string> done;

  bool FileExists(const std::string& p) override { return files.count(p) > 0; }
  void DeleteFileForced(const std::string& p) override {
    files.erase(p);
    done.push_back("del " + p);
  }
  bool FolderExists(const std::string& p) override { return folders.count(p) > 0; }
  void RemoveEmptyFolder(const std::string& p) override { done.push_back("rmdir " + p); }
  void DeleteRegValue(RootKey root, const std::string& key, const std::string& name) override {
    done.push_back("delvalue " + std::to_string(static_cast<int>(root)) + " " + key + " [" + name + "]");
  }
  bool RegKeyExists(RootKey, const std::string& key) override { return keys.count(key) > 0; }
  void DeleteRegKeyTree(RootKey root, const std::string& key) override {
    done.push_back("delkey " + std::to_string(static_cast<int>(root)) + " " + key);
  }
};

class UninstallRun : public TempFolderTest {
 protected:
  std::string Log(const std::string& text) {
    Put(root / "u.log", text);
    return Path("u.log");
  }
};

TEST_F(UninstallRun, UndoesFilesShortcutsValuesKeysThenFoldersDeepestFirst) {
  const std::string log = Log("[45688.5]\r\nInstallation Started: 2025.01.31 12:00:00\r\n");
  FakeMachine m;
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
      "del " + log,
      "rmdir C:\\K\\2025\\Bin\\Sub",
      "rmdir C:\\K\\2025\\Bin",
  };
  EXPECT_EQ(m.done, expected);
  EXPECT_EQ(progress.Max(), 12);
  EXPECT_EQ(progress.Position(), 10);  // eight non-folder actions and two folders
}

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
  scope.ProtectedFolders = {"C:\\Windows\\"};
  // Another year's log: the same shared file, a value in the same key.
  scope.InUseByOthers = {{UninstallKind::CopyFile, "c:\\k\\2025\\SHARED.dll"},
                         {UninstallKind::WriteRegValue, "HKEY_CURRENT_USER;software\\kelvora\\2024;Path"},
                         {UninstallKind::WriteRegValue, "HKEY_CURRENT_USER;Software\\Kelvora;path"}};
  CopyProgress progress;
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

}  // namespace
}  // namespace kv::installer
