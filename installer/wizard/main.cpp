#include "main.h"

#include <windows.h>
#include <shellapi.h>

#include "Application.h"
#include "CustomControl.h"
#include "CopyFilesPage.h"
#include "DelphiFormat.h"
#include "DestinationPage.h"
#include "ExtIniFiles.h"
#include "FBInstall.h"
#include "FinishPages.h"
#include "FileVersionRecord.h"
#include "IBFBFuncs.h"
#include "InstallKindPage.h"
#include "InstallRunLogs.h"
#include "InstallerScripts.h"
#include "MessDlgs.h"
#include "StdControls.h"
#include "SharedEngineCopy.h"
#include "TextEncoding.h"
#include "UnfoundInstallation.h"
#include "Win32Handles.h"
#include "WebUpdateComponents.h"
#include "Win32Text.h"
#include "WizardShell.h"
#include "w32Utils.h"

namespace kv::installer {

TInstallerMainForm* InstallerMainForm = nullptr;

namespace {

constexpr int kClientWidth = 547;
constexpr int kClientHeight = 421;
constexpr int kTopBandHeight = 57;
constexpr int kBottomBarHeight = 42;

constexpr const char* kUserCancelledText =
    "A Telep\xC3\xADt\xC3\xA9st annak teljes befejez\xC3\xA9se el\xC5\x91tt a felhaszn\xC3\xA1l\xC3\xB3 "
    "megszak\xC3\xADtotta. A telep\xC3\xADt\xC3\xA9s befejez\xC3\xA9s\xC3\xA9hez k\xC3\xA9s\xC5\x91" "bb \xC3\xBAjra "
    "kell futtatnia a Telep\xC3\xADt\xC5\x91t";

// Starts a command line and does not wait for it.
void StartProgramAsync(const std::string& commandLine) {
  std::wstring command = win::Widen(commandLine);
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION pi{};
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    win::UniqueHandle process(pi.hProcess);
    win::UniqueHandle thread(pi.hThread);
  }
}

}  // namespace

void InitInstallerGlobals() {
  RunState& run = Run();
  run.SetupInfPath = ProgramDir() + "setup.inf";
  run.DebugInfoList.clear();
}

bool KeepShortDateFormat() {
  // The settings are a constant of the engine, never refreshed from the
  // system; there is nothing the system could have changed.
  return delphi::HungarianFormatSettings().shortDateFormat == "yyyy.MM.dd";
}

TInstallerMainForm::TInstallerMainForm(std::vector<std::string> params, const StartupMachine& machine)
    : forms::Form(nullptr, "InstallerMainForm", forms::BorderStyle::Single), machine_(machine) {
  InstallerMainForm = this;
  state_.params = std::move(params);
  BuildControls();
  BindLoggingHandlers(
      httpClient_, [](const std::string& text) { LogInstallerEvent(text); },
      [this](std::int64_t received) { Web().ShowHttpClientProgress(received); });
  OnCreate = [this] { FormCreate(); };
  OnActivate = [this] { FormActivate(); };
  OnClose = [this](forms::CloseAction& action) { FormClose(action); };
}

TInstallerMainForm::~TInstallerMainForm() {
  if (InstallerMainForm == this) InstallerMainForm = nullptr;
}

