// The bootstrapper's Windows side under Wine: the test drives (D: fixed,
// E: CD-ROM, N: network), the remembered drive in the registry, the process
// search, real engine runs of the scriptable fake engine, and the start-up
// sweep of temporary folders that earlier runs left.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "BootstrapTimings.h"
#include "Drives.h"
#include "DrivesWin.h"
#include "EngineProcessWin.h"
#include "EngineHandshake.h"
#include "FakeBootstrap.h"
#include "StartedProgram.h"
#include "TempFoldersWin.h"
#include "TextEncoding.h"
#include "UserInput.h"
#include "Win32Handles.h"
#include "Win32Text.h"
#include "kvBaseNoDbFileFuncs.h"
#include "kvRegistry.h"
#include "kvWindowsUtils.h"

namespace kv::bootstrap {
namespace {

// Returns the full path of the running test program; the buffer has one zeroed slot beyond
// MAX_PATH that the call never writes, so the string still ends there if the path is cut short.
std::string ProgramPath() {
  wchar_t path[MAX_PATH + 1] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return win::Narrow(path);
}

// The test drives are C and D as fixed disks, E as a CD-ROM and N as a network drive; only fixed
// and network drives belong in the list, kept in letter order, with N also noted in
// fNetworkDriveLetters.
TEST(DrivesWinTest, FixedAndNetworkDrivesAreOfferedCdRomsAreNot) {
  TBootstrapState state;
  std::string noLog;
  testing::FakeUi ui(noLog);
  listFixedOrNetworkDriveLetters(state, ui, "D:\\Letöltések\\installKelvora.exe");
  std::vector<std::string> letters;
  for (int i = 0; i < state.drives.count(); ++i) letters.push_back(TDriveList::letterOf(state.drives.at(i)));
  auto has = [&](const char* l) { return std::find(letters.begin(), letters.end(), l) != letters.end(); };
  EXPECT_TRUE(has("C"));
  EXPECT_TRUE(has("D"));
  EXPECT_TRUE(has("N"));
  EXPECT_FALSE(has("E"));
  EXPECT_NE(std::find(state.fNetworkDriveLetters.begin(), state.fNetworkDriveLetters.end(), "N"),
            state.fNetworkDriveLetters.end());
  EXPECT_TRUE(std::is_sorted(letters.begin(), letters.end()));
}

TEST(DrivesWinTest, ReportNamesTheTestDrivesTypes) {
  std::string noLog;
  testing::FakeUi ui(noLog);
  listDrives(ui);
  ASSERT_EQ(ui.entries.size(), 1u);
  const std::string& report = ui.entries[0];
  EXPECT_EQ(report.rfind("ListDrives.begin\r\n", 0), 0u);
  EXPECT_NE(report.find("     C:\\   (Merevlemez)\r\n"), std::string::npos);
  EXPECT_NE(report.find("     D:\\   (Merevlemez)\r\n"), std::string::npos);
  EXPECT_NE(report.find("     E:\\   (CD/DVD)\r\n"), std::string::npos);
  EXPECT_NE(report.find("     N:\\   (Hálózati)\r\n"), std::string::npos);
}

TEST(DrivesWinTest, TheDriveIsRememberedOnlyUnderAnExistingKey) {
  std::string noLog;
  testing::FakeUi ui(noLog);
  // Other tests use the key too: only the value is removed afterwards.
  HKEY key = nullptr;
  // Creating the key also opens it when it already exists, so the value can be deleted and the
  // first read starts from nothing.
  RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Kelvora", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegDeleteValueW(key, L"lastUpdateDrive");
  EXPECT_EQ(readLastInstallDrive(ui), "");
  // Only the first letter is kept, past the leading blank and upper-cased, so " n:\..." is stored
  // as N.
  storeLastInstallDrive(ui, " n:\\KELVORA.WIN");
  EXPECT_EQ(kvlib::regReadString(HKEY_CURRENT_USER, "Software\\Kelvora", "lastUpdateDrive", ""), "N");
  EXPECT_EQ(readLastInstallDrive(ui), "N");

  TBootstrapState state;
  // The program is on D, yet N is chosen: a remembered drive that is on offer wins over the
  // program's own drive.
  listFixedOrNetworkDriveLetters(state, ui, "D:\\x.exe");
  refreshDriveComboText(state);
  EXPECT_EQ(state.fKelvoraWinDrive, "N");

  kvlib::regWriteString(HKEY_CURRENT_USER, "Software\\Kelvora", "lastUpdateDrive", "1X");
  EXPECT_EQ(readLastInstallDrive(ui), "");
  RegDeleteValueW(key, L"lastUpdateDrive");
  RegCloseKey(key);
}

TEST(ProcessSearchTest, FindsItsOwnPathAndNotAMissingOne) {
  std::string list;
  // The padded path of this very program is still found, so blanks around the path are trimmed;
  // the list argument is filled with a listing that holds .exe names.
  EXPECT_TRUE(CheckIfProcessRunning(" " + ProgramPath() + " ", list));
  EXPECT_FALSE(CheckIfProcessRunning("C:\\nincs ilyen\\Installer.exe", list));
  EXPECT_NE(list.find(".exe"), std::string::npos);
}

// Runs the Windows process wrapper against a copy of the scriptable engine that follows
// Installer.script; Timings() is shared by every test, so SetUp shortens the limits to 3 unchanged
// and 20 absent polls and TearDown puts the saved values back.
class RealEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Timings();
    Timings().unchangedPollLimit = 3;
    Timings().absentPollLimit = 20;
    engineFolder = dir.path() + "temp mappa\\";
    kvlib::ForceDirectories(engineFolder);
    const std::string fake = kvlib::ExtractFilePath(ProgramPath()) + "fake_engine.exe";
    ASSERT_TRUE(CopyFileW(win::Widen(fake).c_str(), win::Widen(engineFolder + "Installer.exe").c_str(), FALSE));
    state.fKelvoraWinDrive = "D";
    state.fGuiSettings.enableMessageDialogs = false;
    // A year of its own: the end-to-end test installs 2024 on the same drive.
    yearFolder = "D:\\KELVORA.WIN\\2021\\";
  }
  void TearDown() override { Timings() = saved_; }
  // Each call writes a new script and starts a fresh engine for year 2021, so one test can run
  // several scripts in a row.
  bool Run(const std::string& script) {
    testing::writeFile(engineFolder + "Installer.script", script);
    TEngineProcessWin process;
    return installByFolder(state, ui, process, engineFolder, yearFolder, 2021);
  }

