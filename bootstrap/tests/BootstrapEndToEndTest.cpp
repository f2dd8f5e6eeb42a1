// The whole road of a year under Wine against the local web-update server:
// installers.json, the year's script and files, the package ZIP holding the
// fake engine as installer.exe, the engine run, the result line and the
// temporary files erased, also those of an engine a cancel left running.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "CommandLine.h"
#include "EngineProcessWin.h"
#include "FakeBootstrap.h"
#include "InstallFlow.h"
#include "InstallerList.h"
#include "BootstrapTimings.h"
#include "StartedProgram.h"
#include "TempFoldersWin.h"
#include "TextEncoding.h"
#include "EngineHandshake.h"
#include "UserInput.h"
#include "WaitUntil.h"
#include "Win32Handles.h"
#include "kvWindowsUtils.h"
#include "WebUpdateClientWin.h"
#include "Win32Text.h"
#include "TransferRules.h"
#include "YearDownload.h"
#include "ZipArchiveWriter.h"
#include "kvBaseNoDbFileFuncs.h"

namespace kv::bootstrap {
namespace {

// The state folder of the server started for this test (a Wine path).
const std::string kE2eDir = BOOT_E2E_DIR;

std::string ProgramFolder() {
  wchar_t path[MAX_PATH + 1] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return kvlib::ExtractFilePath(win::Narrow(path));
}


// The start of the words of a transfer that the low-speed rule ended.
const std::string kTooSlow = "A kiszolgáló túl lassan küldi az adatokat";

// Whether the server's request log holds a request of `path`.
bool Requested(const std::string& path) {
  return testing::readFile(kE2eDir + "\\site-requests.jsonl").find("\"path\": \"" + path) != std::string::npos;
}

// The floor's window shortened to 1.5 s for one test (the shipped 60 s after).
class ShortLowSpeedWindow {
 public:
  ShortLowSpeedWindow() { Timings().lowSpeedWindowMs = 1500; }
  ~ShortLowSpeedWindow() { Timings().lowSpeedWindowMs = saved_; }

 private:
  long long saved_ = Timings().lowSpeedWindowMs;
};

// A visible window of the program's window tree with this text (the window's
// pictures carry their captions), or null.
struct ControlSearch {
  const std::wstring& text;
  HWND found = nullptr;
};

BOOL CALLBACK FindVisibleControl(HWND child, LPARAM param) {
  auto& search = *reinterpret_cast<ControlSearch*>(param);
  wchar_t buffer[64] = {};
  GetWindowTextW(child, buffer, 63);
  if (IsWindowVisible(child) && search.text == buffer) {
    search.found = child;
    return FALSE;
  }
  return TRUE;
}

HWND VisibleControlWithText(HWND window, const std::wstring& text) {
  ControlSearch search{text};
  EnumChildWindows(window, FindVisibleControl, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A click in the middle of a control, through the system's input queue.
void ClickOn(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  EXPECT_TRUE(testkit::ClickOnShown(control, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}))
      << "another window lies over the control to click";
}

// The names of the 2024 year folders now in the user's temporary folder.
TStrings YearFoldersInTemp() {
  TStrings names;
  kvlib::MappaKereses(kvlib::GetWindowsUserLocalAppDataTempFolder(), "kelvoraInstaller_2024_*", names, true, false);
  return names;
}

// Ends a program the test started when the test leaves, also after a
// failed check, unless it has ended by itself.
struct EndsAnyway {
  HANDLE process;
  ~EndsAnyway() {
    if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) TerminateProcess(process, 3);
  }
};

class BootstrapEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string port = testing::readFile(kE2eDir + "\\site.port");
    while (!port.empty() && (port.back() == '\n' || port.back() == '\r')) port.pop_back();
    ASSERT_FALSE(port.empty()) << "no server port in " << kE2eDir;
    host = "127.0.0.1:" + port;
    site = kE2eDir + "\\site\\";
    SetEnvironmentVariableW(L"KV_STUB_LOG", win::Widen(dir.path() + "engine-args.log").c_str());
    state.fKelvoraProjectSetupUrl = projectSetupUrl(host);
    state.fKelvoraWinDrive = "D";
    state.fKelvoraWinFolder = "D:\\KELVORA.WIN";
    state.fGuiSettings.enableMessageDialogs = false;
    state.fAutomatikusInditas = true;
    ctx.host = host;
    web.setServerHost(host);
  }
  void TearDown() override { SetEnvironmentVariableW(L"KV_STUB_LOG", nullptr); }

