#include "uInstallerMain.h"

#include <windows.h>

#include "Application.h"
#include "CommandLine.h"
#include "Drives.h"
#include "DrivesWin.h"
#include "GccRestrictWarning.h"
#include "InstallFlow.h"
#include "BootstrapTimings.h"
#include "InstallerList.h"
#include "OfflineMode.h"
#include "PictureControl.h"
#include "TempFolders.h"
#include "Win32Text.h"
#include "WindowLook.h"
#include "kvBaseNoDbFileFuncs.h"
#include "kvBaseNoDbStringFuncs.h"
#include "kvWindowsUtils.h"
#include "kvBaseNoDbSystemFuncs.h"

namespace kv::bootstrap {

namespace {

constexpr const char* kYearListLoadingText = "A telepíthető évek listájának letöltése...";
constexpr const char* kYearListCancelledText =
    "A telepíthető évek listájának letöltését a felhasználó megszakította.";

}  // namespace

// The window as the flow's services: log lines also go to the memo, and every
// log call keeps the window live.
class TInstallerMainFrm::TWindowUi : public TBootstrapUiBase {
 public:
  TWindowUi(TInstallerMainFrm& frm) : TBootstrapUiBase(frm.state_.fLogFn), frm_(frm) {}
  void processMessages() override { forms::Application::Instance().ProcessMessages(); }
  void adjustProgressBarGuiItems(std::string_view t, int p) override { frm_.adjustProgressBarGuiItems(t, p); }
  void displayProgressBarGuiItems(bool v) override { frm_.displayProgressBarGuiItems(v); }
  void setProgressGui(std::string_view t, int p) override { frm_.setProgressGui(t, p); }
  void showErrorBox(std::string_view text) override {
    MessageBoxW(frm_.Handle(), win::Widen(text).c_str(), win::Widen(frm_.Caption()).c_str(), MB_OK | MB_ICONERROR);
  }
  std::string fileVersion4Digits(std::string_view fn) override { return kvlib::GetFileVersion4Digits(fn); }

 protected:
  void addMemoLine(std::string_view s) override {
    if (frm_.logView_) frm_.logView_->AddLine(s);
  }

