// The copy page's real install sequence: which steps the run's state brings,
// in their order, and what the one failure rule makes of a failure at each
// of them (nothing after it runs, the log's block is finished once, the
// failure is the run's).
#include "InstallSequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace kv::installer {
namespace {

using K = SequenceStepKind;

// Sets only the paths. Every flag keeps the default SequenceInputs gives it, and the no-server
// case uses that default as its base.
SequenceInputs Machine() {
  SequenceInputs in;
  in.ProgramFolder = "C:\\Setup\\";
  in.PackageFolder = "C:\\Temp\\Packages";
  in.EngineProgram = "C:\\Setup\\Installer.exe";
  in.UninstallLogPath = "C:\\KELVORA.WIN\\2025\\uninstall.log";
  in.SharedEngineCopy = "C:\\Common\\Brindlecor Shared\\setup.exe";
  in.SharedScriptCopy = "C:\\Common\\Brindlecor Shared\\Morvel\\setup.inf";
  return in;
}

// Reduces steps to their kinds, so the order tests compare the order alone and not each step's
// paths.
std::vector<K> Kinds(const std::vector<SequenceStep>& steps) {
  std::vector<K> kinds;
  for (const auto& step : steps) kinds.push_back(step.Kind);
  return kinds;
}

// The steps that make the install removable; any sequence with an uninstall starts with these.
const std::vector<K> kRemovable = {K::BeginUninstallLog, K::PlaceEngineCopy, K::PlaceScriptCopy,
                                   K::MakeUninstallEntry, K::MakeUninstallShortcut};
const std::vector<K> kInstallSteps = {K::UnpackPackages,          K::SetFileAttributes,   K::CreateIcons,
                                      K::UpdateRegistry,          K::CreateInstallLogFile, K::CreateAdditionalFolders,
                                      K::InstallNewFonts};
// These end every sequence in the table, after the install steps and any ini update.
const std::vector<K> kLastSteps = {K::ExecuteExternalInstallerFiles, K::AlterFBWindowsService, K::Done};

// Joins the groups in the order given, so each expected list reads as its sections in sequence.
std::vector<K> Concat(std::initializer_list<std::vector<K>> parts) {
  std::vector<K> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(InstallSequenceTest, TheRunsStateDecidesItsSteps) {
  struct Case {
    const char* name;
    // A captureless lambda converts to this plain function pointer.
    void (*change)(SequenceInputs&);
    std::vector<K> steps;
    std::vector<K> recordSteps;
  };
  const Case cases[] = {
      {"no server", [](SequenceInputs&) {},
       Concat({kRemovable, {K::PrepareServer, K::SetServerFolder}, kInstallSteps, kLastSteps}),
       {K::FinishUninstallLog}},
      {"2.5 server over an older one",
       [](SequenceInputs& in) {
         in.InstallFirebird25 = true;
         in.Firebird40Checked = true;  // the 2.5 set-up takes the place of the 4.0 package
         in.OldServerMayBeReplaced = true;
       },
       Concat({kRemovable,
               {K::RemoveOldServer, K::PrepareServer, K::RestoreServerPackage, K::RunServerSetup, K::SetServerFolder,
                K::CheckServerVersion},
               kInstallSteps, kLastSteps}),
       {K::FinishUninstallLog}},
      {"4.0 server package, Windows chosen",
       [](SequenceInputs& in) {
         in.Firebird40Checked = true;
         in.WindowsSystemListed = true;
       },
       Concat({kRemovable, {K::PrepareServer, K::RestoreServerPackage, K::SetServerFolder}, kInstallSteps,
               {K::KelvoraIniUpdate}, kLastSteps}),
       {K::FinishUninstallLog}},
      {"no uninstall", [](SequenceInputs& in) { in.UninstallEnabled = false; },
       Concat({{K::PrepareServer, K::SetServerFolder}, kInstallSteps, kLastSteps}), {}},
      {"no log named: the engine, entry and shortcut still go first",
       [](SequenceInputs& in) { in.UninstallLogPath.clear(); },
       Concat({{K::PlaceEngineCopy, K::PlaceScriptCopy, K::MakeUninstallEntry, K::MakeUninstallShortcut},
               {K::PrepareServer, K::SetServerFolder}, kInstallSteps, kLastSteps}),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SequenceInputs in = Machine();
    c.change(in);
    const InstallSequence sequence = BuildInstallSequence(in);
    EXPECT_EQ(Kinds(sequence.Steps), c.steps);
    EXPECT_EQ(Kinds(sequence.RecordSteps), c.recordSteps);
  }
}

// The restore step's source comes from PackageFolder for a web update and from ProgramFolder
// otherwise. The file name follows which server kind is chosen.
TEST(InstallSequenceTest, StepsNameWhatTheyWorkOn) {
  struct Case {
    const char* name;
    bool web;
    bool server25;
    SequenceStep restore;
  };
  const Case cases[] = {
      {"2.5 beside the engine", false, true, {K::RestoreServerPackage, "", "C:\\Setup\\firebird.dat", ""}},
      {"2.5 of the web update", true, true, {K::RestoreServerPackage, "", "C:\\Temp\\Packages\\firebird.dat", ""}},
      {"4.0 beside the engine", false, false, {K::RestoreServerPackage, "", "C:\\Setup\\firebird40.dat", ""}},
      {"4.0 of the web update", true, false, {K::RestoreServerPackage, "", "C:\\Temp\\Packages\\firebird40.dat", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SequenceInputs in = Machine();
    in.WebUpdateKind = c.web;
    in.InstallFirebird25 = c.server25;
    // Exactly one server kind is chosen in each case.
    in.Firebird40Checked = !c.server25;
    const InstallSequence sequence = BuildInstallSequence(in);
    std::vector<SequenceStep> restores;
    for (const auto& step : sequence.Steps) {
      if (step.Kind == K::RestoreServerPackage) restores.push_back(step);
    }
    // Exactly one restore step must appear, equal to the expected one in every field.
    EXPECT_EQ(restores, std::vector<SequenceStep>{c.restore});
  }
  const InstallSequence sequence = BuildInstallSequence(Machine());
  // In these steps the second field is empty, and Target holds the log path or the shared copy's
  // path.
  EXPECT_EQ(sequence.Steps[0], (SequenceStep{K::BeginUninstallLog, "", "", "C:\\KELVORA.WIN\\2025\\uninstall.log"}));
  EXPECT_EQ(sequence.Steps[1], (SequenceStep{K::PlaceEngineCopy, "", "C:\\Setup\\Installer.exe",
                                             "C:\\Common\\Brindlecor Shared\\setup.exe"}));
  EXPECT_EQ(sequence.Steps[2], (SequenceStep{K::PlaceScriptCopy, "", "C:\\Setup\\setup.inf",
                                             "C:\\Common\\Brindlecor Shared\\Morvel\\setup.inf"}));
  EXPECT_EQ(sequence.RecordSteps[0],
            (SequenceStep{K::FinishUninstallLog, "", "", "C:\\KELVORA.WIN\\2025\\uninstall.log"}));
}

// Performs nothing but notes what ran; fails the step of the kind asked for,
// by answering its failure or by raising.
class Performer : public SequencePerformer {
 public:
  // When failAt is unset, comparing it to a kind is never equal, so no step fails.
  std::optional<K> failAt;
  bool raise = false;
  std::vector<K> performed;

  StepFailure Perform(const SequenceStep& step) override {
    performed.push_back(step.Kind);
    if (failAt != step.Kind) return std::nullopt;
    if (raise) throw std::runtime_error("raised at " + Name(step));
    return "failed at " + Name(step);
  }
  // Uses the kind's numeric value, so messages stay tied to the enumeration and not to any label
  // text.
  static std::string Name(const SequenceStep& step) { return std::to_string(static_cast<int>(step.Kind)); }
};

class Labels : public InstallRunView {
 public:
  std::vector<std::string> shown;
  void StepStarting(const std::string& label) override { shown.push_back(label); }
};

TEST(InstallSequenceTest, AFailureAtAnyStepOfTheRealListEndsTheRunRecorded) {
  SequenceInputs in = Machine();
  // Turns on server replacement and the Windows listing, so the table covers more step kinds than
  // the base inputs do.
  in.InstallFirebird25 = true;
  in.OldServerMayBeReplaced = true;
  in.WindowsSystemListed = true;
  const InstallSequence sequence = BuildInstallSequence(in);
  // The table: every step of the real list, failing by its answer and by raising.
  for (std::size_t at = 0; at < sequence.Steps.size(); ++at) {
    for (const bool raise : {false, true}) {
      const K kind = sequence.Steps[at].Kind;
      SCOPED_TRACE("step " + Performer::Name(sequence.Steps[at]) + (raise ? " raising" : " answering"));
      Performer performer;
      performer.failAt = kind;
      performer.raise = raise;
      InstallRun run = MakeSequenceRun(sequence, performer);
      Labels view;
      const InstallRunResult result = run.Run(view);
      ASSERT_TRUE(result.Failed());
      EXPECT_EQ(result.Message(), (raise ? "raised at " : "failed at ") + Performer::Name(sequence.Steps[at]));
      // Nothing after the failing step ran; the log's block was then finished.
      std::vector<K> expected = Kinds({sequence.Steps.begin(), sequence.Steps.begin() + at + 1});
      expected.push_back(K::FinishUninstallLog);
      EXPECT_EQ(performer.performed, expected);
      // The Finish page never records it again.
      EXPECT_FALSE(run.Record(view).Failed());
      EXPECT_EQ(performer.performed.size(), expected.size());
    }
  }
}

TEST(InstallSequenceTest, ARunThatSucceedsFinishesItsLogOnTheFinishPage) {
  const InstallSequence sequence = BuildInstallSequence(Machine());
  Performer performer;
  InstallRun run = MakeSequenceRun(sequence, performer);
  Labels view;
  ASSERT_FALSE(run.Run(view).Failed());
  // On success, Run performs every step and none of the record steps; those wait for Record.
  EXPECT_EQ(performer.performed, Kinds(sequence.Steps));
  // The install steps keep the labels the window's debug label shows.
  EXPECT_EQ(std::count(view.shown.begin(), view.shown.end(), "UpdateFilesAsNeccessary"), 1);
  // The last step's label is the one shown last.
  EXPECT_EQ(view.shown.back(), "Done all.");

  // The log's block cannot take its place: the run fails there.
  performer.failAt = K::FinishUninstallLog;
  const InstallRunResult recorded = run.Record(view);
  EXPECT_TRUE(recorded.Failed());
  EXPECT_TRUE(run.Failed());
  EXPECT_EQ(performer.performed.back(), K::FinishUninstallLog);
}

}  // namespace
}  // namespace kv::installer
