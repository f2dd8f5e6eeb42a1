// The engine's wizard window TInstallerMainForm: the shell of the wizard, a
// notebook of pages between a title band and a button bar. Each page is an
// object of its own (WizardPage: its controls, their places, its work), one
// per row of the page table; the window switches between them, keeps what
// they share (WizardState) and lends them its title band and buttons. Its
// creation turns the command line, the script and the registry into the run
// (RunSetup); its first activation starts an unattended run, in which every
// page presses Next by itself; every error of the run ends on its error page;
// closing a finished run starts the programs that follow an installation.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ApplicationErrors.h"
#include "EventHttpClient.h"
#include "Form.h"
#include "InstallModules.h"
#include "RunSetup.h"
#include "Shortcuts.h"
#include "WebUpdate.h"
#include "WizardPageList.h"
#include "WizardShell.h"
#include "WizardState.h"

namespace kv::forms {
class Button;
class Control;
class Label;
class Notebook;
class Panel;
}  // namespace kv::forms

namespace kv::installer {

class TInstallerMainForm : public forms::Form, public ErrorPageHost {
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

  // ---- what the pages reach -------------------------------------------------
  WizardState& State() { return state_; }
  const WizardState& State() const { return state_; }
  // The page object of a row of the page table, as the class the table pairs
  // with its id (WizardPageList.h).
  template <WizardPageId id>
  typename WizardPageClass<id>::Type& Page() const {
    return static_cast<typename WizardPageClass<id>::Type&>(*pages_[static_cast<std::size_t>(id)]);
  }
  int CurrentPage() const;
  void ShowPage(int page);
  forms::Button& BackButton() { return *backButton_; }
  forms::Button& NextButton() { return *nextButton_; }
  forms::Button& CancelButton() { return *cancelButton_; }
  // The title band's texts.
  void ShowTitle(const std::string& title);
  void ShowDescription(const std::string& description);
  void ShowDebugText(const std::string& text);
  bool ErrorMemoEmpty() const;
  // The busy panel over a page's controls during a network step.
  void ShowBusyPanel(const std::vector<forms::Control*>& hidden, const std::string& caption, bool busy);
  void ShowPlainError(const std::string& text);
  // The web update's transfers (the copy page shows their progress).
  WebUpdate& Web();
  // The proxy dialog's values for both of the engine's clients.
  void ApplyProxySettings(const EngineProxySettings& proxy);
  PlanSettings MakePlanSettings() const;
  // Reads the install modules again; the 2.5 server choice takes what the
  // reading decides only once the reading is complete.
  void RereadInstallModules(const PlanSettings& settings);
  ShortcutSettings MakeShortcutSettings() const;
  // Takes a close asked for while the copy page worked (true when there was
  // one), and handles it now that the work returned.
  bool TakeHeldClose();
  void HandleHeldClose();
  // A close the user asked for while a transfer waits: the exit question,
  // as every other close of an unfinished run asks it. true (Yes): the
  // transfer ends as cancelled and the run on the error page, which stays
  // open as after any other close; false (No): the transfer goes on.
  bool ConfirmCloseDuringTransfer();
  // The exit question of an unfinished run; true for Yes.
  bool AskExit();
  // Ends the run on the error page with the text; a run that began copying
  // is recorded for the uninstall first (once).
  void EndRunWithError(const std::string& message);
  // Asks the window to close through its message loop.
  void RequestClose();

 private:
  void BuildControls();
  void ApplySetupToControls();
  void StartFinishedRunPrograms();

  const StartupMachine& machine_;
  WizardState state_;
  // The page objects; their controls belong to the notebook's pages. Made
  // before the event client, they outlive it: its progress handler reaches
  // the copy page.
  WizardPageObjects pages_;
  bool firstActivation_ = true;
  // The second, event-driven client: it never starts a request; its
  // handlers only log (EventHttpClient.h).
  EventHttpClient httpClient_;
  BusyButtonStates busyButtons_;
  // The page the busy panel covers: disabled while it shows, so none of its
  // controls (the proxy button) keeps the focus or takes a key meanwhile.
  forms::Panel* busyPage_ = nullptr;
  // The exit question was answered Yes during a transfer.
  bool exitConfirmed_ = false;

  forms::Panel* topPanel_ = nullptr;
  forms::Label* installTitleLabel_ = nullptr;
  forms::Label* installDescriptionLabel_ = nullptr;
  forms::Notebook* notebook_ = nullptr;
  forms::Panel* bottomPanel_ = nullptr;
  forms::Panel* processingPanel_ = nullptr;
  forms::Label* processingLabel_ = nullptr;
  forms::Button* backButton_ = nullptr;
  forms::Button* nextButton_ = nullptr;
  forms::Button* cancelButton_ = nullptr;
  forms::Button* informationButton_ = nullptr;
  forms::Label* buildInfoLabel_ = nullptr;
  forms::Label* debugLabel_ = nullptr;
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
