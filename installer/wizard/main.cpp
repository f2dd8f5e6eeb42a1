#include "main.h"

#include <windows.h>
#include <shellapi.h>

#include "Application.h"
#include "CustomControl.h"
#include "DelphiFormat.h"
#include "BackupDialogs.h"
#include "BackupWin.h"
#include "ExtIniFiles.h"
#include "FileVersionRecord.h"
#include "IBFBFuncs.h"
#include "InstallerScripts.h"
#include "MessDlgs.h"
#include "StdControls.h"
#include "StringsLabel.h"
#include "TextEncoding.h"
#include "Win32Handles.h"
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
    : forms::Form(nullptr, "InstallerMainForm", forms::BorderStyle::Single),
      params_(std::move(params)),
      machine_(machine) {
  InstallerMainForm = this;
  backupFile_ = std::make_unique<TBackupFile>(WindowsBackupFileSystem());
  // A volume prompt asks the user; an unattended run answers it itself.
  UseStandardDialogs(*backupFile_);
  backupFile_->AskOkCancelDialog = [ask = backupFile_->AskOkCancelDialog,
                                    unattended = UnattendedDiskAnswer()](const std::string& prompt) {
    return Run().SilentMode ? unattended(prompt) : ask(prompt);
  };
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

  notebook_ = &Add<forms::Notebook>("Notebook");
  notebook_->SetBounds(0, kTopBandHeight, kClientWidth, kClientHeight - kTopBandHeight - kBottomBarHeight);
  for (const WizardPageRow& row : kWizardPages) notebook_->AddPage(row.name);
  notebook_->OnPageChanged = [this] { NotebookPageChanged(); };

  forms::Panel& welcome = notebook_->Page(pgWelcome);
  welcomeImage_ = &welcome.Add<forms::Image>("WelcomeImage");
  welcomeImage_->SetBounds(0, 0, 164, 314);

  forms::Panel& installKind = notebook_->Page(pgInstallKind);
  cxInstallKind_ = &installKind.Add<forms::ComboBox>("cxInstallKind");
  cxInstallKind_->SetBounds(24, 24, 300, 200);
  cxProgramYear_ = &installKind.Add<forms::ComboBox>("cxProgramYear");
  cxProgramYear_->SetBounds(24, 80, 120, 200);
  cbInstallFirebird40_ = &installKind.Add<forms::CheckBox>("cbInstallFirebird40", "Firebird 4.0");
  cbInstallFirebird40_->SetBounds(24, 120, 300, 20);
  cbInstallFirebird40_->SetVisible(false);

  forms::Panel& destination = notebook_->Page(pgDestination);
  eDestination_ = &destination.Add<forms::Edit>("eDestination");
  eDestination_->SetBounds(24, 40, 400, 22);

  forms::Panel& copyFiles = notebook_->Page(pgCopyFiles);
  copyLabel2_ = &copyFiles.Add<forms::Label>("Label2");
  copyLabel2_->SetBounds(24, 60, 500, 20);

  forms::Panel& errorPage = notebook_->Page(pgErrorFinish);
  errorFinishMemo_ = &errorPage.Add<forms::Memo>("ErrorFinishMemo");
  errorFinishMemo_->SetBounds(24, 24, kClientWidth - 48, 240);
  errorFinishMemo_->SetReadOnly(true);

  processingPanel_ = &Add<forms::Panel>("ProcessingPanel");
  processingPanel_->SetBounds((kClientWidth - 249) / 2, kTopBandHeight + 120, 249, 57);
  processingPanel_->SetBevel(forms::Bevel::Raised);
  processingPanel_->SetVisible(false);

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
  BuildPageControls();
  BuildCopyPageControls();
}

