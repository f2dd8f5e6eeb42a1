// The engine's wait: exit codes, status-file errors, the stall rules (with
// shortened limits) and the command line, against a scripted engine.
#include <gtest/gtest.h>

#include "BootstrapTimings.h"
#include "EngineRunner.h"
#include "FakeBootstrap.h"
#include "InstallStatusFile.h"

namespace kv::bootstrap {
namespace {

namespace st = kv::installer::status;
using Step = testing::FakeEngineProcess::Step;

// Runs installByFolder against a scripted engine: from the use below, each Step pairs the exit
// code the next query returns (kStillActive while running) with the status block written into
// statusFolder, and queries counts the polls. The limits shrink to 5 unchanged and 8 absent polls
// and are restored in TearDown, since Timings() is shared.
class EngineRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Timings();
    Timings().unchangedPollLimit = 5;
    Timings().absentPollLimit = 8;
    yearFolder = dir.path() + "KELVORA.WIN\\2024\\";
    engine.statusFolder = yearFolder;
    engineFolder = dir.path() + "temp dir\\";
    // The engine file only has to exist; a missing one stops the run before any start.
    testing::writeFile(engineFolder + "Installer.exe", "MZ");
    state.fKelvoraWinDrive = "D";
    state.fGuiSettings.enableMessageDialogs = false;
  }
  void TearDown() override { Timings() = saved_; }

  bool Run() { return installByFolder(state, ui, engine, engineFolder, yearFolder, 2024); }

  testing::TempDir dir;
  std::string yearFolder, engineFolder;
  TBootstrapState state;
  std::string noLog;
  testing::FakeUi ui{noLog};
  testing::FakeEngineProcess engine;

 private:
  TBootstrapTimings saved_;
};

TEST_F(EngineRunnerTest, EngineIsStartedWithTheYearAndDriveAndExitZeroSucceeds) {
  engine.steps = {{kStillActive, st::ProgressBlock(300, 150)}, {kStillActive, st::ProgressBlock(300, 300)}, {0, ""}};
  EXPECT_TRUE(Run());
  ASSERT_EQ(engine.commandLines.size(), 1u);
  // The engine path is quoted, the drive comes from fKelvoraWinDrive, and the year and /silent
  // come last.
  EXPECT_EQ(engine.commandLines[0], "\"" + engineFolder + "Installer.exe\" installDrive=D acceptEULA=true "
                                    "installMode=minimal createShortCut_Morvel=true skipFinishScreen=true /y2024 /silent");
  EXPECT_TRUE(ui.logged("    runInstallerWithProgress > a program futása befejeződött ( result = true ) > " + yearFolder));
  bool sawHalf = false;
  // 150 of 300 is 50 percent, shown under a title naming the year folder without its trailing
  // backslash.
  for (auto& [title, pct] : ui.progress)
    if (pct == 50 && title == "Fájlok frissítése  ( " + dir.path() + "KELVORA.WIN\\2024 )") sawHalf = true;
  EXPECT_TRUE(sawHalf);
  // The process handles are closed after the wait, and the total sleep is a multiple of 10 ms.
  EXPECT_TRUE(engine.closed);
  EXPECT_EQ(engine.sleptMs % 10, 0);
}

TEST_F(EngineRunnerTest, OldStatusFilesAreErasedBeforeTheStart) {
  // Either leftover file would carry an old error into this run; both must be erased for exit 0 to
  // succeed.
  testing::writeFile(yearFolder + "install.dat", st::OtherErrorBlock("régi hiba"));
  testing::writeFile(yearFolder + "install.pb", st::OtherErrorBlock("régi hiba"));
  engine.steps = {{0, ""}};
  EXPECT_TRUE(Run());
}

TEST_F(EngineRunnerTest, AnErrorWrittenJustBeforeAZeroExitStillFailsTheYear) {
  // The status is read again after the exit, so an error block written last fails the year despite
  // exit code 0.
  engine.steps = {{0, st::OtherErrorBlock("Hiba a másolásnál")}};
  EXPECT_FALSE(Run());
  EXPECT_TRUE(ui.logged("A telepítőprogram hibát jelzett, az alábbi adatokkal:"));
}

TEST_F(EngineRunnerTest, AnEngineThatExitsWithOneFailsAtOnce) {
  engine.steps = {{kStillActive, st::ProgressBlock(300, 300)}, {1, ""}};
  EXPECT_FALSE(Run());
  // An exit code ends the wait at once, long before the unchanged limit of 5 polls.
  EXPECT_LT(engine.queries, 5);
  EXPECT_TRUE(ui.logged("exitCode = 1"));
}