  // `more` follows the engine and its script in the package.
  void Publish(const std::string& engineScript, const std::string& files = "a.dat",
               std::vector<zip::ZipWriterEntry> more = {}) {
    const std::string engine = testing::readFile(ProgramFolder() + engineProgram);
    ASSERT_GT(engine.size(), 1000u);
    more.insert(more.begin(), {{"installer.exe", engine}, {"installer.script", engineScript}});
    const std::string zip = zip::WriteZip(more);
    testing::writeFile(site + "projectSetup\\api\\installer.zip", zip);
    testing::writeFile(site + "projectSetup\\api\\installers.json",
                       R"({"installerUrl":"installer.zip","installerMD5":")" + testing::md5Hex(zip) +
                           R"(","installers":[{"year":2023,"defaultExpiration":"2001.01.01","files":""},)"
                           R"({"year":2024,"defaultExpiration":"2099.12.31","files":")" + files + R"("}]})");
    testing::writeFile(site + "webupdate2\\2024\\download.inf", "[Setup]\r\nAppName=Morvel\r\n");
    testing::writeFile(site + "webupdate2\\2024\\a.dat", std::string(300000, 'a'));
  }

  // Files and folders left under the user's folder of the test.
  int EntriesUnderLocal() const {
    int n = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir.fs() / "Local")) {
      (void)e;
      ++n;
    }
    return n;
  }

  // The shipped program copied into `folderName` under the test's folder,
  // pointed at the local site.
  std::string ShippedProgramIn(const std::string& folderName) {
    const std::string folder = dir.path() + folderName + "\\";
    EXPECT_TRUE(kvlib::ForceDirectories(folder));
    EXPECT_TRUE(CopyFileW(win::Widen(ProgramFolder() + "installKelvora.exe").c_str(),
                          win::Widen(folder + "installKelvora.exe").c_str(), FALSE));
    testing::writeFile(folder + "setup.settings", "WebUpdateServer=" + host + "\r\n");
    return folder;
  }
  // Runs the program of `folder` with `args` to its end; its exit code.
  static DWORD RunToItsEnd(const std::string& folder, const std::string& args) {
    const std::wstring commandLine = L"\"" + win::Widen(folder + "installKelvora.exe") + L"\" " + win::Widen(args);
    const testkit::StartedProgram started = testkit::StartProgram(commandLine, win::Widen(folder));
    EXPECT_TRUE(started.process);
    if (!started.process) return 99;
    const EndsAnyway endsAnyway{started.process.Get()};
    EXPECT_EQ(WaitForSingleObject(started.process.Get(), 60000), WAIT_OBJECT_0) << "the program still runs";
    DWORD exitCode = 99;
    GetExitCodeProcess(started.process.Get(), &exitCode);
    return exitCode;
  }
  // The bytes of the program's one daily log.
  static std::string DailyLogBytes(const std::string& folder) {
    TStrings logs;
    kvlib::fileKereses(folder + "Log\\", "*.log", logs, false, false);
    EXPECT_EQ(logs.size(), 1u);
    return logs.empty() ? std::string() : testing::readFile(logs[0]);
  }

  // The engine the package holds: the scriptable one, or the real one.
  std::string engineProgram = "fake_engine.exe";
  testing::TempDir dir;
  std::string host, site;
  TBootstrapState state;
  std::string noLog;
  testing::FakeUi ui{noLog};
  TWebUpdateClientWin web{"", [] {}};
  TEngineProcessWin engine;
  TBootstrapContext ctx{state, ui, web, engine, dir.path() + "Local\\temp\\"};
};

TEST_F(BootstrapEndToEndTest, AYearIsDownloadedUnpackedInstalledAndReported) {
  Publish("progress 10 5\r\nsleep 200\r\nprogress 10 10\r\nexit 0\r\n");
  ASSERT_TRUE(getInstallersFromServer(ctx)) << state.fLastGetInstallersCommunicationError;
  ASSERT_EQ(state.years.count(), 2);
  EXPECT_EQ(state.years.at(0).text, "2024");
  EXPECT_TRUE(state.years.at(0).checked);
  EXPECT_FALSE(state.years.at(1).checked);

  EXPECT_TRUE(startInstallFlow(ctx, "D:\\", nullptr));
  EXPECT_EQ(state.fInstallResults, (TStrings{"MORVEL 2024=SUCCESS"}));
  EXPECT_EQ(testing::readFile(dir.path() + "engine-args.log"),
            "Installer.exe\tinstallDrive=D acceptEULA=true installMode=minimal createShortCut_Morvel=true "
            "skipFinishScreen=true /y2024 /silent\r\n");
  EXPECT_EQ(testing::readFile("D:\\KELVORA.WIN\\2024\\install.dat"), "progressBarMax=10\r\nprogressBarPos=10\r\n");
  // Everything the year put into the temporary folder is gone again.
  reportRemainingTempFiles(ctx);
  EXPECT_TRUE(state.fTempFileNames.empty());
  EXPECT_EQ(EntriesUnderLocal(), 1);  // the temp folder itself
}

TEST_F(BootstrapEndToEndTest, ACancelledYearsFolderGoesWhenItsEngineEnds) {
  testkit::EngineHandshake engine("flow");
  Publish(engine.Script());
  ASSERT_TRUE(getInstallersFromServer(ctx));
  TTempFolderSystemWin system;
  ctx.tempFolders = &system;
  // The user cancels once the engine is at work.
  ui.onProcessMessages = [&] {
    if (engine.Started()) state.fAllInstallationAborted = true;
  };

  EXPECT_TRUE(startInstallFlow(ctx, "D:\\", nullptr));
  reportRemainingTempFiles(ctx);
  EXPECT_EQ(state.fInstallResults, (TStrings{"MORVEL 2024=FAIL"}));
  ASSERT_EQ(state.fEngineHeldFolders.size(), 1u);
  const std::string held = state.fEngineHeldFolders[0];
  EXPECT_TRUE(kvlib::FileExists(held + "installer.exe"));
  EXPECT_TRUE(kvlib::FileExists(held + "a.dat"));

  // Another bootstrapper starting meanwhile leaves it alone.
  TTempFolderSystemWin other;
  EXPECT_EQ(sweepLeftoverTempFolders(ctx.localAppDataTempFolder, {}, other, ui), 0);
  EXPECT_TRUE(kvlib::FileExists(held + "installer.exe"));

  const TBootstrapTimings saved = Timings();
  Timings().heldFolderPollMs = 20;
  Timings().heldFolderWaitMs = 30000;
  engine.Release();
  EXPECT_TRUE(removeFoldersOfEndedEngines(state, ui, system));
  Timings() = saved;
  EXPECT_FALSE(kvlib::DirectoryExists(held));
  EXPECT_TRUE(state.fTempFileNames.empty());
  EXPECT_EQ(EntriesUnderLocal(), 1);  // the temp folder itself
}

