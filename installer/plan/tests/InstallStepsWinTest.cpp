// The install steps against the real shell link, registry and files (under
// Wine): shortcuts read back, values written in the 32-bit view and
// recorded, and an uninstall that removes exactly what the log records.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "CopyProgress.h"
#include "InstallSteps.h"
#include "InstallerScripts.h"
#include "ScratchFolder.h"
#include "Shortcuts.h"
#include "UninstallLog.h"
#include "backup.h"
#include "Win32Handles.h"
#include "Win32Text.h"
#include "w32Utils.h"

namespace kv::installer {
namespace {

using win::Narrow;
using win::Widen;

// True for files and folders alike, since any attributes mean something stands at the path.
bool Exists(const std::string& path) { return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

// Widened first, so UTF-8 names with accents reach the filesystem unchanged.
std::filesystem::path FsPath(const std::string& path) { return std::filesystem::path(Widen(path)); }

// Binary, so CR LF pairs in the bytes are written as given.
void Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(FsPath(path), std::ios::binary);
  out << bytes;
}

// The value as this 32-bit process reads it.
std::string ReadValue(HKEY root, const std::string& key, const std::string& name) {
  win::RegKey k;
  if (k.Open(root, key, KEY_READ) != ERROR_SUCCESS) return "<none>";
  wchar_t data[512] = {};
  // One wide character is held back, so the zeroed buffer keeps a terminator even if the stored
  // string lacks one.
  DWORD size = sizeof data - sizeof(wchar_t);
  DWORD type = 0;
  if (RegQueryValueExW(k.Get(), Widen(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ)
    return "<none>";
  return Narrow(data);
}

bool KeyExists(HKEY root, const std::string& key) {
  win::RegKey k;
  return k.Open(root, key, KEY_READ) == ERROR_SUCCESS;
}

class InstallStepsWin : public ::testing::Test {
 protected:
  // InitFolderGlobals comes before anything that expands folder variables. $Dest$ and $Links$
  // point into the scratch folder, so each test's files stay there.
  void SetUp() override {
    InitFolderGlobals();
    root = scratch.Text();
    SetApplicationName("Morvel Teszt");
    SetUserVariables({"$Dest$=" + root + "\\KELVORA.WIN\\2025", "$Year$=2025", "$Links$=" + root + "\\Links"});
  }
  // Globals are cleared and the test's registry tree removed, so each test starts from the same
  // state.
  void TearDown() override {
    SetUserVariables({});
    SetApplicationName("");
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KelvoraStepsTest");
  }
  // A fresh scratch folder per test, named with this prefix.
  testkit::ScratchFolder scratch{"kv-steps"};
  std::string root;
};

TEST_F(InstallStepsWin, AShortcutIsMadeAndReadsBackWithEveryField) {
  const std::string target = ProgramDir() + "installer_steps_win_tests.exe";
  // $Links$ in the folder is expanded. $Year$ in the title stays literal in the file name but is
  // expanded in the description, as the checks below show.
  const std::string link = CreateShortcut("$Links$\\Sub", "Morvel $Year$ \xC3\x81pol\xC3\xB3", target, "/p \"x y\"",
                                          "$Dest$", target, 1);
  const std::string expectedLink = root + "\\Links\\Sub\\Morvel $Year$ \xC3\x81pol\xC3\xB3.lnk";
  EXPECT_EQ(link, expectedLink);
  const TShellLinkRecord info = GetShortcutInfo(link);
  EXPECT_TRUE(info.Exists);
  EXPECT_EQ(info.Description, "Morvel 2025 \xC3\x81pol\xC3\xB3");
  EXPECT_EQ(win::Narrow(Widen(info.Path)), target);
  EXPECT_EQ(info.Arguments, "/p \"x y\"");
  EXPECT_EQ(info.WorkingDir, root + "\\KELVORA.WIN\\2025");
  EXPECT_EQ(info.IconFile, target);
  EXPECT_EQ(info.IconIndex, 1);

  // A link that does not exist reads back as not existing, with an empty path.
  const TShellLinkRecord none = GetShortcutInfo(root + "\\Links\\none.lnk");
  EXPECT_FALSE(none.Exists);
  EXPECT_TRUE(none.Path.empty());
}

TEST_F(InstallStepsWin, ATitleWithForbiddenCharactersGivesAShortcutFileOfItsOwn) {
  const std::string target = ProgramDir() + "installer_steps_win_tests.exe";
  // "Eltávolítás: Morvel $Year$?"
  const std::string title = "Elt\xC3\xA1vol\xC3\xADt\xC3\xA1s: Morvel $Year$?";
  const std::string link = CreateShortcut("$Links$", title, target, "", "", target, 0);
  // The colon and the question mark become hyphens in the file name, while the description below
  // keeps them.
  EXPECT_EQ(link, root + "\\Links\\Elt\xC3\xA1vol\xC3\xADt\xC3\xA1s- Morvel $Year$-.lnk");
  EXPECT_TRUE(Exists(link));
  // The only file in the folder, and it keeps the title as its description.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(FsPath(root + "\\Links")))
    names.push_back(win::Narrow(entry.path().filename().wstring()));
  EXPECT_EQ(names, std::vector<std::string>{"Elt\xC3\xA1vol\xC3\xADt\xC3\xA1s- Morvel $Year$-.lnk"});
  EXPECT_EQ(GetShortcutInfo(link).Description, "Elt\xC3\xA1vol\xC3\xADt\xC3\xA1s: Morvel 2025?");
}

TEST_F(InstallStepsWin, CreateIconsMakesRealShortcutsAndRecordsThem) {
  const std::string target = ProgramDir() + "installer_steps_win_tests.exe";
  // The second icon points at a program that does not exist.
  std::vector<TIconRecord> icons = {
      {"$Links$", target, "", "", "Morvel", target, 0, ";", false},
      {"$Links$", root + "\\missing.exe", "", "", "Missing", target, 0, ";", false},
  };
  InstallActionList actions;
  CopyProgress progress;
  // Only the shortcut actually made is recorded; the one with the missing target leaves no file
  // and no action.
  CreateIcons(icons, {{"", true, true, false, true}}, {}, SystemShortcuts(), actions, progress);
  // The group folder the first shortcut needed is recorded before it.
  EXPECT_EQ(actions, (InstallActionList{{InstallActionKind::MakeDir, root + "\\Links"},
                                        {InstallActionKind::CreateIcon, root + "\\Links\\Morvel.lnk"}}));
  EXPECT_TRUE(Exists(root + "\\Links\\Morvel.lnk"));
  EXPECT_FALSE(Exists(root + "\\Links\\Missing.lnk"));
}

TEST_F(InstallStepsWin, RegistryValuesAreWrittenInThe32BitViewAndRecorded) {
  const std::string key = "Software\\KelvoraStepsTest\\2025";
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KelvoraStepsTest");  // what an earlier run left
  RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\KelvoraStepsTest");
  // The first record's value is the one read back, and the record with an empty value name writes
  // the key's default value.
  std::vector<TRegistryRecord> list = {
      {RootKey::rkCurrentUser, "HKEY_CURRENT_USER", key, "Path", "C:\\KELVORA.WIN\\2025 \xC3\xA9v", true, false},
      {RootKey::rkCurrentUser, "HKEY_CURRENT_USER", key, "", "default", false, false},
      {RootKey::rkCurrentUser, "HKEY_CURRENT_USER", key, "Path", "second", false, false},  // exists: kept
  };
  InstallActionList actions;
  CopyProgress progress;
  // std::nullopt means the step returned no error text.
  ASSERT_EQ(UpdateRegistry(list, {}, 0, SystemRegistryAccess(), actions, progress), std::nullopt);
  EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, key, "Path"), "C:\\KELVORA.WIN\\2025 \xC3\xA9v");
  // Both missing keys are recorded outermost first, then each written value as root;key;name, with
  // the default value under an empty name. The kept value adds nothing.
  EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, key, ""), "default");
  // The parent the key needed is the run's too.
  EXPECT_EQ(actions, (InstallActionList{{InstallActionKind::CreateRegKey, "HKEY_CURRENT_USER;Software\\KelvoraStepsTest"},
                                        {InstallActionKind::CreateRegKey, "HKEY_CURRENT_USER;" + key},
                                        {InstallActionKind::WriteRegValue, "HKEY_CURRENT_USER;" + key + ";Path"},
                                        {InstallActionKind::WriteRegValue, "HKEY_CURRENT_USER;" + key + ";"}}));
}

