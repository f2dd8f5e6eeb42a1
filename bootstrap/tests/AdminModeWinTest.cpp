// The administrator mode under Wine: started from the command line, it writes
// the publishing folder, starts the upload batch through cmd and ends the
// process; the file-transfer stub records its command line and script.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "FakeBootstrap.h"
#include "WaitUntil.h"
#include "Win32Text.h"
#include "kvBaseNoDbFileFuncs.h"
#include "uInstallerMain.h"

namespace kv::bootstrap {
namespace {

using testing::TempDir;

// Runs the whole start-up through the form. The list comes from FakeWeb, and /UPLOADTOFTP makes
// the mode start the batch through cmd with the stub copied as WinSCP.exe.
TEST(AdminModeWinTest, UploadRunsTheBatchWithTheTransferProgramAndItsScript) {
  TempDir dir;
  const std::string pub = dir.path() + "pub\\";
  ASSERT_TRUE(kvlib::ForceDirectories(pub));
  const std::string winscp = dir.path() + "WinSCP.exe";
  ASSERT_TRUE(CopyFileW(win::Widen(kvlib::programFolder() + "kv_stub_winscp.exe").c_str(), win::Widen(winscp).c_str(), FALSE));
  testing::writeFile(dir.path() + "feltoltes.txt", "open sftp://kiado\r\nput installers.json\r\nexit\r\n");
  testing::writeFile(dir.path() + "installer.zip", "csomag");
  auto web = std::make_unique<testing::FakeWeb>();
  web->installers = {true, "http://x/projectSetup/api/installers.json",
                     R"({"installerUrl":"installer.zip","installerMD5":"REGI","installers":[]})", ""};
  TInstallerMainFrm frm({dir.path() + "installKelvora.exe", "mode=installer_exe_update",
                         "NEWINSTALLERZIPFN=" + dir.path() + "installer.zip", "DESTFOLDER=" + pub,
                         "WINSCPEXEFN=" + winscp, "FTPCOMMANDFN=" + dir.path() + "feltoltes.txt", "/UPLOADTOFTP"},
                        dir.path() + "installKelvora.exe", std::move(web));
  // The mode ends start-up without a window. FormCreate returns false and reports exit code 0 on
  // success.
  EXPECT_FALSE(frm.FormCreate());
  EXPECT_EQ(frm.StartupExitCode(), 0);
  EXPECT_EQ(testing::readFile(pub + "installers.json"),
            R"({"installerUrl":"installer.zip","installers":[],"installerMD5":")" + testing::md5Hex("csomag") +
                "\"}\r\n");
  // The batch runs on after this process: the stub's record is waited for.
  const std::string expected = "open sftp://kiado\r\nput installers.json\r\nexit\r\n";
  std::string script;
  // The batch runs in its own process after this call returns, so the stub's record is polled
  // until it holds the whole script.
  testkit::WaitUntil([&] { return (script = testing::readFile(dir.path() + "WinSCP.script.log")) == expected; });
  EXPECT_EQ(script, expected);
  const std::string args = testing::readFile(dir.path() + "WinSCP.args.log");
  // The batch passes the program's own log file (fLogFn) to the transfer program.
  EXPECT_NE(args.find("/log=\"" + frm.State().fLogFn + "\" /script=\"" + dir.path() + "feltoltes.txt\"   /ini=nul"),
            std::string::npos)
      << args;
}

// Only the mode is given, with none of its parameters, so it cannot publish. FormCreate returns
// false with exit code 1, the code a calling script can test.
TEST(AdminModeWinTest, AModeThatCannotFinishEndsWithExitCodeOne) {
  TempDir dir;
  auto web = std::make_unique<testing::FakeWeb>();
  web->installers = {true, "u", R"({"installerUrl":"installer.zip","installers":[]})", ""};
  TInstallerMainFrm frm({dir.path() + "installKelvora.exe", "mode=INSTALLER_EXE_UPDATE"}, dir.path() + "installKelvora.exe",
                        std::move(web));
  EXPECT_FALSE(frm.FormCreate());
  EXPECT_EQ(frm.StartupExitCode(), 1);
}

}  // namespace
}  // namespace kv::bootstrap