  testing::TempDir dir;
  std::string engineFolder, yearFolder;
  TBootstrapState state;
  std::string noLog;
  testing::FakeUi ui{noLog};

 private:
  TBootstrapTimings saved_;
};

TEST_F(RealEngineTest, ProgressThenExitZeroSucceedsAndTheCommandLineArrives) {
  // The engine stays half way until the bootstrapper has shown it so.
  const std::string shown = "Local\\kvHalfShown_" + std::to_string(GetCurrentProcessId());
  const win::UniqueHandle event(CreateEventA(nullptr, TRUE, FALSE, shown.c_str()));
  // 150 of 300 is shown as 50 percent; once the UI has received that value the hook sets the event
  // and the engine goes on.
  ui.onProcessMessages = [&] {
    for (auto& p : ui.progress)
      if (p.second == 50) SetEvent(event.Get());
  };
  EXPECT_TRUE(Run("progress 300 150\r\nwait " + shown + "\r\nprogress 300 300\r\nexit 0\r\n"));
  // The args log holds the engine's program name, a tab and the arguments it got, so this checks
  // the whole command line the bootstrapper built.
  EXPECT_EQ(testing::readFile(engineFolder + "Installer.args.log"),
            "Installer.exe\tinstallDrive=D acceptEULA=true installMode=minimal createShortCut_Morvel=true "
            "skipFinishScreen=true /y2021 /silent\r\n");
  bool sawHalf = false;
  for (auto& p : ui.progress)
    if (p.second == 50) sawHalf = true;
  EXPECT_TRUE(sawHalf);
}

