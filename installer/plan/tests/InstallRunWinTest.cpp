// One installation and its uninstallation with the real steps in the copy
// page's own sequence (under Wine): the uninstall log begun, the shared copies
// placed, the uninstall entry and shortcut, two package archives unpacked
// into a destination, attributes, a shortcut, registry values, the install
// log, the script's folders; then an uninstall run that takes away exactly
// what the log records and leaves the rest.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "ArchiveWriter.h"
#include "CopyProgress.h"
#include "ExtIniFiles.h"
#include "InstallModules.h"
#include "InstallRun.h"
#include "InstallSequence.h"
#include "InstallSteps.h"
#include "InstallerScripts.h"
#include "PlanTestSupport.h"
#include "Shortcuts.h"
#include "UninstallLog.h"
#include "Win32Handles.h"
#include "Win32Text.h"
#include "backup.h"
#include "BackupWin.h"
#include "w32Utils.h"

namespace kv::installer {
namespace {

using test::FileBytes;
using test::PlanFolder;
using test::WriteScript;
using win::Widen;

// Widens the UTF-8 path so accented names such as the destination folder are looked up correctly.
// Any answer other than INVALID_FILE_ATTRIBUTES counts as present, so a folder passes just as a
// file does.
bool Exists(const std::string& path) { return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

// A key counts as present only when opening it for reading returns ERROR_SUCCESS. Any other
// result, including refused access, reads as absent.
bool KeyExists(HKEY root, const std::string& key) {
  win::RegKey k;
  return k.Open(root, key, KEY_READ) == ERROR_SUCCESS;
}

// Lets the test write each step's work as one inline lambda that captures the plan, lists and
// writers of the test body by reference.
class LambdaPerformer : public SequencePerformer {
 public:
  explicit LambdaPerformer(std::function<StepFailure(const SequenceStep&)> perform) : perform_(std::move(perform)) {}
  StepFailure Perform(const SequenceStep& step) override { return perform_(step); }

 private:
  std::function<StepFailure(const SequenceStep&)> perform_;
};

// A recorded action's kind as the uninstall reads it back.
UninstallKind ReadBackKind(InstallActionKind kind) {
  // Both CopyFile and CloneFile read back as the uninstall's CopyFile. The expected log built
  // below therefore compares a cloned file as a plain copy.
  switch (kind) {
    case InstallActionKind::MakeDir: return UninstallKind::MakeDir;
    case InstallActionKind::CopyFile:
    case InstallActionKind::CloneFile: return UninstallKind::CopyFile;
    case InstallActionKind::CreateIcon: return UninstallKind::CreateIcon;
    case InstallActionKind::CreateRegKey: return UninstallKind::CreateRegKey;
    case InstallActionKind::WriteRegValue: return UninstallKind::WriteRegValue;
    case InstallActionKind::UsedFile: return UninstallKind::UsedFile;
  }
  // Reached only by a kind that none of the cases names. It keeps the function returning a value
  // on every path.
  return UninstallKind::MakeDir;
}

// Drops every step label, since this test checks what the run left on disk and in the registry,
// not what a window would show.
class NoView : public InstallRunView {
 public:
  void StepStarting(const std::string&) override {}
};

TEST(InstallRunWin, InstallsTwoComponentsAndTheUninstallTakesBackWhatWasRecorded) {
  // Both initialisations run before anything below calls SetDefaultDestination or ExpandVariables.
  InitFolderGlobals();
  InitVariableTables();  // the shell's folders, where the uninstall shortcut goes
  PlanFolder folder;
  const std::string packages = folder.Dir() + "csomag";
  // The destination holds a non-ASCII letter in UTF-8, so every path below it goes through
  // widening.
  const std::string destination = folder.Dir() + "KELVORA \xC3\x89V";  // KELVORA ÉV
  const std::string year = destination + "\\2025";
  const std::string links = folder.Dir() + "Start Menu";
  // ArchiveWriter writes into this folder, so it must exist first. ASSERT stops the test here
  // because nothing after it could run.
  ASSERT_TRUE(CreateDirectoryW(Widen(packages).c_str(), nullptr));
  SetDefaultDestination(destination);
  SetApplicationName("Morvel Run Teszt");
  // The test executable itself serves as the shortcut's icon file, so the icon points at a file
  // that is known to exist.
  const std::string self = ProgramDir() + "installer_steps_win_tests.exe";

  // One DOS time is shared by every archive entry and by File1.FileTime, so the unpacked file and
  // the script agree. It reappears in install.log's LastModified and ModifiedHourMinute lines.
  const std::int32_t stamp = testkit::ArchiveWriter::DosTime(2025, 1, 15, 10, 22, 4);
  {
    // The writers live in an inner block, so both are finished and out of scope before the plan
    // reads the packages.
    testkit::ArchiveWriter alap(packages + "\\alap.dat");
    alap.AddFile("velt2025.exe", std::string(3000, 'v'), stamp);
    // The archive names this entry in a single-byte code page, while the script's File2.SourceFile
    // names it in UTF-8. The unpacking must match the two.
    alap.AddFile("Sablonok\\sz\xE1mla.txt", std::string(1000, 's'), stamp);  // számla.txt in code page 1250
    alap.Finish();
    testkit::ArchiveWriter extra(packages + "\\extra.dat");
    extra.AddFile("extra.dll", std::string(500, 'e'), stamp);
    extra.Finish();
  }
  // Each component's Size matches its files: 3000 + 1000 = 4000 for alap and 500 for extra. Only
  // File2 is read-only, and only File1 carries MD5HashInfo and FileTime.
  const std::string script = packages + "\\setup.inf";
  WriteScript(script, {
      "[Configuration]", "InstallLogFile=$DefaultDestination$\\2025\\install.log", "BuildDate=2025.01.20",
      "[Components]", "Count=2",
      "Component1.Name=Alap", "Component1.PackName=alap", "Component1.Size=4000", "Component1.Checked=1",
      "Component1.Enabled=1",
      "Component2.Name=Extra", "Component2.PackName=extra", "Component2.Size=500", "Component2.Checked=1",
      "Component2.Enabled=1",
      "[Files]", "Count=3",
      "File1.CompID=1", "File1.SourceFile=velt2025.exe", "File1.TargetFile=$DefaultDestination$\\2025\\velt2025.exe",
      "File1.RelPath=velt2025.exe", "File1.MD5HashInfo=AA", "File1.FileTime=" + std::to_string(stamp),
      "File2.CompID=1", "File2.SourceFile=Sablonok\\sz\xC3\xA1mla.txt",
      "File2.TargetFile=$DefaultDestination$\\2025\\Sablonok\\sz\xC3\xA1mla.txt", "File2.ReadOnly=1",
      "File3.CompID=2", "File3.SourceFile=extra.dll", "File3.TargetFile=$DefaultDestination$\\2025\\extra.dll",
      "[Icons]", "Count=1", "Icon1.Placement=" + links, "Icon1.File=$DefaultDestination$\\2025\\velt2025.exe",
      "Icon1.IconFile=" + self, "Icon1.Title=Morvel 2025", "Icon1.WorkFolder=$DefaultDestination$\\2025",
      "[Registry]", "Count=1", "Reg1.SubKey=Software\\KelvoraStepsRun\\2025", "Reg1.ValueName=Path",
      "Reg1.ValueData=$DefaultDestination$\\2025", "Reg1.CreateKey=1",
      "[Folders]", "Count=1", "Folder0=$DefaultDestination$\\2025\\Ment\xC3\xA9s",
  });

  // ---- the plan the copy page works from
  PlanSettings settings;
  settings.SetupInfPath = script;
  settings.ProgramDir = packages + "\\";
  // Params holds just the engine program's name.
  settings.Params = {"Installer.exe"};
  settings.Destination = destination;
  settings.ProgramYear = "2025";
  // A fixed clock, so the plan does not depend on when the test runs.
  settings.Now = [] { return 45688.5; };
  InstallPlan plan;
  bool install25 = false;
  // ReadInstallModules fills plan.ModuleList, which the registry, icon and component readers below
  // take, so it runs first.
  plan.ReadInstallModules(settings, install25, SystemFileProbe());
  ShortcutSettings shortcutSettings;
  shortcutSettings.SetupInfPath = script;
  shortcutSettings.UninstallLogPath = "$DefaultDestination$\\2025\\uninstall.log";
  std::vector<TRegistryRecord> registryList;
  std::vector<TIconRecord> iconList;
  ReadRegistryEntries(plan.ModuleList, shortcutSettings, registryList);
  ReadIcons(plan.ModuleList, shortcutSettings, iconList);
  plan.ReadComponents(script, settings, SystemFileProbe());
  std::string logErrorPath;
  std::vector<std::string> lockedFiles;
  // logErrorPath and lockedFiles are filled by BuildFileList through this run object.
  FileListRun run{logErrorPath, lockedFiles, nullptr};
  // plan.FileList feeds the unpacking, attribute, registry and external-file steps. A failed build
  // would leave them nothing to work on, so the test stops here.
  ASSERT_TRUE(plan.BuildFileList(settings, run, SystemFileProbe()));
  const auto folderList = ReadFolders(script);
  const auto fontList = ReadFonts(script);

  // The copy page's own sequence, decided from the run's state; the shared
  // copies go to the test's folder.
  SequenceInputs in;
  in.ProgramFolder = packages + "\\";
  in.EngineProgram = packages + "\\Installer.exe";
  in.UninstallLogPath = ExpandVariables(shortcutSettings.UninstallLogPath);
  // Both shared copies are redirected into the test's folder, so the run never writes the
  // machine's common folders.
  in.SharedEngineCopy = folder.Dir() + "Common\\Brindlecor Shared\\setup.exe";
  in.SharedScriptCopy = folder.Dir() + "Common\\Brindlecor Shared\\Morvel Run Teszt\\setup.inf";
  WriteFileBytes(in.EngineProgram, "engine");
  // No server flag is set, so the sequence carries server steps that the default branch below
  // answers with no failure.
  const InstallSequence sequence = BuildInstallSequence(in);
  const std::string uninstallLog = in.UninstallLogPath;

  // install.dat lives in the year folder.
  UnpackSettings unpack;
  unpack.InstallDatPath = year + "\\install.dat";
  unpack.ProgramYear = "2025";
  TBackupFile backup(WindowsBackupFileSystem());
  // Every step appends what it did here. From BeginUninstallLog on, each appended action is also
  // passed to the log writer.
  InstallActionList actions;
  CopyProgress progress;
  UninstallLogWriter logWriter(SystemUninstallLogFiles());
  StepFailure logFailure;
  // The two calls together clear what an earlier run left. The UpdateRegistry step then finds no
  // key and records the parent key as newly created, which recordedBy expects.
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KelvoraStepsRun");  // what an earlier run left
  RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\KelvoraStepsRun");
  // Each step as the copy page performs it, on this machine; no database
  // server is due, so its steps have nothing to do.
  LambdaPerformer performer([&](const SequenceStep& step) -> StepFailure {
    const InstallStepsSystem system = SystemInstallSteps();
    switch (step.Kind) {
      case SequenceStepKind::BeginUninstallLog:
        // On a failed Begin the step returns before RecordTo is hooked, so no action is forwarded
        // to a log that never began.
        if (StepFailure failure = logWriter.Begin(step.Target, CurrentUninstallLogHeader(), actions)) return failure;
        // From here on, each recorded action is appended to the log as it is recorded. Only the
        // first failure is kept in logFailure.
        actions.RecordTo([&](const TInstallLogRecord& action) {
          StepFailure failure = logWriter.Append(action);
          if (failure && !logFailure) logFailure = failure;
          return failure;
        });
        return std::nullopt;
      case SequenceStepKind::FinishUninstallLog:
        // Unhooked before Finish, so no action can be appended to a log block that is already
        // closed.
        actions.RecordTo({});
        return logWriter.Finish();
      case SequenceStepKind::PlaceEngineCopy:
      case SequenceStepKind::PlaceScriptCopy:
        return PlaceFileCopy(step.Source, step.Target, system, files::SystemFileCopy());
      case SequenceStepKind::MakeUninstallEntry: {
        // The entry's records are removed from registryList, so the later UpdateRegistry step does
        // not write them a second time. This step itself gets an empty file list.
        const std::vector<TRegistryRecord> entry = UninstallEntry(shortcutSettings);
        std::erase_if(registryList, [&entry](const TRegistryRecord& record) {
          return std::find(entry.begin(), entry.end(), record) != entry.end();
        });
        return UpdateRegistry(entry, {}, 0, SystemRegistryAccess(), actions, progress);
      }
      case SequenceStepKind::MakeUninstallShortcut: {
        // Uninstaller shortcuts are made here and then erased from iconList, so CreateIcons later
        // makes only the script's own shortcut.
        std::vector<TIconRecord> shortcut;
        for (const auto& icon : iconList) {
          if (icon.Uninstaller) shortcut.push_back(icon);
        }
        std::erase_if(iconList, [](const TIconRecord& icon) { return icon.Uninstaller; });
        CreateIcons(shortcut, plan.ModuleList, {}, SystemShortcuts(), actions, progress);
        return std::nullopt;
      }
      case SequenceStepKind::UnpackPackages:
        UpdateFilesAsNeccessary(packages, plan.ComponentList, unpack, backup, plan.FileList, actions, progress,
                                files::SystemFileCopy());
        return std::nullopt;
      case SequenceStepKind::SetFileAttributes:
        SetFileAttributes(plan.FileList, SystemFileProbe());
        return std::nullopt;
      case SequenceStepKind::CreateIcons:
        CreateIcons(iconList, plan.ModuleList, {}, SystemShortcuts(), actions, progress);
        return std::nullopt;
      case SequenceStepKind::UpdateRegistry:
        return UpdateRegistry(registryList, plan.FileList, 0, SystemRegistryAccess(), actions, progress);
      case SequenceStepKind::CreateInstallLogFile:
        // The same fixed value as the plan's clock, without its fraction.
        CreateInstallLogFile(script, 45688, progress);
        return std::nullopt;
      case SequenceStepKind::CreateAdditionalFolders:
        CreateAdditionalFolders(folderList, system, actions);
        return std::nullopt;
      case SequenceStepKind::InstallNewFonts:
        InstallNewFonts(fontList, system);
        return std::nullopt;
      case SequenceStepKind::ExecuteExternalInstallerFiles:
        ExecuteExternalInstallerFiles(plan.FileList, system, progress);
        return std::nullopt;
      // The database server steps, among others, fall here and succeed without doing anything.
      default:
        return std::nullopt;
    }
  });
  // Puts the sequence's Steps and RecordSteps into one InstallRun driven by the performer.
  InstallRun installRun = MakeSequenceRun(sequence, performer);
  NoView view;
  // An empty Message means no failure. Every check below depends on a complete install, hence
  // ASSERT.
  ASSERT_EQ(installRun.Run(view).Message(), "");
  // Record performs the sequence's record steps, here FinishUninstallLog.
  ASSERT_EQ(installRun.Record(view).Message(), "");
  EXPECT_EQ(logFailure, std::nullopt);
  EXPECT_EQ(FileBytes(in.SharedEngineCopy), "engine");
  EXPECT_EQ(FileBytes(in.SharedScriptCopy), FileBytes(script));

  // ---- what the installation left
  EXPECT_EQ(FileBytes(year + "\\velt2025.exe"), std::string(3000, 'v'));
  EXPECT_EQ(FileBytes(year + "\\Sablonok\\sz\xC3\xA1mla.txt"), std::string(1000, 's'));
  EXPECT_EQ(FileBytes(year + "\\extra.dll"), std::string(500, 'e'));
  // The read-only attribute comes from File2.ReadOnly, applied by the SetFileAttributes step.
  EXPECT_NE(GetFileAttributesW(Widen(year + "\\Sablonok\\sz\xC3\xA1mla.txt").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(FileBytes(year + "\\install.dat"), "progressBarMax=200\r\nprogressBarPos=200\r\n");
  // Only velt2025.exe, the one file the script gives MD5HashInfo and FileTime, has a section of
  // its own.
  EXPECT_EQ(FileBytes(year + "\\install.log"),
            "[General]\r\nLastInstalled=2025.01.31\r\nLastBuild=2025.01.20\r\n\r\n"
            "[velt2025.exe]\r\nMD5=AA\r\nLastModified=2025.01.15\r\nModifiedHourMinute=10:22:04\r\nOverwrite=1\r\n\r\n");
  EXPECT_TRUE(Exists(year + "\\Ment\xC3\xA9s"));
  EXPECT_EQ(GetShortcutInfo(links + "\\Morvel 2025.lnk").Path, year + "\\velt2025.exe");
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\KelvoraStepsRun\\2025"));
  // The entry key is named after the name passed to SetApplicationName.
  const std::string entry = std::string(kUninstallKeyPrefix) + "Morvel Run Teszt";
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, entry));
  const std::string uninstallLink = ExpandVariables("$UserPrograms$") + "\\Uninstall Morvel Run Teszt.lnk";
  EXPECT_TRUE(Exists(uninstallLink));
  // What each step records; the run records them in the sequence's order.
  // The log's own folders are made, and written into it, as its block begins.
  std::map<SequenceStepKind, InstallActionList> recordedBy = {
      {SequenceStepKind::BeginUninstallLog,
       {{InstallActionKind::MakeDir, destination},
        {InstallActionKind::MakeDir, year},
        {InstallActionKind::CopyFile, uninstallLog + ".new"}}},  // the file its moves write first
      {SequenceStepKind::MakeUninstallEntry,
       {{InstallActionKind::CreateRegKey, "HKEY_LOCAL_MACHINE;" + entry},
        {InstallActionKind::WriteRegValue, "HKEY_LOCAL_MACHINE;" + entry + ";DisplayName"},
        {InstallActionKind::WriteRegValue, "HKEY_LOCAL_MACHINE;" + entry + ";UninstallString"},
        // The list of the name's installations, with this one's log in it.
        {InstallActionKind::CreateRegKey, "HKEY_LOCAL_MACHINE;" + entry + "\\Installations"},
        {InstallActionKind::WriteRegValue, "HKEY_LOCAL_MACHINE;" + entry + "\\Installations;" + uninstallLog}}},
      {SequenceStepKind::MakeUninstallShortcut, {{InstallActionKind::CreateIcon, uninstallLink}}},
      {SequenceStepKind::UnpackPackages,
       // Each file where nothing stood, written in place.
       {{InstallActionKind::CopyFile, year + "\\velt2025.exe"},
        {InstallActionKind::MakeDir, year + "\\Sablonok"},
        {InstallActionKind::CopyFile, year + "\\Sablonok\\sz\xC3\xA1mla.txt"},
        {InstallActionKind::CopyFile, year + "\\extra.dll"}}},
      {SequenceStepKind::CreateIcons,
       {{InstallActionKind::MakeDir, links},  // the shortcut's group folder
        {InstallActionKind::CreateIcon, links + "\\Morvel 2025.lnk"}}},
      {SequenceStepKind::UpdateRegistry,
       {{InstallActionKind::CreateRegKey, "HKEY_CURRENT_USER;Software\\KelvoraStepsRun"},  // made for the key below
        {InstallActionKind::CreateRegKey, "HKEY_CURRENT_USER;Software\\KelvoraStepsRun\\2025"},
        {InstallActionKind::WriteRegValue, "HKEY_CURRENT_USER;Software\\KelvoraStepsRun\\2025;Path"}}},
      {SequenceStepKind::CreateAdditionalFolders, {{InstallActionKind::MakeDir, year + "\\Ment\xC3\xA9s"}}},  // the script's folder
  };
  // Built in the sequence's own order from recordedBy. operator[] yields an empty list for a step
  // that records nothing, so such a step adds no entries.
  InstallActionList expected;
  UninstallActionList expectedLog;
  for (const SequenceStep& step : sequence.Steps) {
    for (const TInstallLogRecord& action : recordedBy[step.Kind]) {
      // The log's folders are in the log only: nothing is to record them to
      // before it is begun.
      if (step.Kind != SequenceStepKind::BeginUninstallLog) expected.push_back(action);
      // The log gets every action, BeginUninstallLog's own folders and .new file included, in the
      // kind the uninstall reads back.
      expectedLog.push_back({ReadBackKind(action.Kind), action.Text});
    }
  }
  // The in-memory list must equal the log minus BeginUninstallLog's actions.
  EXPECT_EQ(actions, expected);

  // ---- the uninstall run
  UninstallActionList undo;
  ReadUninstallLog(undo, uninstallLog);
  EXPECT_EQ(undo, expectedLog);
  // Undoes the actions read back from the log.
  const UninstallOutcome outcome =
      UninstallApplication(undo, uninstallLog, MachineUninstallScope(uninstallLog), SystemUninstall(), progress);
  // Neither failures nor kept items means every recorded action was undone.
  EXPECT_TRUE(outcome.Failures.empty());
  EXPECT_TRUE(outcome.Kept.empty());

  EXPECT_FALSE(Exists(year + "\\velt2025.exe"));
  // The folder is gone because both its creation and the file inside it were recorded.
  EXPECT_FALSE(Exists(year + "\\Sablonok"));
  EXPECT_FALSE(Exists(year + "\\extra.dll"));
  EXPECT_FALSE(Exists(uninstallLog));
  EXPECT_FALSE(Exists(links + "\\Morvel 2025.lnk"));
  EXPECT_FALSE(Exists(uninstallLink));
  // The parent key is gone as well, since its creation was recorded at UpdateRegistry.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\KelvoraStepsRun"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, entry));
  // The shortcut's group folder was recorded as made, so it is removed once the shortcut is gone.
  EXPECT_FALSE(Exists(links));
  EXPECT_FALSE(Exists(year + "\\Ment\xC3\xA9s"));  // made and left empty
  // Not recorded, so not undone: the install log, the status file; and the
  // year folder that still holds them.
  EXPECT_TRUE(Exists(year + "\\install.log"));
  EXPECT_TRUE(Exists(year + "\\install.dat"));

  // Clears the registry key and resets the destination and name, so other tests in the process
  // start from empty globals.
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KelvoraStepsRun");
  RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\KelvoraStepsRun");
  SetDefaultDestination("");
  SetApplicationName("");
}

}  // namespace
}  // namespace kv::installer
