// The Start flow: the year loop and its result lines, the network-drive
// question, temporary files and the finished screen's layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>

#include "FakeBootstrap.h"
#include "InstallFlow.h"
#include "InstallStatusFile.h"
#include "SystemErrors.h"
#include "TempFolders.h"
#include "TextEncoding.h"
#include "ZipArchiveWriter.h"
#include "kvBaseNoDbFileFuncs.h"

namespace kv::bootstrap {
namespace {

// The system's code for a folder that still holds something.
#ifdef _WIN32
constexpr unsigned long kNotEmpty = 145;  // ERROR_DIR_NOT_EMPTY
#else
// On other systems the errno value is used, so the expected log words come from the same system
// code the erase reports.
constexpr unsigned long kNotEmpty = ENOTEMPTY;
#endif

constexpr const char* kHost = "http://webupdate.kelvora.hu";

// Inheriting FakeRun gives each test a fresh temp folder and a context already wired to the fakes.
class InstallFlowTest : public ::testing::Test, protected testing::FakeRun {
 protected:
  // SetUp adds three years as rows 0, 1 and 2 (2025, 2024, 2023). Each year lists one file, a.dat,
  // and the server holds its download.inf and a.dat. Dialogs are off so no box is shown.
  void SetUp() override {
    state.fKelvoraWinDrive = "D";
    state.fKelvoraWinFolder = dir.path() + "KELVORA.WIN";
    state.fKelvoraProjectSetupUrl = "http://webupdate.kelvora.hu/projectSetup/";
    state.fInstallerSettings.installerUrl = "installer.zip";
    state.fGuiSettings.enableMessageDialogs = false;
    for (const char* y : {"2025", "2024", "2023"}) {
      state.years.add(y);
      const int year = std::stoi(y);
      state.fWebSettingsDictionary[year].files = "a.dat";
      web.bodies[std::string(kHost) + "/webupdate2/" + y + "/download.inf"] = "[Setup]";
      web.bodies[std::string(kHost) + "/webupdate2/" + y + "/a.dat"] = "A";
    }
    // The installer package is built in memory as a zip served at the project setup URL plus
    // "api/" and the installer URL.
    web.bodies[std::string(kHost) + "/projectSetup/api/installer.zip"] =
        zip::WriteZip({{"installer.exe", "MZ"}, {"Installer.exe", "MZ"}});
    // One step that exits 0, so each engine reports finished at its first exit-code query.
    engine.steps = {{0, ""}};
    // Records each folder the flow asks to remember, so tests can check when the drive is stored.
    ctx.storeLastInstallDrive = [this](std::string_view folder) { stored.emplace_back(folder); };
  }
  void Tick(std::initializer_list<int> rows) {
    // Rows are list indexes, so Tick({1, 2}) ticks 2024 and 2023 as added in SetUp.
    for (int r : rows) state.years.at(r).checked = true;
  }
  bool Start(const char* caption = "D:\\") {
    // Each question asked is recorded and answered with the current value of answer.
    return startInstallFlow(ctx, caption, [this](std::string_view q) {
      questions.emplace_back(q);
      return answer;
    });
  }
  int EngineYearOf(std::size_t i) const {
    const auto& c = engine.commandLines.at(i);
    // Reads the four digits after "/y" in the i-th command line: "... /y2023 ..." gives 2023.
    return std::stoi(c.substr(c.find("/y") + 2, 4));
  }
  // Files left under the temporary folder.
  int LeftInTemp() const {
    int n = 0;
    // Counts every entry below AppData recursively. The temp folder AppData\temp counts as one, so
    // a count of 1 means it is empty.
    if (!std::filesystem::exists(dir.fs() / "AppData")) return 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir.fs() / "AppData")) {
      (void)e;
      ++n;
    }
    return n;
  }

  std::vector<std::string> stored, questions;
  bool answer = true;
};

