#include "ApplicationErrors.h"

#include "InstallRunLogs.h"
#include "InstallStatusFile.h"

namespace kv::installer {

void ApplicationEventsException(const std::optional<std::string>& message, ErrorPageHost& host, RunState& run) {
  if (run.SilentMode) run.SetExitCodeFailed();
  if (message) {
    host.AddErrorMemoItem(*message);
    WriteErrorStatusBlock(run.InstallDatPath, status::OtherErrorBlock(*message));
  }
  host.ShowErrorPage();
}

}  // namespace kv::installer
