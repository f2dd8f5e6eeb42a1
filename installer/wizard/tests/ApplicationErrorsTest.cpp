/*
 * Checks that ApplicationEventsException puts the error message into the wizard's memo, shows the
 * error page once, writes an error block to the run's status file, and sets exit code 1 only for
 * silent runs. The fixture makes a scratch KELVORA.WIN/2025 folder and sets a folder global to the
 * scratch root for each test. FakeWizard records memo items and page showings, and on showing the
 * page it can write a locked-files block after the handler's own block. A blank status path must
 * suppress every write.
 */
#include "ApplicationErrors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "FilePath.h"
#include "InstallRunLogs.h"
#include "InstallStatusFile.h"
#include "InstallerScripts.h"
#include "ScratchFolder.h"
#include "TestFiles.h"
#include "w32Utils.h"

namespace kv::installer {
namespace {

namespace fs = std::filesystem;
using testkit::ReadBytes;
using testkit::WriteBytes;



// A year folder for the run's status file; the engine's temporary folder,
// where the errors' event log goes, is the test's own too.
class ApplicationErrorsTest : public ::testing::Test {
 protected:
  // Only the third folder global is set. installDat points into the year folder just created, but
  // the file itself does not exist until an error block is written.
  void SetUp() override {
    root = scratch.Path();
    fs::create_directories(root / "KELVORA.WIN" / "2025");
    installDat = Utf8FromPath(root / "KELVORA.WIN" / "2025" / "install.dat");
    SetFolderGlobals("", "", Utf8FromPath(root) + "/", "");
  }
  // All four globals are cleared so no later test sees this test's scratch path.
  void TearDown() override { SetFolderGlobals("", "", "", ""); }
  testkit::ScratchFolder scratch{"kv-errorpage"};
  fs::path root;
  std::string installDat;
};

// The wizard as the error handler sees it; the error page writes the locked
// files block as the real page does when the file list found some.
struct FakeWizard : ErrorPageHost {
  void AddErrorMemoItem(const std::string& message) override { memo.push_back(message); }
  void ShowErrorPage() override {
    ++errorPageShown;
    // The locked-files block is written only for a non-empty list, after the handler has already
    // written its other-error block, and to the wizard's own path rather than the run's.
    if (!lockedFiles.empty()) WriteLockedFilesStatus(installDatPath, lockedFiles);
  }
  std::vector<std::string> memo;
  int errorPageShown = 0;
  std::vector<std::string> lockedFiles;
  std::string installDatPath;
};

TEST_F(ApplicationErrorsTest, AnErrorOfARunWhoseYearFolderIsMissingStillReachesTheBootstrapper) {
  // A first installation that fails before anything was copied: the error
  // blocks make the year folder, progress and the free-space warning do not.
  const fs::path missing = root / "KELVORA.WIN" / "2026";
  const std::string path = Utf8FromPath(missing / "install.dat");
  CheckFreeSpace('D', "d", 0, 1 << 30, path);
  WriteProgressStatus(path, 100, 1);
  // Both writers above were given a path inside the missing 2026 folder, and neither may create
  // it.
  EXPECT_FALSE(fs::exists(missing));
  RunState run;
  run.SilentMode = true;
  run.InstallDatPath = path;
  FakeWizard wizard;
  ApplicationEventsException(std::string("Hiba"), wizard, run);
  EXPECT_EQ(ReadBytes(missing / "install.dat"), status::OtherErrorBlock("Hiba"));
  // With the folder removed again, the locked-files writer must also create it by itself, and the
  // file must hold only its block.
  fs::remove_all(missing);
  WriteLockedFilesStatus(path, {"c:\\x.dll"});
  EXPECT_EQ(ReadBytes(missing / "install.dat"), status::LockedFilesBlock({"c:\\x.dll"}));
}


// An empty path and a path of spaces both count as having no status file.
TEST_F(ApplicationErrorsTest, WithoutAStatusPathNothingIsWrittenEvenAfterErrors) {
  for (const char* blank : {"", "  "}) {
    RunState run;
    run.SilentMode = true;
    run.InstallDatPath = blank;
    FakeWizard wizard;
    // A locked-files list is given too, so even the page's block would write if the blank path
    // were not honoured.
    wizard.lockedFiles = {"c:\\x.dll"};
    wizard.installDatPath = blank;
    ApplicationEventsException(std::string("Hiba"), wizard, run);
    CheckFreeSpace('D', "d", 0, 1 << 30, run.InstallDatPath);
    WriteProgressStatus(run.InstallDatPath, 100, 50);
    // The memo item and the error page still happen without a status file.
    EXPECT_EQ(wizard.memo, std::vector<std::string>{"Hiba"});
    EXPECT_EQ(wizard.errorPageShown, 1);
  }
  // After both passes nothing, not even the page's block, landed in the year folder.
  EXPECT_TRUE(fs::is_empty(root / "KELVORA.WIN" / "2025"));
}


// SilentMode is left at its default here, which makes this an interactive run.
TEST_F(ApplicationErrorsTest, ErrorHandlerRecordsTheMessageAndShowsTheErrorPage) {
  RunState run;
  run.InstallDatPath = installDat;
  FakeWizard wizard;
  ApplicationEventsException(std::string("Nem siker\xC3\xBClt.\r\nM\xC3\xA1sodik sor"), wizard, run);
  EXPECT_EQ(wizard.memo, std::vector<std::string>{"Nem siker\xC3\xBClt.\r\nM\xC3\xA1sodik sor"});
  EXPECT_EQ(wizard.errorPageShown, 1);
  // The block is errorKind, installStatus, then the message between begin and end markers, and the
  // CRLF inside it is kept. Each two-byte UTF-8 letter becomes one byte, for example \xC3\xBC
  // becomes \xFC.
  EXPECT_EQ(ReadBytes(installDat),
            "errorKind=otherError\r\ninstallStatus=ERROR\r\nerrorMessage.begin\r\n"
            "Nem siker\xFClt.\r\nM\xE1sodik sor\r\nerrorMessage.end\r\n");
  EXPECT_EQ(run.ExitCode, 0);  // an interactive run keeps its exit code
}


TEST_F(ApplicationErrorsTest, UnattendedRunEndingOnTheErrorPageExitsWithOne) {
  RunState run;
  run.SilentMode = true;
  run.InstallDatPath = installDat;
  FakeWizard wizard;
  ApplicationEventsException(std::string("Hiba"), wizard, run);
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(ReadBytes(installDat), status::OtherErrorBlock("Hiba"));

  // A second run with no status path and no message adds no memo item, yet it still shows the page
  // and exits with 1.
  RunState withoutMessage;
  withoutMessage.SilentMode = true;
  FakeWizard other;
  ApplicationEventsException(std::nullopt, other, withoutMessage);
  EXPECT_EQ(withoutMessage.ExitCode, 1);
  EXPECT_TRUE(other.memo.empty());
  EXPECT_EQ(other.errorPageShown, 1);
}


TEST_F(ApplicationErrorsTest, LockedFilesBlockReplacesTheOtherErrorWrittenJustBefore) {
  RunState run;
  run.SilentMode = true;
  run.InstallDatPath = installDat;
  FakeWizard wizard;
  wizard.installDatPath = installDat;
  wizard.lockedFiles = {"c:\\kelvora.win\\2025\\velt2025.exe", "c:\\kelvora.win\\2025\\gds32.dll"};
  ApplicationEventsException(std::string("Z\xC3\xA1rolt f\xC3\xA1jlok"), wizard, run);
  // The whole file is replaced by the page's locked-files block, and the earlier otherError
  // message is gone.
  EXPECT_EQ(ReadBytes(installDat),
            "errorKind=lockedFiles\r\ninstallStatus=ERROR\r\nlockedFiles.begin\r\n"
            "c:\\kelvora.win\\2025\\velt2025.exe\r\nc:\\kelvora.win\\2025\\gds32.dll\r\n"
            "lockedFiles.end\r\n");
}


TEST_F(ApplicationErrorsTest, LoopingVariableEndsOnTheErrorPageNamingIt) {
  // The variable's value contains itself, so expanding it never ends, and ExpandVariables must
  // throw instead.
  SetUserVariables({"$x$=a$x$"});
  RunState run;
  run.SilentMode = true;
  run.InstallDatPath = installDat;
  FakeWizard wizard;
  try {
    ExpandVariables("$x$\\setup.exe");
    ADD_FAILURE() << "expansion ended";
  } catch (const std::exception& e) {
    ApplicationEventsException(std::string(e.what()), wizard, run);
  }
  // The variables are reset before the ASSERT below, because a failing ASSERT returns and would
  // skip this reset.
  SetUserVariables({});
  ASSERT_EQ(wizard.memo.size(), 1u);
  // The thrown message names the looping variable, in the memo and in the status file alike.
  EXPECT_NE(wizard.memo[0].find("$x$"), std::string::npos);
  EXPECT_NE(ReadBytes(installDat).find("$x$"), std::string::npos);
  EXPECT_EQ(run.ExitCode, 1);
}


}  // namespace
}  // namespace kv::installer
