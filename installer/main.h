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

#include "Form.h"
#include "InstallRunLogs.h"
#include "RunSetup.h"

namespace kv::forms {
class Button;
class CheckBox;
class ComboBox;
class Edit;
class Image;
class Label;
class Memo;
class Notebook;
class Panel;
}  // namespace kv::forms

namespace kv::installer {

class TExtIniFile;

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

  const WizardSetup& Setup() const { return setup_; }
  PageSet VisiblePages() const { return visiblePages_; }
  int CurrentPage() const;
  bool HasAdminRights() const { return hasAdminRights_; }
  const EngineProxySettings& Proxy() const { return proxy_; }
  std::vector<std::string>& LockedFiles() { return lockedFiles_; }

 private:
  void BuildControls();
  void ApplySetupToControls();
  // The page's own work; returns false when it ended the page handler early
  // (no common title step).
  bool RunPageWork(int page, TExtIniFile& script);
  void InstallKindPageShow();
  void CopyFilesPageShow();
  void FinishPageShow();
  void ErrorFinishPageShow();
  void StartFinishedRunPrograms();
  std::string SelectedYearText() const;

  std::vector<std::string> params_;
  const StartupMachine& machine_;
  WizardSetup setup_;
  PageSet visiblePages_;
  bool firstActivation_ = true;
  bool hasAdminRights_ = false;
  bool shortcutRedirected_ = false;
  bool nothingToUpdate_ = false;
  EngineProxySettings proxy_;
  std::vector<std::string> lockedFiles_;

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