TEST_F(RealEngineTest, AnUnchangedProgressWhileTheEngineRunsDoesNotEndTheWait) {
  // The engine holds its progress until the bootstrapper has looked at it
  // unchanged well past the limit.
  const std::string looked = "Local\\kvUnchangedSeen_" + std::to_string(GetCurrentProcessId());
  const win::UniqueHandle event(CreateEventA(nullptr, TRUE, FALSE, looked.c_str()));
  int pumpsSinceHeld = -1;
  ui.onProcessMessages = [&] {
    // 160 of 300 shows as 53 percent; counting starts at the first pump that sees that reading.
    if (pumpsSinceHeld < 0 && !ui.progress.empty() && ui.progress.back().second == 53) pumpsSinceHeld = 0;
    // With unchangedPollLimit 3 the event is set on the tenth pump after that, one more than three
    // times the limit.
    if (pumpsSinceHeld >= 0 && ++pumpsSinceHeld > 3 * Timings().unchangedPollLimit) SetEvent(event.Get());
  };
  EXPECT_TRUE(Run("progress 300 150\r\nprogress 300 160\r\nwait " + looked + "\r\nexit 0\r\n"));
  EXPECT_GT(pumpsSinceHeld, 3 * Timings().unchangedPollLimit);
  // runInstallerWithProgress.2 marks the stall exit, so its absence shows the wait kept going
  // while the process lived.
  EXPECT_FALSE(ui.logged("runInstallerWithProgress.2"));
  for (auto& e : ui.entries) if (e.find("nem fut") != std::string::npos) ADD_FAILURE() << e;
}

