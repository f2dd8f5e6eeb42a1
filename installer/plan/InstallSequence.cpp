/*
 * Turns the run's settings into an ordered list of sequence steps and binds that list to a
 * performer as an InstallRun. BuildInstallSequence reads only SequenceInputs. It puts the steps
 * that make the run removable first, then the database server steps, then the fixed install steps,
 * and it sends the log-finishing step to RecordSteps. MakeSequenceRun wraps each step in a closure
 * that calls the performer, so nothing is performed until the InstallRun runs.
 */
#include "InstallSequence.h"

#include "w32Utils.h"

namespace kv::installer {

namespace {

// Kind and an optional label only; Source and Target stay empty.
SequenceStep Step(SequenceStepKind kind, std::string label = {}) { return {kind, std::move(label), {}, {}}; }

}  // namespace

InstallSequence BuildInstallSequence(const SequenceInputs& in) {
  InstallSequence sequence;
  auto& steps = sequence.Steps;
  // A run in uninstall mode, or one with uninstall turned off, gets neither the removable steps
  // nor the record step.
  const bool removable = in.UninstallEnabled && !in.UninstallMode;
  const bool logNamed = !in.UninstallLogPath.empty();

  // Before anything is put down: the log the uninstall reads, the engine
  // that reads it, and the entry and shortcut that start that engine. A run
  // ended at any later moment can then be removed the usual way.
  if (removable) {
    // Without a log path the log is neither begun here nor finished at the end, but the engine,
    // the script, the entry and the shortcut are still placed.
    if (logNamed) steps.push_back({SequenceStepKind::BeginUninstallLog, "", "", in.UninstallLogPath});
    steps.push_back({SequenceStepKind::PlaceEngineCopy, "", in.EngineProgram, in.SharedEngineCopy});
    steps.push_back(
        {SequenceStepKind::PlaceScriptCopy, "", IncludeTrailingChar(in.ProgramFolder, '\\') + "setup.inf",
         in.SharedScriptCopy});
    steps.push_back(Step(SequenceStepKind::MakeUninstallEntry));
    steps.push_back(Step(SequenceStepKind::MakeUninstallShortcut));
  }

  if (in.OldServerMayBeReplaced) steps.push_back(Step(SequenceStepKind::RemoveOldServer));
  steps.push_back(Step(SequenceStepKind::PrepareServer));
  // A web-update run takes the server packages from PackageFolder and any other run takes them
  // from ProgramFolder. For example, ProgramFolder "C:\P" gives "C:\P\" followed by the package
  // name.
  const std::string packages = IncludeTrailingChar(in.WebUpdateKind ? in.PackageFolder : in.ProgramFolder, '\\');
  // The 2.5 set-up takes precedence: when it is due, the 4.0 package is not restored even if it
  // was asked for.
  if (in.InstallFirebird25) {
    steps.push_back({SequenceStepKind::RestoreServerPackage, "", packages + "firebird.dat", ""});
    steps.push_back(Step(SequenceStepKind::RunServerSetup));
  } else if (in.Firebird40Checked) {
    steps.push_back({SequenceStepKind::RestoreServerPackage, "", packages + "firebird40.dat", ""});
  }
  steps.push_back(Step(SequenceStepKind::SetServerFolder));
  if (in.InstallFirebird25) steps.push_back(Step(SequenceStepKind::CheckServerVersion));

  steps.push_back(Step(SequenceStepKind::UnpackPackages, "UpdateFilesAsNeccessary"));
  steps.push_back(Step(SequenceStepKind::SetFileAttributes, "SetFileAttributes"));
  steps.push_back(Step(SequenceStepKind::CreateIcons, "CreateIcons"));
  steps.push_back(Step(SequenceStepKind::UpdateRegistry, "UpdateRegistry"));
  steps.push_back(Step(SequenceStepKind::CreateInstallLogFile, "CreateInstallLogFile"));
  steps.push_back(Step(SequenceStepKind::CreateAdditionalFolders, "CreateAdditionalFolders"));
  steps.push_back(Step(SequenceStepKind::InstallNewFonts, "InstallNewFonts"));
  if (in.WindowsSystemListed) steps.push_back(Step(SequenceStepKind::KelvoraIniUpdate, "KelvoraIniUpdate"));
  steps.push_back(Step(SequenceStepKind::ExecuteExternalInstallerFiles, "ExecuteExternalInstallerFiles"));
  steps.push_back(Step(SequenceStepKind::AlterFBWindowsService, "AlterFBWindowsService"));
  steps.push_back(Step(SequenceStepKind::Done, "Done all."));

  // This uses the same condition as BeginUninstallLog, so a begun log is always finished and an
  // unbegun one never is.
  if (removable && logNamed)
    sequence.RecordSteps.push_back({SequenceStepKind::FinishUninstallLog, "", "", in.UninstallLogPath});
  return sequence;
}

InstallRun MakeSequenceRun(const InstallSequence& sequence, SequencePerformer& performer) {
  const auto bind = [&performer](const std::vector<SequenceStep>& steps) {
    std::vector<InstallStep> bound;
    for (const SequenceStep& step : steps)
      bound.push_back({step.Label, [&performer, step] { return performer.Perform(step); }});
    return bound;
  };
  return InstallRun(bind(sequence.Steps), bind(sequence.RecordSteps));
}

}  // namespace kv::installer