TEST_F(InstallStepsWin, ARegistryWriteTheSystemRefusesFailsTheStepNamingTheKeyInTheSystemsWords) {
  const std::string base = "Software\\KelvoraStepsTest";
  // A key level and a value name longer than the registry takes: the
  // system's own calls refuse them, and its code is what the text must give.
  const std::string longKey = base + "\\" + std::string(300, 'k');
  // A key level over 255 characters and a value name over 16,383 exceed the registry's limits.
  const std::string longName(17000, 'n');
  win::RegKey probe;
  // The probe collects the system's own code for each refusal, so the expected text can be built
  // from it.
  const LONG createCode = probe.Create(HKEY_CURRENT_USER, longKey, KEY_ALL_ACCESS);
  ASSERT_NE(createCode, ERROR_SUCCESS);
  // base must exist so the write below gets as far as checking the value name.
  ASSERT_EQ(probe.Create(HKEY_CURRENT_USER, base, KEY_ALL_ACCESS), ERROR_SUCCESS);
  const LONG writeCode = win::WriteStringValue(probe, longName, "x");
  ASSERT_NE(writeCode, ERROR_SUCCESS);
  // Removes what the probe made before the real cases run.
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KelvoraStepsTest");
  RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\KelvoraStepsTest");

  const std::string head = "A Regisztr\xC3\xA1" "ci\xC3\xB3s Adatb\xC3\xA1zis bejegyz\xC3\xA9s t\xC3\xA1rol\xC3\xA1sa sikertelen! ";
  const struct {
    const char* what;
    TRegistryRecord record;
    std::string expected;
  } cases[] = {
      {"a key level too long",
       {RootKey::rkCurrentUser, "HKEY_CURRENT_USER", longKey, "Path", "x", true, true},
       head + "(HKEY_CURRENT_USER\\" + longKey + ": Path)\r\nA kulcs nem hozhat\xC3\xB3 l\xC3\xA9tre (" +
           win::ErrorText(static_cast<unsigned long>(createCode)) + ")"},
      {"a value name too long",
       {RootKey::rkCurrentUser, "HKEY_CURRENT_USER", base, longName, "x", true, true},
       head + "(HKEY_CURRENT_USER\\" + base + ": " + longName + ")\r\nAz \xC3\xA9rt\xC3\xA9k nem \xC3\xADrhat\xC3\xB3 (" +
           win::ErrorText(static_cast<unsigned long>(writeCode)) + ")"},
  };
  // Each case gets fresh actions and progress, and a clean tree afterwards.
  for (const auto& c : cases) {
    InstallActionList actions;
    CopyProgress progress;
    // The text names the root, key and value, then the stage that failed and the system's wording
    // for the code.
    const auto error = UpdateRegistry({c.record}, {}, 0, SystemRegistryAccess(), actions, progress);
    EXPECT_EQ(error, c.expected) << c.what;
    EXPECT_EQ(error->find("error "), std::string::npos) << c.what << ": the system had words for its code";
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KelvoraStepsTest");
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\KelvoraStepsTest");
  }
}

