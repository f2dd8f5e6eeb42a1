// The installing run of the copy page as one sequence: the steps in their
// order, each step's failure (raised or reported) caught here, and one rule
// for a run that fails once it has begun: the record steps run at once
// (the uninstall log's block takes its place; what the run put down was
// recorded as it went), so a half-installation can be removed the usual
// way, and ReportRunFailure ends the run on its error page. A run whose
// steps all succeed is recorded by the Finish page (Record). Portable and
// without a window: InstallSequence decides the steps, the copy page
// performs them and shows what the run reports through InstallRunView.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FileCopy.h"
#include "RunState.h"

namespace kv::installer {

struct InstallStepsSystem;

// A step's outcome: none when it did its work, else the text of its failure.
using StepFailure = std::optional<std::string>;

struct InstallStep {
  std::string Label;  // what the copy page shows while the step works
  std::function<StepFailure()> Work;
};

// What the run shows while it works.
class InstallRunView {
 public:
  virtual ~InstallRunView() = default;
  // Before each step, the record steps too.
  virtual void StepStarting(const std::string& label) = 0;
};

struct InstallRunResult {
  // One text per failure, in the order they happened; empty: success.
  std::vector<std::string> Errors;

  bool Failed() const { return !Errors.empty(); }
  // The texts one per line (CR LF between them), as the error page shows them.
  std::string Message() const;
};

class InstallRun {
 public:
  InstallRun(std::vector<InstallStep> steps, std::vector<InstallStep> recordSteps);

  // Runs the steps in order until one fails. A failed run runs the record
  // steps at once (their own failures are added), so it is never left
  // without a way to remove what it wrote. Runs once; a second call answers
  // the first call's result.
  InstallRunResult Run(InstallRunView& view);
  // The record steps of a run whose steps all succeeded; nothing when they
  // already ran (or Run was never called: no copy began, nothing to record).
  InstallRunResult Record(InstallRunView& view);

  bool Began() const { return began_; }
  bool Failed() const { return failed_; }

 private:
  std::vector<InstallStep> steps_;
  std::vector<InstallStep> recordSteps_;
  InstallRunResult result_;
  bool began_ = false;
  bool recorded_ = false;
  bool failed_ = false;
};

// Where a failed run ends: the wizard's error page.
class RunFailureEnd {
 public:
  virtual ~RunFailureEnd() = default;
  // Adds the message as one item to the error page's memo.
  virtual void AddErrorMemoItem(const std::string& message) = 0;
  // Shows the error page (which closes an unattended run).
  virtual void ShowErrorPage() = 0;
};

// The one way a run fails, whatever failed: an unattended run's exit code
// becomes 1; the message (when there is one) goes to the event log, into
// install.dat's "other error" block (when the run has a status file) and
// onto the error page, which is then shown. Never throws from its own writes.
void ReportRunFailure(const std::optional<std::string>& message, RunFailureEnd& end, RunState& run);

// Runs one step and turns a raised error into its failure text.
StepFailure RunStep(const InstallStep& step, InstallRunView& view);

// Places a copy of `source` at `target` by the checked copy's rule (FileCopy):
// `target` is never lost to a failed or short copy, and one that already holds
// the same bytes (the running uninstaller) stays; the target's folder is
// created first through `folders` (its ForceFolder). The failure's text names
// the operation, the path and the system's words; none on success.
StepFailure PlaceFileCopy(const std::string& source, const std::string& target, const InstallStepsSystem& folders,
                          files::FileCopySystem& system);

}  // namespace kv::installer
