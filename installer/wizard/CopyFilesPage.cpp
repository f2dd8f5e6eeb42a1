#include "CopyFilesPage.h"

#include <windows.h>

#include <stdexcept>

#include "BackupDialogs.h"
#include "BackupWin.h"
#include "CustomControl.h"
#include "CustomizePage.h"
#include "ExtIniFiles.h"
#include "InstallKindPage.h"
#include "InstallRunLogs.h"
#include "InstallerScripts.h"
#include "MessDlgs.h"
#include "RunLockWaitDialog.h"
#include "SharedEngineCopy.h"
#include "StdControls.h"
#include "TargetPaths.h"
#include "TextEncoding.h"
#include "Win32Text.h"
#include "WizardPageList.h"
#include "WizardPagesLogic.h"
#include "main.h"
#include "w32Utils.h"

namespace kv::installer {

// ---- the web update's view ---------------------------------------------------------

class CopyFilesPage::WebView : public WebUpdateView {
 public:
  explicit WebView(CopyFilesPage& page) : page_(page) {
    timer_.OnTimer = [this] {
      if (page_.webUpdate_) page_.webUpdate_->TimerTick();
    };
  }
  void ShowStatus(const std::string& text) override { page_.progressStatusLabel_->SetText(text); }
  void ShowPackage(const std::string& sizeText, const std::string& doneText) override {
    page_.downloadPackagePathLabel_->SetText(page_.downloadPackagePathHint_);
    page_.downloadPackageSizeValue_->SetText(sizeText);
    // The bar and the count follow at the view's pace like every other
    // step: a package is no reason to repaint at once (a repaint of the bar
    // costs as much as a tenth of a small package's download).
    page_.CopyView().SetDone(doneText);
  }
  void ShowDone(const std::string& doneText) override { page_.CopyView().SetDone(doneText); }
  void ShowSpeed(const std::string& speedText) override { page_.downloadPackageSpeedValue_->SetText(speedText); }
  void SetProgressRange(std::int64_t maximum) override {
    page_.CopyView().SetRange(maximum);
    page_.CopyView().Show();
  }
  void SetProgressPosition(std::int64_t position) override { page_.CopyView().SetPosition(position); }
  void SetTimerOn(bool on) override { timer_.SetEnabled(on); }
  void Pump() override { page_.ProcessMessages(); }
  void ShowErrorDialog(const std::string& text) override {
    LangMessageDlg(text, mtError, {mbOK}, 0, Run().LanguageIndex);
  }
  void ReportError(const std::string& report) override { ApplicationEventsException(report, page_.form_); }
  std::optional<bool> ComponentChecked(const std::string& name) override {
    for (const auto& item : page_.form_.Page<pgCustomize>().Checklist().Items) {
      if (item.Caption == name) return item.Checked;
    }
    return std::nullopt;
  }