TEST_F(InstallStepsWin, TheUninstallEntryGoesToThe32BitViewOfTheMachineKey) {
  ShortcutSettings settings;
  settings.UninstallLogPath = "$Dest$\\uninstall.log";
  // Whatever an earlier run of this test left behind.
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, Widen(std::string(kUninstallKeyPrefix) + "Morvel Teszt").c_str());
  // Builds the registry records for the uninstall entry from the settings.
  const auto entry = UninstallEntry(settings);
  InstallActionList actions;
  CopyProgress progress;
  // Written through the 32-bit registry view, so the entry is read back below through that view.
  ASSERT_EQ(UpdateRegistry(entry, {}, 0, SystemRegistryAccess(), actions, progress), std::nullopt);
  const std::string key = std::string(kUninstallKeyPrefix) + "Morvel Teszt";
  EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, key, "DisplayName"), "Morvel Teszt");
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  if (wow64) {
    // On 64-bit Windows the 32-bit view is the Wow6432Node branch.
    win::RegKey k64;
    // key.substr(9) drops the first nine characters, the length of Software\, so the same path is
    // looked up under Wow6432Node through the 64-bit view.
    EXPECT_EQ(k64.Open(HKEY_LOCAL_MACHINE, "Software\\Wow6432Node\\" + key.substr(9), KEY_READ,
                       win::RegistryView::Force64),
              ERROR_SUCCESS);
  }
  // The command runs the engine's shared copy with /u and the log path quoted after /l.
  EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, key, "UninstallString"),
            "\"" + ExpandVariables(kSharedEngineCopy) + "\" /u /l\"" + root + "\\KELVORA.WIN\\2025\\uninstall.log\"");
  // The engine's own log is not another installation's.
  EXPECT_TRUE(OtherInstallationsActions(root + "\\KELVORA.WIN\\2025\\uninstall.log").empty());
  // The entry's key goes once the recorded values are gone, not before.
  const UninstallActionList undo = {{UninstallKind::CreateRegKey, "HKEY_LOCAL_MACHINE;" + key},
                                    {UninstallKind::WriteRegValue, "HKEY_LOCAL_MACHINE;" + key + ";DisplayName"},
                                    {UninstallKind::WriteRegValue, "HKEY_LOCAL_MACHINE;" + key + ";UninstallString"},
                                    {UninstallKind::CreateRegKey, "HKEY_LOCAL_MACHINE;" + key + "\\Installations"},
                                    {UninstallKind::WriteRegValue, "HKEY_LOCAL_MACHINE;" + key + "\\Installations;" +
                                                                       root + "\\KELVORA.WIN\\2025\\uninstall.log"}};
  // With only the key's creation undone, its recorded values keep the key in place.
  UninstallApplication({undo[0]}, root + "\\none.log", {}, SystemUninstall(), progress);
  EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, key, "DisplayName"), "Morvel Teszt");
  // The full list removes the values and the Installations key, and then the entry's key, now
  // empty.
  UninstallApplication(undo, root + "\\none.log", {}, SystemUninstall(), progress);
  win::RegKey k;
  EXPECT_NE(k.Open(HKEY_LOCAL_MACHINE, key, KEY_READ), ERROR_SUCCESS);
}

