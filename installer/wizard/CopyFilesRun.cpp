// The install run of the Copy Files page: the sequence the plan decides from
// the run's state, each of its steps performed on this machine with the
// page as its progress view. A step answers its result and shows nothing
// itself: a failure goes back to the run and ends it on the error page.
#include <windows.h>

#include <algorithm>

#include "CopyFilesPage.h"
#include "DelphiFormat.h"
#include "ExtIniFiles.h"
#include "FBInstall.h"
#include "IBFBFuncs.h"
#include "IconPage.h"
#include "InstallKindPage.h"
#include "InstallRunLogs.h"
#include "InstallerScripts.h"
#include "InstallerUtils.h"
#include "OSVersion.h"
#include "Question1Page.h"
#include "TextEncoding.h"
#include "Win32Text.h"
#include "main.h"
#include "w32Utils.h"

// windows.h maps these to their W forms; the engine's steps keep their names.
#ifdef SetFileAttributes
#undef SetFileAttributes
#endif
#ifdef CopyFile
#undef CopyFile
#endif

namespace kv::installer {

namespace {

std::string RunningProgramPath() {
  wchar_t path[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  return win::Narrow(std::wstring(path, length));
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string message;
  for (const auto& text : texts) message += (message.empty() ? "" : "\r\n") + text;
  return message;
}

// The copy of the script that the uninstall entry's engine reads.
std::string SharedScriptCopy() {
  return ExpandVariables("$CommonFilesFolder$\\Brindlecor Shared\\") + ApplicationKeyName() + "\\setup.inf";
}

// The database server's steps work with the progress bar hidden.
bool ServerStep(SequenceStepKind kind) {
  switch (kind) {
    case SequenceStepKind::RemoveOldServer:
    case SequenceStepKind::PrepareServer:
    case SequenceStepKind::RestoreServerPackage:
    case SequenceStepKind::RunServerSetup:
    case SequenceStepKind::SetServerFolder:
      return true;
    default:
      return false;
  }
}

}  // namespace

SequenceInputs CopyFilesPage::MakeSequenceInputs() const {
  const RunState& run = Run();
  const WizardState& state = St();
  SequenceInputs in;
  in.InstallFirebird25 = state.installFirebird25;
  in.Firebird40Checked = Kind().Firebird40Checked();
  in.WebUpdateKind = Kind().WebUpdateKindSelected();
  in.PackageFolder = state.setup.packageFolder;
  in.ProgramFolder = ProgramDir();
  in.EngineProgram = RunningProgramPath();
  in.OldServerMayBeReplaced =
      !text::IsBlank(state.firebirdServerFolder) && LocalFileExists(ProgramDir() + "firebird.dat");
  in.WindowsSystemListed = Kind().WindowsSystemListed();
  in.UninstallEnabled = run.UninstallEnabled;
  in.UninstallMode = run.UninstallMode;
  // A script that names no uninstall log keeps none.
  if (!text::IsBlank(run.UninstallLogPath)) in.UninstallLogPath = ExpandVariables(run.UninstallLogPath);
  in.SharedEngineCopy = ExpandVariables(kSharedEngineCopy);
  in.SharedScriptCopy = SharedScriptCopy();
  return in;
}

std::unique_ptr<InstallRun> CopyFilesPage::MakeInstallRun() {
  return std::make_unique<InstallRun>(MakeSequenceRun(BuildInstallSequence(MakeSequenceInputs()), *this));
}

StepFailure CopyFilesPage::Perform(const SequenceStep& step) {
  progressBar_->SetVisible(!ServerStep(step.Kind));
  return PerformStep(step);
}

StepFailure CopyFilesPage::PerformStep(const SequenceStep& step) {
  WizardState& state = St();
  switch (step.Kind) {
    case SequenceStepKind::BeginUninstallLog: {
      // What the run writes for its caller and the entry goes with the last
      // uninstall of it too.
      for (auto& record : CallerFilesRecords(Run().InstallDatPath, Run().SetupInfPath, SharedScriptCopy()))
        state.installActions.push_back(std::move(record));
      if (StepFailure failure = logWriter_.Begin(step.Target, CurrentUninstallLogHeader(), state.installActions))
        return failure;
      // Every action from now on is in the log before it is made; one the log
      // cannot take is not made, and fails the step that was to make it.
      state.installActions.RecordTo([this](const TInstallLogRecord& action) { return logWriter_.Append(action); });
      return std::nullopt;
    }
    case SequenceStepKind::FinishUninstallLog:
      state.installActions.RecordTo({});
      return logWriter_.Finish();
    case SequenceStepKind::PlaceEngineCopy:
      // The copy is written beside the shared engine first; a kill can leave
      // it there, and the uninstall that takes the entry takes it too. (The
      // script copy's is among the caller's files recorded as the log begins.)
      state.installActions.push_back({InstallActionKind::CopyFile, files::TemporaryNameFor(step.Target)});
      return PlaceFileCopy(step.Source, step.Target, SystemInstallSteps(), files::SystemFileCopy());
    case SequenceStepKind::PlaceScriptCopy:
      return PlaceFileCopy(step.Source, step.Target, SystemInstallSteps(), files::SystemFileCopy());
    case SequenceStepKind::MakeUninstallEntry: {
      // Made now, so an uninstall can start from the first moment; the
      // registry step then leaves the entry out.
      const std::vector<TRegistryRecord> entry = UninstallEntry(form_.MakeShortcutSettings());
      std::erase_if(state.registryList, [&entry](const TRegistryRecord& record) {
        return std::find(entry.begin(), entry.end(), record) != entry.end();
      });
      // An installation the entry names now, made before entries kept a
      // list of installations, is listed before the entry names this run's.
      const ShortcutSettings settings = form_.MakeShortcutSettings();
      ListEntrysCurrentLog(entry.front().SubKey, ExpandVariables(settings.UninstallLogPath));
      if (StepFailure failure =
              UpdateRegistry(entry, {}, GetOSVersion(), SystemRegistryAccess(), state.installActions, *this))
        return failure;
      // The list is kept beside the script copy too, where a registry
      // cleaner leaves it (recorded first, so the last uninstall takes it).
      const std::string scriptCopy = SharedScriptCopy();
      const std::string list = scriptCopy.substr(0, scriptCopy.find_last_of('\\') + 1) + kInstallationListFile;
      state.installActions.push_back({InstallActionKind::CopyFile, list});
      if (!ListBesideScriptCopy(list, ExpandVariables(settings.UninstallLogPath)))
        LogInstallerEvent("A telep\xC3\xADt\xC3\xA9sek list\xC3\xA1ja nem \xC3\xADrhat\xC3\xB3: " + list);
      return std::nullopt;
    }
    case SequenceStepKind::MakeUninstallShortcut: {
      std::vector<TIconRecord> shortcut;
      for (const auto& icon : state.iconList) {
        if (icon.Uninstaller) shortcut.push_back(icon);
      }
      std::erase_if(state.iconList, [](const TIconRecord& icon) { return icon.Uninstaller; });
      CreateIcons(shortcut, state.plan.ModuleList, IconChoicesNow(), SystemShortcuts(), state.installActions, *this);
      return std::nullopt;
    }
    case SequenceStepKind::RemoveOldServer:
      if (ServerVersionOlderThan(state.firebirdServerFolder, kFirebirdVersion) &&
          !RemoveOldFirebirdServer(state.firebirdServerFolder, kFirebirdVersion, {}, [this] { ProcessMessages(); }))
        return std::string(kOldServerRunningText);
      return std::nullopt;
    case SequenceStepKind::PrepareServer:
      ClearFirebirdCompatFlags();
      SetFirebirdRunAsAdmin();
      return std::nullopt;
    case SequenceStepKind::RestoreServerPackage:
      if (state.installFirebird25) ShowStatus(kInstallingServerText);
      return RestoreServerPackage(step.Source);
    case SequenceStepKind::RunServerSetup: {
      const int result = RunAndWait(ExpandVariables(FirebirdSetupProgram(IsWow64() && FirebirdIs64Bit())),
                                    FirebirdSetupArguments(ExpandVariables("$DefaultDestination$"), state.classicServer),
                                    [this] { ProcessMessages(); });
      if (FirebirdSetupSucceeded(result)) return std::nullopt;
      return kServerSetupFailedText + std::to_string(result);
    }
    case SequenceStepKind::SetServerFolder: {
      // A search of its own for the 2.5 server: the install-type page took the
      // first folder of any kind, and that may be an empty leftover or the old
      // server's folder just deleted.
      std::string serverFolder;
      FindFirebirdServerFolder(state.classicServer, 2, 5, serverFolder);
      state.firebirdServerFolder = serverFolder;
      if (LocalFileExists(serverFolder + "\\firebird.conf")) {
        SetFirebirdConfValue(serverFolder, "CpuAffinityMask", "255");
        SetFirebirdConfValue(serverFolder, "GCPolicy", "background");
      }
      SetFirebirdDefaultInstance(serverFolder);
      return std::nullopt;
    }
    case SequenceStepKind::CheckServerVersion:
      // The set-up's exit code alone does not tell: its own search must find
      // the 2.5 server, of the shipped version.
      if (auto problem = InstalledServerProblem(state.firebirdServerFolder, kFirebirdVersion))
        return std::string(kServerVersionDiffersText) + "\r\n\r\n" + *problem;
      return std::nullopt;
    case SequenceStepKind::UnpackPackages:
      return UnpackPackages();
    case SequenceStepKind::SetFileAttributes:
      SetFileAttributes(state.plan.FileList, SystemFileProbe());
      return std::nullopt;
    case SequenceStepKind::CreateIcons:
      CreateIcons(state.iconList, state.plan.ModuleList, IconChoicesNow(), SystemShortcuts(), state.installActions,
                  *this);
      return std::nullopt;
    case SequenceStepKind::UpdateRegistry:
      return UpdateRegistry(state.registryList, state.plan.FileList, GetOSVersion(), SystemRegistryAccess(),
                            state.installActions, *this, registerComponentsText_);
    case SequenceStepKind::CreateInstallLogFile:
      CreateInstallLogFile(Run().SetupInfPath, delphi::NowLocal(), *this, updateSystemText_);
      return std::nullopt;
    case SequenceStepKind::CreateAdditionalFolders:
      CreateAdditionalFolders(state.folderList, SystemInstallSteps([this] { ProcessMessages(); }),
                              state.installActions);
      return std::nullopt;
    case SequenceStepKind::InstallNewFonts:
      InstallNewFonts(state.fontList, SystemInstallSteps([this] { ProcessMessages(); }));
      return std::nullopt;
    case SequenceStepKind::KelvoraIniUpdate:
      KelvoraIniUpdate(state.freshInstall, state.writeDatabaseIni);
      return std::nullopt;
    case SequenceStepKind::ExecuteExternalInstallerFiles:
      firebird25Folder_ = ExpandVariables(IsWow64() && FirebirdIs64Bit()
                                              ? "$ProgramFilesFolder64$\\Firebird\\Firebird_2_5"
                                              : "$ProgramFilesFolder$\\Firebird\\Firebird_2_5");
      // msiexec's and the COM batch's exit codes are not looked at.
      ExecuteExternalInstallerFiles(state.plan.FileList, SystemInstallSteps([this] { ProcessMessages(); }), *this);
      return std::nullopt;
    case SequenceStepKind::AlterFBWindowsService: {
      const std::string folder = firebird25Folder_ + "\\";
      if (LocalFileExists(firebird25Folder_ + "\\bin\\fbserver.exe")) {
        AlterFBWindowsService("FirebirdGuardianDefaultInstance", "fbguard.exe", folder);
        AlterFBWindowsService("FirebirdServerDefaultInstance", "fbserver.exe", folder);
      } else if (LocalFileExists(firebird25Folder_ + "\\bin\\fb_inet_server.exe")) {
        AlterFBWindowsService("FirebirdServerDefaultInstance", "fb_inet_server.exe", folder);
      }
      return std::nullopt;
    }
    case SequenceStepKind::Done:
      return std::nullopt;
  }
  return std::nullopt;
}

IconChoices CopyFilesPage::IconChoicesNow() const {
  IconChoices choices;
  choices.DoNotCreateIcons = form_.Page<pgCreateIcon>().ShortcutsDeclined();
  choices.NeedMORVELIcon = form_.Page<pgQuestion1>().MainProgramIconWanted();
  return choices;
}

StepFailure CopyFilesPage::UnpackPackages() {
  const std::string packageFolder = Kind().WebUpdateKindSelected() ? St().setup.packageFolder : ProgramDir();
  unpackErrors_.clear();
  try {
    UpdateFilesAsNeccessary(packageFolder, St().plan.ComponentList, MakeUnpackSettings(), *backupFile_, St().plan.FileList,
                            St().installActions, *this, files::SystemFileCopy());
  } catch (const std::exception& error) {
    // An archive that cannot be read at all ends the run like a damaged block.
    unpackErrors_.push_back(error.what());
  }
  if (unpackErrors_.empty()) return std::nullopt;
  return Joined(unpackErrors_);
}

StepFailure CopyFilesPage::RestoreServerPackage(const std::string& archive) {
  // The server's archives go through the same handlers as every package:
  // the file list names their entries and where they go.
  unpackErrors_.clear();
  bool restored = false;
  {
    PackageUnpacker unpacker(*backupFile_, St().plan.FileList, St().installActions, *this,
                             MakeUnpackSettings().InstallDatPath);
    if (!LocalFileExists(archive)) return "A csomag nem tal\xC3\xA1lhat\xC3\xB3: " + archive;
    restored = backupFile_->Restore(archive, "");
  }
  if (!unpackErrors_.empty()) return Joined(unpackErrors_);
  if (!restored) return UnpackCancelledText(archive);
  return std::nullopt;
}

}  // namespace kv::installer