TEST_F(InstallFlowTest, YearsRunFromTheBottomUpAndEachGetsOneResultLine) {
  // Rows 1 and 2 are ticked; the list runs bottom-up, so 2023's engine starts before 2024's, and
  // the drive is stored once per successful year.
  Tick({1, 2});
  EXPECT_TRUE(Start());
  ASSERT_EQ(engine.commandLines.size(), 2u);
  EXPECT_EQ(EngineYearOf(0), 2023);
  EXPECT_EQ(EngineYearOf(1), 2024);
  EXPECT_EQ(state.fInstallResults, (TStrings{"MORVEL 2023=SUCCESS", "MORVEL 2024=SUCCESS"}));
  EXPECT_EQ(stored, (std::vector<std::string>{state.fKelvoraWinFolder, state.fKelvoraWinFolder}));
  EXPECT_TRUE(state.fElindultATelepites);
  EXPECT_TRUE(state.fTempFileNames.empty());
  EXPECT_EQ(LeftInTemp(), 1);  // only the temp folder itself
}

// Many unticked years cost no repaint each: the progress screen is set at
// the start and after each year that ran, whatever the list's length.
TEST_F(InstallFlowTest, UntickedYearsDoNotRepaintTheProgressScreen) {
  state.years.clear();
  // 5000 unticked rows make any per-row repaint show up in the count.
  for (int i = 0; i < 5000; ++i) state.years.add(std::to_string(10000 + i));
  state.years.add("2024", true);    // processed first (the list runs bottom-up)
  // Row 2500 is renamed and ticked so one year runs from the middle of the list.
  state.years.at(2500).text = "2023";
  state.years.at(2500).checked = true;
  for (const char* y : {"2024", "2023"}) state.fWebSettingsDictionary[std::stoi(y)].files = "a.dat";
  EXPECT_TRUE(Start());
  EXPECT_EQ(state.fInstallResults, (TStrings{"MORVEL 2024=SUCCESS", "MORVEL 2023=SUCCESS"}));
  // Only updates with this title at 0 percent count as a full screen set.
  const auto screens = std::count(ui.progress.begin(), ui.progress.end(),
                                  std::pair<std::string, int>("A letöltés és telepítés folyamatban van...", 0));
  EXPECT_EQ(screens, 3) << "one at the start and one after each year that ran";
}

TEST_F(InstallFlowTest, FilesTheEngineLeavesInItsFolderGoWithTheFolder) {
  Tick({0});
  // The engine writes its command-line log beside itself.
  engine.onStart = [&] {
    const std::string& c = engine.commandLines.back();
    // The exe path is the first quoted token: "\"C:\\t\\installer.exe\" /y2025" gives
    // C:\t\installer.exe.
    const std::string exe = c.substr(1, c.find('"', 1) - 1);
    // The log lands in the engine's own folder, which the flow did not create the file in, so its
    // removal shows the whole folder goes.
    testing::writeFile(exe.substr(0, exe.find_last_of('\\') + 1) + "setup-params.log", "params");
  };
  EXPECT_TRUE(Start());
  EXPECT_EQ(state.fInstallResults, (TStrings{"MORVEL 2025=SUCCESS"}));
  EXPECT_TRUE(state.fTempFileNames.empty());
  EXPECT_EQ(LeftInTemp(), 1);  // only the temp folder itself
}

// A package with a sub-folder: the year's own folder goes whole once its
// engine has ended, and nothing is reported as left behind.
TEST_F(InstallFlowTest, TheYearsOwnFolderGoesWholeWithThePackagesSubFolders) {
  web.bodies[std::string(kHost) + "/projectSetup/api/installer.zip"] =
      zip::WriteZip({{"installer.exe", "MZ"},
                     {"Installer.exe", "MZ"},
                     {"extra/sub/adat.dat", "X"},
                     {"extra/leiras.txt", "L"}});
  Tick({0});
  std::string folderWhileRunning;
  engine.onStart = [&] {
    const std::string& c = engine.commandLines.back();
    const std::string exe = c.substr(1, c.find('"', 1) - 1);
    folderWhileRunning = exe.substr(0, exe.find_last_of('\\'));
    // Checked while the engine runs, proving the package's nested folders were extracted before
    // the start.
    EXPECT_TRUE(kvlib::FileExists(folderWhileRunning + "\\extra\\sub\\adat.dat"));
  };
  EXPECT_TRUE(Start());
  ASSERT_FALSE(folderWhileRunning.empty());
  EXPECT_EQ(state.fInstallResults, (TStrings{"MORVEL 2025=SUCCESS"}));
  EXPECT_FALSE(kvlib::DirectoryExists(folderWhileRunning));
  EXPECT_TRUE(state.fTempFileNames.empty());
  EXPECT_EQ(LeftInTemp(), 1);  // only the temp folder itself
  EXPECT_FALSE(ui.logged("   ERROR   > "));
}

