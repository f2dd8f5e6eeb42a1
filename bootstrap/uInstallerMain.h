// The bootstrapper's one window, TInstallerMainFrm: it holds the state, builds
// the controls, runs the start-up sequence and wires the clicks to the flow
// (command line, drives, installer list, per-year download, engine run,
// finished screen), which live in the plain units beside it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BootstrapContext.h"
#include "CheckListBox.h"
#include "EngineProcessWin.h"
#include "Form.h"
#include "PictureControl.h"
#include "StdControls.h"
#include "TempFoldersWin.h"
#include "Timer.h"

namespace kv::bootstrap {

class TInstallerMainFrm : public forms::Form {
 public:
  // `args` as the program got them (item 0 as typed, so possibly a bare
  // name); `selfPath` the running program's full path, which decides the
  // offline folder, the self-relaunch, the start drive and the proxy
  // settings file.
  TInstallerMainFrm(TStrings args, std::string selfPath, std::unique_ptr<IWebUpdateClient> web);
  ~TInstallerMainFrm() override;

  // The start-up sequence; false when the process is to end at once (the
  // window is then not shown).
  bool FormCreate();
  void FormDestroy();

  TBootstrapState& State() { return state_; }
  TBootstrapContext& Context() { return *ctx_; }

  // The system tick count in milliseconds; tests replace it.
  std::function<std::uint32_t()> TickCount = [] { return static_cast<std::uint32_t>(GetTickCount()); };

  // Event handlers.
  void btnStartClick();
  void btnMegsemClick();
  void btnBefejezesClick();
  void btnCancelClick();
  void imgCloseButtonInTitleClick();
  void imgComboButtonClick();
  void imgComboButton2Click();
  void ldDriveClick();
  void clbComboClickCheck();
  void tmrAutoStartTimer();

  // The progress display and screens.
  void setProgressGui(std::string_view titleText, int percentage);
  void adjustProgressBarGuiItems(std::string_view titleText, int percentage);
  void displayProgressBarGuiItems(bool value);
  void displayInstallSettingsGuiItems(bool value);
  void setFinishedGui();
  void refreshComboText();
  void refreshDriveComboText();
  void hideAllButtons();
  void resetButtons();
  void log(std::string_view s, bool addToCombo = false);
  void logError(std::string_view s, bool addToCombo = false);

  forms::Timer tmrAutoStart{"tmrAutoStart", 500};

  // The proxy screen and the settings file beside the program.
  std::string getProxySettingsFn() const;
  void loadProxySettings();
  void saveProxySettings();
  void displayProxySettings();
  void proxyParentRedirect();
  void displayProxySettingsGuiItems(bool b);
  void setProxyCheckImagesVisibility(bool b);
  void lProxyServerEnableClick();
  void lProxySimpleAuthenticationClick();
  void btnTovabbClick();
  void showInternetErrorMessage();
  // An interactive start: the window with the progress display and the
  // cancel picture while the year list loads.
  void showWhileYearListLoads();
  void btnNextClick();
  void setProgressMode();
  // Lays a tick picture over its hidden check box: same left, 2 pixels
  // lower, 18 x 18.
  static void setcheckBoxImagePosition(const forms::CheckBox& box, TPicture& picture);
  // After the message loop: waits for an engine that a cancel left running
  // to end, and removes the temporary folder it held.
  void removeFoldersOfEndedEngines();
  // The process's exit code when FormCreate returned false.
  int StartupExitCode() const { return startupExitCode_; }
  // The process's exit code after the message loop: an unattended run that
  // installed nothing or failed a year ends with 1.
  int RunExitCode() const { return runExitCode_; }

 private:
  class TWindowUi;
  void BuildControls();
  void FillYearList();
  void FillDriveList();
  void hideDropDowns();

  // The proxy screen, the offline mode, the self-relaunch and the
  // administrator mode (each in its own file beside this one).
  void BuildProxyControls();
  bool startMyselfAnotherExename();
  void checkLocalOfflineInstall();
  void doUpdateInstallersJson();
  // Ends an unattended run that cannot start instead of leaving it waiting.
  bool unattendedRunCannotStart();
  int startupExitCode_ = 0;
  int runExitCode_ = 0;
  bool installRunning_ = false;  // a run started by Start or the auto-start
  std::uint32_t cancelShownAt_ = 0;  // when the cancel picture took Start's place
  bool proxyControlsRedirected_ = false;

  TStrings args_;
  std::string selfPath_;
  TBootstrapState state_;
  std::unique_ptr<TWindowUi> ui_;
  std::unique_ptr<IWebUpdateClient> web_;
  TEngineProcessWin engine_;
  TTempFolderSystemWin tempFolders_;
  std::unique_ptr<TBootstrapContext> ctx_;
  bool fMouseDown = false;
  int fMouseStartX = 0;
  int fMouseStartY = 0;
  std::vector<forms::Control*> resultControls_;

 public:
  // Controls (owned by the window through its children).
  TPicture* imgBackground = nullptr;
  TPicture* imgWindowTitle = nullptr;
  TPicture* imgCloseButtonInTitle = nullptr;
  forms::Label* lDesc = nullptr;
  forms::Label* lComboTitle = nullptr;
  TPicture* imgComboLeft = nullptr;
  TPicture* imgComboMiddle = nullptr;
  TPicture* imgComboButton = nullptr;
  forms::Label* lComboLabel = nullptr;
  forms::CheckListBox* clbCombo = nullptr;
  forms::Label* lInstallDrive = nullptr;
  TPicture* imgComboLeft2 = nullptr;
  TPicture* imgComboMiddle2 = nullptr;
  TPicture* imgComboButton2 = nullptr;
  forms::Label* lDriveComboText = nullptr;
  forms::ListBox* ldDrive = nullptr;
  TPicture* btnStart = nullptr;
  TPicture* btnMegsem = nullptr;
  TPicture* btnBefejezes = nullptr;
  TPicture* btnTovabb = nullptr;
  forms::Label* lProgressTitle = nullptr;
  forms::Label* lProgressValue = nullptr;
  TPicture* imgProgressBackground = nullptr;
  TPicture* imgProgressActive = nullptr;
  forms::Label* lINstallationFinishedTitle = nullptr;
  forms::Memo* sProgressMemo = nullptr;
  forms::Button* btnNext = nullptr;
  forms::Button* btnCancel = nullptr;
  // The proxy screen.
  forms::Label* lProxyServerName = nullptr;
  forms::Edit* edProxyServerName = nullptr;
  forms::Label* lProxyPort = nullptr;
  forms::Edit* nbProxyPort = nullptr;
  forms::Label* lProxyServerUserName = nullptr;
  forms::Edit* edProxyServerUserName = nullptr;
  forms::Label* lProxyServerPassword = nullptr;
  forms::Edit* edProxyServerPassword = nullptr;
  forms::CheckBox* cbProxyServerEnable = nullptr;
  forms::Label* lProxyServerEnable = nullptr;
  forms::CheckBox* cbProxySimpleAuthentication = nullptr;
  forms::Label* lProxySimpleAuthentication = nullptr;
  TPicture* imgProxyServerEnable_checked = nullptr;
  TPicture* imgProxyServerEnable_unchecked = nullptr;
  TPicture* imgProxySimpleAuthentication_checked = nullptr;
  TPicture* imgProxySimpleAuthentication_unchecked = nullptr;
};

// The program's one window.
extern TInstallerMainFrm* InstallerMainFrm;

}  // namespace kv::bootstrap