TEST_F(InstallStepsWin, TheOtherInstallationsOfThisEngineAreReadFromTheirEntries) {
  const std::string otherLog = root + "\\other.log";
  CreateDirectoryW(Widen(root).c_str(), nullptr);
  // Another installation's log, with one copied file recorded.
  Write(otherLog, "[1]\r\nInstallation Started: 2024.01.31 12:00:00\r\nTitle: Morvel 2024\r\n"
                  "Copy File: C:\\KELVORA.WIN\\shared.dll\r\n");
  const std::string key = std::string(kUninstallKeyPrefix) + "Morvel Teszt Masik";
  const std::string foreign = std::string(kUninstallKeyPrefix) + "Morvel Teszt Idegen";
  // Makes an uninstall entry in the machine key holding only an UninstallString.
  auto entry = [](const std::string& k, const std::string& command) {
    ASSERT_TRUE(SystemRegistryAccess().CreateKey(RootKey::rkLocalMachine, k));
    ASSERT_TRUE(SystemRegistryAccess().WriteString(RootKey::rkLocalMachine, k, "UninstallString", command));
  };
  entry(key, "\"" + ExpandVariables(kSharedEngineCopy) + "\" /u /l\"" + otherLog + "\"");
  // Another program's entry naming the same log is not this engine's.
  entry(foreign, "\"C:\\Other\\uninst.exe\" /l\"" + otherLog + "\"");
  // From another log's point of view, the entry's log is read and its copied file counts as in
  // use.
  const UninstallActionList others = OtherInstallationsActions(root + "\\own.log");
  EXPECT_EQ(others, (UninstallActionList{{UninstallKind::CopyFile, "C:\\KELVORA.WIN\\shared.dll"}}));
  // Asked from that log itself, its own entry adds nothing.
  EXPECT_TRUE(OtherInstallationsActions(otherLog).empty());

  // The name's list holds two more: one readable (the entry's command names
  // the other), one on a drive that is not there now.
  const std::string listedLog = root + "\\listed.log";
  Write(listedLog, "[1]\r\nInstallation Started: 2023.01.31 12:00:00\r\nTitle: Morvel 2023\r\n"
                   "Copy File: C:\\KELVORA.WIN\\2023.dll\r\n");
  const std::string list = key + "\\" + kInstallationLogsKey;
  ASSERT_TRUE(SystemRegistryAccess().CreateKey(RootKey::rkLocalMachine, list));
  // One value per log: the value's name is the log path and its data is empty.
  for (const std::string& log : {listedLog, std::string("Q:\\KELVORA.WIN\\2022\\uninstall.log"), otherLog})
    ASSERT_TRUE(SystemRegistryAccess().WriteString(RootKey::rkLocalMachine, list, log, ""));
  // Seen from otherLog, listedLog is readable, so its file counts as in use and it becomes the
  // successor. The Q: log cannot be read and is reported, and otherLog, the one asking, is
  // skipped.
  const UninstallScope scope = OtherInstallations(otherLog);
  EXPECT_EQ(scope.InUseByOthers, (UninstallActionList{{UninstallKind::CopyFile, "C:\\KELVORA.WIN\\2023.dll"}}));
  EXPECT_EQ(scope.SuccessorLog, listedLog);
  EXPECT_EQ(scope.UnreadableLogs, (std::vector<std::string>{"Q:\\KELVORA.WIN\\2022\\uninstall.log"}));
  // Cleanup through the uninstall calls, where an empty result means success.
  for (const std::string& log : {listedLog, std::string("Q:\\KELVORA.WIN\\2022\\uninstall.log"), otherLog})
    EXPECT_EQ(SystemUninstall().DeleteRegValue(RootKey::rkLocalMachine, list, log), "");
  EXPECT_EQ(SystemUninstall().RemoveEmptyRegKey(RootKey::rkLocalMachine, list), "");
  for (const auto& k : {key, foreign}) {
    EXPECT_EQ(SystemUninstall().DeleteRegValue(RootKey::rkLocalMachine, k, "UninstallString"), "");
    EXPECT_EQ(SystemUninstall().RemoveEmptyRegKey(RootKey::rkLocalMachine, k), "");
  }
  EXPECT_FALSE(SystemUninstall().RegKeyExists(RootKey::rkLocalMachine, key));
}