void TInstallerMainForm::FormCreate() {
  RunState& run = Run();
  WriteSetupParamsLog(params_);
  forms::Application::Instance().OnIdle = [] { return KeepShortDateFormat(); };
  LogInstallerEvent(kDeleteEventLog);

  debugLabel_->SetText("");
  copyLabel2_->SetText("");
  customize_.slCustomize->SetLines({});
  firstActivation_ = true;
  CheckAdminRights();  // for what it leaves: the server's instances key
  lockedFiles_.clear();

  const StartupFolders folders{WindowsDir(), ProgramDir(), TempDir()};
  setup_ = PrepareWizard(params_, folders, machine_, run);
  {
    TExtIniFile script(run.SetupInfPath, true);
    visiblePages_ = ReadPageSet(script, run.UninstallMode, run.SilentMode);
  }
  firstPageIndex_ = FirstPageIndex(visiblePages_);
  lastPageIndex_ = LastPageIndex(visiblePages_);
  if (setup_.startMinimised) SetWindowState(forms::WindowState::Minimized);
  if (setup_.uninstallIcon) {
    HICON icon = LoadIconW(GetModuleHandleW(nullptr), L"UNINSTALLICON");
    if (icon) forms::Application::Instance().SetIcon(icon);
  }

  const std::string program = params_.empty() ? std::string() : params_[0];
  std::optional<std::array<int, 4>> version;
  const TVersionRecord record = GetFileVersionRecord(program);
  if (record.Valid) version = std::array<int, 4>{record.FileMajor, record.FileMinor, record.FileRelease, record.FileBuild};
  buildInfoLabel_->SetText(BuildInfoText(static_cast<std::uint32_t>(GetFileTimeStamp(program)), version));
  informationButton_->SetVisible(machine_.FileExists(folders.programDir + "kelvora.doc"));

  ApplySetupToControls();
  proxy_ = machine_.ProxySettings();
  if (HBITMAP bitmap = LoadBitmapW(GetModuleHandleW(nullptr), L"WIZARD_BITMAP")) {
    welcomeImage_->SetBitmap(forms::UniqueBitmap(bitmap));
  }
  errorFinishMemo_->Clear();

  // The year list is filled before the first page is shown: the Install Type
  // page may be that page, and its texts name the selected year.
  cxProgramYear_->SetItems(setup_.yearItems);
  cxProgramYear_->SetItemIndex(setup_.selectedYear);
  cxProgramYearSelect();

  if (!run.SilentMode) {
    notebook_->SetActivePage(firstPageIndex_);
    cbInstallFirebird40_->SetVisible(machine_.FileExists(folders.programDir + "firebird40.dat"));
    if (cbInstallFirebird40_->Visible()) {
      cbInstallFirebird40_->SetChecked(true);
      cbInstallFirebird40_->SetVisible(false);
    }
  }

  if (setup_.startupError) {
    ApplicationEventsException(*setup_.startupError, *this);
    return;
  }
  if (!run.SilentMode) NotebookPageChanged();

  const std::string guardianLink = ExpandVariables("$UserStartup$\\FireBird Guardian.lnk");
  if (machine_.FileExists(guardianLink)) DeleteFileW(win::Widen(guardianLink).c_str());
}

void TInstallerMainForm::ApplySetupToControls() {
  SetCaption(setup_.caption);
  forms::Application::Instance().SetTitle(setup_.caption);
  eDestination_->SetText(setup_.destination);
  eDestinationChange();
  backButton_->SetText(setup_.backCaption);
  nextButton_->SetText(setup_.nextCaption);
  cancelButton_->SetText(setup_.closeCaption);
}

