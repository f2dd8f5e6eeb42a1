// The bootstrapper's one window, TInstallerMainFrm: it holds the state, builds
// the controls, runs the start-up sequence and wires the clicks to the flow
// (command line, drives, installer list, per-year download, engine run,
// finished screen), which live in the plain units beside it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BootstrapContext.h"
#include "EngineProcessWin.h"
#include "Form.h"
#include "PictureControl.h"
#include "StdControls.h"
#include "Timer.h"

namespace kv::bootstrap {

class TInstallerMainFrm : public forms::Form {
 public:
  // `args` as the program got them, item 0 the program itself.
  explicit TInstallerMainFrm(TStrings args, std::unique_ptr<IWebUpdateClient> web);
  ~TInstallerMainFrm() override;

  // The start-up sequence; false when the process is to end at once (the
  // window is then not shown).
  bool FormCreate();
  void FormDestroy();

  TBootstrapState& State() { return state_; }
  TBootstrapContext& Context() { return *ctx_; }

  // Event handlers.
  void btnStartClick();
  void btnMegsemClick();
  void btnBefejezesClick();
  void btnCancelClick();
  void imgCloseButtonInTitleClick();
  void imgComboButtonClick();
  void imgComboButton2Click();
  void ldDriveClick();
  void clbComboClickCheck(int index);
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

 private:
  class TWindowUi;
  void BuildControls();
  void FillYearList();
  void FillDriveList();
  void hideDropDowns();

  // Call points of the proxy screen, the offline mode and the administrator
  // mode, which this window does not have yet.
  bool startMyselfAnotherExename();
  void checkLocalOfflineInstall();
  void loadProxySettings();
  void showInternetErrorMessage();
  void displayProxySettings();
  void doUpdateInstallersJson();

  TStrings args_;
  TBootstrapState state_;
  std::unique_ptr<TWindowUi> ui_;
  std::unique_ptr<IWebUpdateClient> web_;
  TEngineProcessWin engine_;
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
  forms::ListBox* clbCombo = nullptr;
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
};

// The program's one window.
extern TInstallerMainFrm* InstallerMainFrm;

}  // namespace kv::bootstrap