TEST_F(InstallFlowTest, TheSecondYearsScriptShowsTheFirstYearsLastFile) {
  Tick({1, 2});
  std::map<std::string, std::size_t> scriptProgress;  // where each script's transfer progress starts
  web.beforeTransfer = [&](const std::string& url) {
    // Notes where ui.progress stood when each year's script download began, keyed by the five
    // characters from "/20", such as "/2023".
    if (url.find("/download.inf") != std::string::npos) scriptProgress[url.substr(url.find("/20"), 5)] = ui.progress.size();
  };
  EXPECT_TRUE(Start());
  ASSERT_EQ(scriptProgress.size(), 2u);
  EXPECT_EQ(ui.progress.at(scriptProgress["/2023"]).first, "Telepítő letöltése...");
  // The second year's script download shows the counter and the name of the first year's last
  // file.
  EXPECT_EQ(ui.progress.at(scriptProgress["/2024"]).first, "Telepítő letöltése ( 1 / 1  -  a )");
}

TEST_F(InstallFlowTest, AFailedEngineRunIsAFailAndTheDriveIsNotRemembered) {
  Tick({0});
  // install.dat must land in the year's folder under the install folder, where the flow reads it.
  engine.statusFolder = state.fKelvoraWinFolder + "\\2025\\";
  // First query: still active with an error block written; second query: exit code 1.
  engine.steps = {{kStillActive, installer::status::OtherErrorBlock("Hiba")}, {1, ""}};
  EXPECT_TRUE(Start());
  EXPECT_EQ(state.fInstallResults, (TStrings{"MORVEL 2025=FAIL"}));
  EXPECT_TRUE(stored.empty());

  // Exit code 1 alone, with no status file, still counts as a fail.
  engine.steps = {{1, ""}};
  EXPECT_TRUE(Start());
  EXPECT_EQ(state.fInstallResults.back(), "MORVEL 2025=FAIL");
}

TEST_F(InstallFlowTest, AYearAskedForButNotOfferedIsNamedAndFails) {
  // "/YEARS=2022,2025" against a list without 2022: 2025 installs, 2022 is
  // named and fails the run; asked alone it still gives a result.
  Tick({0});
  // Lists a year asked for on the command line that the server does not offer.
  state.fYearsNotOffered = {"2022"};
  EXPECT_TRUE(Start());
  EXPECT_EQ(state.fInstallResults, (TStrings{"MORVEL 2022=FAIL", "MORVEL 2025=SUCCESS"}));
  EXPECT_TRUE(ui.logged(std::string(kErrorPrefix) + "A parancssorban kért \"2022\" év nem szerepel a telepíthető évek "
                        "listáján (a kiszolgáló nem kínálja), ezért nem telepíthető."));
  // Any FAIL line makes the unattended exit code 1.
  EXPECT_EQ(unattendedExitCode(state.fInstallResults), 1);

  // Now no year is ticked, and only the unoffered year is asked for. It still gets a FAIL line,
  // with no "no year selected" message and no new engine start.
  state.years.at(0).checked = false;
  state.fInstallResults.clear();
  state.fYearsNotOffered = {"2019"};
  EXPECT_TRUE(Start());
  EXPECT_EQ(state.fInstallResults, (TStrings{"MORVEL 2019=FAIL"}));
  EXPECT_FALSE(ui.logged(std::string(kNoYearSelected)));
  // The count stays at the one start from the first run.
  EXPECT_EQ(engine.commandLines.size(), 1u);
}

TEST_F(InstallFlowTest, AFailedYearsResultLineGivesTheEnginesReason) {
  Tick({0});
  engine.statusFolder = state.fKelvoraWinFolder + "\\2025\\";
  // A status file with an error and exit code 1 puts the engine's reason after " > " on the FAIL
  // line.
  engine.steps = {{1, installer::status::OtherErrorBlock("A lemez megtelt.")}};
  EXPECT_TRUE(Start());
  EXPECT_TRUE(ui.logged(std::string(kErrorPrefix) + "MORVEL 2025=FAIL > A lemez megtelt."));
}

