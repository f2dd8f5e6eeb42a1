// The proxy screen under Wine: shown for "/PROXYSETTINGS", filled from the
// settings file, a retry that saves only on success, the communication
// message, and an unattended run that ends instead of waiting on the screen.
#include <windows.h>

#include <gtest/gtest.h>

#include "FakeBootstrap.h"
#include "ProxySettingsFile.h"
#include "TextEncoding.h"
#include "Win32Text.h"
#include "kvBaseNoDbFileFuncs.h"
#include "uInstallerMain.h"

namespace kv::bootstrap {
namespace {

using testing::TempDir;

// The installer list the fake server returns when it is reachable. Its single year, 2024, is what
// the year caption shows once a retry succeeds.
const char* kList = R"({"installerUrl":"installer.zip","installerMD5":"X","installers":[{"year":2024}]})";

// Builds a complete settings record from positional values. Tests use it both to write a settings
// file beforehand and, through proxySettingsFileText, to state the exact bytes a save must
// produce.
kvlib::THttpCommonSettings Settings(bool enable, bool auth, std::string address, int port, std::string user,
                                    std::string password) {
  kvlib::THttpCommonSettings s;
  s.proxyServerEnable = enable;
  s.basicAuthentication = auth;
  s.proxyServerAddress = std::move(address);
  s.proxyPort = port;
  s.proxyUserName = std::move(user);
  s.proxyPassword = std::move(password);
  return s;
}

// What the user types into a field.
void Type(const forms::Edit& field, std::string_view text) {
  // Sets the edit's window text directly rather than sending keystrokes. The retry tests depend on
  // the form reading this text when btnTovabbClick runs.
  SetWindowTextW(field.Handle(), win::Widen(text).c_str());
}

// A click on a caption beside a hidden box, as the system reports it.
void ClickCaption(const forms::Label& caption) {
  HWND handle = caption.Handle();
  // A static control reports a click to its parent as WM_COMMAND with STN_CLICKED, carrying its
  // control id and its own handle; this builds that message. The form handles it by toggling the
  // hidden check box the caption belongs to.
  SendMessageW(GetParent(handle), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(handle), STN_CLICKED),
               reinterpret_cast<LPARAM>(handle));
}

// Each test gets its own folder, with the program path and the settings file beside it. The
// settings file name is the program's name with its extension replaced by ".proxysettings". web is
// a non-owning pointer to the FakeWeb that the form owns, so it is valid only while that form
// lives.
struct Fixture {
  TempDir dir;
  std::string exe = dir.path() + "installKelvora.exe";
  std::string settingsFn = dir.path() + "installKelvora.proxysettings";
  testing::FakeWeb* web = nullptr;

