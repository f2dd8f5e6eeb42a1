/*
 * Handles an uninstall whose installation log is missing. It logs what was found and stops when
 * there is no registry entry. Otherwise it either finishes an interrupted uninstall unasked or, in
 * an interactive run, asks the user before forgetting the installation. The returned outcome tells
 * the caller whether the run is dealt with and which remaining installation's log to continue
 * with.
 */
#include "UnfoundInstallation.h"

#include "InstallRunLogs.h"
#include "MessDlgs.h"
#include "UninstallLog.h"

namespace kv::installer {

UnfoundInstallationOutcome OfferToForgetUnfoundInstallation(const std::string& log, bool unattended) {
  UnfoundInstallationOutcome outcome;
  const UnfoundInstallation found = FindUnfoundInstallation(log);
  LogInstallerEvent("Az elt\xC3\xA1vol\xC3\xADtand\xC3\xB3 telep\xC3\xADt\xC3\xA9s le\xC3\xADr\xC3\xB3" "f\xC3\xA1jlja " +
                    found.Reason + ": " + log +
                    (found.EntryKey.empty() ? std::string() : " (HKEY_LOCAL_MACHINE\\" + found.EntryKey + ")"));
  // Without an entry key there is nothing to forget, so Handled stays false.
  if (found.EntryKey.empty()) return outcome;
  if (found.RemovedWaiting) {
    // An uninstall of it stopped after its log went: the rest is finished
    // now, nothing to ask.
    LogInstallerEvent("Egy f\xC3\xA9lbeszakadt elt\xC3\xA1vol\xC3\xADt\xC3\xA1s befejez\xC5\x91" "dik: " + log);
  } else if (unattended || LangMessageDlg(UnfoundInstallationQuestion(found, log), mtConfirmation, {mbYes, mbNo}, 0,
                                          11) != forms::mrYes) {
    return outcome;
  }
  // Each failure message goes to the event log, and any failure leaves Handled false even if some
  // of the steps took effect.
  const std::vector<std::string> failures = ForgetUnfoundInstallation(found, log);
  for (const auto& failure : failures) LogInstallerEvent(failure);
  if (!failures.empty()) return outcome;
  LogInstallerEvent("A telep\xC3\xADt\xC3\xA9s kiker\xC3\xBClt a telep\xC3\xADt\xC3\xA9sek list\xC3\xA1j\xC3\xA1" "b\xC3\xB3l: " +
                    log);
  outcome.Handled = true;
  // Only the first remaining installation is passed on, and none after an interrupted uninstall,
  // which is finished rather than continued.
  if (!found.Remaining.empty() && !found.RemovedWaiting) outcome.NextLog = found.Remaining.front();
  return outcome;
}

}  // namespace kv::installer
