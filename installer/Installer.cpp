// The engine's program block: unit initialisation, the decision whether the
// engine may run at all, the wizard shown modally, and the process exit code.
#include <windows.h>

#include <exception>
#include <memory>

#include "Application.h"
#include "ApplicationErrors.h"
#include "InstallRunLogs.h"
#include "InstallerScripts.h"
#include "MessDlgs.h"
#include "background.h"
#include "backgroundSettings.h"
#include "InstallModules.h"
#include "RunSetup.h"
#include "RunState.h"
#include "SharedEngineCopy.h"
#include "WinStartupMachine.h"
#include "Win32Text.h"
#include "main.h"
#include "w32Utils.h"

namespace {

using namespace kv::installer;

constexpr const wchar_t* kInstanceAtom = L"INSTALLER DORVANE";

// The global atom marks a running engine; it never refuses a second one.
class InstanceAtom {
 public:
  InstanceAtom() {
    atom_ = GlobalFindAtomW(kInstanceAtom);
    if (atom_ == 0) atom_ = GlobalAddAtomW(kInstanceAtom);
  }
  ~InstanceAtom() {
    if (atom_ != 0) GlobalDeleteAtom(atom_);
  }
  InstanceAtom(const InstanceAtom&) = delete;
  InstanceAtom& operator=(const InstanceAtom&) = delete;

 private:
  ATOM atom_ = 0;
};

// An error with no error page to show it: an unattended run records it and
// fails (nobody would close a message box); a user sees a message box.
void ReportErrorWithoutWizard(const std::string& message, bool unattended) {
  if (unattended) {
    RecordUnattendedError(message, TempDir(), kv::delphi::NowLocal());
    return;
  }
  MessageBoxW(GetActiveWindow(), kv::win::Widen(message).c_str(), kv::win::Widen(kApplicationTitle).c_str(),
              MB_ICONERROR | MB_OK);
}

int RunProgram() {
  // Unit initialisation, in the engine's order.
  InitFolderGlobals();
  InitVariableTables();
  InitInstallerGlobals();
  // The copy the last uninstall left to remove the shared engine copy.
  if (RemoveSharedEngineCopyFor(ProcessParams())) return 0;
  InitBackdropScriptPath(ProcessParams());

  kv::forms::Application& app = kv::forms::Application::Instance();
  app.SetTitle(kApplicationTitle);
  InstanceAtom atom;

  const std::vector<std::string> params = ProcessParams();
  const bool unattended = UnattendedSwitchGiven(params);
  RunState& run = Run();
  run.DebugInfoEnabled = HasParam(params, "/debuginfo");

  try {
    // Asked before the run reads the script, which leaves an empty one behind.
    const bool scriptFound = LocalFileExists(run.SetupInfPath);
    const RunDecision decision = DecideRun(run.SetupInfPath, params, [] { return PackagesPresent(); });
    if (decision.allowed) {
      WinStartupMachine machine;
      // Every error that reaches the message loop ends on the wizard's error
      // page; before the wizard exists (the backdrop) it is reported here.
      app.OnException = [unattended](const std::exception& error) {
        if (!InstallerMainForm) {
          ReportErrorWithoutWizard(ProgramErrorText(error), unattended);
          return;
        }
        try {
          ApplicationEventsException(ProgramErrorText(error), *InstallerMainForm);
        } catch (const std::exception& pageError) {
          // Showing the error page failed as well: both texts are reported
          // as for an error without the wizard.
          ReportErrorWithoutWizard(ProgramErrorText(error) + "\r\n" + ProgramErrorText(pageError), unattended);
        }
      };
      if (decision.backdrop) {
        ShowBackdropAndWizard([&] { return std::make_unique<TInstallerMainForm>(params, machine); });
      } else {
        TInstallerMainForm wizard(params, machine);
        wizard.ShowModal();
      }
      app.OnException = nullptr;
    } else if (unattended) {
      // Nobody sits at an unattended run to close a message box: the reason,
      // in the words of what is missing (the script's own text speaks of
      // packages also when the script is what is missing), goes to the event
      // log, where the bootstrapper reads it, and the caller sees the failure
      // in the exit code.
      LogInstallerEvent(NoRunReason(scriptFound, run.SetupInfPath, ProgramDir(), PackageFileNames(run.SetupInfPath)));
      run.SetExitCodeFailed();
    } else {
      LangMessageDlg(decision.noPackagesText, mtWarning, {mbOK}, 0, decision.language);
    }
  } catch (const std::exception& error) {
    // An error that escaped the program: the run has failed.
    app.OnException = nullptr;
    ReportErrorWithoutWizard(ProgramErrorText(error), unattended);
    run.SetExitCodeFailed();
  }

  SaveDebugInfo();
  return run.ExitCode;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  try {
    return RunProgram();
  } catch (const std::exception& error) {
    MessageBoxW(nullptr, kv::win::Widen(error.what()).c_str(), kv::win::Widen(kApplicationTitle).c_str(),
                MB_ICONERROR | MB_OK);
    return 1;
  }
}