TEST_F(BootstrapEndToEndTest, TheProgramRemovesACancelledYearsFolderWhenItsEngineEnds) {
  testkit::EngineHandshake engine("program");
  Publish(engine.Script());
  const std::string folder = ShippedProgramIn("program");
  const TStrings before = YearFoldersInTemp();

  std::wstring commandLine = L"\"" + win::Widen(folder + "installKelvora.exe") + L"\" /SILENT /Y2024 /DRIVE=D";
  const testkit::StartedProgram started = testkit::StartProgram(commandLine, win::Widen(folder));
  ASSERT_TRUE(started.process);
  const win::UniqueHandle& process = started.process;
  // The engine is let go first, so the program can end by itself.
  struct EndsAfterTheEngine {
    HANDLE process;
    const testkit::EngineHandshake& engine;
    ~EndsAfterTheEngine() {
      engine.Release();
      if (WaitForSingleObject(process, 30000) != WAIT_OBJECT_0) TerminateProcess(process, 3);
    }
  } endsAnyway{process.Get(), engine};
  ASSERT_TRUE(engine.Started(60000)) << "the engine did not start";
  const HWND window = testkit::VisibleWindowOf(started.id);
  ASSERT_NE(window, nullptr);

  // The user presses the cancel picture (Start's place) while the engine works;
  // a press right after the picture appeared is not taken, so it is pressed
  // again until the program's log says the wait was cancelled.
  std::string log;
  const std::string logFn = folder + "Log\\";
  auto cancelled = [&] {
    TStrings logs;
    kvlib::fileKereses(logFn, "*.log", logs, false, false);
    log = logs.empty() ? std::string() : text::Cp1250OrMarkedUtf8ToUtf8(testing::readFile(logs[0]));
    return log.find("a telepítést megszakították") != std::string::npos;
  };
  for (int press = 0; press < 50 && !cancelled(); ++press) {
    SetForegroundWindow(window);
    POINT megsem{573 + 55, 405 + 17};
    ClientToScreen(window, &megsem);
    testkit::ClickOnShown(window, megsem);
    if (WaitForSingleObject(process.Get(), 200) == WAIT_OBJECT_0) break;
  }
  ASSERT_TRUE(cancelled()) << log;
  // The engine still runs from the year's folder: it is there.
  EXPECT_GT(YearFoldersInTemp().size(), before.size());

  engine.Release();
  ASSERT_EQ(WaitForSingleObject(process.Get(), 60000), WAIT_OBJECT_0) << "the program did not end after its engine";
  cancelled();
  EXPECT_NE(log.find("A telepítőprogram befejeződött, az ideiglenes mappája törölve: "), std::string::npos) << log;
  for (const auto& name : YearFoldersInTemp())
    EXPECT_NE(std::find(before.begin(), before.end(), name), before.end()) << name << " stayed";
}

TEST_F(BootstrapEndToEndTest, TheProgramNamesAYearTheListDoesNotOfferAndEndsWithOne) {
  // "/YEARS=2022,2024" against a list of 2023 and 2024: 2024 installs, 2022
  // is named as not offered, and a calling script learns of it.
  Publish("exit 0\r\n");
  const std::string folder = ShippedProgramIn("notoffered");
  EXPECT_EQ(RunToItsEnd(folder, "/SILENT /YEARS=2022,2024 /DRIVE=D"), 1u);
  const std::string log = text::Cp1250OrMarkedUtf8ToUtf8(DailyLogBytes(folder));
  EXPECT_NE(log.find("   ERROR   > A parancssorban kért \"2022\" év nem szerepel a telepíthető évek listáján (a "
                     "kiszolgáló nem kínálja), ezért nem telepíthető."),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("a program futása befejeződött ( result = true )"), std::string::npos) << log;
  EXPECT_NE(testing::readFile(dir.path() + "engine-args.log").find("/y2024"), std::string::npos);
}

