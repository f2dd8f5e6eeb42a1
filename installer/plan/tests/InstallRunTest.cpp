// The installing run's rule for failures: whichever step fails, and however
// it fails, the steps after it never run, what the run had put down is
// recorded (uninstall log block, engine copy) exactly once, and the run
// reports the failure; a run that succeeds is recorded by the Finish page.
#include "InstallRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "FileCopy.h"
#include "FileCopyFaults.h"
#include "InstallSteps.h"
#include "PlanTestSupport.h"
#include "UninstallLog.h"

namespace kv::installer {
namespace {

using test::Exists;
using test::FileBytes;
using test::PlanFolder;

// The folders of this machine, made by the C++ library.
InstallStepsSystem Folders() {
  InstallStepsSystem system;
  system.ForceFolder = [](const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(ToFsPath(folder), ec);
    return std::filesystem::is_directory(ToFsPath(folder), ec);
  };
  return system;
}

class Labels : public InstallRunView {
 public:
  std::vector<std::string> shown;
  void StepStarting(const std::string& label) override { shown.push_back(label); }
};

enum class Fails { Nothing, Reports, ReportsWithoutWords, RaisesError, RaisesOther };

// A run as the copy page builds it: the unpacking puts down a file, the
// second step fails as the case says, a third would add a shortcut; the
// record steps write the uninstall log and place the engine copy.
struct Package {
  PlanFolder folder;
  InstallActionList actions;
  int thirdRan = 0;
  std::string log = folder.File("2025") + test::kSeparator + "uninstall.log";
  std::string shared = folder.File("Shared") + test::kSeparator + "setup.exe";

  // The unpacking has made the year's folder the log goes into.
  Package() {
    folder.Put("Installer.exe", "engine");
    std::filesystem::create_directories(PathFromUtf8(folder.File("2025")));
  }

  InstallRun Make(Fails how, bool logWritable = true) {
    std::vector<InstallStep> steps{
        {"UpdateFilesAsNeccessary",
         [this] {
           actions.push_back({InstallActionKind::CopyFile, "C:\\KELVORA.WIN\\2025\\a.txt"});
           return StepFailure();
         }},
        {"CreateInstallLogFile",
         [how]() -> StepFailure {
           switch (how) {
             case Fails::Nothing: return std::nullopt;
             case Fails::Reports: return std::string("archive damaged");
             case Fails::ReportsWithoutWords: return std::string();
             case Fails::RaisesError: throw std::runtime_error("install log not writable");
             case Fails::RaisesOther: throw 7;
           }
           return std::nullopt;
         }},
        {"CreateIcons", [this] {
           ++thirdRan;
           actions.push_back({InstallActionKind::CreateIcon, "C:\\Start\\Morvel.lnk"});
           return StepFailure();
         }}};
    // A folder where the log goes makes it unwritable.
    if (!logWritable) std::filesystem::create_directories(PathFromUtf8(log));
    std::vector<InstallStep> record{
        {"WriteUninstallLog",
         [this]() -> StepFailure {
           if (WriteUninstallLog(actions, log, true, UninstallLogHeader{})) return std::nullopt;
           return "uninstall log not written: " + log;
         }},
        {"EngineCopy", [this] { return PlaceFileCopy(folder.File("Installer.exe"), shared, Folders(), files::SystemFileCopy()); }}};
    return InstallRun(std::move(steps), std::move(record));
  }

