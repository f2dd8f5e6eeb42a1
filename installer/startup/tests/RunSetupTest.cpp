/*
 * Tests of the startup preparation and its helper rules. PrepareWizard reads the command line and
 * the scratch folder's setup.inf, asks a FakeMachine about drives, files, the registry and the
 * test flag, and writes its results both into the fixture's RunState and into the WizardSetup it
 * returns. One RunState is kept for each test, so a test that calls Prepare several times resets
 * fields such as ExitCode or InstallDatPath between calls. NoRunReason, ProgramErrorText,
 * ApplyInstallDrive and DecideRun are checked directly, without PrepareWizard.
 */
#include "RunSetup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <stdexcept>
#include <set>

#include "InstallerScripts.h"
#include "ScratchFolder.h"

namespace kv::installer {
namespace {

namespace fs = std::filesystem;

// Answers every StartupMachine query from public fields that each test sets. Now returns a fixed
// number and ProxySettings returns a default value, so no result depends on the clock or on the
// machine.
class FakeMachine : public StartupMachine {
 public:
  // Only "C:\" is known at first, as a fixed drive; DriveType reports any root not in this map as
  // dkNoRootDir.
  std::map<std::string, unsigned> driveTypes{{"C:\\", dkFixed}};
  std::set<std::string> files;
  std::map<std::string, std::vector<std::string>> fileLines;
  bool testFlag = false;
  std::optional<std::string> registryValue;

  unsigned DriveType(const std::string& root) const override {
    auto it = driveTypes.find(root);
    return it == driveTypes.end() ? dkNoRootDir : it->second;
  }
  bool FileExists(const std::string& path) const override { return files.count(path) != 0; }
  std::vector<std::string> ReadLines(const std::string& path) const override {
    auto it = fileLines.find(path);
    return it == fileLines.end() ? std::vector<std::string>{} : it->second;
  }
  bool TestFlag() const override { return testFlag; }
  // The path is ignored: every registry path gets the same answer, and nullopt means the value is
  // absent.
  std::optional<std::string> RegistryPathString(const std::string&) const override { return registryValue; }
  double Now() const override { return 46000.5; }
  EngineProxySettings ProxySettings() const override { return {}; }
};

// A scratch folder holding the run's setup.inf.
class RunSetupTest : public ::testing::Test {
 protected:
  // A fresh RunState for each test. The second folder, the program folder, is the scratch folder
  // with a trailing separator (dir_ / ""), so appending a relative name to it gives a path inside
  // the scratch folder.
  void SetUp() override {
    dir_ = scratch_.Path();
    run_ = RunState{};
    run_.SetupInfPath = (dir_ / "setup.inf").string();
    folders_ = {"C:\\windows\\", (dir_ / "").string(), "C:\\temp\\"};
  }
  // Written in binary mode so "\r\n" and code-page bytes reach the file unchanged; each call
  // replaces the whole file.
  void WriteScript(const std::string& body) {
    std::ofstream(run_.SetupInfPath, std::ios::binary) << body;
  }

  // The program name goes in as argument 0, as on a real command line, so each test lists only the
  // arguments after it.
  WizardSetup Prepare(std::vector<std::string> params) {
    params.insert(params.begin(), "Installer.exe");
    return PrepareWizard(params, folders_, machine_, run_);
  }

  // A script with a destination on C:, the year variable set to 2024, and every page visible.
  static constexpr const char* kScript =
      "[Configuration]\r\nPath=C:\\KELVORA.WIN\r\nTopBanner=Morvel\r\n"
      "[Variables]\r\n$varProgramYear$=2024\r\n"
      "[Welcome Page]\r\nVisible=1\r\n[License Page]\r\nVisible=True\r\n"
      "[Install Type Page]\r\nVisible=1\r\n[Destination Page]\r\nVisible=1\r\n"
      "[Copy Files Page]\r\nVisible=1\r\n[Finish Page]\r\nVisible=1\r\n";

