// The bootstrapper's one window, TInstallerMainFrm: it holds the state, owns
// the window's parts (title bar, year and drive choice, buttons, progress,
// results, log view, proxy fields; each a small unit with its own controls
// and layout), runs the start-up sequence and wires the clicks to the flow
// (command line, drives, installer list, per-year download, engine run,
// finished screen), which live in the plain units beside it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "BootstrapContext.h"
#include "EngineProcessWin.h"
#include "Form.h"
#include "InstallSettingsPanel.h"
#include "LogPanel.h"
#include "ProgressPanel.h"
#include "ProxyPanel.h"
#include "ResultPanel.h"
#include "TempFoldersWin.h"
#include "Timer.h"
#include "TitleBar.h"
#include "WindowButtons.h"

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

  // The buttons' work.
  void btnStartClick();
  void btnMegsemClick();
  void btnTovabbClick();
  void btnNextClick();
  void tmrAutoStartTimer();

  // The screens.
  // Centred on the work area; never with its right side (close cross,
  // Start) off it.
  void placeOnScreen();
  void setProgressGui(std::string_view titleText, int percentage);
  void adjustProgressBarGuiItems(std::string_view titleText, int percentage);
  void displayProgressBarGuiItems(bool value);
  void setFinishedGui();
  void displayProxySettings();
  void log(std::string_view s, bool addToCombo = false);
  void logError(std::string_view s, bool addToCombo = false);

  forms::Timer tmrAutoStart{"tmrAutoStart", 500};
  // Ends the cancel picture's grace (BootstrapTimings): it takes clicks again.
  forms::Timer tmrCancelGrace{"tmrCancelGrace", 500};

  // The proxy settings file beside the program.
  std::string getProxySettingsFn() const;
  // After the message loop: waits for an engine that a cancel left running
  // to end, and removes the temporary folder it held.
  void removeFoldersOfEndedEngines();
  // The process's exit code when FormCreate returned false.
  int StartupExitCode() const { return startupExitCode_; }
  // The process's exit code after the message loop: an unattended run that
  // installed nothing or failed a year ends with 1.
  int RunExitCode() const { return runExitCode_; }

  // The window's parts, for tests to look at.
  const TInstallSettingsPanel& InstallSettings() const { return *settings_; }
  TInstallSettingsPanel& InstallSettings() { return *settings_; }
  const TWindowButtons& Buttons() const { return *buttons_; }
  const TProgressPanel& Progress() const { return *progress_; }
  const TResultPanel& Results() const { return *results_; }
  const TLogPanel& LogView() const { return *logView_; }
  const TProxyPanel& Proxy() const { return *proxy_; }

 private:
  class TWindowUi;
  void BuildControls();
  // The state's lists and captions onto the main screen.
  void FillYearList();
  void FillDriveList();
  void refreshComboText();
  void refreshDriveComboText();
  void btnCancelClick();

  // The proxy screen, the offline mode, the self-relaunch and the
  // administrator mode (each in its own file beside this one).
  void loadProxySettings();
  void saveProxySettings();
  void showInternetErrorMessage();
  // An interactive start: the window with the progress display and the
  // cancel picture while the year list loads.
  void showWhileYearListLoads();
  void setProgressMode();
  bool startMyselfAnotherExename();
  void checkLocalOfflineInstall();
  void doUpdateInstallersJson();
  // Ends an unattended run that cannot start instead of leaving it waiting.
  bool unattendedRunCannotStart();
  int startupExitCode_ = 0;
  int runExitCode_ = 0;
  bool installRunning_ = false;  // a run started by Start or the auto-start

  TStrings args_;
  std::string selfPath_;
  TBootstrapState state_;
  std::unique_ptr<TWindowUi> ui_;
  std::unique_ptr<IWebUpdateClient> web_;
  TEngineProcessWin engine_;
  TTempFolderSystemWin tempFolders_;
  std::unique_ptr<TBootstrapContext> ctx_;

  // The window's parts over its background picture, which owns their
  // controls; made in this order, which is also the order in which they lie
  // on each other (the earlier above).
  std::unique_ptr<TTitleBar> titleBar_;
  std::unique_ptr<TInstallSettingsPanel> settings_;
  std::unique_ptr<TWindowButtons> buttons_;
  std::unique_ptr<TProgressPanel> progress_;
  std::unique_ptr<TResultPanel> results_;
  std::unique_ptr<TLogPanel> logView_;
  std::unique_ptr<TProxyPanel> proxy_;
};

}  // namespace kv::bootstrap
