/*
 * Carries out an installing run. InstallRun passes each step to RunStep, which turns a reported
 * failure, a thrown exception or an unknown throw into failure text, and the run stops at the
 * first failure. A failed run then runs its record steps at once and appends their failures. A
 * successful run leaves the record steps to a later Record call, and the began_ and recorded_
 * flags keep either list from running twice.
 */
#include "InstallRun.h"

#include <exception>

#include "FilePath.h"
#include "InstallRunLogs.h"
#include "InstallStatusFile.h"
#include "InstallSteps.h"
#include "w32Utils.h"

namespace kv::installer {

std::string InstallRunResult::Message() const {
  std::string message;
  // CR LF goes only between texts: errors {"a","b"} give "a\r\nb", and no errors give an empty
  // string.
  for (const std::string& error : Errors) message += (message.empty() ? "" : "\r\n") + error;
  return message;
}

namespace {

// A failure without words still names the step that failed, or says that one did.
std::string FailureText(const InstallStep& step, const char* what) {
  // A null pointer (the catch-all case) or empty text falls through to the step's label, then to
  // the fixed text.
  if (what && *what) return what;
  if (!step.Label.empty()) return step.Label;
  return "A telep\xC3\xADt\xC3\xA9s egy l\xC3\xA9p\xC3\xA9se sikertelen volt.";
}

}  // namespace

void ReportRunFailure(const std::optional<std::string>& message, RunFailureEnd& end, RunState& run) {
  // The exit code is marked failed even when there is no message to report.
  if (run.SilentMode) run.SetExitCodeFailed();
  if (message) {
    LogInstallerEvent(*message);
    end.AddErrorMemoItem(*message);
    WriteErrorStatusBlock(run.InstallDatPath, status::OtherErrorBlock(*message));
  }
  // The error page is shown in every case, with or without a message.
  end.ShowErrorPage();
}

StepFailure RunStep(const InstallStep& step, InstallRunView& view) {
  try {
    view.StepStarting(step.Label);
    // A step without a body succeeds once its label has been shown.
    if (!step.Work) return std::nullopt;
    StepFailure failure = step.Work();
    // A reported failure with empty text is replaced by the label or the fixed text.
    if (failure) return FailureText(step, failure->c_str());
    return std::nullopt;
  } catch (const std::exception& error) {
    return FailureText(step, error.what());
  } catch (...) {
    return FailureText(step, nullptr);
  }
}

InstallRun::InstallRun(std::vector<InstallStep> steps, std::vector<InstallStep> recordSteps)
    : steps_(std::move(steps)), recordSteps_(std::move(recordSteps)) {}

InstallRunResult InstallRun::Run(InstallRunView& view) {
  // A repeated call returns the stored result without running anything or showing any label.
  if (began_) return result_;
  began_ = true;
  for (const InstallStep& step : steps_) {
    if (StepFailure failure = RunStep(step, view)) {
      failed_ = true;
      result_.Errors.push_back(std::move(*failure));
      // Later steps are skipped, so Errors holds at most one step error before the record errors
      // are appended.
      break;
    }
  }
  if (failed_) {
    // Here began_ is set and recorded_ is clear, so the record steps run now, and a later Record
    // call returns an empty result.
    const InstallRunResult recorded = Record(view);
    result_.Errors.insert(result_.Errors.end(), recorded.Errors.begin(), recorded.Errors.end());
  }
  return result_;
}

InstallRunResult InstallRun::Record(InstallRunView& view) {
  InstallRunResult result;
  if (!began_ || recorded_) return result;
  recorded_ = true;
  // Every record step runs: an uninstall log that could not be written still
  // leaves the engine copy worth placing, and the reverse.
  for (const InstallStep& step : recordSteps_) {
    if (StepFailure failure = RunStep(step, view)) result.Errors.push_back(std::move(*failure));
  }
  // A failed record step marks the run failed even when every main step succeeded. result_ is
  // untouched, so Run's stored answer keeps only its own errors.
  if (result.Failed()) failed_ = true;
  return result;
}

StepFailure PlaceFileCopy(const std::string& source, const std::string& target, const InstallStepsSystem& folders,
                          files::FileCopySystem& system) {
  const std::string folder = Utf8FromPath(ToFsPath(target).parent_path());
  try {
    // ForceFolder may answer false or throw FolderCreateError. Both become failure text, and the
    // copy is then not tried.
    if (!folders.ForceFolder(folder)) return FolderNotCreatedText(folder);
  } catch (const FolderCreateError& error) {
    return std::string(error.what());
  }
  if (const auto failure = files::CopyFileChecked(source, target, system)) return failure->Message;
  return std::nullopt;
}

}  // namespace kv::installer
