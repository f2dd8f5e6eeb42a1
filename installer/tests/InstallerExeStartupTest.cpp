// Installer.exe started unattended: how a run ends with and without its
// packages, pages, script, drive or uninstall log.

#include "InstallerExeTestSupport.h"

namespace installer_exe {
namespace {

TEST_F(InstallerExeTest, UnattendedRunWithPackagesEndsWithZeroAndLogsItsCommandLine) {
  WriteBytes(folder_ / "setup.inf", Script());
  WriteBytes(folder_ / "data1.dat", "EC2");
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 0u);
  const std::string params = ReadBytes(folder_ / "setup-params.log");
  // The engine writes each command-line argument to setup-params.log as its own CRLF-ended line,
  // in the order given, so the first two arguments must appear back to back.
  EXPECT_NE(params.find("installDrive=C\r\nacceptEULA=true\r\n"), std::string::npos) << params;
  EXPECT_NE(params.find("/silent\r\n"), std::string::npos);
}

TEST_F(InstallerExeTest, FinishedUnattendedRunLogsTheProgramsItWouldStart) {
  WriteBytes(folder_ / "setup.inf", Script());
  WriteBytes(folder_ / "data1.dat", "EC2");
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const fs::path eventLog = fs::path(temp) / "kelvora-installer.log";
  // Turning the finish screen back on makes the finished run reach the step that logs programs to
  // start, which the bootstrapper's own arguments skip.
  EXPECT_EQ(RunEngine(std::string(kBootstrapperArgs) + " skipFinishScreen=false"), 0u);
  const std::string log = ReadBytes(eventLog);
  // The destination box shows its text in capitals.
  std::string destination = destination_.string();
  // The cast to unsigned char keeps toupper defined for bytes above 127 in the path.
  for (char& c : destination) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string hotUpdate = destination + "\\velt2025.exe HOTUPDATE";
  // The leading " - Event:" and the trailing CRLF anchor the match to one whole log line, not a
  // fragment of a longer one.
  EXPECT_NE(log.find(" - Event: Starting application on finished installation: " + hotUpdate + "\r\n"),
            std::string::npos)
      << log;
  // Started by the bootstrapper: the main program's hot update never starts.
  EXPECT_EQ(log.find("Started application on finished installation: " + hotUpdate), std::string::npos);
}

TEST_F(InstallerExeTest, UnattendedRunBehindTheBackdropEndsLikeABareOne) {
  std::string script = Script();
  // Background=0 goes in as its own line just ahead of Language=11, so it lands in the same
  // section as that key.
  script.insert(script.find("Language=11"), "Background=0\r\n");
  WriteBytes(folder_ / "setup.inf", script);
  WriteBytes(folder_ / "data1.dat", "EC2");
  EXPECT_EQ(RunEngine(std::string(kBootstrapperArgs) + " /devel"), 0u);
}

TEST_F(InstallerExeTest, UnattendedRunWithoutPackagesFailsWithoutADialog) {
  WriteBytes(folder_ / "setup.inf", Script());
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 1u);
  // The event log, where the bootstrapper reads it, names the missing package.
  EXPECT_NE(ReadBytes(EventLog()).find("Event: A telep\xEDt\xE9s csomagf\xE1jljai k\xF6z\xFCl egy sem tal\xE1lhat\xF3 itt: "),
            std::string::npos)
      << ReadBytes(EventLog());
  EXPECT_NE(ReadBytes(EventLog()).find("(data1.dat)"), std::string::npos) << ReadBytes(EventLog());
  // The bare -silent switch, without any bootstrapper options, must also end with 1 rather than
  // wait on a dialog.
  EXPECT_EQ(RunEngine("-silent"), 1u);
  // Without its script the run says so, not that packages are missing.
  fs::remove(folder_ / "setup.inf");
  // With the script gone and still no package, a run that checked packages first would log the
  // wrong reason; the script's absence must be reported.
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 1u);
  // The literal is split after \xF3 because a following "f" would otherwise be read as part of
  // that hex escape.
  EXPECT_NE(ReadBytes(EventLog()).find("Event: A telep\xEDt\xE9s le\xEDr\xF3" "f\xE1jlja nem tal\xE1lhat\xF3: "),
            std::string::npos)
      << ReadBytes(EventLog());
}