TEST_F(EngineRunnerTest, AFailureWithoutAnErrorBlockIsToldInTheEnginesEventLogsWords) {
  // The engine failed before it had a status file (no script, no memory):
  // its reason lies only in its event log, which the next run clears.
  engine.engineTemp = dir.path() + "engine temp\\";
  const std::string eventLog = engine.engineTemp + "kelvora-installer.log";
  const std::string cyrillic = "\xD0\x94\xD0\xBE\xD1\x81\xD1\x82\xD1\x83\xD0\xBF";  // Доступ
  const struct {
    const char* name;
    std::vector<Step> steps;
    bool running;
    std::string logBytes;  // what the engine leaves in its event log; empty: none
    std::string reason;
    const char* what;
  } cases[] = {
      {"exit 1, code page 1250", {{1, ""}}, true,
       "2025.01.02 03:04:05 - Event: Download start: x\r\n2025.01.02 03:04:06 - Event: A le\xED" "r\xF3" "f\xE1jl nem tal\xE1lhat\xF3\r\n",
       "A le\xC3\xADr\xC3\xB3" "f\xC3\xA1jl nem tal\xC3\xA1lhat\xC3\xB3", "hibakóddal fejeződött be ( exitCode = 1 )"},
      {"exit 1, a marked UTF-8 log of two-line text", {{1, ""}}, true,
       "\xEF\xBB\xBF" "2025.01.02 03:04:05 - Event: Hiba: " + cyrillic + "\r\nm\xC3\xA1sodik sor\r\n",
       "Hiba: " + cyrillic + "\r\nm\xC3\xA1sodik sor", "hibakóddal fejeződött be ( exitCode = 1 )"},
      {"vanished without progress", {{kStillActive, ""}}, false,
       "2025.01.02 03:04:05 - Event: Nincs el\xE9g mem\xF3ria\r\n", "Nincs elég memória",
       "befejezetlenül állt le"},
      {"exit 1 and no event log", {{1, ""}}, true, "",
       "a telepítőprogram nem írta le az okát (install.dat-ban sem, eseménynaplóban sem)",
       "hibakóddal fejeződött be ( exitCode = 1 )"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture's UI, state and engine are shared by all cases, so each case resets them first.
    ui.entries.clear();
    state.fYearFailureReason.clear();
    engine.queries = 0;
    engine.steps = c.steps;
    engine.running = c.running;
    // An earlier run's log is never this run's reason.
    testing::writeFile(eventLog, "2020.01.01 00:00:00 - Event: egy korábbi futás oka\r\n");
    // The case's log appears only after the engine has started, as the engine itself would write
    // it.
    engine.onStart = [&] {
      if (!c.logBytes.empty()) testing::writeFile(eventLog, c.logBytes);
    };
    EXPECT_FALSE(Run());
    EXPECT_EQ(state.fYearFailureReason, c.reason);
    EXPECT_TRUE(ui.logged(std::string(c.what) + " > " + yearFolder + " > " + c.reason));
    EXPECT_FALSE(ui.logged("egy korábbi futás oka"));
  }
}

TEST_F(EngineRunnerTest, LockedFilesAreReportedAndShownOnlyWhenBoxesAreAllowed) {
  // The engine ends on its error page and exits with 1.
  engine.steps = {{kStillActive, st::LockedFilesBlock({"C:\\a.dll", "C:\\b.dll"})}, {1, ""}};
  EXPECT_FALSE(Run());
  EXPECT_TRUE(ui.boxes.empty());
  // With boxes off the error block is only logged: its code, the locked files one per line, then
  // the message heading.
  EXPECT_TRUE(ui.logged("   ERROR   > A telepítőprogram hibát jelzett, az alábbi adatokkal:\r\n\r\n  A hiba kódja: "
                        "lockedFiles\r\n\r\n  Zárolt fájlok: \r\nC:\\a.dll\r\nC:\\b.dll\r\n\r\n  Hibaüzenet:\r\n"));

  state.fGuiSettings.enableMessageDialogs = true;
  engine.queries = 0;  // the same engine run again
  // With boxes on, the same failure also shows one box listing the locked files.
  EXPECT_FALSE(Run());
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0], "Az alábbi fájlokat egy másik program zárolja, ezért a telepítés nem folytatható:\r\n\r\n"
                         "C:\\a.dll\r\nC:\\b.dll");
}