  UninstallActionList Logged() const {
    UninstallActionList list;
    ReadUninstallLog(list, log);
    return list;
  }
};

TEST(InstallRunTest, EveryFailureEndsTheRunRecordedForTheUninstall) {
  struct Case {
    const char* name;
    Fails how;
    const char* error;
  };
  const Case cases[] = {
      {"reported", Fails::Reports, "archive damaged"},
      {"reported without words", Fails::ReportsWithoutWords, "CreateInstallLogFile"},
      {"raised error", Fails::RaisesError, "install log not writable"},
      {"raised other", Fails::RaisesOther, "CreateInstallLogFile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Package package;
    InstallRun run = package.Make(c.how);
    Labels view;
    const InstallRunResult result = run.Run(view);
    ASSERT_TRUE(result.Failed());
    EXPECT_TRUE(run.Failed());
    EXPECT_EQ(result.Message(), c.error);
    EXPECT_EQ(package.thirdRan, 0);
    EXPECT_EQ(view.shown, (std::vector<std::string>{"UpdateFilesAsNeccessary", "CreateInstallLogFile",
                                                    "WriteUninstallLog", "EngineCopy"}));
    // What the first step put down can be removed: the log records it and
    // the engine that reads the log is in the shared folder.
    EXPECT_EQ(package.Logged(), (UninstallActionList{{UninstallKind::CopyFile, "C:\\KELVORA.WIN\\2025\\a.txt"}}));
    EXPECT_EQ(FileBytes(package.shared), "engine");
    // The Finish page never records the run a second time.
    EXPECT_FALSE(run.Record(view).Failed());
    EXPECT_EQ(view.shown.size(), 4u);
    // A second Run answers the same failure without running anything.
    EXPECT_EQ(run.Run(view).Message(), c.error);
    EXPECT_EQ(view.shown.size(), 4u);
  }
}

TEST(InstallRunTest, ASucceedingRunIsRecordedOnceByTheFinishPage) {
  Package package;
  InstallRun run = package.Make(Fails::Nothing);
  Labels view;
  // Nothing began: nothing to record.
  EXPECT_FALSE(run.Record(view).Failed());
  EXPECT_FALSE(Exists(package.log));

  EXPECT_FALSE(run.Run(view).Failed());
  EXPECT_EQ(package.thirdRan, 1);
  EXPECT_FALSE(Exists(package.log));
  EXPECT_FALSE(run.Record(view).Failed());
  EXPECT_FALSE(run.Failed());
  EXPECT_EQ(package.Logged().size(), 2u);
  EXPECT_EQ(FileBytes(package.shared), "engine");
}

TEST(InstallRunTest, ARecordStepThatFailsFailsTheRunAndTheOtherStillRuns) {
  // Finish page: the uninstall log cannot be written.
  {
    Package package;
    InstallRun run = package.Make(Fails::Nothing, false);
    Labels view;
    ASSERT_FALSE(run.Run(view).Failed());
    const InstallRunResult result = run.Record(view);
    ASSERT_TRUE(result.Failed());
    EXPECT_TRUE(run.Failed());
    EXPECT_EQ(result.Message(), "uninstall log not written: " + package.log);
    EXPECT_EQ(FileBytes(package.shared), "engine");
  }
  // A failed step, and then the log as well: both are reported, in order.
  {
    Package package;
    InstallRun run = package.Make(Fails::Reports, false);
    Labels view;
    const InstallRunResult result = run.Run(view);
    EXPECT_EQ(result.Errors, (std::vector<std::string>{"archive damaged", "uninstall log not written: " + package.log}));
  }
}

TEST(PlaceFileCopyTest, ReplacesTheTargetOnlyWithACompleteCopy) {
  PlanFolder folder;
  const std::string target = folder.File("Shared") + test::kSeparator + "setup.exe";
  folder.Put("new.exe", "new engine");
  ASSERT_FALSE(PlaceFileCopy(folder.File("new.exe"), target, Folders(), files::SystemFileCopy()));
  EXPECT_EQ(FileBytes(target), "new engine");

  // An older copy is replaced.
  folder.Put("newer.exe", "newer");
  ASSERT_FALSE(PlaceFileCopy(folder.File("newer.exe"), target, Folders(), files::SystemFileCopy()));
  EXPECT_EQ(FileBytes(target), "newer");

  // A copy the disk cut short keeps the old engine and leaves nothing beside it.
  testkit::FileCopyFaults fullDisk;
  fullDisk.CutCopiesAt(3);
  const StepFailure cut = PlaceFileCopy(folder.File("new.exe"), target, Folders(), fullDisk);
  ASSERT_TRUE(cut);
  EXPECT_NE(cut->find(target), std::string::npos) << *cut;
  EXPECT_EQ(FileBytes(target), "newer");
  EXPECT_FALSE(Exists(target + ".new"));

  // So does a copy that cannot be made.
  const StepFailure failure = PlaceFileCopy(folder.File("missing.exe"), target, Folders(), files::SystemFileCopy());
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find(folder.File("missing.exe")), std::string::npos) << *failure;
  EXPECT_EQ(FileBytes(target), "newer");
  EXPECT_FALSE(Exists(target + ".new"));

  // A folder standing at the target cannot be replaced: a failure, and the folder stays.
  const std::string blocked = folder.File("blocked");
  std::filesystem::create_directories(PathFromUtf8(blocked));
  const StepFailure swap = PlaceFileCopy(folder.File("new.exe"), blocked, Folders(), files::SystemFileCopy());
  ASSERT_TRUE(swap);
  EXPECT_NE(swap->find(blocked), std::string::npos) << *swap;
  EXPECT_TRUE(std::filesystem::is_directory(PathFromUtf8(blocked)));
  EXPECT_FALSE(Exists(blocked + ".new"));
}

TEST(PlaceFileCopyTest, AFolderThatCannotBeMadeFailsNamingItOnceWithTheSystemsWords) {
  PlanFolder folder;
  folder.Put("new.exe", "new engine");
  const std::string shared = folder.File("Shared");
  const struct {
    const char* what;
    std::function<bool(const std::string&)> force;
    std::string expected;
  } cases[] = {
      // The system's folder creation raises its own text: passed on as it is.
      {"raised", [](const std::string& f) -> bool { throw FolderCreateError(FolderNotCreatedText(f) + " (words 5)"); },
       "A mappa nem hozhat\xC3\xB3 l\xC3\xA9tre: " + shared + " (words 5)"},
      // A creation that merely fails still names the folder.
      {"failed", [](const std::string&) { return false; }, "A mappa nem hozhat\xC3\xB3 l\xC3\xA9tre: " + shared},
  };
  for (const auto& c : cases) {
    std::vector<std::string> asked;
    InstallStepsSystem system;
    system.ForceFolder = [&](const std::string& f) {
      asked.push_back(f);
      return c.force(f);
    };
    // A target named with a doubled separator before its name.
    const std::string target = shared + test::kSeparator + test::kSeparator + "setup.exe";
    EXPECT_EQ(PlaceFileCopy(folder.File("new.exe"), target, system, files::SystemFileCopy()), c.expected) << c.what;
    // The folder is asked for once, named without a trailing separator.
    EXPECT_EQ(asked, std::vector<std::string>{shared}) << c.what;
    EXPECT_FALSE(Exists(target)) << c.what;
  }
}

}  // namespace
}  // namespace kv::installer