TEST_F(InstallFlowTest, AYearThatFailsBeforeItsEngineGivesWhatFailedAfterItsResultLine) {
  Tick({0});
  const std::string package = std::string(kHost) + "/projectSetup/api/installer.zip";
  const std::string good = web.bodies[package];
  // Each case pairs a fault with the reason text expected after the FAIL line.
  const struct {
    const char* what;
    std::function<void()> fault;
    std::string reason;
  } cases[] = {
      {"the year's script is not on the server",
       [&] { web.bodies.erase(std::string(kHost) + "/webupdate2/2025/download.inf"); },
       "nem sikerült letölteni a fájlt: " + std::string(kHost) + "/webupdate2/2025/download.inf >>> \r\nstatus 404"},
      {"a file name of the list leaves the folder", [&] { state.fWebSettingsDictionary[2025].files = "..\\x.dat"; },
       "érvénytelen fájlnév az installers.json-ban: \"..\\x.dat\""},
      {"the list names no package", [&] { state.fInstallerSettings.installerUrl = " "; },
       "az installers.json nem nevezi meg a frissítőprogram csomagját (installerUrl)"},
      {"the package is not on the server", [&] { web.bodies.erase(package); },
       "nem sikerült letölteni a frissítőprogramot: " + package + " >>> \r\nstatus 404"},
      {"the package fails its digest", [&] { state.fInstallerSettings.installerMD5 = testing::md5Hex("más"); },
       "a letöltött frissítőprogram MD5 ellenőrzőösszege hibás (várt = " + testing::md5Hex("más") + ", kapott = " +
           testing::md5Hex(good) + "): " + package},
      {"the package holds no engine", [&] { web.bodies[package] = zip::WriteZip({{"bin/installer.exe", "MZ"}}); },
       "a frissítőprogram csomagjában nincs installer.exe: " + package},
      {"the package is no archive", [&] { web.bodies[package] = "PK\x03\x04 not really a zip"; },
       "Nem ZIP csomag (túl rövid): "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Everything is restored to the working setup before each fault, so faults do not build on one
    // another.
    web.bodies[std::string(kHost) + "/webupdate2/2025/download.inf"] = "[Setup]";
    web.bodies[package] = good;
    state.fWebSettingsDictionary[2025].files = "a.dat";
    state.fInstallerSettings.installerUrl = "installer.zip";
    state.fInstallerSettings.installerMD5.clear();
    c.fault();
    // Results and log are cleared so the checks see only this run.
    state.fInstallResults.clear();
    ui.entries.clear();
    EXPECT_TRUE(Start());
    EXPECT_EQ(state.fInstallResults, (TStrings{"MORVEL 2025=FAIL"}));
    EXPECT_TRUE(ui.logged(std::string(kErrorPrefix) + "MORVEL 2025=FAIL > " + c.reason));
    // commandLines is never cleared, so this also shows no earlier case started an engine.
    EXPECT_TRUE(engine.commandLines.empty());
  }
}

TEST(UnattendedExitCodeTest, ZeroOnlyWhenYearsRanAndNoneFailed) {
  EXPECT_EQ(unattendedExitCode({"MORVEL 2025=SUCCESS"}), 0);
  EXPECT_EQ(unattendedExitCode({"MORVEL 2025=SUCCESS", "MORVEL 2024=SUCCESS"}), 0);
  EXPECT_EQ(unattendedExitCode({"MORVEL 2025=SUCCESS", "MORVEL 2024=FAIL"}), 1);
  EXPECT_EQ(unattendedExitCode({"MORVEL 2025=FAIL"}), 1);
  // An empty result list counts as nothing installed and gives 1.
  EXPECT_EQ(unattendedExitCode({}), 1);  // nothing installed
}

TEST_F(InstallFlowTest, NoTickedYearShowsTheMessageOnlyWhenBoxesAreAllowed) {
  // With nothing ticked, Start returns false and logs the message as an error. A box appears only
  // once dialogs are enabled.
  EXPECT_FALSE(Start());
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_TRUE(ui.logged(std::string(kErrorPrefix) + std::string(kNoYearSelected)));
  state.fGuiSettings.enableMessageDialogs = true;
  EXPECT_FALSE(Start());
  EXPECT_EQ(ui.boxes, (std::vector<std::string>{std::string(kNoYearSelected)}));
  EXPECT_TRUE(engine.commandLines.empty());
}

TEST_F(InstallFlowTest, ANetworkDriveIsConfirmedUnlessUnattended) {
  Tick({0});
  state.fNetworkDriveLetters = {"Z"};
  state.fGuiSettings.enableMessageDialogs = true;
  answer = false;
  // The caption is trimmed before the check but keeps its case in the question text; answering no
  // stops the run before any result.
  EXPECT_FALSE(Start(" z:\\ "));
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], networkDriveQuestion("z:\\"));
  EXPECT_TRUE(state.fInstallResults.empty());

  EXPECT_TRUE(Start("D:\\"));  // not a network drive: no question
  EXPECT_EQ(questions.size(), 1u);

  // Skipping the installation asks nothing even for a network drive; so does running with dialogs
  // off.
  state.fSkipInstallation = true;
  EXPECT_TRUE(Start("Z:\\"));
  EXPECT_EQ(questions.size(), 1u);
  state.fSkipInstallation = false;
  state.fGuiSettings.enableMessageDialogs = false;  // as with /SILENT
  EXPECT_TRUE(Start("Z:\\"));
  EXPECT_EQ(questions.size(), 1u);
}