TEST_F(BootstrapEndToEndTest, TheProgramsDailyLogKeepsEveryLetterOfTheEnginesReason) {
  // A Cyrillic system's reason: the day's log turns into UTF-8 at its line,
  // and the Hungarian lines before it keep their letters too.
  const std::string cyrillic = "\xD0\x94\xD0\xBE\xD1\x81\xD1\x82\xD1\x83\xD0\xBF \xD0\xB7\xD0\xB0\xD0\xBF\xD1\x80\xD0\xB5\xD1\x89\xD0\xB5\xD0\xBD";
  Publish("progress 10 3\r\nerror other A fájl nem írható (" + cyrillic + ")\r\nexit 1\r\n");
  const std::string folder = ShippedProgramIn("cyrillic");
  EXPECT_EQ(RunToItsEnd(folder, "/SILENT /Y2024 /DRIVE=D"), 1u);
  const std::string bytes = DailyLogBytes(folder);
  EXPECT_TRUE(bytes.starts_with("\xEF\xBB\xBF")) << bytes;
  const std::string log = text::Cp1250OrMarkedUtf8ToUtf8(bytes);
  EXPECT_NE(log.find("\tA következő év feldolgozása: 2024\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("   ERROR   > MORVEL 2024=FAIL > A fájl nem írható (" + cyrillic + ")\r\n"), std::string::npos)
      << log;
}

// The administrator mode ended from outside between its renames (the new
// package in place, the list not yet): the next start of the mode finishes
// the publish when the new files check out, or takes it back, and says which.
TEST_F(BootstrapEndToEndTest, APublishKilledBetweenItsRenamesIsFinishedOrTakenBackByTheNextStart) {
  Publish("exit 0\r\n");
  const std::string pub = dir.path() + "pub\\";
  const std::string hold = dir.path() + "publish.hold";
  const std::string newPackage = dir.path() + "uj\\installer.zip";
  const std::string oldPackage = "MZ régi csomag", newBytes = "MZ új csomag";
  const auto listOf = [](const std::string& bytes) {
    return R"({"installerUrl":"installer.zip","installerMD5":")" + testing::md5Hex(bytes) + "\"}\r\n";
  };
  testing::writeFile(newPackage, newBytes);
  const std::string folder = ShippedProgramIn("admin");
  // The test's folders hold no blank: the paths go unquoted.
  const std::string publish = "mode=INSTALLER_EXE_UPDATE DESTFOLDER=" + dir.path() + "pub NEWINSTALLERZIPFN=";
  const struct {
    const char* what;
    bool damaged;  // the new package in place changed after the kill
  } cases[] = {{"the new files check out", false}, {"the new package does not match its list", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(kvlib::fsPath(pub));
    std::filesystem::remove_all(kvlib::fsPath(folder + "Log"));
    testing::writeFile(pub + "installers.json", listOf(oldPackage));
    testing::writeFile(pub + "installer.zip", oldPackage);

    // The run waits between its renames while the hold file exists, and is
    // ended there from outside.
    testing::writeFile(hold, "");
    SetEnvironmentVariableW(L"KV_PUBLISH_HOLD_FILE", win::Widen(hold).c_str());
    const std::wstring commandLine = L"\"" + win::Widen(folder + "installKelvora.exe") + L"\" " +
                                     win::Widen(publish + newPackage);
    const testkit::StartedProgram started = testkit::StartProgram(commandLine, win::Widen(folder));
    SetEnvironmentVariableW(L"KV_PUBLISH_HOLD_FILE", nullptr);
    ASSERT_TRUE(started.process);
    {
      const EndsAnyway endsAnyway{started.process.Get()};
      ASSERT_TRUE(testkit::WaitUntil([&] {
        return kvlib::FileExists(pub + "installer.zip.old") && kvlib::FileExists(pub + "installer.zip") &&
               !kvlib::FileExists(pub + "installer.zip.new");
      })) << "the new package never took its place";
      ASSERT_TRUE(TerminateProcess(started.process.Get(), 77));
      WaitForSingleObject(started.process.Get(), INFINITE);
    }
    kvlib::EraseFile(hold);
    // The workstations would now meet the new package under the old list.
    EXPECT_EQ(testing::readFile(pub + "installers.json"), listOf(oldPackage));
    EXPECT_EQ(testing::readFile(pub + "installer.zip"), newBytes);
    const std::string newList = testing::readFile(pub + "installers.json.new");
    EXPECT_NE(newList.find(testing::md5Hex(newBytes)), std::string::npos) << newList;
    if (c.damaged) testing::writeFile(pub + "installer.zip", newBytes + "!");

    // The next start of the mode, whose own package is missing: what it does
    // to the folder is the recovery's alone.
    EXPECT_EQ(RunToItsEnd(folder, publish + dir.path() + "nincs\\installer.zip"), 1u);
    const std::string log = text::Cp1250OrMarkedUtf8ToUtf8(DailyLogBytes(folder));
    TStrings names;
    kvlib::fileKereses(pub, "*.*", names, true, false);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (TStrings{"installer.zip", "installers.json"}));
    if (!c.damaged) {
      EXPECT_EQ(testing::readFile(pub + "installers.json"), newList);
      EXPECT_EQ(testing::readFile(pub + "installer.zip"), newBytes);
      EXPECT_NE(log.find("Egy félbemaradt közzététel befejezve: a(z) " + pub +
                         " mappában az új installers.json és az általa megnevezett installer.zip (MD5 = " +
                         testing::md5Hex(newBytes) + ") a helyén van."),
                std::string::npos)
          << log;
    } else {
      EXPECT_EQ(testing::readFile(pub + "installers.json"), listOf(oldPackage));
      EXPECT_EQ(testing::readFile(pub + "installer.zip"), oldPackage);
      EXPECT_NE(log.find("Egy félbemaradt közzététel visszavonva: a(z) " + pub +
                         " mappában az új lista és csomag nem illik össze (a lista MD5 = " + testing::md5Hex(newBytes)),
                std::string::npos)
          << log;
    }
  }
}

TEST_F(BootstrapEndToEndTest, AnEngineErrorMakesTheYearFail) {
  Publish("progress 10 3\r\nsleep 150\r\nerror other Nem sikerült a fájlok másolása\r\nexit 1\r\n");
  ASSERT_TRUE(getInstallersFromServer(ctx));
  EXPECT_TRUE(startInstallFlow(ctx, "D:\\", nullptr));
  EXPECT_EQ(state.fInstallResults, (TStrings{"MORVEL 2024=FAIL"}));
  EXPECT_TRUE(ui.logged("Nem sikerült a fájlok másolása"));
}

TEST_F(BootstrapEndToEndTest, EachWayAnEngineFailsReachesTheLogAndTheYearsResultInItsOwnWords) {
  // The engine's reason travels in install.dat, or only in its event log
  // when it failed before it had a status file; letters of any script arrive
  // whole (a Cyrillic system's reason, a Greek path).
  const std::string cyrillic = "\xD0\x94\xD0\xBE\xD1\x81\xD1\x82\xD1\x83\xD0\xBF \xD0\xB7\xD0\xB0\xD0\xBF\xD1\x80\xD0\xB5\xD1\x89\xD0\xB5\xD0\xBD";
  const std::string greek = "\xCE\xA9m\xC3\xA9ga";
  const struct {
    const char* name;
    std::string script;
    std::string reason;
  } cases[] = {
      {"error block", "progress 10 3\r\nerror other A f\xC3\xA1jl nem \xC3\xADrhat\xC3\xB3 (" + cyrillic + ")\r\nexit 1\r\n",
       "A f\xC3\xA1jl nem \xC3\xADrhat\xC3\xB3 (" + cyrillic + ")"},
      {"locked files", "error locked C:\\KELVORA.WIN\\2024\\" + greek + ".dll\r\nexit 0\r\n",
       "z\xC3\xA1rolt f\xC3\xA1jlok: C:\\KELVORA.WIN\\2024\\" + greek + ".dll"},
      {"event log only", "event Download start: http://x/\r\nevent A telep\xC3\xADt\xC3\xA9s le\xC3\xADr\xC3\xB3" "f\xC3\xA1jlja nem tal\xC3\xA1lhat\xC3\xB3: C:\\" + greek + "\\setup.inf\r\nexit 1\r\n",
       "A telep\xC3\xADt\xC3\xA9s le\xC3\xADr\xC3\xB3" "f\xC3\xA1jlja nem tal\xC3\xA1lhat\xC3\xB3: C:\\" + greek + "\\setup.inf"},
      {"no words at all", "exit 1\r\n",
       "a telep\xC3\xADt\xC5\x91program nem \xC3\xADrta le az ok\xC3\xA1t (install.dat-ban sem, esem\xC3\xA9nynapl\xC3\xB3" "ban sem)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Publish(c.script);
    state.fInstallResults.clear();
    ui.entries.clear();
    ASSERT_TRUE(getInstallersFromServer(ctx));
    EXPECT_TRUE(startInstallFlow(ctx, "D:\\", nullptr));
    EXPECT_EQ(state.fInstallResults, (TStrings{"MORVEL 2024=FAIL"}));
    EXPECT_TRUE(ui.logged("MORVEL 2024=FAIL > " + c.reason));
  }
  // The event log is read before the next run clears it: the error line
  // itself says why.
  EXPECT_TRUE(ui.logged("( exitCode = 1 ) > D:\\KELVORA.WIN\\2024\\ > a telep\xC3\xADt\xC5\x91program nem"));
}

TEST_F(BootstrapEndToEndTest, TheRealEnginesReasonsForNotRunningReachTheLogTrue) {
  // The real engine, unattended, with a script that names no package, with
  // one whose package the year lacks, and with no script at all (a mirror
  // without setup.inf): each named for what it is, in Hungarian.
  engineProgram = "Installer.exe";
  const std::string mirror = dir.path() + "mirror\\";
  const struct {
    const char* name;
    std::string script;  // download.inf; empty: the year comes from a mirror without one
    std::string reason;
  } cases[] = {
      {"no package named", "[Setup]\r\nAppName=Morvel\r\n",
       "A telep\xC3\xADt\xC3\xA9s le\xC3\xADr\xC3\xB3" "f\xC3\xA1jlja nem nevez meg telep\xC3\xADtend\xC5\x91 csomagot: "},
      {"package missing",
       "[Components]\r\nCount=1\r\nComponent1.Name=Morvel\r\nComponent1.PackName=morvel\r\nComponent1.Size=100\r\n",
       "A telep\xC3\xADt\xC3\xA9s csomagf\xC3\xA1jljai k\xC3\xB6z\xC3\xBCl egy sem tal\xC3\xA1lhat\xC3\xB3 itt: "},
      {"no script", "", "A telep\xC3\xADt\xC3\xA9s le\xC3\xADr\xC3\xB3" "f\xC3\xA1jlja nem tal\xC3\xA1lhat\xC3\xB3: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Publish("");
    if (c.script.empty()) {
      testing::writeFile(mirror + "2024\\a.dat", "a");
      state.fDatFilesSourceFolder = mirror;
    } else {
      testing::writeFile(site + "webupdate2\\2024\\download.inf", c.script);
      state.fDatFilesSourceFolder.clear();
    }
    state.fInstallResults.clear();
    ui.entries.clear();
    ASSERT_TRUE(getInstallersFromServer(ctx));
    EXPECT_TRUE(startInstallFlow(ctx, "D:\\", nullptr));
    EXPECT_EQ(state.fInstallResults, (TStrings{"MORVEL 2024=FAIL"}));
    std::string said;
    for (const auto& entry : ui.entries)
      if (entry.find("runInstallerWithProgress") != std::string::npos || entry.find("MORVEL") != std::string::npos)
        said += entry + "\n";
    EXPECT_TRUE(ui.logged("( exitCode = 1 ) > D:\\KELVORA.WIN\\2024\\ > " + c.reason)) << said;
    EXPECT_TRUE(ui.logged("MORVEL 2024=FAIL > " + c.reason)) << said;
  }
}

TEST_F(BootstrapEndToEndTest, AYearFileAnsweredWithAServerErrorIsLoggedWithItsStatus) {
  Publish("exit 0\r\n", "a.dat;broken.dat");
  ASSERT_TRUE(getInstallersFromServer(ctx));
  EXPECT_TRUE(startInstallFlow(ctx, "D:\\", nullptr));
  EXPECT_EQ(state.fInstallResults, (TStrings{"MORVEL 2024=FAIL"}));
  bool named = false;
  for (const auto& line : ui.entries)
    if (line.find("broken.dat") != std::string::npos && line.find(" >>> a kiszolg\xC3\xA1l\xC3\xB3 v\xC3\xA1lasza: HTTP 500 ") != std::string::npos)
      named = true;
  EXPECT_TRUE(named) << "no line names the server's status";
  // The year's result line says it too, as for a year whose engine failed.
  EXPECT_TRUE(ui.logged(std::string(kErrorPrefix) + "MORVEL 2024=FAIL > nem siker\xC3\xBClt let\xC3\xB6lteni a f\xC3\xA1jlt: http://" +
                        host + "/webupdate2/2024/broken.dat >>> a kiszolg\xC3\xA1l\xC3\xB3 v\xC3\xA1lasza: HTTP 500 "));
}

TEST_F(BootstrapEndToEndTest, AMissingYearFileFailsTheYearWithoutRunningTheEngine) {
  Publish("exit 0\r\n", "a.dat;nincs.dat");
  ASSERT_TRUE(getInstallersFromServer(ctx));
  EXPECT_TRUE(startInstallFlow(ctx, "D:\\", nullptr));
  EXPECT_EQ(state.fInstallResults, (TStrings{"MORVEL 2024=FAIL"}));
  EXPECT_TRUE(ui.logged("nem sikerült letölteni a fájlt >>> url = \"http://" + host + "/webupdate2/2024/nincs.dat\""));
  EXPECT_EQ(testing::readFile(dir.path() + "engine-args.log"), "");
}

TEST_F(BootstrapEndToEndTest, ATricklingServerFailsTheListAndTheYearWithWordsInTheLog) {
  // A byte every 0.4 s, far below 1 KiB/s.
  const ShortLowSpeedWindow shortWindow;
  Publish("exit 0\r\n", "trickle.dat");
  web.setServerHost(host + "/trickle");
  EXPECT_FALSE(getInstallersFromServer(ctx));
  EXPECT_NE(state.fLastGetInstallersCommunicationError.find(kTooSlow), std::string::npos)
      << state.fLastGetInstallersCommunicationError;
  EXPECT_TRUE(ui.logged(kTooSlow));

  web.setServerHost(host);
  ASSERT_TRUE(getInstallersFromServer(ctx));
  EXPECT_TRUE(startInstallFlow(ctx, "D:\\", nullptr));
  EXPECT_EQ(state.fInstallResults, (TStrings{"MORVEL 2024=FAIL"}));
  EXPECT_TRUE(ui.logged("nem sikerült letölteni a fájlt >>> url = \"http://" + host + "/webupdate2/2024/trickle.dat\""));
  const std::string result = "MORVEL 2024=FAIL > nem sikerült letölteni a fájlt: http://" + host +
                             "/webupdate2/2024/trickle.dat >>> ";
  EXPECT_TRUE(std::any_of(ui.entries.begin(), ui.entries.end(), [&](const std::string& e) {
    return e.find(result) != std::string::npos && e.find(kTooSlow) != std::string::npos;
  }));
  // The list's failure, the file's, and the file's again in the year's result.
  EXPECT_EQ(ui.countLogged(kTooSlow), 3);
  EXPECT_EQ(testing::readFile(dir.path() + "engine-args.log"), "");
}

TEST_F(BootstrapEndToEndTest, CancelDuringASilentDownloadEndsTheYearAtOnceAsCancelled) {
  Publish("exit 0\r\n", "silent.dat");
  ASSERT_TRUE(getInstallersFromServer(ctx));
  // The server answers the year's file with 100 bytes and then nothing; the
  // user presses the cancel picture once the request has reached it.
  TWebUpdateClientWin watching{host, [&] {
                                 if (Requested("/webupdate2/2024/silent.dat")) state.fAllInstallationAborted = true;
                               }};
  TBootstrapContext watched{state, ui, watching, engine, dir.path() + "Local\\temp\\"};
  watched.host = host;
  // The log below says cancelled: waiting out the silent server would have
  // ended in a time-out instead.
  EXPECT_TRUE(startInstallFlow(watched, "D:\\", nullptr));
  EXPECT_EQ(state.fInstallResults, (TStrings{"MORVEL 2024=FAIL"}));
  EXPECT_TRUE(ui.logged(net::kTransferCancelledText));
  EXPECT_TRUE(ui.logged("MORVEL 2024 > a telepítést a felhasználó megszakította"));
  EXPECT_EQ(testing::readFile(dir.path() + "engine-args.log"), "");
  // Nothing of the year stays on disk: the cut-off file went with its request.
  reportRemainingTempFiles(watched);
  EXPECT_EQ(EntriesUnderLocal(), 1);  // the temp folder itself
}

TEST_F(BootstrapEndToEndTest, AnInteractiveStartShowsTheWindowWhileTheListLoadsAndItsCancelEndsTheProgram) {
  // The test server's list falls silent after its first bytes: the program,
  // started by the user with the test marker beside it, waits for it.
  const std::string folder = dir.path() + "interactive\\";
  ASSERT_TRUE(kvlib::ForceDirectories(folder));
  ASSERT_TRUE(CopyFileW(win::Widen(ProgramFolder() + "installKelvora.exe").c_str(),
                        win::Widen(folder + "installKelvora.exe").c_str(), FALSE));
  testing::writeFile(folder + "setup.settings", "WebUpdateServer=" + host + "\r\n");
  testing::writeFile(folder + std::string(kTestMarkerFile), "");
  std::wstring commandLine = L"\"" + win::Widen(folder + "installKelvora.exe") + L"\"";
  const testkit::StartedProgram started = testkit::StartProgram(commandLine, win::Widen(folder));
  ASSERT_TRUE(started.process);
  const win::UniqueHandle& process = started.process;
  const EndsAnyway endsAnyway{process.Get()};

  // The window is there while the list is asked for.
  HWND window = nullptr;
  testkit::WaitUntil([&] {
    window = testkit::VisibleWindowOf(started.id);
    return window && Requested("/projectSetup/api_test/installers.json");
  });
  ASSERT_NE(window, nullptr) << "no window while the year list loads";
  ASSERT_TRUE(Requested("/projectSetup/api_test/installers.json"));
  WaitForInputIdle(process.Get(), 10000);
  SetForegroundWindow(window);
  POINT megsem{573 + 55, 405 + 17};
  ClientToScreen(window, &megsem);
  EXPECT_TRUE(testkit::ClickOnShown(window, megsem)) << "another window lies over the cancel picture";
  // A silent server would hold the list for 60 s; the wait's limit lies below.
  ASSERT_EQ(WaitForSingleObject(process.Get(), 20000), WAIT_OBJECT_0) << "the program still waits for the list";
  DWORD exitCode = 99;
  GetExitCodeProcess(process.Get(), &exitCode);
  EXPECT_EQ(exitCode, 0u);
  TStrings logs;
  kvlib::fileKereses(folder + "Log\\", "*.log", logs, false, false);
  ASSERT_EQ(logs.size(), 1u);
  const std::string log = text::Cp1250OrMarkedUtf8ToUtf8(testing::readFile(logs[0]));
  EXPECT_NE(log.find("A telepíthető évek listájának letöltését a felhasználó megszakította."), std::string::npos) << log;
  EXPECT_NE(log.find(net::kTransferCancelledText), std::string::npos) << log;
}

TEST_F(BootstrapEndToEndTest, TheCancelPictureTheCloseCrossOrAltF4WhileThePackageUnpacksEndTheUnpackingAndTheYear) {
  // A package of 20,000 small files after the engine: the unpacking is
  // under way once the engine lies in the year's folder, and lasts minutes.
  std::vector<zip::ZipWriterEntry> many;
  for (int i = 0; i < 20000; ++i) many.push_back({"data/f" + std::to_string(i) + ".txt", std::string(1000, 'x')});
  Publish("exit 0\r\n", "a.dat", std::move(many));
  const std::string folder = dir.path() + "interactive\\";
  ASSERT_TRUE(kvlib::ForceDirectories(folder));
  ASSERT_TRUE(CopyFileW(win::Widen(ProgramFolder() + "installKelvora.exe").c_str(),
                        win::Widen(folder + "installKelvora.exe").c_str(), FALSE));
  testing::writeFile(folder + "setup.settings", "WebUpdateServer=" + host + "\r\n");
  struct Case {
    const char* how;
    std::function<void(HWND)> stop;
    // The cancel picture leaves the finished screen up; the close ends the
    // program by itself.
    bool endsByItself;
  } cases[] = {
      {"the cancel picture", [](HWND window) { ClickOn(VisibleControlWithText(window, L"Mégsem")); }, false},
      {"the close cross",
       [](HWND window) {
         POINT cross{709 - 15, 15};
         ClientToScreen(window, &cross);
         EXPECT_TRUE(testkit::ClickOnShown(window, cross)) << "another window lies over the close cross";
       },
       true},
      {"Alt+F4", [](HWND) { testkit::PressKeys({VK_MENU, VK_F4}); }, true},
  };
  const auto downloadedPackages = [] {
    TStrings names;
    kvlib::fileKereses(kvlib::GetWindowsUserLocalAppDataTempFolder(), "downloadTemp_*.zip", names, false, false);
    return names;
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(win::Widen(folder + "Log"));
    const TStrings before = YearFoldersInTemp();
    const TStrings packagesBefore = downloadedPackages();
    std::wstring commandLine = L"\"" + win::Widen(folder + "installKelvora.exe") + L"\"";
    const testkit::StartedProgram started = testkit::StartProgram(commandLine, win::Widen(folder));
    ASSERT_TRUE(started.process) << c.how;
    const win::UniqueHandle& process = started.process;
    const EndsAnyway endsAnyway{process.Get()};

    HWND window = nullptr, start = nullptr;
    testkit::WaitUntil([&] {
      window = testkit::VisibleWindowOf(started.id);
      return window && (start = VisibleControlWithText(window, L"Start")) != nullptr;
    });
    ASSERT_NE(start, nullptr) << c.how << ": no Start on the main screen";
    WaitForInputIdle(process.Get(), 10000);
    SetForegroundWindow(window);
    ClickOn(start);

    auto programLog = [&folder] {
      TStrings logs;
      kvlib::fileKereses(folder + "Log\\", "*.log", logs, false, false);
      return logs.size() == 1 ? text::Cp1250OrMarkedUtf8ToUtf8(testing::readFile(logs[0])) : std::string();
    };
    std::string yearFolder;
    ASSERT_TRUE(testkit::WaitUntil([&] {
      for (const auto& name : YearFoldersInTemp()) {
        const std::string path = kvlib::GetWindowsUserLocalAppDataTempFolder() + name;
        if (std::find(before.begin(), before.end(), name) == before.end() &&
            kvlib::FileExists(path + "\\installer.exe")) {
          yearFolder = path;
          return true;
        }
      }
      return false;
    })) << c.how << ": the package was not unpacked: " << programLog();

    const std::string stopped = "downloadUpdater >>> a kicsomagolást a felhasználó megszakította";
    SetForegroundWindow(window);
    c.stop(window);
    // A click that comes right after Start is taken as the end of a double
    // click on Start: the cancel picture is clicked again until it is taken.
    // The close takes no such grace: it is sent once. How soon the stop is
    // taken is the benchmark's (progress_bench unpack-cancel); here it ends
    // the unpacking before the package's end.
    int polls = 0;
    ASSERT_TRUE(testkit::WaitUntil([&] {
      if (programLog().find(stopped) != std::string::npos) return true;
      if (!c.endsByItself && ++polls % 20 == 0) c.stop(window);
      return false;
    })) << c.how << ": the unpacking went on after the stop: " << programLog();

    if (!c.endsByItself) {
      HWND finish = nullptr;
      ASSERT_TRUE(
          testkit::WaitUntil([&] { return (finish = VisibleControlWithText(window, L"Befejezés")) != nullptr; }))
          << c.how << ": the year did not end: " << programLog();
      ClickOn(finish);
    }
    ASSERT_EQ(WaitForSingleObject(process.Get(), 20000), WAIT_OBJECT_0) << c.how << ": the program still runs";
    DWORD exitCode = 99;
    GetExitCodeProcess(process.Get(), &exitCode);
    EXPECT_EQ(exitCode, 0u) << c.how;
    const std::string log = programLog();
    EXPECT_EQ(log.find("sikerült kicsomagolni a frissítőprogramot"), std::string::npos)
        << c.how << ": the unpacking ran to its end";
    EXPECT_NE(log.find("MORVEL 2024 > a telepítést a felhasználó megszakította"), std::string::npos)
        << c.how << "\n" << log;
    EXPECT_EQ(testing::readFile(dir.path() + "engine-args.log"), "") << c.how << ": the engine ran";
    // What the unpacking wrote went with it, and the year's folder and the
    // downloaded package after it.
    EXPECT_FALSE(kvlib::DirectoryExists(yearFolder)) << c.how;
    EXPECT_EQ(downloadedPackages(), packagesBefore) << c.how;
  }
}

// Whether a shown control of the window has the text (a label's caption).
BOOL CALLBACK MatchShownText(HWND child, LPARAM data) {
  auto* search = reinterpret_cast<std::pair<const wchar_t*, bool>*>(data);
  wchar_t text[64] = {};
  GetWindowTextW(child, text, 64);
  if (!IsWindowVisible(child) || std::wstring(text) != search->first) return TRUE;
  search->second = true;
  return FALSE;
}
bool ShownChildWithText(HWND window, const wchar_t* text) {
  std::pair<const wchar_t*, bool> search{text, false};
  EnumChildWindows(window, MatchShownText, reinterpret_cast<LPARAM>(&search));
  return search.second;
}

TEST_F(BootstrapEndToEndTest, TheCloseCrossOrAltF4DuringTheYearLoopEndsTheRunAndTheProgramAtOnce) {
  // The year's file falls silent after its first bytes; the user started
  // the run with Start and closes the window meanwhile.
  Publish("exit 0\r\n", "silent.dat");
  const std::string folder = dir.path() + "closing\\";
  ASSERT_TRUE(kvlib::ForceDirectories(folder));
  ASSERT_TRUE(CopyFileW(win::Widen(ProgramFolder() + "installKelvora.exe").c_str(),
                        win::Widen(folder + "installKelvora.exe").c_str(), FALSE));
  testing::writeFile(folder + "setup.settings", "WebUpdateServer=" + host + "\r\n");
  struct Case {
    const char* how;
    std::function<void(HWND)> close;
  } cases[] = {
      {"the close cross",
       [](HWND window) {
         POINT cross{709 - 15, 15};
         ClientToScreen(window, &cross);
         EXPECT_TRUE(testkit::ClickOnShown(window, cross)) << "another window lies over the close cross";
       }},
      {"Alt+F4", [](HWND) { testkit::PressKeys({VK_MENU, VK_F4}); }},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(win::Widen(folder + "Log"));
    const std::size_t asked = testing::readFile(kE2eDir + "\\site-requests.jsonl").size();
    std::wstring commandLine = L"\"" + win::Widen(folder + "installKelvora.exe") + L"\" /Y2024 /DRIVE=D";
    const testkit::StartedProgram started = testkit::StartProgram(commandLine, win::Widen(folder));
    ASSERT_TRUE(started.process);
    const win::UniqueHandle& process = started.process;
    const EndsAnyway endsAnyway{process.Get()};
    HWND window = nullptr;
    testkit::WaitUntil([&] { return (window = testkit::VisibleWindowOf(started.id)) != nullptr; });
    ASSERT_NE(window, nullptr) << c.how;
    // The main screen shows once the list has come and the input queued
    // meanwhile was handled: the year caption names 2024, and Start has
    // taken its place beside the cancel picture.
    ASSERT_TRUE(testkit::WaitUntil(
        [&] { return ShownChildWithText(window, L"2024") && ShownChildWithText(window, L"Start"); }))
        << c.how;
    // Start, pressed until the year's file is asked for.
    const auto silentAsked = [&] {
      return testing::readFile(kE2eDir + "\\site-requests.jsonl").find("/webupdate2/2024/silent.dat", asked) !=
             std::string::npos;
    };
    for (int press = 0; press < 50 && !silentAsked(); ++press) {
      SetForegroundWindow(window);
      POINT start{573 + 55, 405 + 17};
      ClientToScreen(window, &start);
      testkit::ClickOnShown(window, start);
      testkit::WaitUntil(silentAsked, std::chrono::milliseconds(200));
    }
    const auto programLog = [&] {
      TStrings logs;
      kvlib::fileKereses(folder + "Log\\", "*.log", logs, false, false);
      return logs.size() == 1 ? text::Cp1250OrMarkedUtf8ToUtf8(testing::readFile(logs[0])) : std::string("<no log>");
    };
    ASSERT_TRUE(silentAsked()) << c.how << ": the year's file was never asked for\n" << programLog();
    SetForegroundWindow(window);
    c.close(window);
    // A silent server would hold the file for 60 s; the wait's limit lies below.
    ASSERT_EQ(WaitForSingleObject(process.Get(), 20000), WAIT_OBJECT_0) << c.how << ": the program still runs";
    DWORD exitCode = 99;
    GetExitCodeProcess(process.Get(), &exitCode);
    EXPECT_EQ(exitCode, 0u) << c.how;
    TStrings logs;
    kvlib::fileKereses(folder + "Log\\", "*.log", logs, false, false);
    ASSERT_EQ(logs.size(), 1u) << c.how;
    const std::string log = text::Cp1250OrMarkedUtf8ToUtf8(testing::readFile(logs[0]));
    EXPECT_NE(log.find(net::kTransferCancelledText), std::string::npos) << c.how << "\n" << log;
    EXPECT_NE(log.find("MORVEL 2024 > a telepítést a felhasználó megszakította"), std::string::npos) << c.how << "\n"
                                                                                                    << log;
    EXPECT_EQ(testing::readFile(dir.path() + "engine-args.log"), "") << c.how;
  }
}

// A body past its ceiling, announced or not, ends the transfer in the words of
// what the server did, and no part of it stays under the file's name.
TEST_F(BootstrapEndToEndTest, ABodyOverItsCeilingFailsWithWordsAndLeavesNoFile) {
  Publish("exit 0\r\n");
  struct Case {
    const char* file;
    std::string words;
  };
  const Case cases[] = {
      {"a.dat", net::AnnouncedTooMuchText(300000, 100000)},    // Content-Length: 300000
      {"unannounced.dat", net::MoreThanExpectedText(100000)},  // chunked, 300000 bytes
  };
  for (const auto& c : cases) {
    const std::string url = "http://" + host + "/webupdate2/2024/" + c.file;
    const std::string fn = dir.path() + c.file;
    EXPECT_FALSE(downloadTheFile(ctx, url, fn, 100000)) << c.file;
    EXPECT_TRUE(ui.logged("nem sikerült letölteni a fájlt >>> url = \"" + url + "\"")) << c.file;
    EXPECT_TRUE(ui.logged(c.words)) << c.file;
    EXPECT_FALSE(kvlib::FileExists(fn)) << c.file;
    // The ceiling of a year's file lets the same body through.
    EXPECT_TRUE(downloadTheFile(ctx, url, fn, kYearFileCeiling)) << c.file;
    EXPECT_EQ(kvlib::GetInt64FileSize(fn), 300000) << c.file;
  }
}

TEST_F(BootstrapEndToEndTest, AFailedDownloadLogsTheNetworkReason) {
  // Nothing listens on port 1: the request ends without an answer, and the
  // log line says why.
  const std::string url = "http://127.0.0.1:1/webupdate2/2024/a.dat";
  EXPECT_FALSE(downloadTheFile(ctx, url, dir.path() + "a.dat", 100));
  std::string error;
  EXPECT_FALSE(web.downloadFile(state.fWebUpdate2ApiCommonSettings, url, dir.path() + "b.dat", 5000, 100, {}, {}, error));
  EXPECT_NE(error.find("Socket Error # 10061"), std::string::npos) << error;
  EXPECT_TRUE(ui.logged("nem sikerült letölteni a fájlt >>> url = \"" + url + "\"   fn = \"" + dir.path() + "a.dat\" >>> " +
                        error))
      << error;
}

}  // namespace
}  // namespace kv::bootstrap