TEST_F(InstallerExeTest, UnattendedRunThatShowsNoPageFailsAndEnds) {
  // Every page hidden, or its key unreadable as a number.
  WriteBytes(folder_ / "setup.inf",
           "[Configuration]\r\nLanguage=11\r\nPath=" + destination_.string() +
               "\r\n[Variables]\r\n$varProgramYear$=2025\r\n[Install Type Page]\r\nVisible=0\r\n"
               "[Destination Page]\r\nVisible=igen\r\n[Copy Files Page]\r\nVisible=0\r\n"
               "[Components]\r\nCount=1\r\nComponent1.PackName=data1\r\nComponent1.Size=100\r\n");
  WriteBytes(folder_ / "data1.dat", "EC2");
  // Exit code 1 is expected, not the 99 that RunEngine returns when the 30-second wait runs out
  // and it ends the engine itself.
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 1u);
}

TEST_F(InstallerExeTest, ScriptThatCannotBeOpenedFailsTheUnattendedRunWithoutADialog) {
  WriteBytes(folder_ / "setup.inf", Script());
  WriteBytes(folder_ / "data1.dat", "EC2");
  // Held open without sharing, as by another program.
  kv::win::UniqueHandle held(CreateFileW((folder_ / "setup.inf").wstring().c_str(), GENERIC_READ, 0, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held.Valid());
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 1u);
}

TEST_F(InstallerExeTest, ReadingTheScriptLeavesItAsItWas) {
  const std::string script = "; comment kept\r\n" + Script() + "\r\n\r\n";
  WriteBytes(folder_ / "setup.inf", script);
  WriteBytes(folder_ / "data1.dat", "EC2");
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 0u);
  EXPECT_EQ(ReadBytes(folder_ / "setup.inf"), script);
}

TEST_F(InstallerExeTest, DriveThatIsNotFixedOrNetworkFailsTheRun) {
  WriteBytes(folder_ / "setup.inf", Script());
  WriteBytes(folder_ / "data1.dat", "EC2");
  // Only the drive, mode and silent switch are given, so the drive check alone decides the exit
  // code; the test relies on Q being neither a fixed nor a network drive.
  EXPECT_EQ(RunEngine("installDrive=Q installMode=minimal /silent"), 1u);
  EXPECT_NE(ReadBytes(EventLog()).find("Event: A telep\xEDt\xE9s c\xE9lmeghajt\xF3ja nem helyi \xE9s nem h\xE1l\xF3zati "
                                       "meghajt\xF3: Q"),
            std::string::npos)
      << ReadBytes(EventLog());
}

TEST_F(InstallerExeTest, UnattendedUninstallWithoutItsLogFails) {
  WriteBytes(folder_ / "setup.inf", Script());
  // The log path follows /l with no space, and no file exists there.
  EXPECT_EQ(RunEngine("/u /lC:\\no\\such.log /silent installMode=minimal"), 1u);
}

TEST_F(InstallerExeTest, UnattendedRunWhosePagesHoldNoCopyPageFailsAndSaysWhy) {
  std::string script = Script();
  // 28 is the length of "[Copy Files Page]\r\nVisible=1": 17 for the section name, 2 for CRLF, 9
  // for the key.
  script.replace(script.find("[Copy Files Page]\r\nVisible=1"), 28, "[Copy Files Page]\r\nVisible=0");
  WriteBytes(folder_ / "setup.inf", script);
  WriteBytes(folder_ / "data1.dat", "EC2");
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 1u);
  const std::string log = ReadBytes(EventLog());
  EXPECT_NE(log.find("no copy page; nothing was installed"), std::string::npos) << log;
}

TEST_F(BootstrapperRoadTest, UnattendedUninstallRemovesNothingAndFailsSayingWhy) {
  InstallAs("MorvelSilentUninstall");
  // The uninstall entry's command line, unattended: the run stops before
  // its copy page.
  const Engine engine = StartEngine(L"\"" + (SharedFolder() / "setup.exe").wstring() + L"\" /u /l" +
                                    (YearFolder() / "uninstall.log").wstring() + L" /silent");
  EXPECT_EQ(ExitCodeOf(engine, 30000, "unattended uninstall"), 1u);
  EXPECT_TRUE(fs::exists(YearFolder() / "olvass_el.txt"));
  const std::string log = ReadBytes(EventLog());
  EXPECT_NE(log.find("nothing was removed"), std::string::npos) << log;
}

TEST_F(InstallerExeTest, LoopingVariableEndsTheUnattendedRunAsAFailure) {
  // $loop$ expands to itself inside its own value, so resolving CopyTarget never finishes by
  // substitution alone; the run must detect this and exit with 1 within RunEngine's wait.
  WriteBytes(folder_ / "setup.inf",
           "[Configuration]\r\nPath=" + destination_.string() +
               "\r\n[Variables]\r\n$varProgramYear$=2025\r\n$loop$=a$loop$\r\n[StartUp]\r\nCopyTarget=$loop$\r\n"
               "[Install Type Page]\r\nWebUpdateEnabled=1\r\nVisible=1\r\n");
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 1u);
}

}  // namespace
}  // namespace installer_exe