void TInstallerMainForm::FormActivate() {
  if (!firstActivation_) return;
  firstActivation_ = false;
  if (!Run().SilentMode) return;

  forms::Application::Instance().ProcessMessages();
  // A run that already ended on the error page has nothing left to do.
  if (CurrentPage() != pgErrorFinish) {
    const int first = FirstPageIndex(visiblePages_);
    if (first < kWizardPageCount) {
      if (notebook_->ActivePage() == first) {
        NotebookPageChanged();
      } else {
        notebook_->SetActivePage(first);
      }
      // Only the copy page installs: a page set without it did nothing.
      if (!visiblePages_.Contains(pgCopyFiles) && CurrentPage() != pgErrorFinish && Run().ExitCode == 0) {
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

void TInstallerMainForm::AddErrorMemoItem(const std::string& message) { errorFinishMemo_->AddLine(message); }

void TInstallerMainForm::ShowErrorPage() {
  visiblePages_.Include(pgErrorFinish);
  if (notebook_->PageCount() > pgErrorFinish) notebook_->SetActivePage(pgErrorFinish);
}

void TInstallerMainForm::NotebookPageChanged() {
  forms::Application::Instance().ProcessMessages();
  const int page = CurrentPage();
  backButton_->SetEnabled(BackEnabledOn(page, firstPageIndex_));
  nextButton_->SetEnabled(page != lastPageIndex_);

  TExtIniFile script(Run().SetupInfPath, true);
  if (!RunPageWork(page, script)) return;
  // A page whose work ended on the error page leaves the error page's title.
  if (page != pgErrorFinish && CurrentPage() == pgErrorFinish) return;

  const std::string section = PageSection(page, Run().UninstallMode);
  if (section.empty()) return;
  installTitleLabel_->SetText(ReadExpandedString(script, section, "Title", ""));
  std::string description = ReadExpandedString(script, section, "Description", "");
  const int kind = cxInstallKind_->ItemIndex();
  if (kind >= 0 && kind == setup_.webUpdateKindIndex) {
    description = ReplaceProgramYear(description, setup_.yearText, SelectedYearText());
  }
  installDescriptionLabel_->SetText(description);
}

bool TInstallerMainForm::RunPageWork(int page, TExtIniFile& script) {
  switch (page) {
    case pgWelcome:
      WelcomePageShow(script);
      break;
    case pgInstallKind:
      return InstallKindPageShow(script);
    case pgDestination:
      DestinationPageShow(script);
      return true;
    case pgCustomize:
      return CustomizePageShow(script);
    case pgCreateIcon:
      CreateIconPageShow(script);
      return true;
    case pgQuestion1:
      Question1PageShow();
      return true;
    case pgSummary:
      SummaryPageShow(script);
      return true;
    case pgCopyFiles:
      CopyFilesPageShow(script);
      return false;
    case pgFinished:
      FinishPageShow(script);
      return true;
    case pgErrorFinish:
      ErrorFinishPageShow(script);
      return true;
    default:
      break;
  }
  if (Run().SilentMode) nextButton_->Click();
  return true;
}

void TInstallerMainForm::NextButtonClick() {
  {
    TExtIniFile script(Run().SetupInfPath, true);
    const int page = CurrentPage();
    if (page == pgInstallKind && !LeaveInstallKindPage()) return;
    if (page == pgDestination && !LeaveDestinationPage(script)) return;
  }
  const int next = NextPageIndex(visiblePages_, CurrentPage());
  if (next >= 0) notebook_->SetActivePage(next);
}

void TInstallerMainForm::BackButtonClick() {
  const int previous = PreviousPageIndex(visiblePages_, CurrentPage());
  if (previous >= 0) notebook_->SetActivePage(previous);
}

void TInstallerMainForm::CancelButtonClick() { Close(); }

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
    std::string question;
    {
      TExtIniFile script(run.SetupInfPath, true);
      question = script.ReadString("DlgMessages", "ConfirmExit", "Do you want to exit?");
    }
    if (LangMessageDlg(question, mtConfirmation, {mbYes, mbNo}, 0, run.LanguageIndex) == forms::mrYes) {
      // After the copy page (the read-me page) the run is recorded first.
      EndRunWithError(kUserCancelledText);
    }
    return;
  }
  // Only a run that ends on the Finish page has finished: the error page's
  // button just closes.
  if (CurrentPage() == pgFinished && !(installRun_ && installRun_->Failed())) StartFinishedRunPrograms();
  action = forms::CloseAction::Hide;
}

void TInstallerMainForm::StartFinishedRunPrograms() {
  RunState& run = Run();
  const std::string destination = eDestination_->Text();
  if (WindowsSystemSelected() && CurrentPage() == pgFinished && !nothingToUpdate_ && !run.UninstallMode &&
      shortcutRedirected_ && !run.SilentMode) {
    LangMessageDlg(ExpandVariables("A(z) $ApplicationName$ ind\xC3\xADt\xC3\xA1si helye megv\xC3\xA1ltozott!\r\n\n"
                                   "Az \xC3\xBAj ind\xC3\xADt\xC3\xA1si hely: " + destination),
                   mtWarning, {mbOK}, 0, 11);
  }
  FinishedRunInputs inputs;
  inputs.destination = destination;
  inputs.installModeParam = run.InstallModeParam;
  inputs.installExeTarget = plan_.InstallExeTarget;
  inputs.runAfterCommand = plan_.RunAfterCommand;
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
