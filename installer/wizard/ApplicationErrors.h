// The application-wide error handler: every error of a run that has its
// wizard ends on the wizard's error page, and is recorded where the caller of
// an unattended run reads it (install.dat, the exit code).
#pragma once

#include <optional>
#include <string>

#include "RunState.h"

namespace kv::installer {

// The wizard as the error handler needs it.
class ErrorPageHost {
 public:
  virtual ~ErrorPageHost() = default;
  // Adds the message as one item to the error page's memo.
  virtual void AddErrorMemoItem(const std::string& message) = 0;
  // Adds the error page to the run's page set and switches the notebook to it
  // (its handler runs when the page changes: locked files, closing an
  // unattended run).
  virtual void ShowErrorPage() = 0;
};

// Every error of the run ends here (the install run's one failure rule,
// ReportRunFailure): the message (when there is one) goes to the event log,
// to the error page's memo and, when the run has a status file, into its
// "other error" block; then the error page is shown. An unattended run that
// ends on the error page exits with code 1, so the bootstrapper never reads
// it as a success. Shows no dialog and never throws from its own writes.
void ApplicationEventsException(const std::optional<std::string>& message, ErrorPageHost& host,
                                RunState& run = Run());

}  // namespace kv::installer