  testkit::ScratchFolder scratch_{"kv-runsetup"};
  fs::path dir_;
  RunState run_;
  StartupFolders folders_;
  FakeMachine machine_;
};

// Switches take "-" or "/" in any letter case, and "-a" sets AdminSwitch. The names of name=value
// options are matched without regard to case ("INSTALLDRIVE", "acceptEULA"), while their values
// are kept exactly as given. UninstallMode stays off without /u.
TEST_F(RunSetupTest, SwitchesAndOptionsFromTheCommandLine) {
  WriteScript(kScript);
  Prepare({"-SILENT", "/All", "-a", "-logerror", "/y2023", "INSTALLDRIVE=d", "acceptEULA=true",
           "installMode=minimal", "createShortCut_Morvel=true", "shortcutName_morvel=Morvel",
           "skipFinishScreen=true"});
  EXPECT_TRUE(run_.SilentMode);
  EXPECT_TRUE(run_.AllComponentsSwitch);
  EXPECT_TRUE(run_.AdminSwitch);
  EXPECT_FALSE(run_.UninstallMode);
  EXPECT_EQ(run_.InstallDriveParam, "d");
  EXPECT_EQ(run_.AcceptEulaParam, "true");
  EXPECT_EQ(run_.InstallModeParam, "minimal");
  EXPECT_EQ(run_.CreateShortcutParam, "true");
  EXPECT_EQ(run_.ShortcutNameParam, "Morvel");
  EXPECT_EQ(run_.SkipFinishScreenParam, "true");
}

// "/all" has no effect without a silent run. "/silently" is not read as "/silent", so a switch
// must be the whole argument and not only its start.
TEST_F(RunSetupTest, AllIsOnlyReadInAnUnattendedRunAndPrefixesAreNotSwitches) {
  WriteScript(kScript);
  Prepare({"/all", "/silently"});
  EXPECT_FALSE(run_.SilentMode);
  EXPECT_FALSE(run_.AllComponentsSwitch);
}

// The log path is written straight after "logerror", with no separator. The first path given wins:
// a bare /logerror before "-logerrorB.txt" still gives B.txt, and A.txt beats a later B.txt. Of
// several /y switches the last one wins (2022 then 2021 gives 2021).
TEST_F(RunSetupTest, LogErrorAndYearOptions) {
  WriteScript(kScript);
  struct Case {
    std::vector<std::string> params;
    bool requested;
    std::string path, year;
  } cases[] = {
      {{}, false, "", ""},
      {{"/logerror"}, true, "", ""},
      {{"-logerrorC:\\x.txt"}, true, "C:\\x.txt", ""},
      {{"/logerror", "-logerrorB.txt"}, true, "B.txt", ""},
      {{"/logerrorA.txt", "-logerrorB.txt"}, true, "A.txt", ""},
      {{"-y2022", "/y2021"}, false, "", "2021"},
      {{"-y2022"}, false, "", "2022"},
  };
  for (const auto& c : cases) {
    const WizardSetup setup = Prepare(c.params);
    EXPECT_EQ(setup.logErrorRequested, c.requested) << ::testing::PrintToString(c.params);
    EXPECT_EQ(setup.logErrorPath, c.path) << ::testing::PrintToString(c.params);
    EXPECT_EQ(setup.yearParam, c.year) << ::testing::PrintToString(c.params);
  }
}

// Three outcomes: no script names the script path; a script that lists no packages names it too;
// listed packages of which none is found name the package folder and then the list in parentheses,
// joined by ", ".
TEST(NoRunReason, NamesWhatIsMissingInHungarian) {
  // A mirror without setup.inf must not read as missing packages.
  const struct {
    bool scriptFound;
    std::vector<std::string> packages;
    const char* reason;
  } cases[] = {
      {false, {}, "A telep\xC3\xADt\xC3\xA9s le\xC3\xADr\xC3\xB3" "f\xC3\xA1jlja nem tal\xC3\xA1lhat\xC3\xB3: C:\\t\\setup.inf"},
      {true, {}, "A telep\xC3\xADt\xC3\xA9s le\xC3\xADr\xC3\xB3" "f\xC3\xA1jlja nem nevez meg telep\xC3\xADtend\xC5\x91 csomagot: "
                 "C:\\t\\setup.inf"},
      {true, {"main.dat", "db.dat"}, "A telep\xC3\xADt\xC3\xA9s csomagf\xC3\xA1jljai k\xC3\xB6z\xC3\xBCl egy sem "
                                     "tal\xC3\xA1lhat\xC3\xB3 itt: C:\\t\\ (main.dat, db.dat)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NoRunReason(c.scriptFound, "C:\\t\\setup.inf", "C:\\t\\", c.packages), c.reason);
  }
}

// std::bad_alloc gets a fixed Hungarian text that ends with the exception's name in parentheses,
// while any other exception's what() text is returned unchanged.
TEST(ProgramErrorText, NoMemoryIsSaidInWordsOtherErrorsKeepTheirOwn) {
  EXPECT_EQ(ProgramErrorText(std::bad_alloc()),
            "Nincs el\xC3\xA9g mem\xC3\xB3ria a telep\xC3\xADt\xC3\xA9s folytat\xC3\xA1s\xC3\xA1hoz (std::bad_alloc).");
  EXPECT_EQ(ProgramErrorText(std::runtime_error("A mappa nem hozhat\xC3\xB3 l\xC3\xA9tre")),
            "A mappa nem hozhat\xC3\xB3 l\xC3\xA9tre");
}

// The value is trimmed and upper-cased, a trailing ":" or ":\" is dropped, and the rest replaces
// the path's drive (" f " gives "F:\..."). An empty or all-blank value leaves the path as it is.
// The length is not checked, so "xy" is kept whole as "XY:".
TEST(InstallDrive, ReplacesTheDestinationsDrive) {
  struct Case {
    const char* value;
    const char* expected;
  } cases[] = {
      {"d", "D:\\KELVORA.WIN"},     {"D", "D:\\KELVORA.WIN"},  {"d:", "D:\\KELVORA.WIN"},
      {"e:\\", "E:\\KELVORA.WIN"},  {" f ", "F:\\KELVORA.WIN"}, {"", "C:\\KELVORA.WIN"},
      {"   ", "C:\\KELVORA.WIN"},   {"xy", "XY:\\KELVORA.WIN"},
  };
  for (const auto& c : cases) EXPECT_EQ(ApplyInstallDrive("C:\\KELVORA.WIN", c.value), c.expected) << c.value;
}

// A remote drive is accepted with exit code 0. A CD-ROM drive, or a letter the machine does not
// know, sends the destination back to the script's C: path and sets exit code 1 with a reason.
// scriptDestination always keeps the script's own path.
TEST_F(RunSetupTest, DestinationDriveRulesAndTheirExitCode) {
  WriteScript(kScript);
  machine_.driveTypes["D:\\"] = dkRemote;
  machine_.driveTypes["E:\\"] = dkCdRom;
  struct Case {
    const char* param;
    const char* dest;
    int exitCode;
  } cases[] = {
      {"installDrive=d", "D:\\KELVORA.WIN", 0},
      {"installDrive=e", "C:\\KELVORA.WIN", 1},  // CD-ROM: exit 1, moved to the Windows drive
      {"installDrive=q", "C:\\KELVORA.WIN", 1},  // no such drive
      {"installMode=minimal", "C:\\KELVORA.WIN", 0},
  };
  for (const auto& c : cases) {
    // Reset for each case, so a 1 left by an earlier case does not carry over.
    run_.ExitCode = 0;
    const WizardSetup setup = Prepare({c.param});
    EXPECT_EQ(setup.destination, c.dest) << c.param;
    EXPECT_EQ(setup.scriptDestination, "C:\\KELVORA.WIN");
    EXPECT_EQ(run_.ExitCode, c.exitCode) << c.param;
    // The reason names the refused drive's destination, for the event log.
    EXPECT_EQ(setup.exitCodeReason.has_value(), c.exitCode == 1) << c.param;
  }
  // The reason names E:, the drive that was refused, not the C: path that replaced it.
  run_.ExitCode = 0;
  EXPECT_EQ(Prepare({"installDrive=e"}).exitCodeReason,
            "A telep\xC3\xADt\xC3\xA9s c\xC3\xA9lmeghajt\xC3\xB3ja nem helyi \xC3\xA9s nem h\xC3\xA1l\xC3\xB3zati meghajt\xC3\xB3: "
            "E:\\KELVORA.WIN");
}

// With drivetowindrive=0 (its name given in lower case) the refused drive stays as the
// destination, but the exit code is still 1.
TEST_F(RunSetupTest, WithoutDriveToWinDriveABadDriveStays) {
  WriteScript("[Configuration]\r\nPath=C:\\KELVORA.WIN\r\ndrivetowindrive=0\r\n[Variables]\r\n$varProgramYear$=2024\r\n");
  machine_.driveTypes["E:\\"] = dkCdRom;
  const WizardSetup setup = Prepare({"installDrive=e"});
  EXPECT_EQ(setup.destination, "E:\\KELVORA.WIN");
  EXPECT_EQ(run_.ExitCode, 1);
}

// A registry string, when there is one, replaces the script's Path; with the value absent, Path is
// used.
TEST_F(RunSetupTest, RegistryValueReplacesTheDestination) {
  WriteScript("[Configuration]\r\nPath=C:\\KELVORA.WIN\r\nRegistryDefaultPath=HKEY_CURRENT_USER\\Software\\Kelvora;Dest\r\n");
  machine_.registryValue = "C:\\Elsewhere";
  EXPECT_EQ(Prepare({}).destination, "C:\\Elsewhere");
  machine_.registryValue.reset();
  EXPECT_EQ(Prepare({}).destination, "C:\\KELVORA.WIN");
}

TEST_F(RunSetupTest, StatusFilePathUsesTheScriptsYearAndNeedsInstallMode) {
  WriteScript(kScript);
  // yearText comes from the script's $varProgramYear$ (2024), not from /y2023.
  EXPECT_EQ(Prepare({"/silent", "/y2023"}).yearText, "2024");
  // No status file path without installMode.
  EXPECT_EQ(run_.InstallDatPath, "");
  Prepare({"/silent", "/y2023", "installMode=minimal", "installDrive=c"});
  // Destination, the script's year, then install.dat.
  EXPECT_EQ(run_.InstallDatPath, "C:\\KELVORA.WIN\\2024\\install.dat");
  // Cleared, because the RunState keeps the path set by the previous call.
  run_.InstallDatPath.clear();
  // An all-blank installMode counts as none.
  Prepare({"installMode=   "});
  EXPECT_EQ(run_.InstallDatPath, "");
}

// The list runs from 2025 down to 2003, which is 23 items. With no /y, item 0 is selected, and a
// /y year that is not in the list (1990) also falls back to item 0.
TEST_F(RunSetupTest, YearListSelection) {
  WriteScript(kScript);
  WizardSetup setup = Prepare({});
  ASSERT_EQ(setup.yearItems.front(), "2025");
  ASSERT_EQ(setup.yearItems.back(), "2003");
  EXPECT_EQ(setup.selectedYear, 0);
  setup = Prepare({"/y2010"});
  EXPECT_EQ(setup.yearItems[setup.selectedYear], "2010");
  setup = Prepare({"/y1990"});
  EXPECT_EQ(setup.selectedYear, 0);
}

// With the test flag set, the script's year is put in front of the 23 usual items, 1 + 23 = 24.
// Even without the variable an item is still put in front, and that item is empty.
TEST_F(RunSetupTest, TestFlagPutsTheScriptYearFirst) {
  WriteScript("[Variables]\r\n$varProgramYear$=2026\r\n");
  machine_.testFlag = true;
  WizardSetup setup = Prepare({});
  EXPECT_EQ(setup.yearItems.front(), "2026");
  EXPECT_EQ(setup.yearItems.size(), 24u);
  // Without the variable the first item is empty.
  WriteScript("[Configuration]\r\nPath=C:\\X\r\n");
  setup = Prepare({});
  EXPECT_EQ(setup.yearItems.front(), "");
}

// The lower-case "title:" line and the blank "Title:" line are skipped. The first non-blank Title
// value, trimmed, names the folder under programDir that holds the script, and the later "Title:
// Other" line is not used. Of the two /L switches, the one naming the existing log is the one
// kept. The duplicate insert leaves the set with one entry.
TEST_F(RunSetupTest, UninstallRunTakesItsScriptFromTheLogTitle) {
  WriteScript(kScript);
  machine_.files.insert("C:\\un.log");
  machine_.files.insert("C:\\un.log");
  machine_.fileLines["C:\\un.log"] = {"title: lower", "Title:   ", "Title:  Morvel 2024 ", "Title: Other"};
  const WizardSetup setup = Prepare({"/U", "/lnone.log", "/LC:\\un.log"});
  EXPECT_TRUE(run_.UninstallMode);
  EXPECT_EQ(run_.UninstallLogPath, "C:\\un.log");
  EXPECT_EQ(run_.SetupInfPath, folders_.programDir + "Morvel 2024\\setup.inf");
  EXPECT_FALSE(setup.startupError);
  EXPECT_TRUE(setup.uninstallIcon);
}

// No WriteScript here: the script is found through the log's title, at programDir plus
// "Morvel\setup.inf". In these logs the first Top Banner line with a non-blank value, trimmed,
// names the window, and a blank banner is passed over for the next one. A log with no banner falls
// back to the TopBanner of that script copy.
TEST_F(RunSetupTest, UninstallWindowIsNamedByTheNewestBannerOfItsOwnLogElseByTheScriptCopy) {
  // The script copy is another installation's of the same name.
  const std::string copy = folders_.programDir + "Morvel\\setup.inf";
  fs::create_directories(dir_ / "Morvel");
  std::ofstream(copy, std::ios::binary) << "[Configuration]\r\nTopBanner=Morvel 2025\r\n";
  const struct {
    std::vector<std::string> log;
    std::string caption;
  } cases[] = {
      {{"[46000]", "Title: Morvel", "Top Banner:  Morvel 2024 telep\xC3\xADt\xC3\xA9se ", "Copy File: C:\\a",
        "[45000]", "Title: Morvel", "Top Banner: Morvel 2023"},
       "Morvel 2024 telep\xC3\xADt\xC3\xA9se - Installer Dorvane"},
      {{"Title: Morvel", "Top Banner:   ", "Top Banner: Morvel 2023"}, "Morvel 2023 - Installer Dorvane"},
      // A log an older engine wrote names no banner.
      {{"Title: Morvel", "Copy File: C:\\a"}, "Morvel 2025 - Installer Dorvane"},
  };
  for (const auto& c : cases) {
    // Reset for each case, so only the log exists.
    machine_.files = {"C:\\un.log"};
    machine_.fileLines["C:\\un.log"] = c.log;
    EXPECT_EQ(Prepare({"/u", "/lC:\\un.log"}).caption, c.caption) << c.log.front();
  }
}

TEST_F(RunSetupTest, UninstallWithoutItsLogEndsOnTheErrorPageWithoutStatusFile) {
  WriteScript(kScript);
  // Without /l and with a log that does not exist, both runs end on the error page, and no status
  // file path is set even with installMode given. params is a copy, so push_back leaves the list
  // literal unchanged.
  for (auto params : {std::vector<std::string>{"/u"}, std::vector<std::string>{"/u", "/lC:\\nothere.log"}}) {
    params.push_back("installMode=minimal");
    const WizardSetup setup = Prepare(params);
    ASSERT_TRUE(setup.startupError);
    EXPECT_EQ(*setup.startupError, kMissingUninstallLogText);
    EXPECT_EQ(run_.InstallDatPath, "");
  }
}

// Captions missing from the script get their English defaults, and the window caption is TopBanner
// followed by a fixed suffix. The package folder is the program folder.
TEST_F(RunSetupTest, CaptionsButtonsAndErrorTextsFromTheScript) {
  WriteScript("[Configuration]\r\nTopBanner=Morvel 2024\r\n[Buttons]\r\nNextButton=Tov\xE1" "bb\r\n"
              "[ErrorMessages]\r\nMD5ChecksumFailed=\r\n");
  const WizardSetup setup = Prepare({});
  EXPECT_EQ(setup.caption, "Morvel 2024 - Installer Dorvane");
  EXPECT_EQ(setup.backCaption, "Back");
  EXPECT_EQ(setup.nextCaption, "Tov\xC3\xA1" "bb");  // the script's code page 1250, read as UTF-8
  EXPECT_EQ(setup.closeCaption, "Close");
  EXPECT_EQ(setup.checksumErrorText, "");  // present but empty is not the default
  EXPECT_EQ(setup.uninstallIconTitle, "Uninstall %s");
  EXPECT_EQ(setup.packageFolder, folders_.programDir);
}

// DecideRun is called directly, so each params list holds its own argument 0 ("x").
// WebUpdateEnabled=1 allows the run without asking about packages. Found packages also allow it,
// and so does "-u" without packages, while "/silent" without packages refuses the run.
// Background=0 gives backdrop true. No script here sets a text of its own, so noPackagesText is
// always the default.
TEST_F(RunSetupTest, ProgramBlockDecision) {
  struct Case {
    const char* script;
    bool packages;
    std::vector<std::string> params;
    bool allowed;
    bool backdrop;
  } cases[] = {
      {"[Install Type Page]\r\nWebUpdateEnabled=1\r\n", false, {}, true, false},
      {"", true, {}, true, false},
      {"", false, {"x", "-u"}, true, false},
      {"", false, {"x", "/silent"}, false, false},
      {"[Configuration]\r\nBackground=0\r\n", true, {}, true, true},
  };
  for (const auto& c : cases) {
    WriteScript(c.script);
    bool asked = false;
    // The callback records whether DecideRun asked about packages at all.
    const RunDecision d = DecideRun(run_.SetupInfPath, c.params, [&] {
      asked = true;
      return c.packages;
    });
    EXPECT_EQ(d.allowed, c.allowed) << c.script;
    EXPECT_EQ(d.backdrop, c.backdrop) << c.script;
    EXPECT_EQ(d.noPackagesText, kDefaultNoPackagesText);
    // The packages are looked for only when the web update does not allow the run.
    EXPECT_EQ(asked, std::string(c.script).find("WebUpdateEnabled") == std::string::npos);
  }
}

}  // namespace
}  // namespace kv::installer
