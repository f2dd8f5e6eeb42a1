/*
 * Builds and shows the two pages a run ends on. The Finish page first records the install run, if
 * there is one, against the copy-files page; a failed record goes to ApplicationEventsException
 * and the page returns at once. Otherwise it relabels Cancel as Finish, marks the run finished and
 * locks Back and Next. The error page collects messages in a read-only memo through AddError and
 * Clear. Its Show writes the locked-files status and shuts down a silent run, and its hidden
 * button opens the stored URL in the browser.
 */
#include "FinishPages.h"

#include <windows.h>
#include <shellapi.h>

#include "Application.h"
#include "CopyFilesPage.h"
#include "CustomControl.h"
#include "ExtIniFiles.h"
#include "InstallRunLogs.h"
#include "StdControls.h"
#include "TextEncoding.h"
#include "Win32Text.h"
#include "WizardPageList.h"
#include "WizardShell.h"
#include "main.h"

namespace kv::installer {

// ---- Finish ---------------------------------------------------------------------

void FinishPage::Build(forms::Panel& finished, int width) {
  finishedLabel_ = &finished.Add<forms::Label>("FinishedLabel");
  finishedLabel_->SetBounds(24, 16, width - 48, 120);
  finishedLabel_->SetWordWrap(true);
  finished.Add<forms::Panel>("FinishCheckBoxPanel").SetBounds(24, 140, width - 48, 100);
}

bool FinishPage::Show(TExtIniFile& script) {
  RunState& run = Run();
  WizardState& state = form_.State();
  // The record step runs only when the wizard holds an install run.
  if (state.installRun) {
    // The run's record step (the uninstall log's block takes its place): one
    // that fails makes the run a failed one.
    const InstallRunResult recorded = state.installRun->Record(form_.Page<pgCopyFiles>());
    if (recorded.Failed()) {
      ApplicationEventsException(recorded.Message(), form_);
      // Returning here leaves the Finish caption, the info text and InstallFinished unset for a
      // failed record.
      return true;
    }
  }
  form_.CancelButton().SetText(script.ReadString("Buttons", "FinishButton", "Finish"));
  // The script key depends on the run: "NoNewWebUpdate" when there was nothing to update,
  // otherwise "Info". A missing key gives an empty label.
  finishedLabel_->SetText(script.ReadString("Finish Page", state.nothingToUpdate ? "NoNewWebUpdate" : "Info", ""));
  run.InstallFinished = true;
  form_.BackButton().SetEnabled(false);
  form_.NextButton().SetEnabled(false);
  // Only an unattended installation closes by itself, and only when the skip parameter says so. An
  // unattended uninstallation stays on the page.
  if (run.SilentMode && !run.UninstallMode && FinishScreenSkipped(run.SkipFinishScreenParam)) form_.RequestClose();
  return true;
}

// ---- the error page -------------------------------------------------------------

void ErrorFinishPage::Build(forms::Panel& error, int width) {
  errorFinishMemo_ = &error.Add<forms::Memo>("ErrorFinishMemo");
  errorFinishMemo_->SetBounds(24, 24, width - 48, 240);
  errorFinishMemo_->SetReadOnly(true);
  errorFinishInfoLabel_ = &error.Add<forms::Label>("ErrorFinishInfoLabel");
  errorFinishInfoLabel_->SetBounds(24, 4, width - 48, 16);
  errorFinishInfoLabel_->SetFitLines(true);
  webBrowserButton_ = &error.Add<forms::Button>(
      "WebBrowserButton",
      "Hiba\xC3\xBCzenetben megadott hivatkoz\xC3\xA1s megnyit\xC3\xA1sa Internet b\xC3\xB6ng\xC3\xA9sz\xC5\x91" "ben");
  webBrowserButton_->SetBounds(24, 272, width - 48, 23);
  // Hidden until Show finds the wizard state's flag set.
  webBrowserButton_->SetVisible(false);
  webBrowserButton_->OnClick = [this] { WebBrowserButtonClick(); };
}

void ErrorFinishPage::Clear() { errorFinishMemo_->Clear(); }

void ErrorFinishPage::AddError(const std::string& message) { errorFinishMemo_->AddLine(message); }

// True when nothing was added since the last Clear, because each AddError puts a line into the
// memo.
bool ErrorFinishPage::NoErrorShown() const { return errorFinishMemo_->Text().empty(); }

bool ErrorFinishPage::Show(TExtIniFile& script) {
  RunState& run = Run();
  const WizardState& state = form_.State();
  form_.CancelButton().SetText(script.ReadString("Buttons", "FinishButton", "Finish"));
  errorFinishInfoLabel_->SetText(script.ReadString("Error Finish Page", "Info", ""));
  run.InstallFinished = true;
  // Cancel, now labelled Finish, is the only navigation button left usable.
  form_.CancelButton().SetEnabled(true);
  form_.BackButton().SetEnabled(false);
  form_.NextButton().SetEnabled(false);
  webBrowserButton_->SetVisible(state.webBrowserButtonVisible);
  // The locked-files status is written only when there is both a list to write and a status file
  // path.
  if (!state.lockedFiles.empty() && !text::IsBlank(run.InstallDatPath)) {
    WriteLockedFilesStatus(run.InstallDatPath, state.lockedFiles);
  }
  if (run.SilentMode) {
    // An unattended run does not wait on the error page. The form closes and the whole application
    // is told to end.
    form_.Close();
    forms::Application::Instance().Terminate();
  }
  return true;
}

void ErrorFinishPage::WebBrowserButtonClick() {
  // The stored URL is widened to UTF-16 for the shell's "open" verb, which hands it to the default
  // browser in a maximized window.
  ShellExecuteW(form_.Handle(), L"open", win::Widen(form_.State().webBrowserURL).c_str(), nullptr, nullptr,
                SW_SHOWMAXIMIZED);
}

KV_WIZARD_PAGE_MAKER(FinishPage)
KV_WIZARD_PAGE_MAKER(ErrorFinishPage)

}  // namespace kv::installer
