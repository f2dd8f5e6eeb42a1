/*
 * Waits for this run's lock. UserRunLockWait gives TakeRunLock a wait that shows a Hungarian
 * Cancel message, tries the lock on a timer and closes the message itself once the lock is taken.
 * TakeThisRunsLock derives the lock names from the application name and the log path, and picks
 * the user or unattended wait. It throws the failure text when no lock results.
 */
#include "RunLockWaitDialog.h"

#include <stdexcept>

#include "InstallerScripts.h"
#include "MessDlgs.h"
#include "PathIdentity.h"
#include "TextEncoding.h"
#include "Timer.h"

namespace kv::installer {

RunLockWait UserRunLockWait(const std::string& applicationName) {
  return [applicationName](const std::function<bool(int)>& takeWithin) {
    // The engine's own texts are Hungarian whatever the script's language.
    std::unique_ptr<TMessageForm> dialog =
        CreateLangMessageDialog(RunLockWaitText(applicationName), mtInformation, {mbCancel}, 11);
    bool taken = false;
    forms::Timer poll("runLockPoll", static_cast<unsigned>(RunLockTiming().pollMs));
    // The taken flag stops further attempts while the dialog is closing after a success.
    poll.OnTimer = [&] {
      if (taken || !takeWithin(0)) return;
      taken = true;
      dialog->SetModalResult(forms::mrOk);
    };
    poll.Start();
    // Cancel ends the modal loop with taken still false.
    dialog->ShowModal();
    // Stopped before returning, since the handler refers to locals of this call.
    poll.Stop();
    return taken;
  };
}

std::unique_ptr<RunLock> TakeThisRunsLock(const std::string& applicationName, const std::string& logPath,
                                          bool unattended, std::function<void()> pump) {
  // Only the part before the first ';' names the application; with no ';' the whole string is
  // used.
  const std::string name = applicationName.substr(0, applicationName.find(';'));
  const std::string logKey = text::IsBlank(logPath) ? std::string() : paths::PathKey(logPath, paths::SystemPaths());
  // Every spelling of the name that shares its entry shares its lock.
  const std::vector<std::string> names = RunLockNames(ApplicationKeyName(name), logKey);
  RunLockResult result =
      unattended ? TakeRunLock(names, UnattendedRunLockWait(std::move(pump)),
                               RunLockTimedOutText(name, RunLockTiming().unattendedWaitMs))
                 : TakeRunLock(names, UserRunLockWait(name), RunLockCancelledText(name));
  if (!result.Lock) throw std::runtime_error(result.Failure);
  return std::move(result.Lock);
}

}  // namespace kv::installer
