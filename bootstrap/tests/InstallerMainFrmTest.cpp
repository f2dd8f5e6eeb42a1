// The bootstrapper's window under Wine: the start-up sequence with its
// command line, the progress display, and the finished screen.
#include <windows.h>

#include <gtest/gtest.h>

#include "Application.h"
#include "FakeBootstrap.h"
#include "uInstallerMain.h"

namespace kv::bootstrap {
namespace {

// One year's expiration has long passed and the other's lies far ahead, so only 2024 qualifies on
// a plain start.
const char* kList =
    R"({"installerUrl":"installer.zip","installerMD5":"X","installers":[
        {"year":2023,"defaultExpiration":"2001.01.01"},{"year":2024,"defaultExpiration":"2099.12.31"}]})";

// reachable decides both whether the fetch succeeds and whether the fake carries the list or an
// error text.
std::unique_ptr<testing::FakeWeb> Web(bool reachable) {
  auto web = std::make_unique<testing::FakeWeb>();
  web->installers = {reachable, "http://x/projectSetup/api/installers.json", reachable ? kList : "",
                     reachable ? "" : "\r\nnem érkezett válasz a szervertől."};
  return web;
}

const char* kSelf = "D:\\Letöltések\\installKelvora.exe";

// kSelf goes first, in argv[0]'s place, ahead of the given switches.
TStrings Args(std::initializer_list<const char*> rest) {
  TStrings args{kSelf};
  for (auto* a : rest) args.emplace_back(a);
  return args;
}

TEST(InstallerMainFrmTest, PlainStartShowsTheMainScreenWithTheListedYears) {
  TInstallerMainFrm frm(Args({}), kSelf, Web(true));
  ASSERT_TRUE(frm.FormCreate());
  // With the list fetched, the internet flag is set. Dialogs stay on because the run is not
  // silent, and the auto-start timer stays off.
  EXPECT_TRUE(frm.State().fInternetOk);
  EXPECT_TRUE(frm.State().fGuiSettings.enableMessageDialogs);
  EXPECT_FALSE(frm.tmrAutoStart.Enabled());
  // The caption shows 2024, the only unexpired year.
  EXPECT_EQ(frm.InstallSettings().YearCaption().Text(), "2024");
  EXPECT_EQ(frm.Caption(), "Morvel telepítő");
  EXPECT_EQ(frm.ClientWidth(), 709);
  EXPECT_EQ(frm.InstallSettings().FolderLine().Text().rfind("A Kelvora ügyviteli rendszer telepítése az alábbi mappába:   ", 0), 0u);
  EXPECT_EQ(frm.Buttons().Start().Left(), 573);
  EXPECT_EQ(frm.Buttons().Cancel().Left(), 455);
  EXPECT_EQ(frm.Buttons().Start().Top(), 405);
  EXPECT_FALSE(frm.Progress().Title().Visible());
}

TEST(InstallerMainFrmTest, YearsAndDriveComeFromTheCommandLine) {
  // Switches are matched regardless of case, and the drive letter is upper-cased, both in the
  // drive's root and in the install folder.
  TInstallerMainFrm frm(Args({"/y2023", "/DRIVE=d"}), kSelf, Web(true));
  ASSERT_TRUE(frm.FormCreate());
  EXPECT_EQ(frm.InstallSettings().YearCaption().Text(), "2023");
  EXPECT_EQ(frm.InstallSettings().DriveCaption().Text(), "D:\\");
  EXPECT_EQ(frm.State().fKelvoraWinFolder, "D:\\KELVORA.WIN");
}

// Typed by bare name, the command line's first letter is that of the name;
// the start drive is the running file's drive.
TEST(InstallerMainFrmTest, StartDriveIsThatOfTheRunningProgramNotOfTheTypedName) {
  // The stored lastUpdateDrive value is removed first, so only the running file's path can decide
  // the start drive.
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Kelvora", 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    RegDeleteValueW(key, L"lastUpdateDrive");
    RegCloseKey(key);
  }
  const struct {
    const char* self;
    const char* caption;
  } cases[] = {{"D:\\Letöltések\\installKelvora.exe", "D:\\"}, {"N:\\Kiadas\\installKelvora.exe", "N:\\"}};
  for (const auto& c : cases) {
    // The command line holds just the bare name, so the drive comes from the self path given
    // separately.
    TInstallerMainFrm frm({"installKelvora.exe"}, c.self, Web(true));
    ASSERT_TRUE(frm.FormCreate());
    EXPECT_EQ(frm.InstallSettings().DriveCaption().Text(), c.caption) << c.self;
  }
}

