// The wizard's last pages: the copy page that runs the installation (or the
// uninstallation) step by step, the read-me page, the finish page that
// records the run for a later uninstall, and the error page that ends a
// failed run. The steps themselves live in their own units.
#include <windows.h>
#include <shellapi.h>

#include <stdexcept>

#include "Application.h"
#include "BackupWin.h"
#include "CustomControl.h"
#include "ExtIniFiles.h"
#include "FBInstall.h"
#include "IBFBFuncs.h"
#include "InstallerScripts.h"
#include "InstallerUtils.h"
#include "OSVersion.h"
#include "StdControls.h"
#include "TextEncoding.h"
#include "Win32Text.h"
#include "WizardShell.h"
#include "MessDlgs.h"
#include "main.h"
#include "w32Utils.h"

// windows.h maps these to their W forms; the engine's steps keep their names.
#ifdef SetFileAttributes
#undef SetFileAttributes
#endif
#ifdef CopyFile
#undef CopyFile
#endif

namespace kv::installer {

namespace {

constexpr const char* kUninstallLogNotWrittenText =
    "Az elt\xC3\xA1vol\xC3\xADt\xC3\xA1si napl\xC3\xB3 nem \xC3\xADrhat\xC3\xB3: ";

std::string RunningProgramPath() {
  wchar_t path[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  return win::Narrow(std::wstring(path, length));
}

}  // namespace

// ---- CopyProgress ---------------------------------------------------------------

void TInstallerMainForm::ShowStatus(const std::string& text) { progressStatusLabel_->SetText(text); }
void TInstallerMainForm::ShowPercent(const std::string& text) { CopyView().SetPercent(text); }
void TInstallerMainForm::ShowFile(const std::string& text) { CopyView().SetFile(text); }
void TInstallerMainForm::ProcessMessages() { CopyView().Pump(); }
void TInstallerMainForm::ProcessMessagesNow() { CopyView().PumpNow(); }
CopyPageView& TInstallerMainForm::CopyView() {
  if (!copyView_) {
    copyView_ = std::make_unique<CopyPageView>(*progressBar_, *copyLabel1_, *copyLabel2_, downloadPackageDoneValue_);
  }
  return *copyView_;
}
void TInstallerMainForm::ShowErrorDialog(const std::string& text) {
  // The archive reader's errors use the standard dialog; nobody answers one
  // in an unattended run, so it goes to the event log there. Either way the
  // run fails once the unpacking has ended: the rest of that archive was
  // never written.
  unpackErrors_.push_back(text);
  if (Run().SilentMode) {
    LogInstallerEvent(text);
    return;
  }
  MessageBoxW(Handle(), win::Widen(text).c_str(), win::Widen(Caption()).c_str(), MB_ICONERROR | MB_OK);
}
void TInstallerMainForm::Changed() {
  CopyPageView& view = CopyView();
  view.SetRange(Max());
  view.SetPosition(Position());
}

// ---- the web update's view ---------------------------------------------------------

void TInstallerMainForm::WebView::ShowStatus(const std::string& text) { form_.progressStatusLabel_->SetText(text); }
void TInstallerMainForm::WebView::ShowPackage(const std::string& sizeText, const std::string& doneText) {
  form_.downloadPackagePathLabel_->SetText(form_.downloadPackagePathHint_);
  form_.downloadPackageSizeValue_->SetText(sizeText);
  form_.CopyView().SetDone(doneText);
  form_.CopyView().Show();
}
void TInstallerMainForm::WebView::ShowDone(const std::string& doneText) { form_.CopyView().SetDone(doneText); }
void TInstallerMainForm::WebView::ShowSpeed(const std::string& speedText) {
  form_.downloadPackageSpeedValue_->SetText(speedText);
}
void TInstallerMainForm::WebView::SetProgressRange(std::int64_t maximum) {
  form_.CopyView().SetRange(maximum);
  form_.CopyView().Show();
}
void TInstallerMainForm::WebView::SetProgressPosition(std::int64_t position) {
  form_.CopyView().SetPosition(position);
}
TInstallerMainForm::WebView::WebView(TInstallerMainForm& form) : form_(form) {
  timer_.OnTimer = [this] {
    if (form_.webUpdate_) form_.webUpdate_->TimerTick();
  };
}
void TInstallerMainForm::WebView::SetTimerOn(bool on) { timer_.SetEnabled(on); }
void TInstallerMainForm::WebView::Pump() { form_.ProcessMessages(); }
void TInstallerMainForm::WebView::ShowErrorDialog(const std::string& text) {
  LangMessageDlg(text, mtError, {mbOK}, 0, Run().LanguageIndex);
}
void TInstallerMainForm::WebView::ReportError(const std::string& report) {
  ApplicationEventsException(report, form_);
}
std::optional<bool> TInstallerMainForm::WebView::ComponentChecked(const std::string& name) {
  for (const auto& item : form_.customize_.checklist.Items) {
    if (item.Caption == name) return item.Checked;
  }
  return std::nullopt;
}

WebUpdate& TInstallerMainForm::Web() {
  if (!webUpdate_) {
    webView_ = std::make_unique<WebView>(*this);
    webUpdate_ = std::make_unique<WebUpdate>(MakeWebUpdateSettings(setup_, downloadFilesText_, proxy_), *webView_);
    // The window's close box while a transfer waits is the user's cancel:
    // the transfer ends at once, and the close is then handled as usual.
    webUpdate_->Http().OnCancelCheck(
        [this] { return !Run().SilentMode && Modal() && GetModalResult() != forms::mrNone; });
  }
  // The client is made on the Install Type page: the proxy dialog may have
  // changed its values since, and the copy page reads its status text later.
  webUpdate_->Http().SetProxy(proxy_);
  webUpdate_->SetDownloadFilesText(downloadFilesText_);
  return *webUpdate_;
}

void TInstallerMainForm::ShowPlainError(const std::string& text) {
  MessageBoxW(Handle(), win::Widen(text).c_str(), win::Widen(Caption()).c_str(), MB_ICONERROR | MB_OK);
}

UnpackSettings TInstallerMainForm::MakeUnpackSettings() const {
  UnpackSettings settings;
  settings.Kind = SelectedKindChoice();
  settings.CheckList = customize_.checklist.Items;
  settings.CopyFilesText = copyFilesText_;
  settings.InstallDatPath = Run().InstallDatPath;
  settings.ProgramYear = SelectedYearText();
  settings.WebUpdateKindOffered = setup_.webUpdateKindIndex != -1;
  return settings;
}

// ---- page 10 ----------------------------------------------------------------------

void TInstallerMainForm::UninstallCopyFilesPageShow(TExtIniFile& script) {
  RunState& run = Run();
  cancelButton_->SetText(script.ReadString("Buttons", "CancelButton", "Cancel"));
  cancelButton_->SetEnabled(false);
  progressBar_->SetSmooth(script.ReadBool("Copy Files Page", "Smooth", false));
  progressInfoLabel_->SetText(ReadExpandedString(script, "Copy Files Page", "Info", ""));
  backButton_->SetEnabled(false);
  nextButton_->SetEnabled(false);
  try {
    ShowStatus(kCollectingUninstallText);
    ProcessMessagesNow();
    uninstallActions_.clear();
    ReadUninstallLog(uninstallActions_, run.UninstallLogPath);
    ShowStatus(kUninstallingText);
    ProcessMessagesNow();
    const bool nothingRecorded = uninstallActions_.empty();
    const UninstallOutcome outcome = UninstallApplication(
        uninstallActions_, run.UninstallLogPath, MachineUninstallScope(run.UninstallLogPath), SystemUninstall(), *this);
    ReportUninstallLeftovers(outcome);
    if (run.SilentMode && nothingRecorded) {
      LogInstallerEvent("The uninstall log records nothing to remove: " + run.UninstallLogPath);
      run.SetExitCodeFailed();
    }
  } catch (...) {
    CopyFilesClosingSteps(script);
    throw;
  }
  CopyFilesClosingSteps(script);
}

void TInstallerMainForm::ReportUninstallLeftovers(const UninstallOutcome& outcome) {
  if (outcome.Failures.empty()) return;
  // What stays is named in the event log always, to the user when one is
  // there; an unattended uninstallation that left something has failed.
  for (const auto& failure : outcome.Failures) LogInstallerEvent(UndoFailureEventText(failure));
  if (Run().SilentMode) {
    Run().SetExitCodeFailed();
    return;
  }
  // The engine's own texts are Hungarian whatever the script's language.
  LangMessageDlg(UninstallLeftoversMessage(outcome.Failures), mtWarning, {mbOK}, 0, 11);
}

void TInstallerMainForm::CopyFilesClosingSteps(TExtIniFile& script) {
  // The error page's buttons and captions are its own.
  if (CurrentPage() == pgErrorFinish) return;
  cancelButton_->SetEnabled(true);
  cancelButton_->SetText(script.ReadString("Buttons", "CloseButton", "Close"));
  backButton_->SetEnabled(false);
  nextButton_->SetEnabled(false);
  NextButtonClick();
}

void TInstallerMainForm::CopyFilesPageShow(TExtIniFile& script) {
  try {
    if (Run().UninstallMode) {
      UninstallCopyFilesPageShow(script);
    } else {
      InstallCopyFilesWork(script);
    }
  } catch (...) {
    // The run ends on the error page: a close asked for meanwhile is dropped.
    TakeHeldClose();
    throw;
  }
  if (TakeHeldClose()) HandleHeldClose();
}

bool TInstallerMainForm::TakeHeldClose() {
  // The window's close box while the page works (its steps pump messages):
  // the modal window only notes the request, and its loop would take it
  // once the work returns, whatever page that left. It is taken here instead.
  if (Run().SilentMode || !Modal() || GetModalResult() == forms::mrNone) return false;
  SetModalResult(forms::mrNone);
  return true;
}

void TInstallerMainForm::HandleHeldClose() {
  // The Finish and error pages end the run themselves: a close the user asked
  // for before they came neither closes them nor starts the finished run's
  // programs. On any other page it is the usual close (the exit question).
  const int page = CurrentPage();
  if (page == pgFinished || page == pgErrorFinish || Run().InstallFinished) return;
  Close();
}

void TInstallerMainForm::InstallCopyFilesWork(TExtIniFile& script) {
  RunState& run = Run();
  const std::string s = "Copy Files Page";
  createFilelistText_ = script.ReadString(s, "CreateFilelist", "");
  copyFilesText_ = script.ReadString(s, "CopyFiles", "");
  registerComponentsText_ = script.ReadString(s, "RegisterComponents", "");
  updateSystemText_ = script.ReadString(s, "UpdateSystem", "");
  downloadFilesText_ = script.ReadString(s, "DownloadFiles", "");
  progressBar_->SetSmooth(script.ReadBool(s, "Smooth", false));
  installTitleLabel_->SetText(ReadExpandedString(script, s, "Title", ""));
  installDescriptionLabel_->SetText(ReadExpandedString(script, s, "Description", ""));
  progressInfoLabel_->SetText(ReadExpandedString(script, s, "Info", ""));
  gbDownloadStatistics_->SetText(script.ReadString(s, "WUStat.GroupHeader", ""));
  downloadPackagePathHint_ = script.ReadString(s, "WUStat.CurrentPackage", "") + " ";
  downloadPackagePathLabel_->SetText(downloadPackagePathHint_);
  downloadPackageSizeLabel_->SetText(script.ReadString(s, "WUStat.PackageSize", ""));
  downloadPackageDoneLabel_->SetText(script.ReadString(s, "WUStat.Downloaded", ""));
  downloadPackageSpeedLabel_->SetText(script.ReadString(s, "WUStat.AvgSpeed", ""));
  cancelButton_->SetText(script.ReadString("Buttons", "CancelButton", "Cancel"));
  cancelButton_->SetEnabled(false);

  // An unattended run that has already failed installs nothing.
  if (run.SilentMode && run.ExitCode != 0) {
    CopyFilesClosingSteps(script);
    return;
  }
  backButton_->SetEnabled(false);
  nextButton_->SetEnabled(false);

  if (WebUpdateKindSelected()) {
    gbDownloadStatistics_->SetVisible(true);
    bool ok = Web().CheckPackagesOnServer(webUpdateBaseURL_, plan_.ComponentList);
    if (ok) {
      ok = Web().DownloadPackages(webUpdateBaseURL_, plan_.ComponentList);
      gbDownloadStatistics_->SetVisible(false);
    }
    if (!ok) {
      if (errorFinishMemo_->Text().empty()) {
        ApplicationEventsException(std::string(kDownloadCancelledText), *this);
      }
      return;
    }
  }

  try {
    ShowStatus(createFilelistText_);
    Reset(FileListProgressMax(script, !plan_.ComponentList.empty()));
    PlanSettings settings = MakePlanSettings();
    settings.EntryDone = [this] {
      Step();
      ProcessMessages();
    };
    if (plan_.ModuleList.empty()) {
      RereadInstallModules(settings);
    }
    const ShortcutSettings shortcutSettings = MakeShortcutSettings();
    registryList_.clear();
    ReadRegistryEntries(plan_.ModuleList, shortcutSettings, registryList_);
    iconList_.clear();
    ReadIcons(plan_.ModuleList, shortcutSettings, iconList_);
    ProcessMessagesNow();
    if (plan_.ComponentList.empty()) plan_.ReadComponents(run.SetupInfPath, settings, SystemFileProbe());
    FileListRun fileRun{setup_.logErrorPath, lockedFiles_, run.DebugInfoEnabled ? &run.DebugInfoList : nullptr};
    const bool ok = plan_.BuildFileList(settings, fileRun, SystemFileProbe());
    folderList_ = ReadFolders(run.SetupInfPath);
    fontList_ = ReadFonts(run.SetupInfPath);
    if (!ok) {
      ReportLockedFiles();
      return;
    }
  } catch (const std::exception& error) {
    // Nothing is written yet: the error page ends the run, never the Finish page.
    EndRunWithError(error.what());
    return;
  }

  installRun_ = MakeInstallRun();
  const InstallRunResult result = installRun_->Run(*this);
  if (result.Failed()) {
    // The run has recorded what it put down; the error page is its end.
    ApplicationEventsException(result.Message(), *this);
    return;
  }
  CopyFilesClosingSteps(script);
}

void TInstallerMainForm::StepStarting(const std::string& label) {
  if (!label.empty()) debugLabel_->SetText(label);
  ProcessMessagesNow();
}

void TInstallerMainForm::EndRunWithError(const std::string& message) {
  std::string text = message;
  if (installRun_) {
    for (const std::string& error : installRun_->Record(*this).Errors) text += "\r\n" + error;
  }
  ApplicationEventsException(text, *this);
}

std::unique_ptr<InstallRun> TInstallerMainForm::MakeInstallRun() {
  RunState& run = Run();
  std::vector<InstallStep> steps;
  steps.push_back({"", [this] { return InstallDatabaseServer(); }});
  steps.push_back({"UpdateFilesAsNeccessary", [this] { return UnpackPackages(); }});
  steps.push_back({"SetFileAttributes", [this] {
                     SetFileAttributes(plan_.FileList, SystemFileProbe());
                     return StepFailure();
                   }});
  steps.push_back({"CreateIcons", [this] {
                     IconChoices choices;
                     choices.DoNotCreateIcons = icons_.cbDoNotCreateIcons->Checked();
                     choices.NeedMORVELIcon = needMorvelIcon_->Checked();
                     CreateIcons(iconList_, plan_.ModuleList, choices, SystemShortcuts(), installActions_, *this);
                     return StepFailure();
                   }});
  steps.push_back({"UpdateRegistry", [this] {
                     return UpdateRegistry(registryList_, plan_.FileList, GetOSVersion(), SystemRegistryAccess(),
                                           installActions_, *this, registerComponentsText_);
                   }});
  steps.push_back({"CreateInstallLogFile", [this, &run] {
                     CreateInstallLogFile(run.SetupInfPath, delphi::NowLocal(), *this, updateSystemText_);
                     return StepFailure();
                   }});
  const InstallStepsSystem system = SystemInstallSteps([this] { ProcessMessages(); });
  steps.push_back({"CreateAdditionalFolders", [this, system] {
                     CreateAdditionalFolders(folderList_, system, installActions_);
                     return StepFailure();
                   }});
  steps.push_back({"InstallNewFonts", [this, system] {
                     InstallNewFonts(fontList_, system);
                     return StepFailure();
                   }});
  if (cxOpSystem_->ItemCount() > 0 && cxOpSystem_->ItemIndex() == 0) {
    steps.push_back({"KelvoraIniUpdate", [this] {
                       KelvoraIniUpdate(freshInstall_, writeDatabaseIni_);
                       return StepFailure();
                     }});
  }
  steps.push_back({"ExecuteExternalInstallerFiles", [this, system] {
                     firebird25Folder_ = ExpandVariables(IsWow64() && FirebirdIs64Bit()
                                                             ? "$ProgramFilesFolder64$\\Firebird\\Firebird_2_5"
                                                             : "$ProgramFilesFolder$\\Firebird\\Firebird_2_5");
                     ExecuteExternalInstallerFiles(plan_.FileList, system, *this);
                     return StepFailure();
                   }});
  steps.push_back({"AlterFBWindowsService", [this] {
                     const std::string folder = firebird25Folder_ + "\\";
                     if (LocalFileExists(firebird25Folder_ + "\\bin\\fbserver.exe")) {
                       AlterFBWindowsService("FirebirdGuardianDefaultInstance", "fbguard.exe", folder);
                       AlterFBWindowsService("FirebirdServerDefaultInstance", "fbserver.exe", folder);
                     } else if (LocalFileExists(firebird25Folder_ + "\\bin\\fb_inet_server.exe")) {
                       AlterFBWindowsService("FirebirdServerDefaultInstance", "fb_inet_server.exe", folder);
                     }
                     return StepFailure();
                   }});
  steps.push_back({"Done all.", [] { return StepFailure(); }});
  return std::make_unique<InstallRun>(std::move(steps), RecordSteps());
}

std::vector<InstallStep> TInstallerMainForm::RecordSteps() {
  RunState& run = Run();
  std::vector<InstallStep> steps;
  if (run.UninstallMode || !run.UninstallEnabled) return steps;
  // A script that names no uninstall log keeps none: nothing to write.
  if (!text::IsBlank(run.UninstallLogPath)) {
    steps.push_back({"", [this, &run]() -> StepFailure {
                       const std::string log = ExpandVariables(run.UninstallLogPath);
                       if (WriteUninstallLog(installActions_, log, true)) return std::nullopt;
                       return kUninstallLogNotWrittenText + log;
                     }});
  }
  // The uninstall entry starts this copy of the engine, which reads this
  // copy of the script: without them nothing the run wrote can be removed.
  steps.push_back({"", [] {
                     return PlaceFileCopy(RunningProgramPath(),
                                          ExpandVariables("$CommonFilesFolder$\\Brindlecor Shared\\setup.exe"));
                   }});
  steps.push_back({"", [] {
                     return PlaceFileCopy(
                         FolderPartOf(RunningProgramPath()) + "setup.inf",
                         ExpandVariables("$CommonFilesFolder$\\Brindlecor Shared\\$ApplicationName$\\setup.inf"));
                   }});
  return steps;
}

StepFailure TInstallerMainForm::UnpackPackages() {
  const std::string packageFolder = WebUpdateKindSelected() ? setup_.packageFolder : ProgramDir();
  unpackErrors_.clear();
  try {
    UpdateFilesAsNeccessary(packageFolder, plan_.ComponentList, MakeUnpackSettings(), *backupFile_, plan_.FileList,
                            installActions_, *this);
  } catch (const std::exception& error) {
    // An archive that cannot be read at all ends the run like a damaged block.
    unpackErrors_.push_back(error.what());
  }
  if (unpackErrors_.empty()) return std::nullopt;
  std::string message;
  for (const auto& error : unpackErrors_) message += (message.empty() ? "" : "\r\n") + error;
  return message;
}

StepFailure TInstallerMainForm::InstallDatabaseServer() {
  RunState& run = Run();
  const bool web = WebUpdateKindSelected();
  const std::string packageFolder = IncludeTrailingChar(setup_.packageFolder, '\\');
  int setupResult = 0;
  progressBar_->SetVisible(false);
  try {
    if (!text::IsBlank(firebirdServerFolder_) && LocalFileExists(ProgramDir() + "firebird.dat") &&
        ServerVersionOlderThan(firebirdServerFolder_, kFirebirdVersion)) {
      if (!RemoveOldFirebirdServer(firebirdServerFolder_, kFirebirdVersion, {}, [this] { ProcessMessages(); })) {
        progressBar_->SetVisible(true);
        return std::string(kOldServerRunningText);
      }
    }
    ClearFirebirdCompatFlags();
    SetFirebirdRunAsAdmin();
    const bool server64 = IsWow64() && FirebirdIs64Bit();
    // The server's archives go through the same handlers as every package:
    // the file list names their entries and where they go.
    PackageUnpacker unpacker(*backupFile_, plan_.FileList, installActions_, *this, MakeUnpackSettings().InstallDatPath);
    if (installFirebird25_) {
      ShowStatus(kInstallingServerText);
      backupFile_->Restore((web ? packageFolder : ProgramDir()) + "firebird.dat", "");
      setupResult = RunAndWait(ExpandVariables(FirebirdSetupProgram(server64)),
                               FirebirdSetupArguments(ExpandVariables("$DefaultDestination$"), classicServer_),
                               [this] { ProcessMessages(); });
      if (!FirebirdSetupSucceeded(setupResult)) {
        if (run.SilentMode) {
          run.SetExitCodeFailed();
        } else {
          MessageBoxW(Handle(), win::Widen(kServerSetupFailedText + std::to_string(setupResult)).c_str(),
                      win::Widen(Caption()).c_str(), MB_ICONERROR | MB_OK);
        }
      }
    } else if (cbInstallFirebird40_->Checked()) {
      backupFile_->Restore((web ? packageFolder : ProgramDir()) + "firebird40.dat", "");
    }
    // A search of its own for the 2.5 server: the install-type page took the
    // first folder of any kind, and that may be an empty leftover or the old
    // server's folder just deleted above.
    std::string serverFolder;
    FindFirebirdServerFolder(classicServer_, 2, 5, serverFolder);
    firebirdServerFolder_ = serverFolder;
    if (LocalFileExists(firebirdServerFolder_ + "\\firebird.conf")) {
      SetFirebirdConfValue(firebirdServerFolder_, "CpuAffinityMask", "255");
      SetFirebirdConfValue(firebirdServerFolder_, "GCPolicy", "background");
    }
    SetFirebirdDefaultInstance(firebirdServerFolder_);
  } catch (...) {
    progressBar_->SetVisible(true);
    throw;
  }
  progressBar_->SetVisible(true);

  // The set-up's exit code alone does not tell: its own search must find the
  // 2.5 server, of the shipped version.
  const std::optional<std::string> serverProblem =
      installFirebird25_ ? InstalledServerProblem(firebirdServerFolder_, kFirebirdVersion) : std::nullopt;
  if (serverProblem) {
    if (FirebirdSetupSucceeded(setupResult)) {
      if (run.SilentMode) {
        run.SetExitCodeFailed();
      } else {
        MessageBoxW(Handle(), win::Widen(kServerVersionDiffersText).c_str(), win::Widen(Caption()).c_str(),
                    MB_ICONERROR | MB_OK);
      }
    }
    return std::string(kServerVersionDiffersText) + "\r\n\r\n" + *serverProblem;
  }
  return std::nullopt;
}

void TInstallerMainForm::ReportLockedFiles() {
  std::vector<std::string> targets;
  for (const auto& file : plan_.FileList) {
    if (file.Has(ffLocked)) targets.push_back(file.TargetFile);
  }
  webBrowserButtonVisible_ = true;
  webBrowserURL_ = LockedFilesArticleUrl();
  ApplicationEventsException(LockedFilesMessage(targets, webBrowserURL_), *this);
}

// ---- pages 12 and 13 ----------------------------------------------------------------

void TInstallerMainForm::FinishPageShow(TExtIniFile& script) {
  RunState& run = Run();
  if (installRun_) {
    // The run's record steps (uninstall log, engine and script copies): one
    // that fails makes the run a failed one.
    const InstallRunResult recorded = installRun_->Record(*this);
    if (recorded.Failed()) {
      ApplicationEventsException(recorded.Message(), *this);
      return;
    }
  }
  cancelButton_->SetText(script.ReadString("Buttons", "FinishButton", "Finish"));
  finishedLabel_->SetText(script.ReadString("Finish Page", nothingToUpdate_ ? "NoNewWebUpdate" : "Info", ""));
  run.InstallFinished = true;
  backButton_->SetEnabled(false);
  nextButton_->SetEnabled(false);
  if (run.SilentMode && !run.UninstallMode && FinishScreenSkipped(run.SkipFinishScreenParam)) RequestClose();
}

void TInstallerMainForm::ErrorFinishPageShow(TExtIniFile& script) {
  RunState& run = Run();
  cancelButton_->SetText(script.ReadString("Buttons", "FinishButton", "Finish"));
  errorFinishInfoLabel_->SetText(script.ReadString("Error Finish Page", "Info", ""));
  run.InstallFinished = true;
  cancelButton_->SetEnabled(true);
  backButton_->SetEnabled(false);
  nextButton_->SetEnabled(false);
  webBrowserButton_->SetVisible(webBrowserButtonVisible_);
  if (!lockedFiles_.empty() && !text::IsBlank(run.InstallDatPath)) {
    WriteLockedFilesStatus(run.InstallDatPath, lockedFiles_);
  }
  if (run.SilentMode) {
    Close();
    forms::Application::Instance().Terminate();
  }
}

void TInstallerMainForm::WebBrowserButtonClick() {
  ShellExecuteW(Handle(), L"open", win::Widen(webBrowserURL_).c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
}

}  // namespace kv::installer