TEST_F(RealEngineTest, FailuresOfTheEngineFailTheYear) {
  // Each script makes the engine fail a different way: a nonzero exit, a locked file reported
  // before exit 1, an error reported before exit 0, and too little space; every one must fail the
  // year and leave its own text in the log.
  struct Case {
    const char* script;
    const char* logged;
  } cases[] = {
      {"progress 300 300\r\nexit 1\r\n", "exitCode = 1"},
      {"sleep 200\r\nerror locked C:\\KELVORA.WIN\\2021\\velt2021.exe\r\nsleep 2000\r\nexit 1\r\n",
       "  A hiba kódja: lockedFiles"},
      {"error other Hiba a másolásnál\r\nexit 0\r\n", "Hiba a másolásnál"},
      {"error space\r\nexit 1\r\n", "insufficientFreeSpace"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(Run(c.script)) << c.script;
    EXPECT_TRUE(ui.logged(c.logged)) << c.script;
  }
}

TEST_F(RealEngineTest, AStatusFileLeftFromAnEarlierRunIsErasedFirst) {
  // An error status from an earlier run sits in the year folder; the run succeeds only if that
  // file is erased before the engine starts.
  testing::writeFile(yearFolder + "install.dat", "installStatus=ERROR\r\n");
  EXPECT_TRUE(Run("sleep 200\r\nexit 0\r\n"));
}

// Four folders share one temp folder: a leftover matching the pattern, one whose engine still
// runs, one claimed by another live bootstrapper, and one of another program; only the free
// leftover may go until the holders end.
TEST(TempFolderSweepWinTest, LeftoversGoAtStartButNotWhatARunningProgramOrRunHolds) {
  testing::TempDir dir;
  const std::string temp = dir.path() + "temp\\";
  const std::string left = temp + "kelvoraInstaller_2024_20250101_080000000\\";
  const std::string running = temp + "kelvoraInstaller_2024_20250102_080000000\\";
  const std::string claimedName = "kelvoraInstaller_2023_20250103_080000000";
  const std::string claimed = temp + claimedName + "\\";
  const std::string other = temp + "masik program\\";
  for (const auto& f : {left, running, claimed, other}) testing::writeFile(f + "setup.inf", "[Setup]");
  testkit::EngineHandshake handshake("sweep");
  ASSERT_TRUE(CopyFileW(win::Widen(kvlib::ExtractFilePath(ProgramPath()) + "fake_engine.exe").c_str(),
                        win::Widen(running + "Installer.exe").c_str(), FALSE));
  testing::writeFile(running + "Installer.script", handshake.Script());
  PROCESS_INFORMATION info{};
  win::UniqueHandle engine(kvlib::RunProgramASync("\"" + running + "Installer.exe\"", info, SW_HIDE));
  ASSERT_TRUE(engine.Valid());
  // The sweep must see the engine already running, so the test waits up to 30 s for its start
  // signal.
  ASSERT_TRUE(handshake.Started(30000));
  // Another bootstrapper, still running, made this one.
  auto peer = std::make_unique<TTempFolderSystemWin>();
  peer->claim(claimedName);

  std::string noLog;
  testing::FakeUi ui{noLog};
  TTempFolderSystemWin system;
  EXPECT_EQ(sweepLeftoverTempFolders(temp, {}, system, ui), 1);
  EXPECT_FALSE(kvlib::DirectoryExists(left));
  for (const auto& kept : {running, claimed, other}) EXPECT_TRUE(kvlib::FileExists(kept + "setup.inf")) << kept;

  // Once the engine has ended and the other run is over, their folders go too.
  handshake.Release();
  ASSERT_EQ(WaitForSingleObject(engine.Get(), 30000), WAIT_OBJECT_0);
  peer.reset();
  // Now the running and the claimed folders go, two in all, while the other program's folder
  // stays.
  EXPECT_EQ(sweepLeftoverTempFolders(temp, {}, system, ui), 2);
  EXPECT_FALSE(kvlib::DirectoryExists(running));
  EXPECT_FALSE(kvlib::DirectoryExists(claimed));
  EXPECT_TRUE(kvlib::FileExists(other + "setup.inf"));
}

TEST(TempFolderSweepWinTest, TheProgramSweepsWhenItStarts) {
  testing::TempDir dir;
  const std::string temp = kvlib::GetWindowsUserLocalAppDataTempFolder();
  // The year 1999, which no other test uses, keeps these apart from theirs.
  const std::string left = temp + "kelvoraInstaller_1999_20000101_000000000\\";
  // The year part matches but the rest is not a time stamp, so the sweep must keep this folder.
  const std::string notOfThePattern = temp + "kelvoraInstaller_1999_megtartani\\";
  for (const auto& f : {left, notOfThePattern}) testing::writeFile(f + "setup.inf", "[Setup]");
  const std::string program = dir.path() + "installKelvora.exe";
  ASSERT_TRUE(CopyFileW(win::Widen(kvlib::ExtractFilePath(ProgramPath()) + "installKelvora.exe").c_str(),
                        win::Widen(program).c_str(), FALSE));

  // The proxy screen needs no server; the window waits for input once the
  // start-up is over.
  std::wstring commandLine = L"\"" + win::Widen(program) + L"\" /PROXYSETTINGS";
  const testkit::StartedProgram started = testkit::StartProgram(commandLine, win::Widen(dir.path()));
  ASSERT_TRUE(started.process);
  const win::UniqueHandle& process = started.process;
  // WaitForInputIdle returns 0 once the window waits for input, which comes after the start-up
  // sweep, so the folders can be checked now.
  EXPECT_EQ(WaitForInputIdle(process.Get(), 30000), 0u);
  EXPECT_FALSE(kvlib::DirectoryExists(left));
  EXPECT_TRUE(kvlib::FileExists(notOfThePattern + "setup.inf"));

  if (HWND window = testkit::VisibleWindowOf(started.id)) PostMessageW(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.Get(), 10000) != WAIT_OBJECT_0) TerminateProcess(process.Get(), 3);
  TStrings logs;
  kvlib::fileKereses(dir.path() + "Log\\", "*.log", logs, false, false);
  ASSERT_EQ(logs.size(), 1u);
  const std::string log = text::Cp1250OrMarkedUtf8ToUtf8(testing::readFile(logs[0]));
  EXPECT_NE(log.find("Egy korábbi futás ideiglenes mappája törölve: " + left.substr(0, left.size() - 1)),
            std::string::npos)
      << log;
  std::string error;
  // The kept folder lies in the real temp folder outside the TempDir, so the test removes it
  // itself.
  kvlib::DeleteFolderTree(notOfThePattern, error);
}

}  // namespace
}  // namespace kv::bootstrap
