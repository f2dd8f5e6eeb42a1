// The proxy screen of TInstallerMainFrm: an alternative first screen on which
// the user enters the proxy and retries the installer-list request, the
// settings file beside the program, the communication error message, and the
// hidden second set of buttons.
#include <windows.h>

#include <algorithm>
#include <limits>

#include "Application.h"
#include "InstallerList.h"
#include "ProxySettingsFile.h"
#include "kvBaseNoDbFileFuncs.h"
#include "kvBaseNoDbStringFuncs.h"
#include "uInstallerMain.h"

namespace kv::bootstrap {

namespace {

// A label that answers clicks, as the two captions beside the hidden check
// boxes do.
class TClickLabel : public forms::Label {
 public:
  TClickLabel(forms::Control& parent, std::string name, std::string_view caption)
      : forms::Label(parent, std::move(name), caption) {
    SetStyleBit(SS_NOTIFY, true);
  }
  std::function<void()> OnClick;

 protected:
  void OnCommand(WORD code) override {
    if ((code == STN_CLICKED || code == STN_DBLCLK) && OnClick) OnClick();
  }
};

// The port box: digits only, and the arrow keys do not change it.
class TNumberBox : public forms::Edit {
 public:
  TNumberBox(forms::Control& parent, std::string name) : forms::Edit(parent, std::move(name)) {
    SetStyleBit(ES_NUMBER, true);
  }
};

int portOf(std::string_view text) {
  const std::string digits = kvlib::OnlyNumbers(text);
  if (digits.empty()) return 0;
  if (digits.size() > 10) return std::numeric_limits<std::int32_t>::max();
  const long long v = std::stoll(digits);
  return v > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                       : static_cast<int>(v);
}

forms::FontSpec ProxyFont() {
  forms::FontSpec f;
  f.Name = "Segoe UI";
  f.Height = -15;
  f.TextColor = forms::clWhite;
  return f;
}

// The hidden group's offset on the window once its controls are moved out.
constexpr int kRedirectLeft = 16;
constexpr int kRedirectTop = 266;

}  // namespace

void TInstallerMainFrm::BuildProxyControls() {
  auto& bg = *imgBackground;
  const forms::FontSpec font = ProxyFont();
  auto label = [&](const char* name, std::string_view text, int left, int top, int width) {
    auto& l = bg.Add<forms::Label>(name, text);
    l.SetFont(font);
    l.SetTransparent(true);
    l.SetBounds(left, top, width, 20);
    return &l;
  };
  auto clickLabel = [&](const char* name, std::string_view text, int left, int top, int width) {
    auto& l = bg.Add<TClickLabel>(name, text);
    l.SetFont(font);
    l.SetTransparent(true);
    l.SetBounds(left, top, width, 20);
    return &l;
  };
  auto edit = [&](const char* name, int left, int width) {
    auto& e = bg.Add<forms::Edit>(name);
    e.SetBounds(left, 54, width, 28);
    return &e;
  };
  lProxyServerName = label("lProxyServerName", "Proxy szerver címe:", 16, 34, 125);
  edProxyServerName = edit("edProxyServerName", 16, 209);
  lProxyPort = label("lProxyPort", "Port:", 239, 34, 29);
  nbProxyPort = &bg.Add<TNumberBox>("nbProxyPort");
  nbProxyPort->SetBounds(239, 54, 58, 28);
  nbProxyPort->SetText("8080");
  lProxyServerUserName = label("lProxyServerUserName", "Felhasználónév:", 314, 34, 103);
  edProxyServerUserName = edit("edProxyServerUserName", 314, 162);
  lProxyServerPassword = label("lProxyServerPassword", "Jelszó:", 498, 34, 42);
  edProxyServerPassword = edit("edProxyServerPassword", 496, 174);

  cbProxyServerEnable = &bg.Add<forms::CheckBox>("cbProxyServerEnable");
  cbProxyServerEnable->SetBounds(16, 94, 16, 17);
  auto* enableLabel = clickLabel("lProxyServerEnable", "Proxy szerver használata", 38, 92, 160);
  lProxyServerEnable = enableLabel;
  cbProxySimpleAuthentication = &bg.Add<forms::CheckBox>("cbProxySimpleAuthentication");
  cbProxySimpleAuthentication->SetBounds(314, 94, 16, 17);
  auto* authLabel = clickLabel("lProxySimpleAuthentication", "Egyszerű hitelesítés használata", 336, 92, 202);
  lProxySimpleAuthentication = authLabel;

  auto tick = [&](const char* name, const wchar_t* bitmap, forms::CheckBox& box, std::function<void()> click) {
    auto& p = bg.Add<TPicture>(name);
    p.SetBitmap(forms::UniqueBitmap(static_cast<HBITMAP>(
        LoadImageW(GetModuleHandleW(nullptr), bitmap, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))));
    p.SetFill(forms::clWhite, RGB(150, 160, 175));
    p.SetHandCursor(true);
    setcheckBoxImagePosition(box, p);
    p.OnClick = std::move(click);
    return &p;
  };
  auto enableClick = [this] { lProxyServerEnableClick(); };
  auto authClick = [this] { lProxySimpleAuthenticationClick(); };
  imgProxyServerEnable_checked = tick("imgProxyServerEnable_checked", L"CHKBX_ON", *cbProxyServerEnable, enableClick);
  imgProxyServerEnable_unchecked =
      tick("imgProxyServerEnable_unchecked", L"CHKBX_OFF", *cbProxyServerEnable, enableClick);
  imgProxySimpleAuthentication_checked =
      tick("imgProxySimpleAuthentication_checked", L"CHKBX_ON", *cbProxySimpleAuthentication, authClick);
  imgProxySimpleAuthentication_unchecked =
      tick("imgProxySimpleAuthentication_unchecked", L"CHKBX_OFF", *cbProxySimpleAuthentication, authClick);
  // The captions beside the boxes stand at the boxes' top.
  lProxyServerEnable->SetBounds(lProxyServerEnable->Left(), cbProxyServerEnable->Top(), 160, 20);
  lProxySimpleAuthentication->SetBounds(lProxySimpleAuthentication->Left(), cbProxySimpleAuthentication->Top(), 202,
                                        20);
  enableLabel->OnClick = enableClick;
  authLabel->OnClick = authClick;

  btnTovabb->OnClick = [this] { btnTovabbClick(); };
  btnNext->OnClick = [this] { btnNextClick(); };

  // Until the screen is shown its controls stay hidden, as in their group.
  for (forms::Control* c : std::initializer_list<forms::Control*>{
           lProxyServerName, edProxyServerName, lProxyPort, nbProxyPort, lProxyServerUserName, edProxyServerUserName,
           lProxyServerPassword, edProxyServerPassword, cbProxyServerEnable, lProxyServerEnable,
           cbProxySimpleAuthentication, lProxySimpleAuthentication, imgProxyServerEnable_checked,
           imgProxyServerEnable_unchecked, imgProxySimpleAuthentication_checked,
           imgProxySimpleAuthentication_unchecked})
    c->Hide();
}

void TInstallerMainFrm::setcheckBoxImagePosition(const forms::CheckBox& box, TPicture& picture) {
  picture.SetBounds(box.Left(), box.Top() + 2, 18, 18);
}

std::string TInstallerMainFrm::getProxySettingsFn() const {
  return bootstrap::getProxySettingsFn(selfPath_);
}

void TInstallerMainFrm::loadProxySettings() {
  auto& s = state_.fWebUpdate2ApiCommonSettings;
  const std::string fn = getProxySettingsFn();
  if (!kvlib::FileExists(fn)) return;
  loadProxySettingsFile(fn, s, ctx_->ui);
  cbProxyServerEnable->SetChecked(s.proxyServerEnable);
  cbProxySimpleAuthentication->SetChecked(s.basicAuthentication);
  edProxyServerName->SetText(s.proxyServerAddress);
  nbProxyPort->SetText(std::to_string(s.proxyPort));
  edProxyServerUserName->SetText(s.proxyUserName);
  edProxyServerPassword->SetText(s.proxyPassword);
}

void TInstallerMainFrm::saveProxySettings() {
  saveProxySettingsFile(getProxySettingsFn(), state_.fWebUpdate2ApiCommonSettings, ctx_->ui);
}

void TInstallerMainFrm::displayProxySettings() {
  displayInstallSettingsGuiItems(false);
  proxyParentRedirect();
  displayProxySettingsGuiItems(true);
}

void TInstallerMainFrm::proxyParentRedirect() {
  if (proxyControlsRedirected_) return;  // the offset is added once
  proxyControlsRedirected_ = true;
  auto redirectWinControl = [](forms::Control* c) {
    c->SetBounds(c->Left() + kRedirectLeft, c->Top() + kRedirectTop, c->Width(), c->Height());
    c->Show();
  };
  for (forms::Control* c : std::initializer_list<forms::Control*>{
           edProxyServerName, nbProxyPort, edProxyServerUserName, edProxyServerPassword, cbProxyServerEnable,
           cbProxySimpleAuthentication, lProxyServerName, lProxyPort, lProxyServerUserName, lProxyServerPassword,
           lProxyServerEnable, lProxySimpleAuthentication, imgProxyServerEnable_checked,
           imgProxyServerEnable_unchecked, imgProxySimpleAuthentication_checked,
           imgProxySimpleAuthentication_unchecked})
    redirectWinControl(c);
}

void TInstallerMainFrm::displayProxySettingsGuiItems(bool b) {
  for (forms::Control* c : std::initializer_list<forms::Control*>{
           edProxyServerName, nbProxyPort, edProxyServerUserName, edProxyServerPassword, lProxyServerName, lProxyPort,
           lProxyServerUserName, lProxyServerPassword, lProxyServerEnable, lProxySimpleAuthentication})
    c->SetVisible(b);
  cbProxyServerEnable->Hide();
  cbProxySimpleAuthentication->Hide();
  setProxyCheckImagesVisibility(b);
  hideAllButtons();
  if (b) {
    btnMegsem->SetBounds(455, 405, btnMegsem->Width(), btnMegsem->Height());
    btnTovabb->SetBounds(573, 405, btnTovabb->Width(), btnTovabb->Height());
    btnMegsem->Show();
    btnTovabb->Show();
  }
}

void TInstallerMainFrm::setProxyCheckImagesVisibility(bool b) {
  const bool enable = cbProxyServerEnable->Checked();
  const bool auth = cbProxySimpleAuthentication->Checked();
  imgProxyServerEnable_checked->SetVisible(b && enable);
  imgProxyServerEnable_unchecked->SetVisible(b && !enable);
  imgProxySimpleAuthentication_checked->SetVisible(b && auth);
  imgProxySimpleAuthentication_unchecked->SetVisible(b && !auth);
}

void TInstallerMainFrm::lProxyServerEnableClick() {
  cbProxyServerEnable->SetChecked(!cbProxyServerEnable->Checked());
  setProxyCheckImagesVisibility(true);
}

void TInstallerMainFrm::lProxySimpleAuthenticationClick() {
  cbProxySimpleAuthentication->SetChecked(!cbProxySimpleAuthentication->Checked());
  setProxyCheckImagesVisibility(true);
}

void TInstallerMainFrm::btnTovabbClick() {
  auto& s = state_.fWebUpdate2ApiCommonSettings;
  s.proxyServerEnable = cbProxyServerEnable->Checked();
  s.basicAuthentication = cbProxySimpleAuthentication->Checked();
  s.proxyServerAddress = kvlib::trimControls(edProxyServerName->Text());
  s.proxyPort = portOf(nbProxyPort->Text());
  s.proxyUserName = kvlib::trimControls(edProxyServerUserName->Text());
  s.proxyPassword = kvlib::trimControls(edProxyServerPassword->Text());
  // The window is served while the list loads: Next is not taken twice, and
  // a close meanwhile ends the wait.
  btnTovabb->SetEnabled(false);
  state_.fInternetOk = getInstallersFromServer(*ctx_);
  btnTovabb->SetEnabled(true);
  if (state_.fAllInstallationAborted) return;
  if (!state_.fInternetOk) {
    // Settings that fail the retry are never stored.
    showInternetErrorMessage();
    return;
  }
  saveProxySettings();
  FillYearList();
  refreshComboText();
  displayProxySettingsGuiItems(false);
  displayInstallSettingsGuiItems(true);
  hideAllButtons();
  btnStart->Show();
  btnMegsem->Show();
}

void TInstallerMainFrm::showInternetErrorMessage() {
  displayErrorDialogIfEnabled(state_, ctx_->ui,
                              internetErrorMessageText(ctx_->host, state_.fLastGetInstallersCommunicationSeconds,
                                                       state_.fLastGetInstallersCommunicationError));
}

void TInstallerMainFrm::setProgressMode() {
  for (forms::Control* c : std::initializer_list<forms::Control*>{lDesc, lComboTitle, imgComboLeft, imgComboMiddle,
                                                                   imgComboButton, lComboLabel, clbCombo})
    c->Hide();
  sProgressMemo->Clear();
  const int top = lDesc->Top();
  sProgressMemo->SetBounds(lDesc->Left(), top, lDesc->Width(), std::max(0, btnCancel->Top() - 16 - top));
  sProgressMemo->Show();
  forms::Application::Instance().ProcessMessages();
}

void TInstallerMainFrm::btnNextClick() {
  btnNext->SetEnabled(false);
  auto finish = [this] {
    log("A telepítés / frissítés befejeződött", true);
    btnNext->Hide();
    btnCancel->SetBounds(btnNext->Left(), btnCancel->Top(), btnNext->Width(), btnCancel->Height());
    btnCancel->SetText("Bezár");
  };
  try {
    setProgressMode();
    forms::Application::Instance().ProcessMessages();
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

bool TInstallerMainFrm::unattendedRunCannotStart() {
  // An unattended run has nobody to pass the proxy screen: waiting on it
  // would never end. The failure goes to the log and the process ends.
  logError("Felügyelet nélküli futás (/SILENT): a telepítés nem indítható, mert a telepíthető programok listája nem "
           "érhető el (hálózati hiba, offline csomag vagy /PROXYSETTINGS); a program kilép.");
  startupExitCode_ = 1;
  return true;
}

}  // namespace kv::bootstrap