TEST_F(InstallStepsWin, AnOlderEnginesLogTheEntryNamesIsListedOnceAndItsUninstallTakesTheListingOut) {
  const std::string key = std::string(kUninstallKeyPrefix) + "Morvel Teszt Regi";
  const std::string list = key + "\\" + kInstallationLogsKey;
  const std::string olderLog = root + "\\regi\\uninstall.log";
  const std::string ownLog = root + "\\uj\\uninstall.log";
  ASSERT_TRUE(SystemRegistryAccess().CreateKey(RootKey::rkLocalMachine, key));
  ASSERT_TRUE(SystemRegistryAccess().WriteString(RootKey::rkLocalMachine, key, "UninstallString",
                                                 "\"" + ExpandVariables(kSharedEngineCopy) + "\" /u /l\"" + olderLog + "\""));
  // The entry's UninstallString names olderLog, and that is the log listed; the second call adds
  // no duplicate.
  ListEntrysCurrentLog(key, ownLog);
  ListEntrysCurrentLog(key, ownLog);  // listed once
  win::RegKey listed;
  ASSERT_EQ(listed.Open(HKEY_LOCAL_MACHINE, list, KEY_READ), ERROR_SUCCESS);
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(listed.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                             nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  listed = win::RegKey();
  // One value, olderLog, not ownLog.
  EXPECT_EQ(values, 1u);
  EXPECT_TRUE(SystemRegistryAccess().ValueExists(RootKey::rkLocalMachine, list, olderLog));
  // The older installation's uninstall, in another letter case, takes it
  // out, and the list it leaves empty.
  std::string upper = olderLog;
  // Upper-cased in place, to check that the match ignores letter case.
  CharUpperBuffA(upper.data(), static_cast<DWORD>(upper.size()));
  EXPECT_EQ(SystemUninstall().UnlistInstallation(RootKey::rkLocalMachine, key, upper), "");
  // Taking out the last listed log removes the list key as well.
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, list));
  EXPECT_EQ(SystemUninstall().DeleteRegValue(RootKey::rkLocalMachine, key, "UninstallString"), "");
  EXPECT_EQ(SystemUninstall().RemoveEmptyRegKey(RootKey::rkLocalMachine, key), "");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, key));
}

