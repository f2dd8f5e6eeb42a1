// The Copy Files page: the page that installs. For the web update it first
// downloads the packages, then it builds the file list and runs the install
// steps (database server, unpacking, attributes, shortcuts, registry, log,
// folders, fonts, the database settings and the outside set-up programs) as
// one run that records what it put down; in an uninstallation it undoes what
// the uninstall log records. Its bar, status and file labels are the run's
// progress view; the sequence and its failure rule are the plan's
// (InstallSequence, InstallRun), the page performs the steps.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CopyPageView.h"
#include "CopyProgress.h"
#include "InstallRun.h"
#include "InstallSequence.h"
#include "InstallSteps.h"
#include "Shortcuts.h"
#include "Timer.h"
#include "RunLock.h"
#include "UninstallLog.h"
#include "WebUpdate.h"
#include "WizardPage.h"
#include "backup.h"

namespace kv::forms {
class GroupBox;
class Label;
class ProgressBar;
}  // namespace kv::forms

namespace kv::installer {

class InstallKindPage;
struct WizardState;

class CopyFilesPage : public WizardPage, public CopyProgress, public InstallRunView, public SequencePerformer {
 public:
  explicit CopyFilesPage(TInstallerMainForm& form);
  ~CopyFilesPage() override;

  void Build(forms::Panel& panel, int width) override;
  void Clear() override;
  bool Show(TExtIniFile& script) override;

  // CopyProgress: the bar, the status and the file labels.
  void ShowStatus(const std::string& text) override;
  void ShowPercent(const std::string& text) override;
  void ShowFile(const std::string& text) override;
  // Shows what changed and lets pending messages be processed, at most once
  // per copy-view period: the unpacking calls it for every block.
  void ProcessMessages() override;
  void ShowErrorDialog(const std::string& text) override;
  // Shows the progress as it stands and processes pending messages now.
  void ProcessMessagesNow();
  // InstallRunView: the step's label in the window's debug label (a step
  // without one leaves it), then pending messages.
  void StepStarting(const std::string& label) override;

  // SequencePerformer: one step of the install sequence on this machine.
  StepFailure Perform(const SequenceStep& step) override;

  // The web update's transfers, made when the web-update kind first needs them.
  WebUpdate& Web();

 protected:
  void Changed() override;

 private:
  void UninstallWork(TExtIniFile& script);
  void ReportUninstallLeftovers(const UninstallOutcome& outcome);
  void ClosingSteps(TExtIniFile& script);
  // The installing work up to the closing steps.
  void InstallWork(TExtIniFile& script);
  // The run of steps after the file list: what makes the run removable, the
  // database server, the install steps, and the record step the Finish page
  // (or a failure) runs.
  std::unique_ptr<InstallRun> MakeInstallRun();
  SequenceInputs MakeSequenceInputs() const;
  StepFailure PerformStep(const SequenceStep& step);
  StepFailure UnpackPackages();
  StepFailure RestoreServerPackage(const std::string& archive);
  IconChoices IconChoicesNow() const;
  void ReportLockedFiles();
  UnpackSettings MakeUnpackSettings() const;
  CopyPageView& CopyView();
  WizardState& St() const;
  const InstallKindPage& Kind() const;

  // The page's controls as the web update's transfers use them.
  class WebView;

  std::unique_ptr<TBackupFile> backupFile_;
  std::unique_ptr<WebView> webView_;
  std::unique_ptr<WebUpdate> webUpdate_;
  // The bar and value labels, made with their first use.
  std::unique_ptr<CopyPageView> copyView_;
  // The page's texts from the script.
  std::string createFilelistText_, copyFilesText_, registerComponentsText_, updateSystemText_, downloadFilesText_;
  std::string downloadPackagePathHint_;  // the heading and a blank
  // The archive errors of the restore that works now.
  std::vector<std::string> unpackErrors_;
  std::string firebird25Folder_;
  // The run's uninstall log block, each action written before it is made.
  UninstallLogWriter logWriter_{SystemUninstallLogFiles()};
  // This run's hold on its application name and log, for the engine's life.
  std::unique_ptr<RunLock> runLock_;

  forms::Label* copyLabel2_ = nullptr;
  forms::Label* progressInfoLabel_ = nullptr;
  forms::Label* progressStatusLabel_ = nullptr;
  forms::ProgressBar* progressBar_ = nullptr;
  forms::Label* copyLabel1_ = nullptr;
  forms::GroupBox* gbDownloadStatistics_ = nullptr;
  forms::Label* downloadPackagePathLabel_ = nullptr;
  forms::Label* downloadPackageSizeLabel_ = nullptr;
  forms::Label* downloadPackageDoneLabel_ = nullptr;
  forms::Label* downloadPackageSpeedLabel_ = nullptr;
  forms::Label* downloadPackageSizeValue_ = nullptr;
  forms::Label* downloadPackageDoneValue_ = nullptr;
  forms::Label* downloadPackageSpeedValue_ = nullptr;
};

}  // namespace kv::installer