void TInstallerMainForm::BuildControls() {
  SetFont(forms::FontSpec{});
  SetClientSize(kClientWidth, kClientHeight);
  CenterOnScreen();

  topPanel_ = &Add<forms::Panel>("TopPanel");
  topPanel_->SetBounds(0, 0, kClientWidth, kTopBandHeight);
  topPanel_->SetColor(forms::clWhite);
  installTitleLabel_ = &topPanel_->Add<forms::Label>("InstallTitleLabel");
  installTitleLabel_->SetBounds(16, 8, kClientWidth - 32, 16);
  forms::FontSpec bold;
  bold.Bold = true;
  installTitleLabel_->SetFont(bold);
  installDescriptionLabel_ = &topPanel_->Add<forms::Label>("InstallDescriptionLabel");
  installDescriptionLabel_->SetBounds(24, 26, kClientWidth - 40, 28);
  installDescriptionLabel_->SetFitLines(true);

  notebook_ = &Add<forms::Notebook>("Notebook");
  notebook_->SetBounds(0, kTopBandHeight, kClientWidth, kClientHeight - kTopBandHeight - kBottomBarHeight);
  for (const WizardPageRow& row : kWizardPages) notebook_->AddPage(row.name);
  notebook_->OnPageChanged = [this] { NotebookPageChanged(); };
  pages_ = MakeWizardPages(*this);
  const int width = ClientWidth();
  for (int page = 0; page < kWizardPageCount; ++page) pages_[static_cast<std::size_t>(page)]->Build(notebook_->Page(page), width);

  processingPanel_ = &Add<forms::Panel>("ProcessingPanel");
  processingPanel_->SetBounds((kClientWidth - 249) / 2, kTopBandHeight + 120, 249, 57);
  processingPanel_->SetBevel(forms::Bevel::Raised);
  processingPanel_->SetVisible(false);
  processingLabel_ = &processingPanel_->Add<forms::Label>("ProcessingLabel");
  processingLabel_->SetBounds(8, 20, 233, 16);
  processingLabel_->SetAlignment(forms::TextAlignment::Center);

  bottomPanel_ = &Add<forms::Panel>("BottomPanel");
  bottomPanel_->SetBounds(0, kClientHeight - kBottomBarHeight, kClientWidth, kBottomBarHeight);
  bottomPanel_->SetBevel(forms::Bevel::Lowered);
  forms::FontSpec grey;
  grey.TextColor = forms::clGray;
  buildInfoLabel_ = &bottomPanel_->Add<forms::Label>("BuildInfoLabel");
  buildInfoLabel_->SetBounds(kClientWidth - 260, 2, 256, 12);
  buildInfoLabel_->SetFont(grey);
  buildInfoLabel_->SetAlignment(forms::TextAlignment::Right);
  debugLabel_ = &bottomPanel_->Add<forms::Label>("DebugLabel");
  debugLabel_->SetBounds(8, 2, 260, 12);
  debugLabel_->SetFont(grey);
  informationButton_ = &bottomPanel_->Add<forms::Button>("InformationButton", "Telep\xC3\xADt\xC3\xA9si &inform\xC3\xA1" "ci\xC3\xB3k");
  informationButton_->SetBounds(8, 14, 140, 23);
  informationButton_->SetVisible(false);
  informationButton_->OnClick = [this] { InformationButtonClick(); };

  backButton_ = &bottomPanel_->Add<forms::Button>("BackButton", "Back");
  backButton_->SetBounds(kClientWidth - 253, 14, 75, 23);
  backButton_->OnClick = [this] { BackButtonClick(); };
  nextButton_ = &bottomPanel_->Add<forms::Button>("NextButton", "Next");
  nextButton_->SetBounds(kClientWidth - 173, 14, 75, 23);
  nextButton_->OnClick = [this] { NextButtonClick(); };
  cancelButton_ = &bottomPanel_->Add<forms::Button>("CancelButton", "Close");
  cancelButton_->SetBounds(kClientWidth - 85, 14, 75, 23);
  cancelButton_->OnClick = [this] { CancelButtonClick(); };
  for (forms::Button* b : {backButton_, nextButton_, cancelButton_}) b->SetTabStop(false);
  // Tab skips them, but a page without an input leaves the focus on the
  // button the user presses next.
  SetFocusFallbacks({nextButton_, cancelButton_, backButton_});
}