  // The command line starts with the program path and is followed by the given switches.
  // Reachability is set and the raw pointer is kept before ownership moves into the form.
  std::unique_ptr<TInstallerMainFrm> Window(std::initializer_list<const char*> rest, bool reachable) {
    auto w = std::make_unique<testing::FakeWeb>();
    SetReachable(*w, reachable);
    web = w.get();
    TStrings args{exe};
    for (auto* a : rest) args.emplace_back(a);
    return std::make_unique<TInstallerMainFrm>(args, exe, std::move(w));
  }
  // When reachable, the fake returns the list and no error text. When unreachable, it returns an
  // empty body and an error text that starts with CR LF; FailedRetryKeepsTheScreenAndSavesNothing
  // later finds that text in the memo.
  static void SetReachable(testing::FakeWeb& w, bool reachable) {
    w.installers = {reachable, "http://x/projectSetup/api/installers.json", reachable ? kList : "",
                    reachable ? "" : "\r\nnem érkezett válasz a szervertől."};
  }
};

// Settings from the file reach the state before any request is made. The real check boxes stay
// hidden; a ticked or unticked image is drawn in their place, 2 pixels below the box and 18 wide.
// The proxy screen offers Retry and Cancel, while Start and the year choice stay hidden.
TEST(ProxyScreenTest, ProxySettingsSwitchShowsTheScreenFilledFromTheFile) {
  Fixture f;
  testing::writeFile(f.settingsFn,
                     proxySettingsFileText(Settings(true, false, "proxy.ceg.hu", 3128, "kovacs", "titok")));
  auto frm = f.Window({"/PROXYSETTINGS"}, true);
  ASSERT_TRUE(frm->FormCreate());
  EXPECT_TRUE(f.web->timeouts.empty());  // no request before the user's retry
  EXPECT_EQ(frm->State().fWebUpdate2ApiCommonSettings.proxyPassword, "titok");
  EXPECT_TRUE(frm->Proxy().ServerName().Visible());
  EXPECT_EQ(frm->Proxy().ServerName().Text(), "proxy.ceg.hu");
  EXPECT_EQ(frm->Proxy().Port().Text(), "3128");
  EXPECT_EQ(frm->Proxy().Password().Text(), "titok");
  EXPECT_EQ(frm->Proxy().ServerName().Left(), 16 + 16);
  EXPECT_EQ(frm->Proxy().ServerName().Top(), 54 + 266);
  EXPECT_FALSE(frm->Proxy().ServerEnableBox().Visible());
  EXPECT_EQ(frm->Proxy().ServerEnableTicked().Left(), frm->Proxy().ServerEnableBox().Left());
  EXPECT_EQ(frm->Proxy().ServerEnableTicked().Top(), frm->Proxy().ServerEnableBox().Top() + 2);
  EXPECT_EQ(frm->Proxy().ServerEnableTicked().Width(), 18);
  EXPECT_EQ(frm->Proxy().ServerEnableCaption().Top(), frm->Proxy().ServerEnableBox().Top());
  EXPECT_EQ(frm->Proxy().ServerEnableBox().Top(), 94 + 266);
  EXPECT_TRUE(frm->Proxy().ServerEnableTicked().Visible());
  EXPECT_FALSE(frm->Proxy().ServerEnableUnticked().Visible());
  EXPECT_FALSE(frm->Proxy().AuthenticationTicked().Visible());
  EXPECT_TRUE(frm->Proxy().AuthenticationUnticked().Visible());
  EXPECT_TRUE(frm->Buttons().Retry().Visible());
  EXPECT_EQ(frm->Buttons().Retry().Left(), 573);
  EXPECT_TRUE(frm->Buttons().Cancel().Visible());
  EXPECT_FALSE(frm->Buttons().Start().Visible());
  EXPECT_FALSE(frm->InstallSettings().YearDropDownLeft().Visible());

  // Authentication was false in the file, so one caption click ticks the box and swaps the two
  // images.
  ClickCaption(frm->Proxy().AuthenticationCaption());
  EXPECT_TRUE(frm->Proxy().AuthenticationBox().Checked());
  EXPECT_TRUE(frm->Proxy().AuthenticationTicked().Visible());
  EXPECT_FALSE(frm->Proxy().AuthenticationUnticked().Visible());
}

// argv[0] is a bare name without folder or extension. getProxySettingsFn must therefore build the
// file name from the running program's path, f.exe.
TEST(ProxyScreenTest, ABareProgramNameOnTheCommandLineReadsTheFileBesideTheRunningProgram) {
  Fixture f;
  testing::writeFile(f.settingsFn, proxySettingsFileText(Settings(true, true, "proxy.ceg.hu", 3128, "kovacs", "titok")));
  auto w = std::make_unique<testing::FakeWeb>();
  Fixture::SetReachable(*w, true);
  TInstallerMainFrm frm({"installKelvora", "/PROXYSETTINGS"}, f.exe, std::move(w));
  ASSERT_TRUE(frm.FormCreate());
  EXPECT_EQ(frm.getProxySettingsFn(), f.settingsFn);
  EXPECT_EQ(frm.State().fWebUpdate2ApiCommonSettings.proxyServerAddress, "proxy.ceg.hu");
  EXPECT_EQ(frm.Proxy().Password().Text(), "titok");
}

// With no settings file, the port field keeps its design value 8080 while the state's port is
// still 0. The failed retry still takes the trimmed address and port 8080 into the state, but it
// writes no file. Message dialogs are switched off so the failure reaches only the memo.
TEST(ProxyScreenTest, FailedRetryKeepsTheScreenAndSavesNothing) {
  Fixture f;
  auto frm = f.Window({"/PROXYSETTINGS"}, false);
  ASSERT_TRUE(frm->FormCreate());
  EXPECT_EQ(frm->Proxy().Port().Text(), "8080");  // the screen's design value
  EXPECT_EQ(frm->State().fWebUpdate2ApiCommonSettings.proxyPort, 0);
  frm->State().fGuiSettings.enableMessageDialogs = false;  // no box in a test
  Type(frm->Proxy().ServerName(), "  rossz.proxy  ");
  frm->btnTovabbClick();
  EXPECT_FALSE(frm->State().fInternetOk);
  EXPECT_EQ(frm->State().fWebUpdate2ApiCommonSettings.proxyServerAddress, "rossz.proxy");
  EXPECT_EQ(frm->State().fWebUpdate2ApiCommonSettings.proxyPort, 8080);
  EXPECT_FALSE(kvlib::FileExists(f.settingsFn));
  EXPECT_TRUE(frm->Buttons().Retry().Visible());
  EXPECT_TRUE(frm->Proxy().ServerName().Visible());
  EXPECT_NE(frm->LogView().Memo().Text().find("Kommunikációs hiba a Kelvora szerverrel."), std::string::npos);
  EXPECT_NE(frm->LogView().Memo().Text().find("nem érkezett válasz a szervertől."), std::string::npos);
}

// Server enable starts unticked because there is no file, so the caption click turns it on.
// Authentication is left untouched and is saved as false. The saved bytes must equal the trimmed
// settings exactly; afterwards the main screen replaces the proxy screen, and the auto-start timer
// stays off.
TEST(ProxyScreenTest, SuccessfulRetrySavesTheTrimmedSettingsAndShowsTheMainScreen) {
  Fixture f;
  auto frm = f.Window({"/PROXYSETTINGS"}, true);
  ASSERT_TRUE(frm->FormCreate());
  ClickCaption(frm->Proxy().ServerEnableCaption());
  Type(frm->Proxy().ServerName(), " proxy.ceg.hu ");
  Type(frm->Proxy().Port(), "3128");
  Type(frm->Proxy().UserName(), "kovacs\t");
  Type(frm->Proxy().Password(), "  jó jelszó  ");
  frm->btnTovabbClick();
  ASSERT_TRUE(frm->State().fInternetOk);
  EXPECT_EQ(testing::readFile(f.settingsFn),
            proxySettingsFileText(Settings(true, false, "proxy.ceg.hu", 3128, "kovacs", "jó jelszó")));
  EXPECT_FALSE(frm->Proxy().ServerName().Visible());
  EXPECT_FALSE(frm->Proxy().ServerEnableTicked().Visible());
  EXPECT_FALSE(frm->Buttons().Retry().Visible());
  EXPECT_TRUE(frm->Buttons().Start().Visible());
  EXPECT_TRUE(frm->InstallSettings().YearDropDownLeft().Visible());
  EXPECT_EQ(frm->InstallSettings().YearCaption().Text(), "2024");
  EXPECT_FALSE(frm->tmrAutoStart.Enabled());
}

// The first case, /SILENT with an unreachable server, cannot get the list. The second, /SILENT
// with /PROXYSETTINGS, gets a reachable server because args.size() == 2, so its failure comes from
// the screen, which needs a user, not from the network. In both cases FormCreate returns false and
// the exit code is 1.
TEST(ProxyScreenTest, UnattendedRunWithoutTheListEndsWithAFailureInsteadOfWaiting) {
  const std::initializer_list<const char*> cases[] = {{"/SILENT"}, {"/SILENT", "/PROXYSETTINGS"}};
  for (const auto& args : cases) {
    Fixture f;
    auto frm = f.Window(args, args.size() == 2);
    EXPECT_FALSE(frm->FormCreate());
    EXPECT_EQ(frm->StartupExitCode(), 1);
    EXPECT_FALSE(frm->tmrAutoStart.Enabled());
    EXPECT_FALSE(frm->Proxy().ServerName().Visible());
    // The log may be written in CP1250 or as marked UTF-8, so it is converted before the UTF-8
    // search.
    const std::string log = text::Cp1250OrMarkedUtf8ToUtf8(testing::readFile(frm->State().fLogFn));
    EXPECT_NE(log.find("   ERROR   > Felügyelet nélküli futás (/SILENT)"), std::string::npos);
  }
}

// btnNextClick swaps the folder line for the memo at the same top, with the memo's bottom 16
// pixels above Cancel. Next is hidden, and Cancel becomes the close button in Next's position.
TEST(ProxyScreenTest, HiddenNextButtonSwitchesToTheMemoAndOffersClose) {
  Fixture f;
  auto frm = f.Window({}, true);
  ASSERT_TRUE(frm->FormCreate());
  frm->btnNextClick();
  EXPECT_TRUE(frm->LogView().Memo().Visible());
  EXPECT_FALSE(frm->InstallSettings().FolderLine().Visible());
  EXPECT_EQ(frm->LogView().Memo().Top(), frm->InstallSettings().FolderLine().Top());
  EXPECT_EQ(frm->LogView().Memo().Top() + frm->LogView().Memo().Height(), frm->LogView().Cancel().Top() - 16);
  EXPECT_EQ(frm->LogView().Memo().Text(), "A telepítés / frissítés befejeződött\r\n");
  EXPECT_FALSE(frm->LogView().Next().Visible());
  EXPECT_EQ(frm->LogView().Cancel().Text(), "Bezár");
  EXPECT_EQ(frm->LogView().Cancel().Left(), frm->LogView().Next().Left());
}

}  // namespace
}  // namespace kv::bootstrap