TEST_F(InstallStepsWin, ThroughOneHandleAReadOnlyFileAndAnEmptyFolderGoAndAFolderHoldingSomethingStays) {
  const std::string folder = root + "\\mappa";
  const std::string file = folder + "\\csak olvashato.txt";
  CreateDirectoryW(Widen(root).c_str(), nullptr);
  CreateDirectoryW(Widen(folder).c_str(), nullptr);
  Write(file, "x");
  // Made read-only, so the delete below is checked against that attribute.
  ASSERT_TRUE(SetFileAttributesW(Widen(file).c_str(), FILE_ATTRIBUTE_READONLY));
  std::map<std::string, bool> asked;
  // Holding the file, the folder stays by design, and says nothing.
  EXPECT_EQ(DeleteNotThroughLink(folder, true, SystemUninstall(), asked), "");
  EXPECT_EQ(GetFileAttributesW(Widen(folder).c_str()) & FILE_ATTRIBUTE_DIRECTORY,
            static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  // The read-only file is deleted, and nothing is reported.
  EXPECT_EQ(DeleteNotThroughLink(file, false, SystemUninstall(), asked), "");
  EXPECT_EQ(GetFileAttributesW(Widen(file).c_str()), INVALID_FILE_ATTRIBUTES);
  // Now empty, the folder goes.
  EXPECT_EQ(DeleteNotThroughLink(folder, true, SystemUninstall(), asked), "");
  EXPECT_EQ(GetFileAttributesW(Widen(folder).c_str()), INVALID_FILE_ATTRIBUTES);
  // Gone already: nothing to say.
  EXPECT_EQ(DeleteNotThroughLink(file, false, SystemUninstall(), asked), "");
}

TEST_F(InstallStepsWin, UnpackingRemovesTheOldWebUpdaterShortcutsFromTheDesktops) {
  // The desktop path with one closing backslash, where the unpacking looks for old shortcuts.
  const std::string desktop = IncludeTrailingChar(ExpandVariables("$UserDesktop$"), '\\');
  // If $UserDesktop$ expanded to nothing, the path would be a lone backslash and the test would
  // touch the wrong place.
  ASSERT_NE(desktop, "\\");
  CreateDirectoryW(Widen(desktop).c_str(), nullptr);
  const std::string old = desktop + "Kelvora 2006 Internet Friss\xC3\xADt\xC5\x91.lnk";
  const std::string kept = desktop + "Kelvora 2008 Internet Friss\xC3\xADt\xC5\x91.lnk";
  Write(old, "x");
  Write(kept, "x");
  TBackupFile backup;
  InstallActionList actions;
  CopyProgress progress;
  // No archives and no files, yet the unpacking removes the older year's web-updater shortcut and
  // leaves the other one.
  UpdateFilesAsNeccessary(root, {}, {}, backup, {}, actions, progress, files::SystemFileCopy());
  EXPECT_FALSE(Exists(old));
  EXPECT_TRUE(Exists(kept));
  DeleteFileW(Widen(kept).c_str());
}

TEST_F(InstallStepsWin, TheRunAsAdminLayerOfAnInstalledProgramIsCleared) {
  const std::string program = root + "\\KELVORA.WIN\\2025\\velt2025.exe";
  win::RegKey layers;
  // The layers key in HKEY_CURRENT_USER, with the program's path as the value name.
  ASSERT_EQ(layers.Create(HKEY_CURRENT_USER, kLayersKey, KEY_ALL_ACCESS), ERROR_SUCCESS);
  const std::wstring value = L"RUNASADMIN HIGHDPIAWARE";
  RegSetValueExW(layers.Get(), Widen(program).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  std::vector<TFileRecord> files(1);
  files[0].TargetFile = program;
  files[0].ExeKind = kExeKindExe;
  InstallActionList actions;
  CopyProgress progress;
  // The record marked as an exe is the program whose layer flag UpdateRegistry clears.
  ASSERT_EQ(UpdateRegistry({}, files, 11, SystemRegistryAccess(), actions, progress), std::nullopt);
  // RUNASADMIN is removed and the other layer is kept.
  EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, kLayersKey, program), "HIGHDPIAWARE");
  RegDeleteValueW(layers.Get(), Widen(program).c_str());
}

