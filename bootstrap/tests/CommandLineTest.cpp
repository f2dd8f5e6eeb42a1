// The command line's switches, options, years and drive, the settings file
// and the start mode that follows from them.
#include <gtest/gtest.h>

#include "CommandLine.h"
#include "Drives.h"
#include "FakeBootstrap.h"

namespace kv::bootstrap {
namespace {

using testing::FakeUi;
using testing::TempDir;

// Builds an argument list led by a program path in argv[0]'s place, followed by the given
// arguments.
TStrings Args(std::initializer_list<const char*> rest) {
  TStrings args{"C:\\Letöltések\\installKelvora.exe"};
  for (auto* a : rest) args.emplace_back(a);
  return args;
}

TEST(CommandLineTest, SwitchesAreComparedWholeAfterTrimAndUpperCase) {
  {
    TBootstrapState s;
    // With no switches nothing is set and the call returns false.
    EXPECT_FALSE(applySwitches(Args({}), s));
    EXPECT_FALSE(s.fAutomatikusInditas);
    EXPECT_TRUE(s.fGuiSettings.enableMessageDialogs);
  }
  {
    TBootstrapState s;
    // A switch given twice, in any case, still just sets silent mode: automatic start on, message
    // boxes off.
    applySwitches(Args({"/silent", "/SILENT"}), s);
    EXPECT_TRUE(s.fAutomatikusInditas);
    EXPECT_FALSE(s.fGuiSettings.enableMessageDialogs);
  }
  {
    TBootstrapState s;
    // Near misses do not count: an extra character, a missing slash or a blank inside the switch.
    applySwitches(Args({"/SILENT2", "SILENT", "/SIL ENT"}), s);
    EXPECT_FALSE(s.fAutomatikusInditas);
    EXPECT_TRUE(s.fGuiSettings.enableMessageDialogs);
  }
  {
    TBootstrapState s;
    // Blanks around a switch are trimmed and case is ignored; /KEEPTEMPFILES turns erasing off,
    // and this set makes the call return true.
    EXPECT_TRUE(applySwitches(Args({" /proxysettings ", "/UpdateCache", "/SKIPINSTALL", "/KEEPTEMPFILES",
                                    "/UPLOADTOFTP", "/SHOWFTPCOMMANDWINDOW", "/LISTDRIVES"}),
                              s));
    EXPECT_TRUE(s.fProxySettings);
    EXPECT_TRUE(s.fAddUpdateCacheParameter);
    EXPECT_TRUE(s.fSkipInstallation);
    EXPECT_FALSE(s.fEnableEraseTempFiles);
    EXPECT_TRUE(s.fUpladToFtp);
    EXPECT_TRUE(s.fShowFtpCommandWindow);
  }
}

// The state after reading a setup.settings file with this content.
TBootstrapState SettingsFrom(const char* content) {
  // The TempDir is deleted when the function returns, after the file has been read into the state.
  TempDir dir;
  testing::writeFile(dir.path() + "setup.settings", content);
  TBootstrapState s;
  std::string noLog;
  FakeUi ui(noLog);
  readDebugSettings(dir.path() + "setup.settings", s, ui);
  return s;
}

// Only the value 1 turns erasing on and any other value turns it off, while a missing key, an
// empty file or a missing file keeps the default of on; when the key appears twice the first one
// wins.
TEST(CommandLineTest, SettingsFileTurnsErasingOnOnlyForOne) {
  struct Case {
    const char* content;
    bool erase;
  } cases[] = {
      {"enableerasetempfiles = 1\r\n", true},
      {"EnableEraseTempFiles=0\r\n", false},
      {"EnableEraseTempFiles=yes\r\n", false},
      {"EnableEraseTempFiles=\r\n", false},
      {"Other=0\r\nEnableEraseTempFiles=1\r\nEnableEraseTempFiles=0\r\n", true},
      {"Other=0\r\n", true},
      {"", true},
  };
  for (const auto& c : cases) EXPECT_EQ(SettingsFrom(c.content).fEnableEraseTempFiles, c.erase) << c.content;
  TBootstrapState s;
  std::string noLog;
  FakeUi ui(noLog);
  readDebugSettings("/nonexistent/folder/setup.settings", s, ui);
  EXPECT_TRUE(s.fEnableEraseTempFiles);
}

// The override serves tests and demonstrations on this machine; any other
// server is ignored with a log line.
TEST(CommandLineTest, SettingsFileCanNameOnlyAWebUpdateServerOnThisMachine) {
  struct Case {
    const char* content;
    const char* server;
    bool refused;
  } cases[] = {
      {"WebUpdateServer=127.0.0.1:8080\r\n", "127.0.0.1:8080", false},
      {"webupdateserver =  localhost \r\nEnableEraseTempFiles=1\r\n", "localhost", false},
      {"WebUpdateServer=LocalHost:65535\r\n", "localhost:65535", false},
      {"WebUpdateServer=127.0.0.1\r\n", "127.0.0.1", false},
      {"WebUpdateServer=::1\r\n", "[::1]", false},
      {"WebUpdateServer=[::1]:8081\r\n", "[::1]:8081", false},
      {"EnableEraseTempFiles=1\r\n", "", false},
      {"WebUpdateServer=\r\n", "", false},
      {"WebUpdateServer=webupdate.example.com\r\n", "", true},
      {"WebUpdateServer=10.0.0.5:80\r\n", "", true},
      {"WebUpdateServer=127.0.0.2\r\n", "", true},
      {"WebUpdateServer=localhost.example.com\r\n", "", true},
      {"WebUpdateServer=127.0.0.1:0\r\n", "", true},
      {"WebUpdateServer=127.0.0.1:65536\r\n", "", true},
      {"WebUpdateServer=127.0.0.1:80x\r\n", "", true},
      {"WebUpdateServer=127.0.0.1:\r\n", "", true},
      {"WebUpdateServer=127.0.0.1@evil.example.com\r\n", "", true},
      {"WebUpdateServer=localhost/evil\r\n", "", true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    testing::writeFile(dir.path() + "setup.settings", c.content);
    TBootstrapState s;
    std::string noLog;
    FakeUi ui(noLog);
    readDebugSettings(dir.path() + "setup.settings", s, ui);
    EXPECT_EQ(s.fWebUpdateServer, c.server) << c.content;
    EXPECT_EQ(ui.logged("   ERROR   > readDebugSettings > WebUpdateServer = \""), c.refused) << c.content;
  }
}

// Settings are read first and switches applied after, so /KEEPTEMPFILES wins over a file that
// turns erasing on.
TEST(CommandLineTest, KeepTempFilesOverridesTheSettingsFile) {
  TempDir dir;
  testing::writeFile(dir.path() + "setup.settings", "EnableEraseTempFiles=1\r\n");
  TBootstrapState s;
  std::string noLog;
  FakeUi ui(noLog);
  readDebugSettings(dir.path() + "setup.settings", s, ui);
  applySwitches(Args({"/KEEPTEMPFILES"}), s);
  EXPECT_FALSE(s.fEnableEraseTempFiles);
}

// The mode option's value is trimmed and compared without regard to case.
TEST(CommandLineTest, ModeOptionSelectsTheAdministratorMode) {
  EXPECT_TRUE(isAdministratorMode(Args({"mode=installer_exe_update"})));
  EXPECT_TRUE(isAdministratorMode(Args({"MODE= INSTALLER_EXE_UPDATE "})));
  EXPECT_FALSE(isAdministratorMode(Args({"mode=other"})));
  EXPECT_FALSE(isAdministratorMode(Args({})));
}

// Four years with only 2025 ticked, and drives C, D and Z with C selected.
TBootstrapState YearsAndDrives() {
  TBootstrapState s;
  for (const char* y : {"2025", "2024", "2023", "2022"}) s.years.add(y, y == std::string("2025"));
  for (const char* d : {"C", "D", "Z"}) s.drives.add(getDriveItemByLetter(d));
  s.drives.select(0);
  return s;
}

std::string Ticked(const TBootstrapState& s) { return s.years.caption(); }

// /Y ticks one year and /YEARS= a list split at ';' or ','; each year argument clears the ticks of
// the one before, and a year not in the list is kept once in fYearsNotOffered, which the next year
// argument also clears.
TEST(CommandLineTest, YearArgumentsTickExactlyTheNamedYearsAndTheLastOneWins) {
  // A named year the list lacks is kept aside as not offered.
  struct Case {
    std::vector<const char*> args;
    const char* ticked;
    TStrings notOffered;
  } cases[] = {
      {{"/Y2023", "/Y2024"}, "2024", {}},
      {{"/YEARS=2023;2024"}, "2023, 2024", {}},
      {{"/years=2023"}, "2023", {}},
      {{"/YEARS=2022,2025"}, "2022, 2025", {}},
      {{"/Y"}, "", {}},
      {{"/YEARS=2023, 2024"}, "2023", {" 2024"}},  // the second entry keeps its blank
      {{"/SILENT"}, "2025", {}},
      {{"/YEARS=2021,2025,2019,2021"}, "2025", {"2021", "2019"}},
      {{"/Y2019"}, "", {"2019"}},
      {{"/Y2019", "/Y2024"}, "2024", {}},  // the last one wins here too
  };
  for (const auto& c : cases) {
    TBootstrapState s = YearsAndDrives();
    TStrings args{"prog"};
    for (auto* a : c.args) args.emplace_back(a);
    applyYearAndDriveArguments(args, s);
    EXPECT_EQ(Ticked(s), c.ticked) << args[1];
    EXPECT_EQ(s.fYearsNotOffered, c.notOffered) << args[1];
  }
}

// /DRIVE= takes a trimmed value that must be one letter, so D: is refused, while /D takes the
// character right after it, so /DEBUG asks for E, which is not offered here; an unusable value
// leaves C selected.
TEST(CommandLineTest, DriveArgumentsSelectByLetter) {
  struct Case {
    const char* arg;
    const char* drive;
  } cases[] = {
      {"/DRIVE=d", "D"},  {"/Dd", "D"},  {"/DRIVE=D:", "C"}, {"/DEBUG", "C"},  // E is not offered
      {"/dz", "Z"},       {"/DRIVE= z ", "Z"}, {"/D", "C"},
  };
  for (const auto& c : cases) {
    TBootstrapState s = YearsAndDrives();
    EXPECT_TRUE(applyYearAndDriveArguments({"prog", c.arg}, s));
    refreshDriveComboText(s);
    EXPECT_EQ(s.fKelvoraWinDrive, c.drive) << c.arg;
  }
  TBootstrapState s = YearsAndDrives();
  // Once E is offered, /DEBUG selects it and the install folder moves to drive E.
  s.drives.add(getDriveItemByLetter("E"));
  applyYearAndDriveArguments({"prog", "/DEBUG"}, s);
  refreshDriveComboText(s);
  EXPECT_EQ(s.fKelvoraWinFolder, "E:\\KELVORA.WIN");
}

// decideStartMode turns silent mode into automatic start only when fInternetOk is set; without it
// the proxy screen is shown instead and fAutomatikusInditas is cleared, and a run with that flag
// unset gets neither.
TEST(CommandLineTest, AnUnattendedRunWithoutTheInstallerListWaitsOnTheProxyScreen) {
  TBootstrapState s;
  s.fAutomatikusInditas = true;
  s.fInternetOk = true;
  auto mode = decideStartMode(s);
  EXPECT_TRUE(mode.enableAutoStart);
  EXPECT_FALSE(mode.showProxyScreen);

  TBootstrapState offline;
  offline.fAutomatikusInditas = true;
  mode = decideStartMode(offline);
  EXPECT_FALSE(mode.enableAutoStart);
  EXPECT_TRUE(mode.showProxyScreen);
  EXPECT_FALSE(offline.fAutomatikusInditas);

  TBootstrapState plain;
  plain.fInternetOk = true;
  mode = decideStartMode(plain);
  EXPECT_FALSE(mode.enableAutoStart);
  EXPECT_FALSE(mode.showProxyScreen);
}

}  // namespace
}  // namespace kv::bootstrap
