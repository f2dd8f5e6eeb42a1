// The proxy screen of TInstallerMainFrm: an alternative first screen on which
// the user enters the proxy and retries the installer-list request, the
// settings file beside the program, the communication error message, and the
// log view with its hidden second set of buttons.
#include <windows.h>

#include "Application.h"
#include "InstallerList.h"
#include "ProxySettingsFile.h"
#include "kvBaseNoDbFileFuncs.h"
#include "uInstallerMain.h"

namespace kv::bootstrap {

std::string TInstallerMainFrm::getProxySettingsFn() const {
  return bootstrap::getProxySettingsFn(selfPath_);
}

void TInstallerMainFrm::loadProxySettings() {
  auto& s = state_.fWebUpdate2ApiCommonSettings;
  const std::string fn = getProxySettingsFn();
  if (!kvlib::FileExists(fn)) return;
  loadProxySettingsFile(fn, s, ctx_->ui);
  proxy_->Fill(proxyFieldsOf(s));
}

void TInstallerMainFrm::saveProxySettings() {
  saveProxySettingsFile(getProxySettingsFn(), state_.fWebUpdate2ApiCommonSettings, ctx_->ui);
}

void TInstallerMainFrm::displayProxySettings() {
  settings_->SetVisible(false);
  proxy_->SetVisible(true);
  buttons_->ShowRetry();
}

void TInstallerMainFrm::btnTovabbClick() {
  applyProxyFields(proxy_->Fields(), state_.fWebUpdate2ApiCommonSettings);
  // The window is served while the list loads: Tovább is not taken twice
  // (only Mégsem shows meanwhile), and a close meanwhile ends the wait.
  buttons_->ShowCancelAlone();
  state_.fInternetOk = getInstallersFromServer(*ctx_);
  if (state_.fAllInstallationAborted) return;
  if (!state_.fInternetOk) {
    buttons_->ShowRetry();
    // Settings that fail the retry are never stored.
    showInternetErrorMessage();
    return;
  }
  saveProxySettings();
  FillYearList();
  if (state_.fAllInstallationAborted) return;
  refreshComboText();
  proxy_->SetVisible(false);
  settings_->SetVisible(true);
  buttons_->ShowMain();
}

void TInstallerMainFrm::showInternetErrorMessage() {
  displayErrorDialogIfEnabled(state_, ctx_->ui,
                              internetErrorMessageText(ctx_->host, state_.fLastGetInstallersCommunicationSeconds,
                                                       state_.fLastGetInstallersCommunicationError));
}

void TInstallerMainFrm::setProgressMode() {
  settings_->HideForLog();
  logView_->ShowMemo(settings_->FolderLineBounds());
  forms::Application::Instance().ProcessMessages();
}

void TInstallerMainFrm::btnNextClick() {
  logView_->DisableNext();
  auto finish = [this] {
    log("A telepítés / frissítés befejeződött", true);
    logView_->OfferClose();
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