void TInstallerMainForm::FormCreate() {
  RunState& run = Run();
  WriteSetupParamsLog(state_.params);
  forms::Application::Instance().OnIdle = [] { return KeepShortDateFormat(); };
  LogInstallerEvent(kDeleteEventLog);

  debugLabel_->SetText("");
  for (auto& page : pages_) page->Clear();
  firstActivation_ = true;
  CheckAdminRights();  // for what it leaves: the server's instances key
  state_.lockedFiles.clear();

  const StartupFolders folders{WindowsDir(), ProgramDir(), TempDir()};
  state_.setup = PrepareWizard(state_.params, folders, machine_, run);
  if (state_.setup.exitCodeReason) LogInstallerEvent(*state_.setup.exitCodeReason);
  {
    TExtIniFile script(run.SetupInfPath, true);
    state_.visiblePages = ReadPageSet(script, run.UninstallMode, run.SilentMode);
  }
  state_.firstPageIndex = FirstPageIndex(state_.visiblePages);
  state_.lastPageIndex = LastPageIndex(state_.visiblePages);
  const WizardSetup& setup = state_.setup;
  if (setup.startMinimised) SetWindowState(forms::WindowState::Minimized);
  if (setup.uninstallIcon) {
    HICON icon = LoadIconW(GetModuleHandleW(nullptr), L"UNINSTALLICON");
    if (icon) forms::Application::Instance().SetIcon(icon);
  }

  const std::string program = state_.params.empty() ? std::string() : state_.params[0];
  std::optional<std::array<int, 4>> version;
  const TVersionRecord record = GetFileVersionRecord(program);
  if (record.Valid) version = std::array<int, 4>{record.FileMajor, record.FileMinor, record.FileRelease, record.FileBuild};
  buildInfoLabel_->SetText(BuildInfoText(static_cast<std::uint32_t>(GetFileTimeStamp(program)), version));
  informationButton_->SetVisible(machine_.FileExists(folders.programDir + "kelvora.doc"));

  ApplySetupToControls();
  state_.proxy = machine_.ProxySettings();

  // The year list is filled before the first page is shown: the Install Type
  // page may be that page, and its texts name the selected year.
  InstallKindPage& kind = Page<pgInstallKind>();
  kind.SetYears(setup.yearItems, setup.selectedYear);

  if (!run.SilentMode) {
    notebook_->SetActivePage(state_.firstPageIndex);
    kind.OfferFirebird40(machine_.FileExists(folders.programDir + "firebird40.dat"));
  }

  if (setup.startupError) {
    if (!setup.unfoundUninstallLog.empty()) {
      const UnfoundInstallationOutcome unfound =
          OfferToForgetUnfoundInstallation(setup.unfoundUninstallLog, run.SilentMode);
      if (unfound.Handled) {
        // The remaining installation's uninstall takes over from here.
        if (!unfound.NextLog.empty() && !state_.params.empty()) {
          StartProgramAsync("\"" + state_.params[0] + "\" /u /l\"" + unfound.NextLog + "\"");
        } else {
          RemoveSharedEngineCopyWhenLast();
        }
        run.InstallFinished = true;
        RequestClose();
        return;
      }
      // An unattended run that found nothing to uninstall has not done its job.
      if (run.SilentMode) run.SetExitCodeFailed();
    }
    ApplicationEventsException(*setup.startupError, *this);
    return;
  }
  if (!run.SilentMode) NotebookPageChanged();

  const std::string guardianLink = ExpandVariables("$UserStartup$\\FireBird Guardian.lnk");
  if (machine_.FileExists(guardianLink)) DeleteFileW(win::Widen(guardianLink).c_str());
}

void TInstallerMainForm::ApplySetupToControls() {
  const WizardSetup& setup = state_.setup;
  SetCaption(setup.caption);
  forms::Application::Instance().SetTitle(setup.caption);
  Page<pgDestination>().SetDestination(setup.destination);
  backButton_->SetText(setup.backCaption);
  nextButton_->SetText(setup.nextCaption);
  cancelButton_->SetText(setup.closeCaption);
}

void TInstallerMainForm::FormActivate() {
  if (!firstActivation_) return;
  firstActivation_ = false;
  if (!Run().SilentMode) return;

  forms::Application::Instance().ProcessMessages();
  // A run that already ended on the error page has nothing left to do.
  if (CurrentPage() != pgErrorFinish) {
    const int first = FirstPageIndex(state_.visiblePages);
    if (first < kWizardPageCount) {
      if (notebook_->ActivePage() == first) {
        NotebookPageChanged();
      } else {
        notebook_->SetActivePage(first);
      }
      // Only the copy page installs: a page set without it did nothing.
      if (!state_.visiblePages.Contains(pgCopyFiles) && CurrentPage() != pgErrorFinish && Run().ExitCode == 0) {
        LogInstallerEvent("The wizard's pages hold no copy page; nothing was installed.");
        Run().SetExitCodeFailed();
      }
    } else {
      // A script that shows no page installs nothing: that is no success.
      LogInstallerEvent("No page of the wizard is visible; nothing was installed.");
      Run().SetExitCodeFailed();
    }
  }
  if (CurrentPage() != pgErrorFinish) RequestClose();
}