TEST(InstallerMainFrmTest, SilentStartsByTimerOnlyWithTheInstallerList) {
  {
    TInstallerMainFrm frm(Args({"/SILENT"}), kSelf, Web(true));
    ASSERT_TRUE(frm.FormCreate());
    EXPECT_TRUE(frm.tmrAutoStart.Enabled());
    // A silent start arms the 500 ms timer and turns dialogs off. The timer is stopped by hand
    // before the window goes out of scope.
    EXPECT_EQ(frm.tmrAutoStart.Interval(), 500u);
    EXPECT_FALSE(frm.State().fGuiSettings.enableMessageDialogs);
    frm.tmrAutoStart.Stop();
  }
  {
    // Without the list an unattended run ends instead of waiting.
    TInstallerMainFrm frm(Args({"/SILENT"}), kSelf, Web(false));
    // Without the list, FormCreate fails, nothing is armed, proxy settings are asked for, and the
    // automatic start flag stays off.
    ASSERT_FALSE(frm.FormCreate());
    EXPECT_FALSE(frm.tmrAutoStart.Enabled());
    EXPECT_TRUE(frm.State().fProxySettings);
    EXPECT_FALSE(frm.State().fAutomatikusInditas);
  }
  {
    TInstallerMainFrm frm(Args({"/SILENT", "/PROXYSETTINGS"}), kSelf, Web(true));
    // /PROXYSETTINGS also makes a silent start fail, and the internet flag stays false although
    // the fake web would answer.
    ASSERT_FALSE(frm.FormCreate());
    EXPECT_FALSE(frm.tmrAutoStart.Enabled());
    EXPECT_FALSE(frm.State().fInternetOk);
  }
}

TEST(InstallerMainFrmTest, ProgressIsClampedAndTheFillFollowsIt) {
  TInstallerMainFrm frm(Args({}), kSelf, Web(true));
  ASSERT_TRUE(frm.FormCreate());
  // 130 is clamped to 100%, and the bar then fills the whole track. The track is centred in the
  // 709-wide client area, Cancel moves into Start's place at 573, and the year drop-down is
  // hidden.
  frm.setProgressGui("A letöltés és telepítés folyamatban van...", 130);
  EXPECT_EQ(frm.Progress().Value().Text(), "100%");
  EXPECT_EQ(frm.Progress().Bar().Width(), frm.Progress().Track().Width());
  EXPECT_EQ(frm.Progress().Track().Left(), 709 / 2 - frm.Progress().Track().Width() / 2);
  EXPECT_TRUE(frm.Buttons().Cancel().Visible());
  EXPECT_EQ(frm.Buttons().Cancel().Left(), 573);
  EXPECT_FALSE(frm.Buttons().Start().Visible());
  EXPECT_FALSE(frm.InstallSettings().YearDropDownLeft().Visible());
  // Below zero is clamped to 0%, leaving an empty bar.
  frm.adjustProgressBarGuiItems("x", -5);
  EXPECT_EQ(frm.Progress().Value().Text(), "0%");
  EXPECT_EQ(frm.Progress().Bar().Width(), 0);
  frm.adjustProgressBarGuiItems("x", 50);
  // Half of the track's width rounds up: a 301-wide track would give a 151-wide bar.
  EXPECT_EQ(frm.Progress().Bar().Width(), (frm.Progress().Track().Width() + 1) / 2);
}

TEST(InstallerMainFrmTest, TheCancelPictureInStartsPlaceShowsDisabledForItsGraceThenTakesAClick) {
  TInstallerMainFrm frm(Args({}), kSelf, Web(true));
  ASSERT_TRUE(frm.FormCreate());
  // With the install marked as started, the progress screen puts Cancel in Start's place and arms
  // the grace timer.
  frm.State().fElindultATelepites = true;
  frm.setProgressGui("A letöltés és telepítés folyamatban van...", 0);
  // Disabled: the second half of a double click on Start takes nothing.
  EXPECT_FALSE(frm.Buttons().Cancel().Enabled());
  EXPECT_TRUE(frm.tmrCancelGrace.Enabled());
  // A click during the grace period is ignored and aborts nothing.
  frm.btnMegsemClick();
  EXPECT_FALSE(frm.State().fAllInstallationAborted);
  // The grace ends: the picture shows enabled and the click is a cancel.
  frm.tmrCancelGrace.OnTimer();
  EXPECT_TRUE(frm.Buttons().Cancel().Enabled());
  EXPECT_FALSE(frm.tmrCancelGrace.Enabled());
  // Already in place: the next year's progress screen does not hold it again.
  frm.setProgressGui("A letöltés és telepítés folyamatban van...", 0);
  EXPECT_TRUE(frm.Buttons().Cancel().Enabled());
  frm.btnMegsemClick();
  EXPECT_TRUE(frm.State().fAllInstallationAborted);
}

