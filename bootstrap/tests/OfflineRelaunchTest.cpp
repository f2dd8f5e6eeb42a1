// Offline mode and the self-relaunch under Wine: the package folder beside the
// program replaces the installer list, and SETUP.EXE in a year folder starts
// a time-stamped copy of itself with the same arguments.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FakeBootstrap.h"
#include "WaitUntil.h"
#include "Win32Text.h"
#include "kvBaseNoDbFileFuncs.h"
#include "uInstallerMain.h"

namespace kv::bootstrap {
namespace {

using testing::TempDir;

// The package folder beside the program gives the offline year without a
// request, named on the command line with its folder or, started from a
// command prompt, by bare name: the package folder is that of the running
// file all the same.
TEST(OfflineRelaunchTest, PackageFolderBesideTheProgramGivesTheOfflineYearWithoutARequest) {
  struct Case {
    const char* what;
    bool fullPath;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"named with its folder", true, {}},
      {"named bare, with a year", false, {"/Y2024"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    testing::writeFile(dir.path() + "setup.inf", "[Variables]\r\n$varProgramYear$=2024\r\n");
    testing::writeFile(dir.path() + "data1.dat", "EC2");
    auto web = std::make_unique<testing::FakeWeb>();
    auto* fake = web.get();
    std::vector<std::string> commandLine{c.fullPath ? dir.path() + "installKelvora.exe" : "installKelvora.exe"};
    commandLine.insert(commandLine.end(), c.arguments.begin(), c.arguments.end());
    TInstallerMainFrm frm(commandLine, dir.path() + "installKelvora.exe", std::move(web));
    ASSERT_TRUE(frm.FormCreate());
    EXPECT_TRUE(fake->timeouts.empty());
    EXPECT_EQ(frm.State().fLocalInstallYear, 2024);
    EXPECT_EQ(frm.State().fLocalInstallPath, dir.path());
    EXPECT_EQ(frm.State().fInstallerSettings.installerUrl, "installer.zip");
    ASSERT_EQ(frm.State().years.count(), 1);
    EXPECT_TRUE(frm.State().years.at(0).checked);
    EXPECT_EQ(frm.InstallSettings().YearCaption().Text(), "2024");
  }
}

// The line the started copy records beside itself (its name, a tab and its
// arguments), once it is written whole.
std::string RecordOfTheCopy(const std::string& year) {
  std::string record;
  testkit::WaitUntil([&] {
    for (auto& e : std::filesystem::directory_iterator(kvlib::fsPath(year)))
      if (e.path().filename().string().find(".args.log") != std::string::npos)
        record = testing::readFile(year + e.path().filename().string());
    return record.size() >= 2 && record.compare(record.size() - 2, 2, "\r\n") == 0;
  });
  return record;
}

// SETUP.EXE in a year folder, named on its command line with its path or by
// bare name as typed at a prompt, starts a time-stamped copy of itself (an
// older copy goes) with the same arguments and ends.
TEST(OfflineRelaunchTest, SetupExeInAYearFolderStartsACopyWithTheSameArgumentsAndEnds) {
  struct Case {
    bool fullPath;
    std::vector<std::string> arguments;
    std::string recorded;
  };
  const Case cases[] = {
      {true, {"/YEARS=2024", "/SOURCEFOLDER=D:\\Csomag mappa", "/SILENT"},
       ".exe\t/YEARS=2024 \"/SOURCEFOLDER=D:\\Csomag mappa\" /SILENT\r\n"},
      {false, {"/SILENT"}, ".exe\t/SILENT\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recorded);
    TempDir dir;
    const std::string year = dir.path() + "KELVORA.WIN\\2024\\";
    ASSERT_TRUE(kvlib::ForceDirectories(year));
    ASSERT_TRUE(CopyFileW(win::Widen(kvlib::programFolder() + "kv_stub_winscp.exe").c_str(),
                          win::Widen(year + "SETUP.EXE").c_str(), FALSE));
    testing::writeFile(year + "setup_20200101_000000000.exe", "régi másolat");
    std::vector<std::string> commandLine{c.fullPath ? year + "SETUP.EXE" : "setup"};
    commandLine.insert(commandLine.end(), c.arguments.begin(), c.arguments.end());
    TInstallerMainFrm frm(commandLine, year + "SETUP.EXE", std::make_unique<testing::FakeWeb>());
    EXPECT_FALSE(frm.FormCreate());
    EXPECT_EQ(frm.StartupExitCode(), 0);
    EXPECT_FALSE(kvlib::FileExists(year + "setup_20200101_000000000.exe"));
    const std::string record = RecordOfTheCopy(year);
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(record.rfind("SETUP_", 0), 0u) << record;
    EXPECT_NE(record.find(c.recorded), std::string::npos) << record;
  }
}

TEST(OfflineRelaunchTest, ACopyThatCannotBeMadeLeavesThisProcessRunning) {
  TempDir dir;
  const std::string year = dir.path() + "KELVORA.WIN\\2024\\";
  ASSERT_TRUE(kvlib::ForceDirectories(year));
  auto web = std::make_unique<testing::FakeWeb>();
  web->installers = {true, "u", R"({"installers":[{"year":2024}]})", ""};
  // No file SETUP.EXE to copy.
  TInstallerMainFrm frm({year + "SETUP.EXE"}, year + "SETUP.EXE", std::move(web));
  EXPECT_TRUE(frm.FormCreate());
  const std::string log = testing::readFile(frm.State().fLogFn);
  EXPECT_NE(log.find("   ERROR   > startMyselfAnotherExename > " + year + "SETUP_"), std::string::npos);
}

TEST(OfflineRelaunchTest, ProxySettingsSwitchOrAnotherNameIsNotRelaunched) {
  TempDir dir;
  const std::string year = dir.path() + "KELVORA.WIN\\2024\\";
  ASSERT_TRUE(kvlib::ForceDirectories(year));
  {
    auto web = std::make_unique<testing::FakeWeb>();
    TInstallerMainFrm frm({year + "SETUP.EXE", "/PROXYSETTINGS"}, year + "SETUP.EXE", std::move(web));
    EXPECT_TRUE(frm.FormCreate());
  }
  auto web = std::make_unique<testing::FakeWeb>();
  web->installers = {true, "u", R"({"installers":[{"year":2024}]})", ""};
  TInstallerMainFrm frm({year + "installKelvora.exe"}, year + "installKelvora.exe", std::move(web));
  EXPECT_TRUE(frm.FormCreate());
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.fs() / "KELVORA.WIN" / "2024")) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 0);
}

}  // namespace
}  // namespace kv::bootstrap