void TInstallerMainForm::RequestClose() {
  // The first activation runs while the modal window is being shown, before
  // its message loop: a close asked for directly there would end the loop
  // without the close handling (no programs of a finished run). A posted
  // close message reaches the loop and takes the ordinary way.
  PostMessageW(Handle(), WM_CLOSE, 0, 0);
}

int TInstallerMainForm::CurrentPage() const { return notebook_->ActivePage(); }

void TInstallerMainForm::ShowPage(int page) { notebook_->SetActivePage(page); }

void TInstallerMainForm::ShowTitle(const std::string& title) { installTitleLabel_->SetText(title); }

void TInstallerMainForm::ShowDescription(const std::string& description) {
  installDescriptionLabel_->SetText(description);
}

void TInstallerMainForm::ShowDebugText(const std::string& text) { debugLabel_->SetText(text); }

bool TInstallerMainForm::ErrorMemoEmpty() const { return Page<pgErrorFinish>().NoErrorShown(); }

void TInstallerMainForm::AddErrorMemoItem(const std::string& message) {
  Page<pgErrorFinish>().AddError(message);
}

void TInstallerMainForm::ShowErrorPage() {
  exitConfirmed_ = false;
  state_.visiblePages.Include(pgErrorFinish);
  if (notebook_->PageCount() > pgErrorFinish) notebook_->SetActivePage(pgErrorFinish);
}

void TInstallerMainForm::NotebookPageChanged() {
  forms::Application::Instance().ProcessMessages();
  const int page = CurrentPage();
  backButton_->SetEnabled(BackEnabledOn(page, state_.firstPageIndex));
  nextButton_->SetEnabled(page != state_.lastPageIndex);

  TExtIniFile script(Run().SetupInfPath, true);
  if (page < 0 || page >= kWizardPageCount) {
    if (Run().SilentMode) nextButton_->Click();
  } else if (!pages_[static_cast<std::size_t>(page)]->Show(script)) {
    return;
  }
  // A page whose work ended on the error page leaves the error page's title.
  if (page != pgErrorFinish && CurrentPage() == pgErrorFinish) return;

  const std::string section = PageSection(page, Run().UninstallMode);
  if (section.empty()) return;
  const std::string title = ReadExpandedString(script, section, "Title", "");
  installTitleLabel_->SetText(title);
  std::string description = ReadExpandedString(script, section, "Description", "");
  const InstallKindPage& kind = Page<pgInstallKind>();
  if (kind.WebUpdateKindSelected()) {
    description = ReplaceProgramYear(description, state_.setup.yearText, kind.SelectedYearText());
  }
  installDescriptionLabel_->SetText(description);
}

void TInstallerMainForm::NextButtonClick() {
  {
    TExtIniFile script(Run().SetupInfPath, true);
    const int page = CurrentPage();
    if (page >= 0 && page < kWizardPageCount && !pages_[static_cast<std::size_t>(page)]->Leave(script)) return;
  }
  const int next = NextPageIndex(state_.visiblePages, CurrentPage());
  if (next >= 0) notebook_->SetActivePage(next);
}

void TInstallerMainForm::BackButtonClick() {
  const int previous = PreviousPageIndex(state_.visiblePages, CurrentPage());
  if (previous >= 0) notebook_->SetActivePage(previous);
}

void TInstallerMainForm::CancelButtonClick() { Close(); }

void TInstallerMainForm::ShowBusyPanel(const std::vector<forms::Control*>& hidden, const std::string& caption,
                                       bool busy) {
  forms::Button* buttons[3] = {backButton_, nextButton_, cancelButton_};
  if (busy) {
    for (forms::Control* c : hidden) c->SetVisible(false);
    processingLabel_->SetText(caption);
    processingPanel_->SetVisible(true);
    busyButtons_.Take(CurrentPage(), {backButton_->Enabled(), nextButton_->Enabled(), cancelButton_->Enabled()});
    for (forms::Button* b : buttons) b->SetEnabled(false);
    if (CurrentPage() >= 0 && CurrentPage() < notebook_->PageCount() && !busyPage_) {
      busyPage_ = &notebook_->Page(CurrentPage());
      busyPage_->SetEnabled(false);
    }
  } else {
    // The page it covered, whichever page is current now: only this panel
    // disabled it.
    if (busyPage_) busyPage_->SetEnabled(true);
    busyPage_ = nullptr;
    // A page that became current meanwhile (the error page) keeps its own buttons.
    if (const auto states = busyButtons_.Release(CurrentPage())) {
      for (int i = 0; i < 3; ++i) buttons[i]->SetEnabled((*states)[static_cast<std::size_t>(i)]);
    }
    for (forms::Control* c : hidden) c->SetVisible(true);
    processingPanel_->SetVisible(false);
    FocusFirstInput();
  }
  forms::Application::Instance().ProcessMessages();
}