TEST(InstallerMainFrmTest, FinishedScreenShowsOneLinePerYear) {
  TInstallerMainFrm frm(Args({}), kSelf, Web(true));
  ASSERT_TRUE(frm.FormCreate());
  // 2023 is listed second yet shows in lResult0, so lines do not follow the given order. Each
  // label drops the "=" status part and gains two blanks.
  frm.State().fInstallResults = {"MORVEL 2024=FAIL", "MORVEL 2023=SUCCESS"};
  frm.setFinishedGui();
  EXPECT_TRUE(frm.Buttons().Finish().Visible());
  EXPECT_FALSE(frm.Buttons().Start().Visible());
  auto* first = frm.FindControl("lResult0");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Text(), "MORVEL 2023  ");
  // Labels take the even indices and their icons the next odd one. Each icon is a square two
  // pixels taller than its label, one pixel higher, and directly to its right.
  for (const auto& [label, icon] : {std::pair{"lResult0", "imgResult1"}, std::pair{"lResult2", "imgResult3"}}) {
    auto* l = frm.FindControl(label);
    auto* i = frm.FindControl(icon);
    ASSERT_NE(l, nullptr);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->Left(), l->Left() + l->Width()) << label;
    EXPECT_EQ(i->Top(), l->Top() - 1) << label;
    EXPECT_EQ(i->Width(), l->Height() + 2) << label;
    EXPECT_EQ(i->Height(), l->Height() + 2) << label;
  }

  TInstallerMainFrm none(Args({}), kSelf, Web(true));
  ASSERT_TRUE(none.FormCreate());
  // With no results, the title says that nothing was installed or updated.
  none.setFinishedGui();
  EXPECT_EQ(none.Results().Title().Text(), "Egyik Kelvora program sem települt vagy frissült");
}

TEST(InstallerMainFrmTest, EachResultLabelIsAsWideAsItsText) {
  TInstallerMainFrm frm(Args({}), kSelf, Web(true));
  ASSERT_TRUE(frm.FormCreate());
  frm.State().fInstallResults = {"MORVEL 2023=SUCCESS", "MORVEL 2024 PRÓBAVÁLTOZAT MÁSODIK TELEPÍTÉS=FAIL"};
  frm.setFinishedGui();
  auto* shortLabel = frm.FindControl("lResult0");
  auto* longLabel = frm.FindControl("lResult2");
  ASSERT_NE(shortLabel, nullptr);
  ASSERT_NE(longLabel, nullptr);
  ASSERT_EQ(longLabel->Text(), "MORVEL 2024 PRÓBAVÁLTOZAT MÁSODIK TELEPÍTÉS  ");
  EXPECT_GT(shortLabel->Width(), 0);
  // Label widths follow their text, so the much longer text gives a label more than twice as wide,
  // and its icon still sits right after it.
  EXPECT_GT(longLabel->Width(), 2 * shortLabel->Width());
  EXPECT_EQ(frm.FindControl("imgResult3")->Left(), longLabel->Left() + longLabel->Width());
}

// Nobody could tick a year for an unattended run: it ends with exit code 1
// instead of waiting on the main screen.
TEST(InstallerMainFrmTest, UnattendedStartWithoutAYearEndsWithExitCodeOne) {
  // /Y names no year, so nothing can be started.
  TInstallerMainFrm frm(Args({"/SILENT", "/Y"}), kSelf, Web(true));
  ASSERT_TRUE(frm.FormCreate());
  frm.tmrAutoStart.Stop();
  // The click is made directly after the timer is stopped, instead of waiting for the timer.
  frm.btnStartClick();
  // The message loop's end is asked for; taken from the queue here, so that
  // later tests' message pumps do not meet it.
  MSG quit{};
  EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  // The run ends with exit code 1, no results and no Finish button.
  EXPECT_EQ(frm.RunExitCode(), 1);
  EXPECT_TRUE(frm.State().fInstallResults.empty());
  EXPECT_FALSE(frm.Buttons().Finish().Visible());
}

}  // namespace
}  // namespace kv::bootstrap