TEST_F(InstallStepsWin, AnUninstallRemovesExactlyWhatTheLogRecords) {
  const std::string dest = root + "\\KELVORA.WIN\\2025";
  const std::string target = ProgramDir() + "installer_steps_win_tests.exe";
  // What an installation made: a folder with a file, a read-only file, a
  // shortcut, a key with a value; beside it a file and a folder it did not make.
  InstallActionList actions;
  // Made by hand, then recorded below the way an installation records what it makes.
  CreateDirectoryW(Widen(root + "\\KELVORA.WIN").c_str(), nullptr);
  CreateDirectoryW(Widen(dest).c_str(), nullptr);
  CreateDirectoryW(Widen(dest + "\\Bin").c_str(), nullptr);
  CreateDirectoryW(Widen(dest + "\\Shared").c_str(), nullptr);
  Write(dest + "\\Bin\\app.exe", "x");
  Write(dest + "\\readonly.dat", "x");
  SetFileAttributesW(Widen(dest + "\\readonly.dat").c_str(), FILE_ATTRIBUTE_READONLY);
  Write(dest + "\\Shared\\app.dll", "x");
  // users.dat and settings.ini are not recorded; they stand for the user's own files.
  Write(dest + "\\Shared\\users.dat", "user data");
  Write(dest + "\\settings.ini", "user settings");
  actions.push_back({InstallActionKind::MakeDir, dest + "\\Bin"});
  actions.push_back({InstallActionKind::CopyFile, dest + "\\Bin\\app.exe"});
  actions.push_back({InstallActionKind::CopyFile, dest + "\\readonly.dat"});
  actions.push_back({InstallActionKind::MakeDir, dest + "\\Shared"});
  actions.push_back({InstallActionKind::CopyFile, dest + "\\Shared\\app.dll"});
  CopyProgress progress;
  // Adds the shortcut, and its folder if made, to the same actions.
  CreateIcons({{"$Links$", target, "", "", "Morvel", target, 0, ";", false}}, {{"", true, true, false, true}}, {},
              SystemShortcuts(), actions, progress);
  const std::string key = "Software\\KelvoraStepsTest\\Uninstall";
  // Records a key with a value under it, and the Kept value in the parent key.
  ASSERT_EQ(UpdateRegistry({{RootKey::rkCurrentUser, "HKEY_CURRENT_USER", key, "A", "1", true, true},
                            {RootKey::rkCurrentUser, "HKEY_CURRENT_USER", "Software\\KelvoraStepsTest", "Kept", "1",
                             true, true}},
                           {}, 0, SystemRegistryAccess(), actions, progress),
            std::nullopt);

  const std::string log = dest + "\\uninstall.log";
  // Written and read back, with one undo entry per action.
  ASSERT_TRUE(WriteUninstallLog(actions, log, true));
  UninstallActionList undo;
  ReadUninstallLog(undo, log);
  ASSERT_EQ(undo.size(), actions.size());

  UninstallScope scope;
  // Nothing at or above the scratch root is removed.
  scope.ProtectedFolders = {root};
  // Another installation records the key above this installation's.
  scope.InUseByOthers = {{UninstallKind::WriteRegValue, "HKEY_CURRENT_USER;Software\\KelvoraStepsTest;Other"}};
  UninstallApplication(undo, log, scope, SystemUninstall(), progress);

  EXPECT_FALSE(Exists(dest + "\\Bin\\app.exe"));
  EXPECT_FALSE(Exists(dest + "\\Bin"));
  EXPECT_FALSE(Exists(dest + "\\readonly.dat"));
  EXPECT_FALSE(Exists(dest + "\\Shared\\app.dll"));
  // Shared stays because it still holds users.dat.
  EXPECT_TRUE(Exists(dest + "\\Shared\\users.dat"));
  EXPECT_TRUE(Exists(dest + "\\settings.ini"));
  EXPECT_FALSE(Exists(root + "\\Links\\Morvel.lnk"));
  EXPECT_FALSE(Exists(log));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, key));
  // The parent key stays, since another installation records a value in it, though this
  // installation's own Kept value is gone.
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\KelvoraStepsTest"));
  EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, "Software\\KelvoraStepsTest", "Kept"), "<none>");
}