TEST_F(EngineRunnerTest, AnErrorTheEngineGoesOnFromIsNotTheYearsEnd) {
  // Too little free space is written, then the copy goes on and replaces it.
  state.fGuiSettings.enableMessageDialogs = true;
  // An error block that later status readings replace is not final: the year succeeds and no box
  // appears.
  engine.steps = {{kStillActive, st::InsufficientSpaceBlock("D", 1000, 2000)},
                  {kStillActive, st::InsufficientSpaceBlock("D", 1000, 2000)},
                  {kStillActive, st::ProgressBlock(300, 150)},
                  {kStillActive, st::ProgressBlock(300, 300)},
                  {0, ""}};
  EXPECT_TRUE(Run());
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_FALSE(ui.logged("A telepítőprogram hibát jelzett"));
}

TEST_F(EngineRunnerTest, AnErrorLeftByAnEngineThatVanishedIsReported) {
  engine.running = false;  // gone without an exit code the wait could read
  engine.steps = {{kStillActive, st::OtherErrorBlock("Hiba a másolásnál")}};
  EXPECT_FALSE(Run());
  EXPECT_TRUE(ui.logged("A telepítőprogram hibát jelzett, az alábbi adatokkal:"));
}

TEST_F(EngineRunnerTest, AnUnattendedRunGivesUpOnAnEngineThatHangs) {
  // An unattended run gives up after 20 polls of the same reading while the engine still runs, and
  // the engine's folder goes into fEngineHeldFolders because the engine may still use its files.
  Timings().unattendedHangPollLimit = 20;
  state.fAutomatikusInditas = true;
  // Still running, the same reading for ever (a box on the screen nobody answers).
  engine.steps = {{kStillActive, st::ProgressBlock(300, 10)}};
  EXPECT_FALSE(Run());
  EXPECT_TRUE(ui.logged("a telepítőprogram régóta nem halad"));
  EXPECT_EQ(state.fEngineHeldFolders, (TStrings{engineFolder}));  // its files stay
  // Fewer than 40 queries shows the wait ended near the limit of 20.
  EXPECT_LT(engine.queries, 40);

  // Progress that keeps moving is never cut short.
  state.fEngineHeldFolders.clear();
  engine.queries = 0;
  std::vector<Step> moving;
  // 60 readings, each one step further, go past the limit of 20 polls, yet none repeats, so the
  // run ends on the exit code.
  for (int pos = 1; pos <= 60; ++pos) moving.push_back({kStillActive, st::ProgressBlock(300, pos)});
  moving.push_back({0, ""});
  engine.steps = moving;
  EXPECT_TRUE(Run());
}

TEST(EngineErrorBoxTest, TextNamesTheMessageThenTheLockedFiles) {
  // Both texts are trimmed; the message part comes before the locked-file part, and blank input on
  // both sides gives no text at all.
  EXPECT_EQ(engineErrorBoxText("C:\\a.dll", ""),
            "Az alábbi fájlt egy másik program zárolja, ezért a telepítés nem folytatható:\r\n\r\nC:\\a.dll");
  EXPECT_EQ(engineErrorBoxText("", " Baj van "),
            "A telepítés során az alábbi hiba történt, ezért a telepítés nem folytatható:\r\n\r\nBaj van");
  EXPECT_EQ(engineErrorBoxText("x", "y"),
            "A telepítés során az alábbi hiba történt, ezért a telepítés nem folytatható:\r\n\r\ny\r\n\r\n"
            "Az alábbi fájlt egy másik program zárolja, ezért a telepítés nem folytatható:\r\n\r\nx");
  EXPECT_EQ(engineErrorBoxText(" ", ""), "");
}

TEST_F(EngineRunnerTest, StalledProgressEndsOnlyWhenTheProcessIsGone) {
  struct Case {
    int max, pos;
    bool result;
  } cases[] = {{300, 300, true}, {300, 150, false}};
  for (const auto& c : cases) {
    testing::FakeEngineProcess gone;
    gone.statusFolder = yearFolder;
    gone.running = false;
    gone.steps = {{kStillActive, st::ProgressBlock(c.max, c.pos)}};
    EXPECT_EQ(installByFolder(state, ui, gone, engineFolder, yearFolder, 2024), c.result);
    // baseline, then more than the limit of unchanged polls
    EXPECT_EQ(gone.queries, 1 + 1 + Timings().unchangedPollLimit + 1);  // and the query after the process test
    EXPECT_TRUE(ui.logged("    runInstallerWithProgress.2 ("));
  }
}

TEST_F(EngineRunnerTest, AnEngineThatEndsJustBeforeTheProcessTestIsJudgedByItsExitCode) {
  engine.running = false;
  // Baseline and the unchanged polls up to the limit see a running engine;
  // the query after the process test finds it ended with 0.
  std::vector<Step> steps(1 + 1 + Timings().unchangedPollLimit, Step{kStillActive, st::ProgressBlock(300, 150)});
  steps.push_back({0, ""});
  engine.steps = steps;
  EXPECT_TRUE(Run());
  EXPECT_FALSE(ui.logged("runInstallerWithProgress.2"));
}

