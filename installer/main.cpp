/*
 * Builds and drives the installer's wizard window. The constructor registers the global pointer
 * and lays out the notebook pages and button bar. FormCreate turns the command line and the
 * machine into a WizardSetup through PrepareWizard and copies it into the controls. Navigation
 * goes through visiblePages_: Next and Back skip pages that are not in it. In a silent run,
 * FormActivate starts a chain in which each page change clicks Next itself, until the error page
 * or the end of the chain closes the form.
 */
#include "main.h"

#include <windows.h>

#include "Application.h"
#include "DelphiFormat.h"
#include "IBFBFuncs.h"
#include "Win32Text.h"
#include "CustomControl.h"
#include "InstallerScripts.h"
#include "StdControls.h"
#include "FileVersionRecord.h"
#include "w32Utils.h"

namespace kv::installer {

// The destructor clears this only while it still points at that form, so destroying an older form
// never unsets a newer one.
TInstallerMainForm* InstallerMainForm = nullptr;

namespace {

// The notebook is 50 pixels shorter than the client area; the buttons and labels sit in that band.
constexpr int kFormWidth = 600;
constexpr int kFormHeight = 420;

// Captions of the notebook's pages, by index.
constexpr const char* kPageNames[kWizardPageCount] = {
    "Welcome", "License", "Serial",   "Notes",    "InstallKind", "Destination", "Customize",
    "CreateIcon", "Question1", "Summary", "CopyFiles", "Readme", "Finished", "ErrorFinish",
};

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

// machine_ is stored as a reference, so the StartupMachine passed in must outlive the form.
TInstallerMainForm::TInstallerMainForm(std::vector<std::string> params, const StartupMachine& machine)
    : forms::Form(nullptr, "InstallerMainForm", forms::BorderStyle::Single),
      params_(std::move(params)),
      machine_(machine) {
  // The global is set before BuildControls, so it is valid for the rest of construction.
  InstallerMainForm = this;
  BuildControls();
  // The handlers are bound after the controls exist, because FormCreate writes to several of them.
  OnCreate = [this] { FormCreate(); };
  OnActivate = [this] { FormActivate(); };
}

TInstallerMainForm::~TInstallerMainForm() {
  if (InstallerMainForm == this) InstallerMainForm = nullptr;
}

void TInstallerMainForm::BuildControls() {
  SetClientSize(kFormWidth, kFormHeight);
  CenterOnScreen();

  notebook_ = &Add<forms::Notebook>("Notebook");
  notebook_->SetBounds(0, 0, kFormWidth, kFormHeight - 50);
  // Page(pgX) finds pages by index, so the order of kPageNames must match the order of the pg
  // constants.
  for (const char* name : kPageNames) notebook_->AddPage(name);
  notebook_->OnPageChanged = [this] { NotebookPageChanged(); };

  forms::Panel& welcome = notebook_->Page(pgWelcome);
  welcomeImage_ = &welcome.Add<forms::Image>("WelcomeImage");
  welcomeImage_->SetBounds(0, 0, 164, kFormHeight - 50);

  forms::Panel& destination = notebook_->Page(pgDestination);
  eDestination_ = &destination.Add<forms::Edit>("eDestination");
  eDestination_->SetBounds(24, 120, 400, 24);

  forms::Panel& installKind = notebook_->Page(pgInstallKind);
  cxProgramYear_ = &installKind.Add<forms::ComboBox>("cxProgramYear");
  cxProgramYear_->SetBounds(24, 80, 120, 200);
  cbInstallFirebird40_ = &installKind.Add<forms::CheckBox>("cbInstallFirebird40", "Firebird 4.0");
  cbInstallFirebird40_->SetBounds(24, 120, 300, 20);
  // The checkbox starts hidden; FormCreate decides its checked state.
  cbInstallFirebird40_->SetVisible(false);

  forms::Panel& copyFiles = notebook_->Page(pgCopyFiles);
  copyLabel2_ = &copyFiles.Add<forms::Label>("Label2");
  copyLabel2_->SetBounds(24, 60, 500, 20);

  forms::Panel& errorPage = notebook_->Page(pgErrorFinish);
  errorFinishMemo_ = &errorPage.Add<forms::Memo>("ErrorFinishMemo");
  errorFinishMemo_->SetBounds(24, 60, kFormWidth - 48, 240);
  errorFinishMemo_->SetReadOnly(true);

  buildInfoLabel_ = &Add<forms::Label>("BuildInfoLabel");
  buildInfoLabel_->SetBounds(8, kFormHeight - 20, 300, 16);
  debugLabel_ = &Add<forms::Label>("DebugLabel");
  debugLabel_->SetBounds(8, kFormHeight - 40, 300, 16);
  informationButton_ = &Add<forms::Button>("InformationButton", "?");
  informationButton_->SetBounds(8, kFormHeight - 44, 24, 24);
  informationButton_->SetVisible(false);

  backButton_ = &Add<forms::Button>("BackButton", "Back");
  backButton_->SetBounds(kFormWidth - 270, kFormHeight - 40, 80, 26);
  backButton_->OnClick = [this] { BackButtonClick(); };
  nextButton_ = &Add<forms::Button>("NextButton", "Next");
  nextButton_->SetBounds(kFormWidth - 185, kFormHeight - 40, 80, 26);
  nextButton_->OnClick = [this] { NextButtonClick(); };
  cancelButton_ = &Add<forms::Button>("CancelButton", "Close");
  cancelButton_->SetBounds(kFormWidth - 95, kFormHeight - 40, 80, 26);
  cancelButton_->OnClick = [this] { CancelButtonClick(); };
}

// Order matters here: parameters are logged and state is reset before PrepareWizard fills setup_.
// visiblePages_ is a copy of the setup's pages, so ShowErrorPage can extend it without touching
// setup_.
void TInstallerMainForm::FormCreate() {
  RunState& run = Run();
  WriteSetupParamsLog(params_);
  forms::Application::Instance().OnIdle = [] { return KeepShortDateFormat(); };
  LogInstallerEvent(kDeleteEventLog);

  debugLabel_->SetText("");
  copyLabel2_->SetText("");
  firstActivation_ = true;
  hasAdminRights_ = CheckAdminRights();
  lockedFiles_.clear();

  const StartupFolders folders{WindowsDir(), ProgramDir(), TempDir()};
  setup_ = PrepareWizard(params_, folders, machine_, run);
  visiblePages_ = setup_.visiblePages;
  if (setup_.startMinimised) SetWindowState(forms::WindowState::Minimized);

  std::optional<std::array<int, 4>> version;
  // params_[0] is used as the program's own path, with an empty path when there are no parameters.
  // An invalid version record leaves version empty for BuildInfoText.
  const TVersionRecord record = GetFileVersionRecord(params_.empty() ? std::string() : params_[0]);
  if (record.Valid) version = std::array<int, 4>{record.FileMajor, record.FileMinor, record.FileRelease, record.FileBuild};
  buildInfoLabel_->SetText(BuildInfoText(GetFileTimeStamp(params_.empty() ? std::string() : params_[0]), version));
  informationButton_->SetVisible(machine_.FileExists(folders.programDir + "kelvora.doc"));

  ApplySetupToControls();
  proxy_ = machine_.ProxySettings();
  errorFinishMemo_->Clear();

  if (!run.SilentMode) {
    notebook_->SetActivePage(setup_.firstPageIndex);
    // The net effect: when the data file exists the box ends up checked, and it is hidden in every
    // case. When the file is absent, the box keeps its default state.
    cbInstallFirebird40_->SetVisible(machine_.FileExists(folders.programDir + "firebird40.dat"));
    if (cbInstallFirebird40_->Visible()) {
      cbInstallFirebird40_->SetChecked(true);
      cbInstallFirebird40_->SetVisible(false);
    }
  }

  // On a startup error the application's exception handler takes over; the year combo is not
  // filled and the startup shortcut is not removed.
  if (setup_.startupError) {
    ApplicationEventsException(*setup_.startupError, *this);
    return;
  }
  // A silent run does not start here; FormActivate starts it after the first activation.
  if (!run.SilentMode) NotebookPageChanged();

  cxProgramYear_->SetItems(setup_.yearItems);
  cxProgramYear_->SetItemIndex(setup_.selectedYear);

  const std::string guardianLink = ExpandVariables("$UserStartup$\\FireBird Guardian.lnk");
  // The result of DeleteFileW is not checked; a shortcut that cannot be deleted does not stop the
  // wizard.
  if (machine_.FileExists(guardianLink)) DeleteFileW(win::Widen(guardianLink).c_str());
}

void TInstallerMainForm::ApplySetupToControls() {
  SetCaption(setup_.caption);
  forms::Application::Instance().SetTitle(setup_.caption);
  eDestination_->SetText(setup_.destination);
  backButton_->SetText(setup_.backCaption);
  nextButton_->SetText(setup_.nextCaption);
  cancelButton_->SetText(setup_.closeCaption);
}

void TInstallerMainForm::FormActivate() {
  // Only the first activation acts; later activations, such as after a minimised window is
  // restored, return at once.
  if (!firstActivation_) return;
  firstActivation_ = false;
  if (!Run().SilentMode) return;

  // Pending messages are handled first, so a page change queued during creation, such as a switch
  // to the error page, is already visible to the check below.
  forms::Application::Instance().ProcessMessages();
  // A run that already ended on the error page has nothing left to do.
  if (CurrentPage() != pgErrorFinish) {
    const int first = FirstPageIndex(visiblePages_);
    // A result of kWizardPageCount or more means no page is visible; nothing runs and the form
    // just closes.
    if (first < kWizardPageCount) {
      // When the first page is already active, no page change happens, so the handler is called
      // directly.
      if (notebook_->ActivePage() == first) {
        NotebookPageChanged();
      } else {
        notebook_->SetActivePage(first);
      }
    }
  }
  Close();
}

int TInstallerMainForm::CurrentPage() const { return notebook_->ActivePage(); }

void TInstallerMainForm::AddErrorMemoItem(const std::string& message) { errorFinishMemo_->AddLine(message); }

void TInstallerMainForm::ShowErrorPage() {
  visiblePages_.Include(pgErrorFinish);
  // The guard avoids activating a page index the notebook does not have.
  if (notebook_->PageCount() > pgErrorFinish) notebook_->SetActivePage(pgErrorFinish);
}

void TInstallerMainForm::NotebookPageChanged() {
  const int page = CurrentPage();
  if (page == pgErrorFinish) {
    ErrorFinishPageShow();
    return;
  }
  // Each page of an unattended run presses Next by itself.
  if (Run().SilentMode) nextButton_->Click();
}

void TInstallerMainForm::ErrorFinishPageShow() {
  RunState& run = Run();
  run.InstallFinished = true;
  // Locked files are written to the run's install data file only when any were found.
  if (!lockedFiles_.empty()) WriteLockedFilesStatus(run.InstallDatPath, lockedFiles_);
  if (run.SilentMode) Close();
}

void TInstallerMainForm::NextButtonClick() {
  const int next = NextPageIndex(visiblePages_, CurrentPage());
  // A negative index means there is no later visible page, and the click does nothing. The error
  // page is never entered this way; only ShowErrorPage switches to it.
  if (next >= 0 && next != pgErrorFinish) notebook_->SetActivePage(next);
}

void TInstallerMainForm::BackButtonClick() {
  // Steps down from the page before the current one to the nearest visible page. On the first
  // visible page, nothing happens.
  for (int page = CurrentPage() - 1; page >= 0; --page) {
    if (visiblePages_.Contains(page)) {
      notebook_->SetActivePage(page);
      return;
    }
  }
}

void TInstallerMainForm::CancelButtonClick() { Close(); }

}  // namespace kv::installer