TEST_F(InstallStepsWin, TheComBatchAndAttributesWorkOnRealFiles) {
  const std::string folder = root + "\\with blank";
  CreateDirectoryW(Widen(folder).c_str(), nullptr);
  const std::string batch = folder + "\\register_com_servers.bat";
  // The batch writes done.txt beside itself; the blank in the folder name checks that the path is
  // quoted.
  Write(batch, "@echo registered> \"" + folder + "\\done.txt\"\r\n");
  std::vector<TFileRecord> files(1);
  files[0].TargetFile = batch;
  files[0].ReadOnly = true;
  files[0].Hidden = true;
  CopyProgress progress;
  // The batch is picked out by its name, written here in lower case, and run.
  ExecuteExternalInstallerFiles(files, SystemInstallSteps(), progress);
  EXPECT_TRUE(Exists(folder + "\\done.txt"));
  // Then the record's read-only and hidden flags are applied to the real file.
  SetFileAttributes(files, SystemFileProbe());
  // Wine reports every file as archived whatever was set; the other bits are exact.
  EXPECT_EQ(GetFileAttributesW(Widen(batch).c_str()) & ~static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE),
            static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  // Set back to normal so the batch does not stay read-only and hidden in the scratch folder.
  SetFileAttributesW(Widen(batch).c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace kv::installer