TEST_F(EngineRunnerTest, StalledProgressWaitsWhileTheEngineRuns) {
  // 40 full readings run far past the limit of 5 unchanged polls, yet a live engine keeps the wait
  // going until its exit on query 41.
  std::vector<Step> steps(40, Step{kStillActive, st::ProgressBlock(300, 300)});
  steps.push_back({0, ""});
  engine.steps = steps;
  EXPECT_TRUE(Run());
  EXPECT_EQ(engine.queries, 41);
  EXPECT_FALSE(ui.logged("runInstallerWithProgress.2"));
}

TEST_F(EngineRunnerTest, ZeroOfZeroIsABaselineAgainAndAgain) {
  engine.running = false;
  // 0 of 0 sets a new baseline each time, so the stall count never advances even though the
  // process is reported gone, and all 31 steps are used.
  std::vector<Step> steps(30, Step{kStillActive, st::ProgressBlock(0, 0)});
  steps.push_back({0, ""});
  engine.steps = steps;
  EXPECT_TRUE(Run());
  EXPECT_EQ(engine.queries, 31);
}

TEST_F(EngineRunnerTest, NoStatusFileAndNoProcessFailsAfterTheAbsentLimit) {
  engine.running = false;
  engine.steps = {{kStillActive, ""}};
  EXPECT_FALSE(Run());
  // With absentPollLimit 8 that is 1 + 8 + 1 = 10 queries before the ".1" failure.
  EXPECT_EQ(engine.queries, 1 + Timings().absentPollLimit + 1);
  EXPECT_TRUE(ui.logged("    runInstallerWithProgress.1 ("));
  EXPECT_TRUE(ui.logged("Úgy érzékeljük, hogy a telepítőprogram már nem fut ("));
}

TEST_F(EngineRunnerTest, AStartThatMadeNoProcessFails) {
  engine.startSucceeds = false;
  EXPECT_FALSE(Run());
  EXPECT_TRUE(ui.logged("( result = false )"));
}

TEST_F(EngineRunnerTest, CancellingEndsTheWaitWithoutClaimingSuccess) {
  engine.steps = {{kStillActive, st::ProgressBlock(300, 10)}};
  int pumps = 0;
  // On the sixth pump the abort flag is set, which ends the wait with a failure.
  ui.onProcessMessages = [&] {
    if (++pumps == 6) state.fAllInstallationAborted = true;
  };
  EXPECT_FALSE(Run());
  EXPECT_TRUE(ui.logged("a telepítést megszakították"));
  // The engine runs on from its folder, which stays until it ends.
  EXPECT_EQ(state.fEngineHeldFolders, (TStrings{engineFolder}));
}

TEST_F(EngineRunnerTest, SkipInstallAndAMissingEngineStartNothing) {
  // A skipped install starts nothing and says why in the log.
  state.fSkipInstallation = true;
  EXPECT_FALSE(Run());
  EXPECT_TRUE(ui.logged("a /SKIPINSTALL indítási paraméter miatt."));
  state.fSkipInstallation = false;
  // A folder without Installer.exe fails before any start, logging the missing path.
  EXPECT_FALSE(installByFolder(state, ui, engine, dir.path() + "nincs\\", yearFolder, 2024));
  EXPECT_TRUE(ui.logged("   ERROR   > InstallByFolder > nincs meg az elindítandó file > " + dir.path() +
                        "nincs\\Installer.exe"));
  EXPECT_TRUE(engine.commandLines.empty());
}

TEST_F(EngineRunnerTest, AQuotedPathIsNotQuotedTwice) {
  engine.steps = {{0, ""}};
  // Leading blanks are trimmed and existing quotes kept, while a bare path with a blank gets
  // quotes, so both calls give the same command line.
  EXPECT_TRUE(runInstallerWithProgress(state, ui, engine, " \"C:\\a b\\Installer.exe\"", "x", yearFolder));
  EXPECT_TRUE(runInstallerWithProgress(state, ui, engine, "C:\\a b\\Installer.exe", "x", yearFolder));
  EXPECT_EQ(engine.commandLines[0], "\"C:\\a b\\Installer.exe\" x");
  EXPECT_EQ(engine.commandLines[1], "\"C:\\a b\\Installer.exe\" x");
}

}  // namespace
}  // namespace kv::bootstrap
