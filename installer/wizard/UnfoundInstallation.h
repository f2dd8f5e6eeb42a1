// An uninstall started from an entry whose installation is not found (its
// log deleted, or on a drive that is not connected): the user is told which
// installation it is and, agreeing, the entry lets it go, leading to a
// remaining installation of the name or, when none remains, going itself.
#pragma once

#include <string>

namespace kv::installer {

struct UnfoundInstallationOutcome {
  // The run is dealt with (the window closes); otherwise it ends on the
  // error page with the missing log's message, as before.
  bool Handled = false;
  // The log of the remaining installation whose uninstall starts now.
  std::string NextLog;
};

// Says in the event log what is not found; asks an interactive run's user
// and, on Yes, takes the installation out of its entry. An unattended run
// changes nothing: nobody is there to say the installation is gone, and a
// drive may come back. An installation whose uninstall stopped after its log
// went (its entry's list says so) is finished either way, unasked.
UnfoundInstallationOutcome OfferToForgetUnfoundInstallation(const std::string& log, bool unattended);

}  // namespace kv::installer