void TInstallerMainForm::ShowPlainError(const std::string& text) {
  MessageBoxW(Handle(), win::Widen(text).c_str(), win::Widen(Caption()).c_str(), MB_ICONERROR | MB_OK);
}

WebUpdate& TInstallerMainForm::Web() { return Page<pgCopyFiles>().Web(); }

void TInstallerMainForm::ApplyProxySettings(const EngineProxySettings& proxy) {
  // Web() hands the window's values to the transfer client on each use.
  state_.proxy = proxy;
  ApplyProxy(httpClient_, proxy);
}

// ---- what the plan and the steps read from the pages ----------------------------------

PlanSettings TInstallerMainForm::MakePlanSettings() const {
  const RunState& run = Run();
  const InstallKindPage& kind = Page<pgInstallKind>();
  PlanSettings settings;
  settings.SetupInfPath = run.SetupInfPath;
  settings.ProgramDir = ProgramDir();
  settings.Params = state_.params;
  settings.Kind = kind.SelectedKindChoice();
  settings.WriteDatabaseIni = state_.writeDatabaseIni;
  settings.InstallFirebird40Checked = kind.Firebird40Checked();
  settings.AllComponentsSwitch = run.AllComponentsSwitch;
  settings.Destination = Page<pgDestination>().Destination();
  settings.ProgramYear = kind.SelectedYearText();
  settings.Now = [] { return delphi::NowLocal(); };
  settings.LogErrorRequested = state_.setup.logErrorRequested;
  settings.DatabaseServerInstalled = [] { return DatabaseServerInstalled(); };
  settings.InstallerUpdateRequired = state_.installerUpdateRequired;
  // Asked for the Custom and the web-update kind only (ReadComponents decides).
  settings.ComponentNeedsUpdate = ComponentUpdateChecksWith(SystemComponentFileProbe());
  return settings;
}

void TInstallerMainForm::RereadInstallModules(const PlanSettings& settings) {
  bool installFirebird25 = state_.installFirebird25;
  state_.plan.ReadInstallModules(settings, installFirebird25, SystemFileProbe());
  state_.installFirebird25 = installFirebird25;
}

ShortcutSettings TInstallerMainForm::MakeShortcutSettings() const {
  const RunState& run = Run();
  ShortcutSettings settings;
  settings.SetupInfPath = run.SetupInfPath;
  settings.UninstallEnabled = run.UninstallEnabled;
  settings.UninstallMode = run.UninstallMode;
  settings.UninstallLogPath = run.UninstallLogPath;
  settings.UninstallIconTitle = state_.setup.uninstallIconTitle;
  return settings;
}

// ---- the end of a run -----------------------------------------------------------------

bool TInstallerMainForm::TakeHeldClose() {
  // The window's close box while the copy page works (its steps pump
  // messages): the modal window only notes the request, and its loop would
  // take it once the work returns, whatever page that left. It is taken here
  // instead.
  if (Run().SilentMode || !Modal()) return false;
  // The work pumps its messages only now and then: a close the user asked for
  // during the work may still wait in the queue, and the modal loop would
  // take it as a close of the page the work left.
  forms::Application::Instance().ProcessMessages();
  if (GetModalResult() == forms::mrNone) return false;
  SetModalResult(forms::mrNone);
  return true;
}

bool TInstallerMainForm::ConfirmCloseDuringTransfer() {
  // Yes ends every transfer that follows too, until the error page shows.
  if (exitConfirmed_) return true;
  if (Run().SilentMode || !Modal() || GetModalResult() == forms::mrNone) return false;
  // The close is this question's: none is left held for the window's loop,
  // which would close the error page the cancelled transfer ends on.
  SetModalResult(forms::mrNone);
  exitConfirmed_ = AskExit();
  return exitConfirmed_;
}