 private:
  CopyFilesPage& page_;
  // The window's `Timer`: the average speed once a second while packages
  // download. Its tick may pump messages; the pump never ticks it.
  forms::Timer timer_{"Timer", 1000};
};

CopyFilesPage::CopyFilesPage(TInstallerMainForm& form)
    : WizardPage(form), backupFile_(std::make_unique<TBackupFile>(WindowsBackupFileSystem())) {
  // A volume prompt asks the user; an unattended run answers it itself.
  UseStandardDialogs(*backupFile_);
  backupFile_->AskOkCancelDialog = [ask = backupFile_->AskOkCancelDialog,
                                    unattended = UnattendedDiskAnswer()](const std::string& prompt) {
    return Run().SilentMode ? unattended(prompt) : ask(prompt);
  };
}

CopyFilesPage::~CopyFilesPage() = default;

void CopyFilesPage::Build(forms::Panel& copy, int width) {
  copyLabel2_ = &copy.Add<forms::Label>("Label2");
  copyLabel2_->SetBounds(24, 60, width - 48, 16);
  progressInfoLabel_ = &copy.Add<forms::Label>("ProgressInfoLabel");
  progressInfoLabel_->SetBounds(24, 4, width - 48, 32);
  progressInfoLabel_->SetFitLines(true);
  progressStatusLabel_ = &copy.Add<forms::Label>("ProgressStatusLabel");
  progressStatusLabel_->SetBounds(24, 40, width - 48, 16);
  progressBar_ = &copy.Add<forms::ProgressBar>("ProgressBar");
  progressBar_->SetBounds(24, 80, width - 48, 18);
  copyLabel1_ = &copy.Add<forms::Label>("Label1");
  copyLabel1_->SetBounds(24, 102, 60, 16);
  copyLabel1_->SetVisible(false);
  gbDownloadStatistics_ = &copy.Add<forms::GroupBox>("gbDownloadStatistics");
  gbDownloadStatistics_->SetBounds(24, 130, width - 48, 110);
  gbDownloadStatistics_->SetVisible(false);
  auto statisticsLabel = [this](const char* name, int left, int top, int labelWidth) {
    forms::Label& label = gbDownloadStatistics_->Add<forms::Label>(name);
    label.SetBounds(left, top, labelWidth, 16);
    return &label;
  };
  downloadPackagePathLabel_ = statisticsLabel("DownloadPackagePathLabel", 12, 20, width - 72);
  downloadPackageSizeLabel_ = statisticsLabel("DownloadPackageSizeLabel", 12, 40, 180);
  downloadPackageDoneLabel_ = statisticsLabel("DownloadPackageDoneLabel", 12, 60, 180);
  downloadPackageSpeedLabel_ = statisticsLabel("DownloadPackageSpeedLabel", 12, 80, 180);
  downloadPackageSizeValue_ = statisticsLabel("DownloadPackageSizeKBLabel", 200, 40, 200);
  downloadPackageDoneValue_ = statisticsLabel("DownloadPackageDoneKBLabel", 200, 60, 200);
  downloadPackageSpeedValue_ = statisticsLabel("DownloadPackageSpeedKBLabel", 200, 80, 200);
}

WizardState& CopyFilesPage::St() const { return form_.State(); }

const InstallKindPage& CopyFilesPage::Kind() const { return form_.Page<pgInstallKind>(); }

void CopyFilesPage::Clear() { copyLabel2_->SetText(""); }

// ---- CopyProgress ---------------------------------------------------------------

void CopyFilesPage::ShowStatus(const std::string& text) { progressStatusLabel_->SetText(text); }
void CopyFilesPage::ShowPercent(const std::string& text) { CopyView().SetPercent(text); }
void CopyFilesPage::ShowFile(const std::string& text) { CopyView().SetFile(text); }
void CopyFilesPage::ProcessMessages() { CopyView().Pump(); }
void CopyFilesPage::ProcessMessagesNow() { CopyView().PumpNow(); }
CopyPageView& CopyFilesPage::CopyView() {
  if (!copyView_) {
    copyView_ = std::make_unique<CopyPageView>(*progressBar_, *copyLabel1_, *copyLabel2_, downloadPackageDoneValue_);
  }
  return *copyView_;
}
void CopyFilesPage::ShowErrorDialog(const std::string& text) {
  // The archive reader's errors end the step that restores: the run fails
  // once the archive has ended (the rest of it was never written), and the
  // error page names them, as it names every failure of the run.
  unpackErrors_.push_back(text);
}
void CopyFilesPage::Changed() {
  CopyPageView& view = CopyView();
  view.SetRange(Max());
  view.SetPosition(Position());
}

void CopyFilesPage::StepStarting(const std::string& label) {
  if (!label.empty()) form_.ShowDebugText(label);
  ProcessMessagesNow();
}

WebUpdate& CopyFilesPage::Web() {
  if (!webUpdate_) {
    webView_ = std::make_unique<WebView>(*this);
    webUpdate_ = std::make_unique<WebUpdate>(
        MakeWebUpdateSettings(form_.State().setup, downloadFilesText_, form_.State().proxy), *webView_);
    // The window's close box while a transfer waits asks the exit question
    // at once; Yes ends the transfer and then the run, No lets it go on.
    webUpdate_->Http().OnCancelCheck([this] { return form_.ConfirmCloseDuringTransfer(); });
  }
  // The client is made on the Install Type page: the proxy dialog may have
  // changed its values since, and the copy page reads its status text later.
  webUpdate_->Http().SetProxy(form_.State().proxy);
  webUpdate_->SetDownloadFilesText(downloadFilesText_);
  return *webUpdate_;
}

UnpackSettings CopyFilesPage::MakeUnpackSettings() const {
  const InstallKindPage& kind = form_.Page<pgInstallKind>();
  UnpackSettings settings;
  settings.Kind = kind.SelectedKindChoice();
  settings.CheckList = form_.Page<pgCustomize>().Checklist().Items;
  settings.CopyFilesText = copyFilesText_;
  settings.InstallDatPath = Run().InstallDatPath;
  settings.ProgramYear = kind.SelectedYearText();
  settings.WebUpdateKindOffered = form_.State().setup.webUpdateKindIndex != -1;
  return settings;
}

// ---- the page's work ------------------------------------------------------------

bool CopyFilesPage::Show(TExtIniFile& script) {
  try {
    // Nothing is read, made or undone while another run of the application
    // (or of its log) lives; this run's lock is held until the engine ends.
    if (!runLock_) {
      const RunState& run = Run();
      std::string logPath = run.UninstallLogPath;
      if (!run.UninstallMode) logPath = run.UninstallEnabled && !text::IsBlank(logPath) ? ExpandVariables(logPath) : "";
      runLock_ = TakeThisRunsLock(ExpandVariables("$ApplicationName$"), logPath, run.SilentMode,
                                  [this] { ProcessMessages(); });
    }
    if (Run().UninstallMode) {
      UninstallWork(script);
    } else {
      InstallWork(script);
    }
  } catch (...) {
    // The run ends on the error page: a close asked for meanwhile is dropped.
    form_.TakeHeldClose();
    throw;
  }
  if (form_.TakeHeldClose()) form_.HandleHeldClose();
  // The page's work ends on another page (Finish or error), which has set its own title.
  return false;
}

void CopyFilesPage::UninstallWork(TExtIniFile& script) {
  RunState& run = Run();
  WizardState& state = form_.State();
  form_.CancelButton().SetText(script.ReadString("Buttons", "CancelButton", "Cancel"));
  form_.CancelButton().SetEnabled(false);
  progressBar_->SetSmooth(script.ReadBool("Copy Files Page", "Smooth", false));
  progressInfoLabel_->SetText(ReadExpandedString(script, "Copy Files Page", "Info", ""));
  form_.BackButton().SetEnabled(false);
  form_.NextButton().SetEnabled(false);
  try {
    ShowStatus(kCollectingUninstallText);
    ProcessMessagesNow();
    state.uninstallActions.clear();
    // Read once: what is undone and what the log keeps come from the same
    // bytes. A log that cannot be read ends the run here, with nothing changed.
    std::string logBytes;
    const bool logThere = SystemUninstallLogFiles().Read(run.UninstallLogPath, logBytes);
    if (logThere) ReadUninstallLogBytes(state.uninstallActions, run.UninstallLogPath, logBytes);
    ShowStatus(kUninstallingText);
    ProcessMessagesNow();
    const bool nothingRecorded = state.uninstallActions.empty();
    const UninstallOutcome outcome = UninstallApplication(
        state.uninstallActions, run.UninstallLogPath,
        MachineUninstallScope(run.UninstallLogPath, [this] { ProcessMessages(); }), SystemUninstall(), *this,
        logThere ? std::optional<std::string_view>(logBytes) : std::nullopt);
    ReportUninstallLeftovers(outcome);
    // The last installation of any name takes the shared engine copy along.
    if (outcome.Failures.empty() && outcome.Kept.empty()) RemoveSharedEngineCopyWhenLast();
    if (run.SilentMode && nothingRecorded) {
      LogInstallerEvent("The uninstall log records nothing to remove: " + run.UninstallLogPath);
      run.SetExitCodeFailed();
    }
  } catch (...) {
    ClosingSteps(script);
    throw;
  }
  ClosingSteps(script);
}

void CopyFilesPage::ReportUninstallLeftovers(const UninstallOutcome& outcome) {
  for (const auto& note : outcome.Notes) LogInstallerEvent(note);
  if (outcome.Failures.empty()) return;
  // What stays is named in the event log always, to the user when one is
  // there; an unattended uninstallation that left something has failed.
  for (const auto& failure : outcome.Failures) LogInstallerEvent(UndoFailureEventText(failure));
  if (Run().SilentMode) {
    Run().SetExitCodeFailed();
    return;
  }
  // The engine's own texts are Hungarian whatever the script's language.
  const std::string application = ExpandVariables("$ApplicationName$");
  LangMessageDlg(UninstallLeftoversMessage(outcome.Failures, application.substr(0, application.find(';'))), mtWarning,
                 {mbOK}, 0, 11);
}

void CopyFilesPage::ClosingSteps(TExtIniFile& script) {
  // The error page's buttons and captions are its own.
  if (form_.CurrentPage() == pgErrorFinish) return;
  form_.CancelButton().SetEnabled(true);
  form_.CancelButton().SetText(script.ReadString("Buttons", "CloseButton", "Close"));
  form_.BackButton().SetEnabled(false);
  form_.NextButton().SetEnabled(false);
  form_.NextButtonClick();
}

void CopyFilesPage::InstallWork(TExtIniFile& script) {
  RunState& run = Run();
  WizardState& state = form_.State();
  const std::string s = "Copy Files Page";
  createFilelistText_ = script.ReadString(s, "CreateFilelist", "");
  copyFilesText_ = script.ReadString(s, "CopyFiles", "");
  registerComponentsText_ = script.ReadString(s, "RegisterComponents", "");
  updateSystemText_ = script.ReadString(s, "UpdateSystem", "");
  downloadFilesText_ = script.ReadString(s, "DownloadFiles", "");
  progressBar_->SetSmooth(script.ReadBool(s, "Smooth", false));
  form_.ShowTitle(ReadExpandedString(script, s, "Title", ""));
  form_.ShowDescription(ReadExpandedString(script, s, "Description", ""));
  progressInfoLabel_->SetText(ReadExpandedString(script, s, "Info", ""));
  gbDownloadStatistics_->SetText(script.ReadString(s, "WUStat.GroupHeader", ""));
  downloadPackagePathHint_ = script.ReadString(s, "WUStat.CurrentPackage", "") + " ";
  downloadPackagePathLabel_->SetText(downloadPackagePathHint_);
  downloadPackageSizeLabel_->SetText(script.ReadString(s, "WUStat.PackageSize", ""));
  downloadPackageDoneLabel_->SetText(script.ReadString(s, "WUStat.Downloaded", ""));
  downloadPackageSpeedLabel_->SetText(script.ReadString(s, "WUStat.AvgSpeed", ""));
  form_.CancelButton().SetText(script.ReadString("Buttons", "CancelButton", "Cancel"));
  form_.CancelButton().SetEnabled(false);

  // An unattended run that has already failed installs nothing.
  if (run.SilentMode && run.ExitCode != 0) {
    ClosingSteps(script);
    return;
  }
  form_.BackButton().SetEnabled(false);
  form_.NextButton().SetEnabled(false);

  if (form_.Page<pgInstallKind>().WebUpdateKindSelected()) {
    gbDownloadStatistics_->SetVisible(true);
    bool ok = Web().CheckPackagesOnServer(state.webUpdateBaseURL, state.plan.ComponentList);
    if (ok) {
      ok = Web().DownloadPackages(state.webUpdateBaseURL, state.plan.ComponentList);
      gbDownloadStatistics_->SetVisible(false);
    }
    if (!ok) {
      if (form_.ErrorMemoEmpty()) ApplicationEventsException(std::string(kDownloadCancelledText), form_);
      return;
    }
  }

  try {
    ShowStatus(createFilelistText_);
    Reset(FileListProgressMax(script, !state.plan.ComponentList.empty()));
    PlanSettings settings = form_.MakePlanSettings();
    settings.EntryDone = [this] {
      Step();
      ProcessMessages();
    };
    if (state.plan.ModuleList.empty()) {
      form_.RereadInstallModules(settings);
    }
    const ShortcutSettings shortcutSettings = form_.MakeShortcutSettings();
    state.registryList.clear();
    ReadRegistryEntries(state.plan.ModuleList, shortcutSettings, state.registryList);
    state.iconList.clear();
    ReadIcons(state.plan.ModuleList, shortcutSettings, state.iconList);
    ProcessMessagesNow();
    if (state.plan.ComponentList.empty()) state.plan.ReadComponents(run.SetupInfPath, settings, SystemFileProbe());
    FileListRun fileRun{state.setup.logErrorPath, state.lockedFiles,
                        run.DebugInfoEnabled ? &run.DebugInfoList : nullptr};
    const bool ok = state.plan.BuildFileList(settings, fileRun, SystemFileProbe());
    state.folderList = ReadFolders(run.SetupInfPath);
    state.fontList = ReadFonts(run.SetupInfPath);
    if (!ok) {
      ReportLockedFiles();
      return;
    }
    // A path beyond the system's limit is refused before anything is made.
    std::vector<std::string> files;
    for (const auto& file : state.plan.FileList) files.push_back(file.TargetFile);
    if (run.UninstallEnabled && !text::IsBlank(run.UninstallLogPath))
      files.push_back(ExpandVariables(run.UninstallLogPath));
    if (const auto tooLong = FirstTooLongTarget(files, state.folderList)) {
      // The folders the destination page made for it go again, deepest first.
      for (auto it = state.installActions.end(); it != state.installActions.begin();) {
        --it;
        if (it->Kind == InstallActionKind::MakeDir) RemoveDirectoryW(win::Widen(it->Text).c_str());
      }
      form_.EndRunWithError(TooLongTargetMessage(*tooLong));
      return;
    }
  } catch (const std::exception& error) {
    // Nothing is written yet: the error page ends the run, never the Finish page.
    form_.EndRunWithError(error.what());
    return;
  }

  state.installRun = MakeInstallRun();
  const InstallRunResult result = state.installRun->Run(*this);
  if (result.Failed()) {
    // The run has recorded what it put down; the error page is its end.
    ApplicationEventsException(result.Message(), form_);
    return;
  }
  ClosingSteps(script);
}

void CopyFilesPage::ReportLockedFiles() {
  WizardState& state = form_.State();
  std::vector<std::string> targets;
  for (const auto& file : state.plan.FileList) {
    if (file.Has(ffLocked)) targets.push_back(file.TargetFile);
  }
  state.webBrowserButtonVisible = true;
  state.webBrowserURL = LockedFilesArticleUrl();
  ApplicationEventsException(LockedFilesMessage(targets, state.webBrowserURL), form_);
}

KV_WIZARD_PAGE_MAKER(CopyFilesPage)

}  // namespace kv::installer