TEST_F(InstallFlowTest, YearTextsThatAreNotFourDigitsGetNoResult) {
  state.years.clear();
  // Both texts are processed and logged but yield no result line, since neither is four digits.
  state.years.add("24", true);
  state.years.add("2024a", true);
  EXPECT_TRUE(Start());
  EXPECT_TRUE(state.fInstallResults.empty());
  EXPECT_TRUE(ui.logged("A következő év feldolgozása: 24"));
  EXPECT_TRUE(ui.logged("A következő év feldolgozása: 2024a"));
}

TEST_F(InstallFlowTest, KeptTemporaryFilesAreReportedAtTheEnd) {
  Tick({0});
  // With erasing off, the disabled message appears twice during Start and twice more in the
  // report. The names stay listed and the files stay on disk.
  state.fEnableEraseTempFiles = false;
  EXPECT_TRUE(Start());
  EXPECT_EQ(ui.countLogged("Az ideiglenes fájlok törlése le van tiltva."), 2);
  reportRemainingTempFiles(ctx);
  EXPECT_EQ(ui.countLogged("Az ideiglenes fájlok törlése le van tiltva."), 4);
  EXPECT_FALSE(state.fTempFileNames.empty());
  EXPECT_TRUE(ui.logged("   ERROR   > Az összes telepítési művelet befejeződött, de nem sikerült minden ideiglenes "
                        "fájlt törölni.\r\nA megmaradt ideiglenes fájlok / mappák:\r\n" +
                        state.fTempFileNames[0] + "\r\n"));
  EXPECT_GT(LeftInTemp(), 3);
}

TEST_F(InstallFlowTest, TheLeftoverReportNamesOnlyWhatIsStillThereAndNoEnginesFolder) {
  // Erasing is off, so the pass removes nothing itself: what the report says
  // comes from its last look.
  state.fEnableEraseTempFiles = false;
  // gone.txt is listed but never created, and the engine's file lies in a folder the engine still
  // holds.
  testing::writeFile(dir.path() + "tmp\\kept.txt", "k");
  testing::writeFile(dir.path() + "tmp\\engine\\installer.exe", "MZ");
  state.fEngineHeldFolders = {dir.path() + "tmp\\engine\\"};
  state.fTempFileNames = {dir.path() + "tmp\\gone.txt", dir.path() + "tmp\\engine\\installer.exe",
                          dir.path() + "tmp\\kept.txt"};
  reportRemainingTempFiles(ctx);
  EXPECT_TRUE(ui.logged("   ERROR   > Az összes telepítési művelet befejeződött, de nem sikerült minden ideiglenes "
                        "fájlt törölni.\r\nA megmaradt ideiglenes fájlok / mappák:\r\n" +
                        dir.path() + "tmp\\kept.txt\r\n"));
  // The entry gone is no longer listed; the engine's stays for its removal.
  EXPECT_EQ(state.fTempFileNames, (TStrings{dir.path() + "tmp\\engine\\installer.exe", dir.path() + "tmp\\kept.txt"}));
}