 private:
  TInstallerMainFrm& frm_;
};

TInstallerMainFrm::TInstallerMainFrm(TStrings args, std::string selfPath, std::unique_ptr<IWebUpdateClient> web)
    : forms::Form(nullptr, "InstallerMainFrm", forms::BorderStyle::None),
      args_(std::move(args)),
      selfPath_(std::move(selfPath)),
      ui_(std::make_unique<TWindowUi>(*this)),
      web_(std::move(web)) {
  SetCaption("Morvel telepítő");
  SetFont(look::SegoeUi(9, false, forms::clBlack));
  SetClientSize(look::kClientWidth, look::kClientHeight);
  ctx_ = std::make_unique<TBootstrapContext>(TBootstrapContext{
      state_, *ui_, *web_, engine_, kvlib::GetWindowsUserLocalAppDataTempFolder(), delphi::NowLocal,
      std::string(kvlib::kWebUpdate2ServerHost), [this](std::string_view folder) { storeLastInstallDrive(*ui_, folder); }});
  ctx_->tempFolders = &tempFolders_;
  BuildControls();
  tmrAutoStart.OnTimer = [this] { tmrAutoStartTimer(); };
  tmrCancelGrace.OnTimer = [this] {
    tmrCancelGrace.Stop();
    buttons_->HoldCancel(false);
  };
  OnClose = [this](forms::CloseAction&) { FormDestroy(); };
}

TInstallerMainFrm::~TInstallerMainFrm() = default;

void TInstallerMainFrm::log(std::string_view s, bool addToCombo) { ui_->log(s, addToCombo); }
void TInstallerMainFrm::logError(std::string_view s, bool addToCombo) { ui_->logError(s, addToCombo); }

void TInstallerMainFrm::BuildControls() {
  auto& background = Add<TPicture>("imgBackground");
  background.SetBounds(0, 0, look::kClientWidth, look::kClientHeight);
  background.SetFill(look::kBackground);
  background.OnClick = [this] { settings_->HideDropDowns(); };

  titleBar_ = std::make_unique<TTitleBar>(*this, background, "Morvel telepítő");
  titleBar_->OnClose = [this] { Close(); };
  titleBar_->OnTouched = [this] { settings_->HideDropDowns(); };
  settings_ = std::make_unique<TInstallSettingsPanel>(background, state_);
  // A list of many thousand years takes seconds to fill: the cancel picture
  // and the close cross are served meanwhile, and a cancel ends the filling.
  settings_->OnFilling = [this] {
    forms::Application::Instance().ProcessMessages();
    return !state_.fAllInstallationAborted;
  };
  buttons_ = std::make_unique<TWindowButtons>(background);
  buttons_->OnStart = [this] { btnStartClick(); };
  buttons_->OnCancel = [this] { btnMegsemClick(); };
  buttons_->OnFinish = [this] { Close(); };
  buttons_->OnRetry = [this] { btnTovabbClick(); };
  progress_ = std::make_unique<TProgressPanel>(background);
  results_ = std::make_unique<TResultPanel>(background);
  logView_ = std::make_unique<TLogPanel>(background);
  logView_->OnNext = [this] { btnNextClick(); };
  logView_->OnCancel = [this] { btnCancelClick(); };
  proxy_ = std::make_unique<TProxyPanel>(background);
}

bool TInstallerMainFrm::FormCreate() {
  const std::string folder = kvlib::programFolder();
  // 1-3
  state_.fTeszt = kvlib::FileExists(folder + std::string(kTestMarkerFile));
  state_.fLogFn = dailyLogFileName(folder, delphi::FormatDateTime("yyyymmdd", delphi::NowLocal(),
                                                                  delphi::DefaultFormatSettings()));
  // 4
  buttons_->Reset();
  // 5
  state_.fGuiSettings.clear();
  KV_GCC_RESTRICT_FALSE_POSITIVE_BEGIN  // the settings file's name put after the folder
  readDebugSettings(folder + std::string(kSettingsFile), state_, *ui_);
  KV_GCC_RESTRICT_FALSE_POSITIVE_END
  state_.fAutomatikusInditas = false;
  // 6-7
  if (applySwitches(args_, state_)) listDrives(*ui_);
  state_.fDatFilesSourceFolder = kvlib::getAppParamValue(args_, "/SOURCEFOLDER", "");
  // 8
  if (!state_.fProxySettings && needsRelaunch(selfPath_) && startMyselfAnotherExename())
    return false;
  // What earlier runs could not erase, because their engine still ran, goes
  // now; kept on purpose when erasing is off.
  if (state_.fEnableEraseTempFiles)
    sweepLeftoverTempFolders(ctx_->localAppDataTempFolder, state_.fOwnTempFolders, tempFolders_, *ui_);
  // 9
  listFixedOrNetworkDriveLetters(state_, *ui_, selfPath_);
  FillDriveList();
  // 10
  state_.fWebSettingsDictionary.clear();
  state_.fAllInstallationAborted = false;
  state_.fInstallerSettings.clear();
  if (!state_.fWebUpdateServer.empty()) {
    ctx_->host = state_.fWebUpdateServer;
    web_->setServerHost(state_.fWebUpdateServer);
  }
  state_.fKelvoraProjectSetupUrl = projectSetupUrl(ctx_->host);
  // 11
  titleBar_->PlaceCloseCross();
  logView_->HideMemo();
  // 12
  state_.fWebUpdate2ApiCommonSettings.clear();
  state_.fWebUpdate2ApiCommonSettings.isTest = true;
  state_.fWebUpdate2ApiCommonSettings.proxyServerEnable = false;
  state_.fWebUpdate2ApiCommonSettings.basicAuthentication = true;
  // 13
  settings_->Layout();
  // 14
  checkLocalOfflineInstall();
  loadProxySettings();
  // 15
  bool shownWhileLoading = false;
  if (!state_.fProxySettings) {
    if (state_.fDownloadInstallersJson) {
      // An interactive start shows the window while the list loads: its
      // cancel picture and close cross end the wait, and the program.
      const bool shown = !state_.fAutomatikusInditas && !isAdministratorMode(args_);
      shownWhileLoading = shown;
      if (shown) showWhileYearListLoads();
      state_.fInternetOk = getInstallersFromServer(*ctx_);
      if (shown && state_.fAllInstallationAborted) {
        log(kYearListCancelledText);
        return false;
      }
      if (!state_.fInternetOk) showInternetErrorMessage();
      if (isAdministratorMode(args_)) {
        doUpdateInstallersJson();
        return false;
      }
    } else {
      state_.years.clear();
      state_.years.add(std::to_string(state_.fLocalInstallYear), true);
      state_.fInstallerSettings.installerUrl = "installer.zip";
    }
  }
  // 16 (the year list control is filled once, in 17, with the years as the
  // command line leaves them ticked)
  refreshComboText();
  refreshDriveComboText();
  displayProgressBarGuiItems(false);
  settings_->SetVisible(true);
  results_->Hide();
  // 17
  if (applyYearAndDriveArguments(args_, state_)) {
    FillDriveList();
    refreshDriveComboText();
  }
  FillYearList();
  refreshComboText();
  if (shownWhileLoading) {
    // What the user clicked while the list was read and filled lands where
    // it was clicked: on the cancel picture, which keeps Start's place until
    // now.
    forms::Application::Instance().ProcessMessages();
    if (state_.fAllInstallationAborted) {
      log(kYearListCancelledText);
      return false;
    }
  }
  buttons_->ShowMain();
  // 18
  const bool unattended = state_.fAutomatikusInditas;
  const TStartMode mode = decideStartMode(state_);
  if (unattended && mode.showProxyScreen && unattendedRunCannotStart()) return false;
  if (mode.showProxyScreen) displayProxySettings();
  tmrAutoStart.SetInterval(static_cast<unsigned>(Timings().autoStartMs));
  tmrAutoStart.SetEnabled(mode.enableAutoStart);
  return true;
}

void TInstallerMainFrm::FormDestroy() {
  tmrAutoStart.Stop();
  // Closing the window ends the program, as the cancel picture ends the
  // run: a wait for the year list or a transfer ends as cancelled, no
  // further year starts, and an engine at work is left to finish (its
  // folder goes when it ends).
  state_.fAllInstallationAborted = true;
}

void TInstallerMainFrm::placeOnScreen() {
  // On a screen narrower than the window its close cross and Start, at its
  // right, stay in sight.
  CenterOnScreen(layout::KeepInSight::TopRight);
}

void TInstallerMainFrm::showWhileYearListLoads() {
  placeOnScreen();
  setProgressGui(kYearListLoadingText, 0);
  Show();
  forms::Application::Instance().ProcessMessages();
}

void TInstallerMainFrm::removeFoldersOfEndedEngines() {
  if (state_.fEngineHeldFolders.empty()) return;
  // Nothing is left to show; the wait happens without a window.
  Hide();
  bootstrap::removeFoldersOfEndedEngines(state_, *ui_, tempFolders_);
}

void TInstallerMainFrm::FillYearList() { settings_->FillYears(); }

void TInstallerMainFrm::FillDriveList() { settings_->FillDrives(); }

void TInstallerMainFrm::refreshComboText() { settings_->RefreshYearCaption(); }

void TInstallerMainFrm::refreshDriveComboText() { settings_->RefreshDriveCaptions(); }

void TInstallerMainFrm::tmrAutoStartTimer() {
  tmrAutoStart.Stop();
  if (state_.fAutomatikusInditas && state_.fInternetOk) btnStartClick();
}

void TInstallerMainFrm::btnStartClick() {
  // The run pumps messages: neither a second click nor the auto-start may
  // start another one inside it.
  tmrAutoStart.Stop();
  if (installRunning_) return;
  installRunning_ = true;
  struct RunningFlag {
    bool& flag;
    ~RunningFlag() { flag = false; }
  } running{installRunning_};
  const bool ran = startInstallFlow(*ctx_, settings_->DriveText(), [this](std::string_view question) {
    return MessageBoxW(Handle(), win::Widen(question).c_str(), win::Widen(Caption()).c_str(),
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
  });
  if (ran) {
    setFinishedGui();
    reportRemainingTempFiles(*ctx_);
  }
  // An unattended run ends here, also when it had nothing to install.
  if (state_.fAutomatikusInditas) {
    runExitCode_ = unattendedExitCode(state_.fInstallResults);
    forms::Application::Instance().Terminate();
  }
}

void TInstallerMainFrm::btnMegsemClick() {
  // A click queued on the picture before its grace began is no cancel either.
  if (!buttons_->Cancel().Enabled()) return;
  state_.fAllInstallationAborted = true;
  if (!state_.fElindultATelepites) Close();
}

void TInstallerMainFrm::btnCancelClick() {
  try {
    refreshComboText();
  } catch (...) {
  }
  Close();
}

void TInstallerMainFrm::displayProgressBarGuiItems(bool value) { progress_->SetVisible(value); }

void TInstallerMainFrm::adjustProgressBarGuiItems(std::string_view titleText, int percentage) {
  progress_->Show(titleText, percentage, ClientWidth());
}

void TInstallerMainFrm::setProgressGui(std::string_view titleText, int percentage) {
  // On the main screen the cancel picture sits beside Start; here it takes
  // Start's place.
  const bool cancelInPlace = buttons_->ShowCancelAlone();
  settings_->SetVisible(false);
  // After Start the cancel picture appears where Start was: it shows
  // disabled for its grace, so the second half of a double click on Start is
  // no cancel and an early click is seen not to take. (While the year list
  // loads, before any Start, it is a cancel at once.)
  if (!cancelInPlace && state_.fElindultATelepites) {
    buttons_->HoldCancel(true);
    tmrCancelGrace.SetInterval(static_cast<unsigned>(Timings().cancelGraceMs));
    tmrCancelGrace.Start();
  }
  adjustProgressBarGuiItems(titleText, percentage);
  displayProgressBarGuiItems(true);
  forms::Application::Instance().ProcessMessages();
}

void TInstallerMainFrm::setFinishedGui() {
  buttons_->ShowFinish();
  displayProgressBarGuiItems(false);
  results_->Show(state_.fInstallResults, buttons_->Top(), ClientWidth());
  forms::Application::Instance().ProcessMessages();
}

}  // namespace kv::bootstrap
