// The engine's wizard window TInstallerMainForm: one window with fourteen
// notebook pages between a title band and a button bar. Its creation turns
// the command line, the script and the registry into the run (RunSetup); its
// first activation starts an unattended run, in which every page presses Next
// by itself; every error of the run ends on its error page; closing a
// finished run starts the programs that follow an installation.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CopyProgress.h"
#include "ErrorPage.h"
#include "EventHttpClient.h"
#include "CopyPageView.h"
#include "Form.h"
#include "InstallActions.h"
#include "InstallModules.h"
#include "InstallRun.h"
#include "InstallRunLogs.h"
#include "InstallSteps.h"
#include "RunSetup.h"
#include "Shortcuts.h"
#include "Timer.h"
#include "UninstallLog.h"
#include "WebUpdate.h"
#include "WizardPagesLogic.h"
#include "WizardPages.h"
#include "WizardShell.h"
#include "backup.h"

namespace kv::forms {
class Button;
class CheckBox;
class CheckListBox;
class ComboBox;
class Edit;
class GroupBox;
class Image;
class Label;
class ListBox;
class ListView;
class Memo;
class Notebook;
class Panel;
class ProgressBar;
}  // namespace kv::forms

namespace kv::installer {

class TExtIniFile;
class TStringsLabel;

class TInstallerMainForm : public forms::Form, public ErrorPageHost, public CopyProgress, public InstallRunView {
 public:
  TInstallerMainForm(std::vector<std::string> params, const StartupMachine& machine);
  ~TInstallerMainForm() override;

  void FormCreate();
  void FormActivate();
  void FormClose(forms::CloseAction& action);

  // ErrorPageHost
  void AddErrorMemoItem(const std::string& message) override;
  void ShowErrorPage() override;

  void NotebookPageChanged();
  void NextButtonClick();
  void BackButtonClick();
  void CancelButtonClick();
  void InformationButtonClick();

  // Page controls' events (the pages before copying).
  void cxInstallKindSelect();
  void cxInstallKindEnter();
  void cxProgramYearSelect();
  void eDestinationChange();
  void lvDestinationsSelectItem(int row, bool selected);
  void ChangeButtonClick();
  void clbComponentsClickCheck();
  void clbComponentsClick();
  void IconsListClick();
  void cbDoNotCreateIconsClick();
  void WebBrowserButtonClick();

  // CopyProgress: the copy page's bar, status and file labels.
  void ShowStatus(const std::string& text) override;
  void ShowPercent(const std::string& text) override;
  void ShowFile(const std::string& text) override;
  // Shows what changed and lets pending messages be processed, at most once
  // per copy-view period: the unpacking calls it for every block.
  void ProcessMessages() override;
  void ShowErrorDialog(const std::string& text) override;
  // Shows the progress as it stands and processes pending messages now.
  void ProcessMessagesNow();
  // InstallRunView: the step's label in the debug label (a step without one
  // leaves it), then pending messages.
  void StepStarting(const std::string& label) override;

 protected:
  void Changed() override;

 public:
  const WizardSetup& Setup() const { return setup_; }
  int CurrentPage() const;
  const EngineProxySettings& Proxy() const { return proxy_; }
  std::vector<std::string>& LockedFiles() { return lockedFiles_; }

 private:
  void BuildControls();
  void BuildPageControls();
  void BuildCopyPageControls();
  void ApplySetupToControls();
  // The page's own work; returns false when it ended the page handler early
  // (no common title step).
  bool RunPageWork(int page, TExtIniFile& script);
  void WelcomePageShow(TExtIniFile& script);
  bool InstallKindPageShow(TExtIniFile& script);
  void DestinationPageShow(TExtIniFile& script);
  bool CustomizePageShow(TExtIniFile& script);
  void CreateIconPageShow(TExtIniFile& script);
  void Question1PageShow();
  void SummaryPageShow(TExtIniFile& script);
  void CopyFilesPageShow(TExtIniFile& script);
  void UninstallCopyFilesPageShow(TExtIniFile& script);
  void ReportUninstallLeftovers(const UninstallOutcome& outcome);
  void CopyFilesClosingSteps(TExtIniFile& script);
  // The installing work of page 10 up to its closing steps.
  void InstallCopyFilesWork(TExtIniFile& script);
  // The run of steps after the file list: the database server, the install
  // steps, and the record steps the Finish page (or a failure) runs.
  std::unique_ptr<InstallRun> MakeInstallRun();
  StepFailure InstallDatabaseServer();
  StepFailure UnpackPackages();
  std::vector<InstallStep> RecordSteps();
  // Ends the run on the error page with the text; a run that began copying
  // is recorded for the uninstall first (once).
  void EndRunWithError(const std::string& message);
  // Takes a close asked for while page 10 worked (true when there was one),
  // and handles it now that the work returned.
  bool TakeHeldClose();
  void HandleHeldClose();
  void ReportLockedFiles();
  void FinishPageShow(TExtIniFile& script);
  void ErrorFinishPageShow(TExtIniFile& script);
  void StartFinishedRunPrograms();
  // Asks the window to close through its message loop.
  void RequestClose();
  std::string SelectedYearText() const;