TEST_F(InstallFlowTest, AFolderThatStillHoldsFilesStaysListed) {
  testing::writeFile(dir.path() + "tmp\\x\\kept.txt", "k");
  // The folder is listed before its file, so erasing it fails as not empty; the list is left as it
  // was.
  state.fTempFileNames = {dir.path() + "tmp\\x", dir.path() + "tmp\\gone.txt"};
  eraseTempFiles(state, ui);
  EXPECT_EQ(state.fTempFileNames, (TStrings{dir.path() + "tmp\\x", dir.path() + "tmp\\gone.txt"}));
  // In the system's words (a folder not empty), never the runtime's English.
  EXPECT_TRUE(ui.logged("eraseFilesOrFolders > actFn = \"" + dir.path() + "tmp\\x\"   > " + sys::ErrorWords(kNotEmpty)));
  EXPECT_TRUE(kvlib::FileExists(dir.path() + "tmp\\x\\kept.txt"));
  // The system's reason arrives whole in the log line, whatever its language.
  for (const auto& e : ui.entries) {
    if (e.find("eraseFilesOrFolders") == std::string::npos) continue;
    EXPECT_TRUE(text::IsValidUtf8(e)) << e;
    EXPECT_EQ(e.find('?'), std::string::npos) << e;
  }

  // With the file listed first it is erased first, the folder is then empty, and both go.
  state.fTempFileNames = {dir.path() + "tmp\\x\\kept.txt", dir.path() + "tmp\\x"};
  eraseTempFiles(state, ui);
  EXPECT_TRUE(state.fTempFileNames.empty());
  EXPECT_FALSE(kvlib::DirectoryExists(dir.path() + "tmp\\x"));
}

TEST_F(InstallFlowTest, CancelDuringTheSecondYearRecordsItAsFailedAndSkipsTheRest) {
  // All three years are ticked, so 2023, 2024 and 2025 would run in that order.
  Tick({0, 1, 2});
  testing::FakeTempFolderSystem system;
  ctx.tempFolders = &system;
  // The first year's engine ends by itself; during the second one the user cancels.
  engine.onStart = [&] {
    // Steps are replaced at each start: the first engine exits 0, later ones stay running.
    engine.steps = {{engine.commandLines.size() == 1 ? 0u : kStillActive, ""}};
  };
  int polls = 0;
  ui.onProcessMessages = [&] {
    // On the fifth message pump during the second engine the run is aborted.
    if (engine.commandLines.size() == 2 && ++polls == 5) state.fAllInstallationAborted = true;
  };
  EXPECT_TRUE(Start());
  // The abort stops the loop, so 2025's engine never starts.
  EXPECT_EQ(engine.commandLines.size(), 2u);
  EXPECT_EQ(state.fInstallResults, (TStrings{"MORVEL 2023=SUCCESS", "MORVEL 2024=FAIL"}));
  // The second engine still runs: its folder and what lies in it are kept,
  // the package download beside it is not.
  ASSERT_EQ(state.fEngineHeldFolders.size(), 1u);
  const std::string held = state.fEngineHeldFolders[0];
  EXPECT_TRUE(kvlib::FileExists(held + "setup.inf"));
  ASSERT_FALSE(state.fTempFileNames.empty());
  for (const auto& name : state.fTempFileNames) {
    // Each remaining name starts with the held folder without its trailing backslash, so the
    // folder itself also matches.
    EXPECT_EQ(name.rfind(kvlib::neLegyenAVege("\\", held), 0), 0u) << name;
    EXPECT_TRUE(kvlib::FileExists(name) || kvlib::DirectoryExists(name)) << name;
  }

  // Each year's folder was claimed for this run, so another bootstrapper's
  // start-up leaves it alone.
  ASSERT_EQ(system.claimed.size(), 2u);
  // The second claim is the held folder's name directly under the temp folder.
  EXPECT_EQ(held, dir.path() + "AppData\\temp\\" + system.claimed[1] + "\\");

  // When that engine has ended, its folder goes with everything in it.
  system.programs = {held + "Installer.exe"};
  system.onSleep = [&] { system.programs.clear(); };
  EXPECT_TRUE(removeFoldersOfEndedEngines(state, ui, system));
  EXPECT_GT(system.sleptMs, 0);
  EXPECT_FALSE(kvlib::DirectoryExists(held));
  EXPECT_TRUE(state.fTempFileNames.empty());
  EXPECT_TRUE(state.fEngineHeldFolders.empty());
  EXPECT_TRUE(ui.logged("A telepítőprogram befejeződött, az ideiglenes mappája törölve: " + held));
  EXPECT_EQ(LeftInTemp(), 1);  // only the temp folder itself
}

