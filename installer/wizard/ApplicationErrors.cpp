/*
 * Wraps the wizard's error-page host in a run-failure end, so that ApplicationEventsException
 * passes each failure to ReportRunFailure with the given run state.
 */
#include "ApplicationErrors.h"

#include "InstallRun.h"

namespace kv::installer {

namespace {

class HostEnd : public RunFailureEnd {
 public:
  explicit HostEnd(ErrorPageHost& host) : host_(host) {}
  void AddErrorMemoItem(const std::string& message) override { host_.AddErrorMemoItem(message); }
  void ShowErrorPage() override { host_.ShowErrorPage(); }

 private:
  ErrorPageHost& host_;
};

}  // namespace

void ApplicationEventsException(const std::optional<std::string>& message, ErrorPageHost& host, RunState& run) {
  // The adapter lives only for this call and refers to host without owning it.
  HostEnd end(host);
  ReportRunFailure(message, end, run);
}

}  // namespace kv::installer