  // Leave checks of Next; false keeps the page.
  bool LeaveInstallKindPage();
  bool LeaveDestinationPage(TExtIniFile& script);

  void FillDestinationList();
  void FillComponentChecklist();
  PlanSettings MakePlanSettings() const;
  // Reads the install modules again; the 2.5 server choice takes what the
  // reading decides only once the reading is complete.
  void RereadInstallModules(const PlanSettings& settings);
  ShortcutSettings MakeShortcutSettings() const;
  UnpackSettings MakeUnpackSettings() const;
  InstallKindChoice SelectedKindChoice() const;
  bool WebUpdateKindSelected() const;
  bool CustomKindSelected() const;
  bool WindowsSystemSelected() const;
  // The web update's transfers, made when the web-update kind first needs them.
  WebUpdate& Web();
  void ShowPlainError(const std::string& text);
  // The busy panel over a page's controls during a network step.
  void ShowBusyPanel(const std::vector<forms::Control*>& hidden, const std::string& caption, bool busy);

  std::vector<std::string> params_;
  const StartupMachine& machine_;
  WizardSetup setup_;
  PageSet visiblePages_;
  int firstPageIndex_ = 0;
  int lastPageIndex_ = 0;
  bool firstActivation_ = true;
  bool shortcutRedirected_ = false;
  bool nothingToUpdate_ = false;
  EngineProxySettings proxy_;
  // The second, event-driven client: it never starts a request; its
  // handlers only log (EventHttpClient.h).
  EventHttpClient httpClient_;
  std::vector<std::string> lockedFiles_;

  // Decided by the pages before copying, read by the copy page.
  InstallKindList kinds_;
  int rememberedKind_ = 0;           // the kind list's tag
  std::string rememberedDestination_;  // the destination box's hint
  std::string webUpdateBaseURL_;
  std::string firebirdServerFolder_;
  std::string firebird25Folder_;
  bool classicServer_ = false;
  bool freshInstall_ = false;
  bool writeDatabaseIni_ = false;
  bool installFirebird25_ = false;
  std::vector<DriveRow> driveRows_;
  BusyButtonStates busyButtons_;

  // The Customize page: the components' checklist and what they take.
  struct CustomizePage {
    ComponentChecklist checklist;  // behind the check boxes, read by the copy page
    forms::Label* infoLabel = nullptr;
    forms::CheckListBox* clbComponents = nullptr;
    forms::Panel* sizePanel = nullptr;
    forms::Label* downloadSizeLabel = nullptr;
    forms::Label* dnSizeLabel = nullptr;
    forms::Label* requiredSpaceLabel = nullptr;
    forms::Label* rqSpaceLabel = nullptr;
    forms::Label* availableSpaceLabel = nullptr;
    forms::Label* avSpaceLabel = nullptr;
    forms::Panel* infoPanel = nullptr;
    TStringsLabel* slCustomize = nullptr;
  } customize_;
  // The shortcut page: the folder name and the shortcuts to make.
  struct IconPage {
    forms::Label* infoLabel = nullptr;
    forms::Edit* eIcon = nullptr;
    forms::ListBox* iconsList = nullptr;
    forms::CheckBox* cbDoNotCreateIcons = nullptr;
  } icons_;

  // The lists of the run.
  InstallPlan plan_;
  std::vector<TIconRecord> iconList_;
  std::vector<TRegistryRecord> registryList_;
  std::vector<std::string> folderList_;
  std::vector<TFontRecord> fontList_;
  InstallActionList installActions_;
  UninstallActionList uninstallActions_;
  std::unique_ptr<TBackupFile> backupFile_;
  // The copy page's controls as the web update's transfers use them.
  class WebView : public WebUpdateView {
   public:
    explicit WebView(TInstallerMainForm& form);
    void ShowStatus(const std::string& text) override;
    void ShowPackage(const std::string& sizeText, const std::string& doneText) override;
    void ShowDone(const std::string& doneText) override;
    void ShowSpeed(const std::string& speedText) override;
    void SetProgressRange(std::int64_t maximum) override;
    void SetProgressPosition(std::int64_t position) override;
    void SetTimerOn(bool on) override;
    void Pump() override;
    void ShowErrorDialog(const std::string& text) override;
    void ReportError(const std::string& report) override;
    std::optional<bool> ComponentChecked(const std::string& name) override;