bool TInstallerMainForm::AskExit() {
  std::string question;
  {
    TExtIniFile script(Run().SetupInfPath, true);
    question = script.ReadString("DlgMessages", "ConfirmExit", "Do you want to exit?");
  }
  return LangMessageDlg(question, mtConfirmation, {mbYes, mbNo}, 0, Run().LanguageIndex) == forms::mrYes;
}

void TInstallerMainForm::HandleHeldClose() {
  // The Finish and error pages end the run themselves: a close the user asked
  // for before they came neither closes them nor starts the finished run's
  // programs. On any other page it is the usual close (the exit question).
  const int page = CurrentPage();
  if (page == pgFinished || page == pgErrorFinish || Run().InstallFinished) {
    exitConfirmed_ = false;
    return;
  }
  Close();
}

void TInstallerMainForm::EndRunWithError(const std::string& message) {
  std::string text = message;
  if (state_.installRun) {
    for (const std::string& error : state_.installRun->Record(Page<pgCopyFiles>()).Errors) {
      text += "\r\n" + error;
    }
  }
  ApplicationEventsException(text, *this);
}

void TInstallerMainForm::InformationButtonClick() {
  const std::string folder = ProgramDir();
  const std::string workingFolder = folder.empty() ? folder : folder.substr(0, folder.size() - 1);
  ShellExecuteW(Handle(), L"open", win::Widen(folder + "kelvora.doc").c_str(), nullptr,
                win::Widen(workingFolder).c_str(), SW_SHOWMAXIMIZED);
}

void TInstallerMainForm::FormClose(forms::CloseAction& action) {
  action = forms::CloseAction::None;
  RunState& run = Run();
  // An unattended run that ended on the error page just goes: nothing starts.
  if (run.SilentMode && CurrentPage() == pgErrorFinish) {
    action = forms::CloseAction::Hide;
    return;
  }
  if (!run.InstallFinished) {
    if (run.SilentMode) {
      action = forms::CloseAction::Hide;
      return;
    }
    const bool confirmed = exitConfirmed_;
    exitConfirmed_ = false;
    if (confirmed || AskExit()) {
      // After the copy page (the read-me page) the run is recorded first.
      EndRunWithError(kUserCancelledText);
    }
    return;
  }
  // Only a run that ends on the Finish page has finished: the error page's
  // button just closes.
  if (CurrentPage() == pgFinished && !(state_.installRun && state_.installRun->Failed())) StartFinishedRunPrograms();
  action = forms::CloseAction::Hide;
}

void TInstallerMainForm::StartFinishedRunPrograms() {
  RunState& run = Run();
  const std::string destination = Page<pgDestination>().Destination();
  if (Page<pgInstallKind>().WindowsSystemSelected() && CurrentPage() == pgFinished &&
      !state_.nothingToUpdate && !run.UninstallMode && state_.shortcutRedirected && !run.SilentMode) {
    LangMessageDlg(ExpandVariables("A(z) $ApplicationName$ ind\xC3\xADt\xC3\xA1si helye megv\xC3\xA1ltozott!\r\n\n"
                                   "Az \xC3\xBAj ind\xC3\xADt\xC3\xA1si hely: " + destination),
                   mtWarning, {mbOK}, 0, 11);
  }
  FinishedRunInputs inputs;
  inputs.destination = destination;
  inputs.installModeParam = run.InstallModeParam;
  inputs.installExeTarget = state_.plan.InstallExeTarget;
  inputs.runAfterCommand = state_.plan.RunAfterCommand;
  inputs.expand = [](const std::string& s) { return ExpandVariables(s); };
  for (const FinishedRunStart& start : FinishedRunStarts(inputs)) {
    LogInstallerEvent("Starting application on finished installation: " + start.commandLine);
    const bool present = start.needsNonBlankCommand ? !text::IsBlank(start.commandLine) : machine_.FileExists(start.requiredFile);
    if (!present || !start.allowed) continue;
    StartProgramAsync(start.commandLine);
    LogInstallerEvent("Started application on finished installation: " + start.commandLine);
  }
}

}  // namespace kv::installer
