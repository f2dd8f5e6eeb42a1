// The proxy screen under Wine: shown for "/PROXYSETTINGS", filled from the
// settings file, a retry that saves only on success, the communication
// message, and an unattended run that ends instead of waiting on the screen.
#include <windows.h>

#include <gtest/gtest.h>

#include "FakeBootstrap.h"
#include "ProxySettingsFile.h"
#include "TextEncoding.h"
#include "kvBaseNoDbFileFuncs.h"
#include "uInstallerMain.h"

namespace kv::bootstrap {
namespace {

using testing::TempDir;

const char* kList = R"({"installerUrl":"installer.zip","installerMD5":"X","installers":[{"year":2024}]})";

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

struct Fixture {
  TempDir dir;
  std::string exe = dir.path() + "installKelvora.exe";
  std::string settingsFn = dir.path() + "installKelvora.proxysettings";
  testing::FakeWeb* web = nullptr;

  std::unique_ptr<TInstallerMainFrm> Window(std::initializer_list<const char*> rest, bool reachable) {
    auto w = std::make_unique<testing::FakeWeb>();
    SetReachable(*w, reachable);
    web = w.get();
    TStrings args{exe};
    for (auto* a : rest) args.emplace_back(a);
    return std::make_unique<TInstallerMainFrm>(args, exe, std::move(w));
  }
  static void SetReachable(testing::FakeWeb& w, bool reachable) {
    w.installers = {reachable, "http://x/projectSetup/api/installers.json", reachable ? kList : "",
                    reachable ? "" : "\r\nnem érkezett válasz a szervertől."};
  }
};

TEST(ProxyScreenTest, ProxySettingsSwitchShowsTheScreenFilledFromTheFile) {
  Fixture f;
  testing::writeFile(f.settingsFn,
                     proxySettingsFileText(Settings(true, false, "proxy.ceg.hu", 3128, "kovacs", "titok")));
  auto frm = f.Window({"/PROXYSETTINGS"}, true);
  ASSERT_TRUE(frm->FormCreate());
  EXPECT_TRUE(f.web->timeouts.empty());  // no request before the user's retry
  EXPECT_EQ(frm->State().fWebUpdate2ApiCommonSettings.proxyPassword, "titok");
  EXPECT_TRUE(frm->edProxyServerName->Visible());
  EXPECT_EQ(frm->edProxyServerName->Text(), "proxy.ceg.hu");
  EXPECT_EQ(frm->nbProxyPort->Text(), "3128");
  EXPECT_EQ(frm->edProxyServerPassword->Text(), "titok");
  EXPECT_EQ(frm->edProxyServerName->Left(), 16 + 16);
  EXPECT_EQ(frm->edProxyServerName->Top(), 54 + 266);
  EXPECT_FALSE(frm->cbProxyServerEnable->Visible());
  EXPECT_EQ(frm->imgProxyServerEnable_checked->Left(), frm->cbProxyServerEnable->Left());
  EXPECT_EQ(frm->imgProxyServerEnable_checked->Top(), frm->cbProxyServerEnable->Top() + 2);
  EXPECT_EQ(frm->imgProxyServerEnable_checked->Width(), 18);
  EXPECT_EQ(frm->lProxyServerEnable->Top(), frm->cbProxyServerEnable->Top());
  EXPECT_EQ(frm->cbProxyServerEnable->Top(), 94 + 266);
  EXPECT_TRUE(frm->imgProxyServerEnable_checked->Visible());
  EXPECT_FALSE(frm->imgProxyServerEnable_unchecked->Visible());
  EXPECT_FALSE(frm->imgProxySimpleAuthentication_checked->Visible());
  EXPECT_TRUE(frm->imgProxySimpleAuthentication_unchecked->Visible());
  EXPECT_TRUE(frm->btnTovabb->Visible());
  EXPECT_EQ(frm->btnTovabb->Left(), 573);
  EXPECT_TRUE(frm->btnMegsem->Visible());
  EXPECT_FALSE(frm->btnStart->Visible());
  EXPECT_FALSE(frm->imgComboLeft->Visible());

  // A click on the caption beside the hidden box, as the system reports it.
  HWND caption = frm->lProxySimpleAuthentication->Handle();
  SendMessageW(GetParent(caption), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(caption), STN_CLICKED),
               reinterpret_cast<LPARAM>(caption));
  EXPECT_TRUE(frm->cbProxySimpleAuthentication->Checked());
  EXPECT_TRUE(frm->imgProxySimpleAuthentication_checked->Visible());
  EXPECT_FALSE(frm->imgProxySimpleAuthentication_unchecked->Visible());
}

TEST(ProxyScreenTest, ABareProgramNameOnTheCommandLineReadsTheFileBesideTheRunningProgram) {
  Fixture f;
  testing::writeFile(f.settingsFn, proxySettingsFileText(Settings(true, true, "proxy.ceg.hu", 3128, "kovacs", "titok")));
  auto w = std::make_unique<testing::FakeWeb>();
  Fixture::SetReachable(*w, true);
  TInstallerMainFrm frm({"installKelvora", "/PROXYSETTINGS"}, f.exe, std::move(w));
  ASSERT_TRUE(frm.FormCreate());
  EXPECT_EQ(frm.getProxySettingsFn(), f.settingsFn);
  EXPECT_EQ(frm.State().fWebUpdate2ApiCommonSettings.proxyServerAddress, "proxy.ceg.hu");
  EXPECT_EQ(frm.edProxyServerPassword->Text(), "titok");
}

TEST(ProxyScreenTest, FailedRetryKeepsTheScreenAndSavesNothing) {
  Fixture f;
  auto frm = f.Window({"/PROXYSETTINGS"}, false);
  ASSERT_TRUE(frm->FormCreate());
  EXPECT_EQ(frm->nbProxyPort->Text(), "8080");  // the screen's design value
  EXPECT_EQ(frm->State().fWebUpdate2ApiCommonSettings.proxyPort, 0);
  frm->State().fGuiSettings.enableMessageDialogs = false;  // no box in a test
  frm->edProxyServerName->SetText("  rossz.proxy  ");
  frm->btnTovabbClick();
  EXPECT_FALSE(frm->State().fInternetOk);
  EXPECT_EQ(frm->State().fWebUpdate2ApiCommonSettings.proxyServerAddress, "rossz.proxy");
  EXPECT_EQ(frm->State().fWebUpdate2ApiCommonSettings.proxyPort, 8080);
  EXPECT_FALSE(kvlib::FileExists(f.settingsFn));
  EXPECT_TRUE(frm->btnTovabb->Visible());
  EXPECT_TRUE(frm->edProxyServerName->Visible());
  EXPECT_NE(frm->sProgressMemo->Text().find("Kommunikációs hiba a Kelvora szerverrel."), std::string::npos);
  EXPECT_NE(frm->sProgressMemo->Text().find("nem érkezett válasz a szervertől."), std::string::npos);
}

TEST(ProxyScreenTest, SuccessfulRetrySavesTheTrimmedSettingsAndShowsTheMainScreen) {
  Fixture f;
  auto frm = f.Window({"/PROXYSETTINGS"}, true);
  ASSERT_TRUE(frm->FormCreate());
  frm->lProxyServerEnableClick();
  frm->edProxyServerName->SetText(" proxy.ceg.hu ");
  frm->nbProxyPort->SetText("3128");
  frm->edProxyServerUserName->SetText("kovacs\t");
  frm->edProxyServerPassword->SetText("  jó jelszó  ");
  frm->btnTovabbClick();
  ASSERT_TRUE(frm->State().fInternetOk);
  EXPECT_EQ(testing::readFile(f.settingsFn),
            proxySettingsFileText(Settings(true, false, "proxy.ceg.hu", 3128, "kovacs", "jó jelszó")));
  EXPECT_FALSE(frm->edProxyServerName->Visible());
  EXPECT_FALSE(frm->imgProxyServerEnable_checked->Visible());
  EXPECT_FALSE(frm->btnTovabb->Visible());
  EXPECT_TRUE(frm->btnStart->Visible());
  EXPECT_TRUE(frm->imgComboLeft->Visible());
  EXPECT_EQ(frm->lComboLabel->Text(), "2024");
  EXPECT_FALSE(frm->tmrAutoStart.Enabled());
}

TEST(ProxyScreenTest, UnattendedRunWithoutTheListEndsWithAFailureInsteadOfWaiting) {
  const std::initializer_list<const char*> cases[] = {{"/SILENT"}, {"/SILENT", "/PROXYSETTINGS"}};
  for (const auto& args : cases) {
    Fixture f;
    auto frm = f.Window(args, args.size() == 2);
    EXPECT_FALSE(frm->FormCreate());
    EXPECT_EQ(frm->StartupExitCode(), 1);
    EXPECT_FALSE(frm->tmrAutoStart.Enabled());
    EXPECT_FALSE(frm->edProxyServerName->Visible());
    const std::string log = testing::readFile(frm->State().fLogFn);
    EXPECT_NE(log.find(text::Utf8ToCp1250("   ERROR   > Felügyelet nélküli futás (/SILENT)")), std::string::npos);
  }
}

TEST(ProxyScreenTest, HiddenNextButtonSwitchesToTheMemoAndOffersClose) {
  Fixture f;
  auto frm = f.Window({}, true);
  ASSERT_TRUE(frm->FormCreate());
  frm->btnNextClick();
  EXPECT_TRUE(frm->sProgressMemo->Visible());
  EXPECT_FALSE(frm->lDesc->Visible());
  EXPECT_EQ(frm->sProgressMemo->Top(), frm->lDesc->Top());
  EXPECT_EQ(frm->sProgressMemo->Top() + frm->sProgressMemo->Height(), frm->btnCancel->Top() - 16);
  EXPECT_EQ(frm->sProgressMemo->Text(), "A telepítés / frissítés befejeződött\r\n");
  EXPECT_FALSE(frm->btnNext->Visible());
  EXPECT_EQ(frm->btnCancel->Text(), "Bezár");
  EXPECT_EQ(frm->btnCancel->Left(), frm->btnNext->Left());
}

}  // namespace
}  // namespace kv::bootstrap