   private:
    TInstallerMainForm& form_;
    // The window's `Timer`: the average speed once a second while packages
    // download. Its tick may pump messages; the pump never ticks it.
    forms::Timer timer_{"Timer", 1000};
  };
  std::unique_ptr<WebView> webView_;
  // The copy page's bar and value labels, made with their first use.
  std::unique_ptr<CopyPageView> copyView_;
  CopyPageView& CopyView();
  std::unique_ptr<WebUpdate> webUpdate_;
  bool installerUpdateRequired_ = false;

  // The copy page's texts from the script.
  std::string createFilelistText_, copyFilesText_, registerComponentsText_, updateSystemText_, downloadFilesText_;
  // The archive errors of this run's unpacking, shown or not.
  std::vector<std::string> unpackErrors_;
  // The installing run, made once the file list stands.
  std::unique_ptr<InstallRun> installRun_;
  bool webBrowserButtonVisible_ = false;
  std::string webBrowserURL_;

  forms::Panel* topPanel_ = nullptr;
  forms::Label* installTitleLabel_ = nullptr;
  forms::Label* installDescriptionLabel_ = nullptr;
  forms::Notebook* notebook_ = nullptr;
  forms::Panel* bottomPanel_ = nullptr;
  forms::Panel* processingPanel_ = nullptr;
  forms::Button* backButton_ = nullptr;
  forms::Button* nextButton_ = nullptr;
  forms::Button* cancelButton_ = nullptr;
  forms::Button* informationButton_ = nullptr;
  forms::Label* buildInfoLabel_ = nullptr;
  forms::Label* debugLabel_ = nullptr;
  forms::Label* copyLabel2_ = nullptr;
  forms::Memo* errorFinishMemo_ = nullptr;
  forms::Edit* eDestination_ = nullptr;
  forms::ComboBox* cxProgramYear_ = nullptr;
  forms::ComboBox* cxInstallKind_ = nullptr;
  forms::CheckBox* cbInstallFirebird40_ = nullptr;
  forms::Image* welcomeImage_ = nullptr;

  TStringsLabel* slWelcome_ = nullptr;
  forms::Label* installKindInfoLabel_ = nullptr;
  forms::Label* programYearLabel_ = nullptr;
  forms::Label* opSystemLabel_ = nullptr;
  forms::ComboBox* cxOpSystem_ = nullptr;
  forms::Button* proxySettingsButton_ = nullptr;
  forms::Panel* installKindPanel_ = nullptr;
  TStringsLabel* slInstallKind_ = nullptr;
  forms::Label* destinationInfoLabel_ = nullptr;
  forms::Button* changeButton_ = nullptr;
  forms::Label* destinationListLabel_ = nullptr;
  forms::ListView* lvDestinations_ = nullptr;
  forms::CheckBox* needMorvelIcon_ = nullptr;
  forms::Label* summaryInfoLabel_ = nullptr;
  forms::Memo* summaryMemo_ = nullptr;
  forms::Label* summaryNextLabel_ = nullptr;
  forms::Edit* eUserName_ = nullptr;
  forms::Edit* eUserOrg_ = nullptr;
  forms::Edit* eUserSerial_ = nullptr;
  forms::Label* progressInfoLabel_ = nullptr;
  forms::Label* progressStatusLabel_ = nullptr;
  forms::ProgressBar* progressBar_ = nullptr;
  forms::Label* copyLabel1_ = nullptr;
  forms::GroupBox* gbDownloadStatistics_ = nullptr;
  forms::Label* downloadPackagePathLabel_ = nullptr;
  std::string downloadPackagePathHint_;  // the heading and a blank
  forms::Label* downloadPackageSizeLabel_ = nullptr;
  forms::Label* downloadPackageDoneLabel_ = nullptr;
  forms::Label* downloadPackageSpeedLabel_ = nullptr;
  forms::Label* downloadPackageSizeValue_ = nullptr;
  forms::Label* downloadPackageDoneValue_ = nullptr;
  forms::Label* downloadPackageSpeedValue_ = nullptr;
  forms::Label* finishedLabel_ = nullptr;
  forms::Label* errorFinishInfoLabel_ = nullptr;
  forms::Button* webBrowserButton_ = nullptr;
  forms::Label* processingLabel_ = nullptr;
};

// The wizard while it exists; the application-wide handler reaches it here.
extern TInstallerMainForm* InstallerMainForm;

// Unit initialisation: the script beside the program, an empty debug list.
// The engine's dates and numbers always use the fixed Hungarian settings
// (DelphiFormat), so no process-wide locale needs overwriting.
void InitInstallerGlobals();

// The application's idle handler: the short date format stays "yyyy.MM.dd"
// whatever the system's regional settings do. Returns true: nothing to redo.
bool KeepShortDateFormat();

}  // namespace kv::installer