// The year is installed from a local folder holding Installer.exe. No web request is made, and the
// command line starts with that folder quoted.
TEST_F(InstallFlowTest, TheOfflineYearRunsTheEngineBesideTheProgram) {
  state.years.clear();
  state.years.add("2024", true);
  state.fLocalInstallYear = 2024;
  state.fLocalInstallPath = dir.path() + "csomag\\";
  testing::writeFile(state.fLocalInstallPath + "Installer.exe", "MZ");
  EXPECT_TRUE(Start());
  EXPECT_TRUE(web.requested.empty());
  ASSERT_EQ(engine.commandLines.size(), 1u);
  EXPECT_EQ(engine.commandLines[0].substr(0, state.fLocalInstallPath.size() + 1), "\"" + state.fLocalInstallPath);
  EXPECT_EQ(state.fInstallResults, (TStrings{"MORVEL 2024=SUCCESS"}));
}

TEST(FinishedLayoutTest, ResultsAreSortedAndLaidOutInColumns) {
  TStrings results{"MORVEL 2024=FAIL", "MORVEL 2023=SUCCESS"};
  // Worked numbers: rows = (405 - 304 - 8) / 28 = 3, left = 709 - 354 - 75 = 280, first top = 320
  // and second top = 348. The results are also sorted in place.
  auto layout = finishedLayout(results, 284, 20, 405, 709);
  EXPECT_EQ(results, (TStrings{"MORVEL 2023=SUCCESS", "MORVEL 2024=FAIL"}));
  ASSERT_EQ(layout.items.size(), 2u);
  EXPECT_EQ(layout.items[0].caption, "MORVEL 2023  ");
  EXPECT_TRUE(layout.items[0].success);
  EXPECT_FALSE(layout.items[1].success);
  EXPECT_EQ(layout.rows, (405 - (284 + 20) - 8) / 28);
  EXPECT_EQ(layout.items[0].left, 709 - 709 / 2 - 75);
  EXPECT_EQ(layout.items[0].top, 284 + 20 + 16);
  EXPECT_EQ(layout.items[1].top, 284 + 20 + 16 + 28);

  struct Case {
    int n, gap, reducer, width, height;
  } cases[] = {{12, 8, 0, 150, 20}, {13, 4, 0, 150, 20}, {17, 4, 2, 120, 17}, {21, 2, 3, 100, 14}};
  for (const auto& c : cases) {
    TStrings many;
    for (int i = 0; i < c.n; ++i) many.push_back("MORVEL " + std::to_string(2000 + i) + "=SUCCESS");
    auto l = finishedLayout(many, 284, 20, 405, 709);
    EXPECT_EQ(l.gap, c.gap) << c.n;
    EXPECT_EQ(l.fontSizeReducer, c.reducer) << c.n;
    EXPECT_EQ(l.itemWidth, c.width) << c.n;
    EXPECT_EQ(l.itemHeight, c.height) << c.n;
    const int columns = (c.n + l.rows - 1) / l.rows;
    // columns = ceil(n / rows); the last item's colIndex equals it, so column indexes count from
    // 1.
    EXPECT_EQ(l.items.back().colIndex, columns);
  }
  TStrings none;
  // An empty result list gives a fixed title and no items.
  EXPECT_EQ(finishedLayout(none, 284, 20, 405, 709).titleText, "Egyik Kelvora program sem települt vagy frissült");
}

}  // namespace
}  // namespace kv::bootstrap
