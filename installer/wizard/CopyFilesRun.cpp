// The install run of the Copy Files page: its steps in their order, the
// database server's and the packages' steps, and the record steps that make
// the run removable (uninstall log, the engine's and the script's copies).
#include <windows.h>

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

// The copy of the script that the uninstall entry's engine reads.
std::string SharedScriptCopy() {
  return ExpandVariables("$CommonFilesFolder$\\Brindlecor Shared\\$ApplicationName$\\setup.inf");
}

constexpr const char* kUninstallLogNotWrittenText =
    "Az elt\xC3\xA1vol\xC3\xADt\xC3\xA1si napl\xC3\xB3 nem \xC3\xADrhat\xC3\xB3: ";

std::string RunningProgramPath() {
  wchar_t path[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  return win::Narrow(std::wstring(path, length));
}

}  // namespace

std::unique_ptr<InstallRun> CopyFilesPage::MakeInstallRun() {
  RunState& run = Run();
  std::vector<InstallStep> steps;
  steps.push_back({"", [this] { return InstallDatabaseServer(); }});
  steps.push_back({"UpdateFilesAsNeccessary", [this] { return UnpackPackages(); }});
  steps.push_back({"SetFileAttributes", [this] {
                     SetFileAttributes(St().plan.FileList, SystemFileProbe());
                     return StepFailure();
                   }});
  steps.push_back({"CreateIcons", [this] {
                     IconChoices choices;
                     choices.DoNotCreateIcons = form_.Page<pgCreateIcon>().ShortcutsDeclined();
                     choices.NeedMORVELIcon = form_.Page<pgQuestion1>().MainProgramIconWanted();
                     CreateIcons(St().iconList, St().plan.ModuleList, choices, SystemShortcuts(), St().installActions, *this);
                     return StepFailure();
                   }});
  steps.push_back({"UpdateRegistry", [this] {
                     return UpdateRegistry(St().registryList, St().plan.FileList, GetOSVersion(), SystemRegistryAccess(),
                                           St().installActions, *this, registerComponentsText_);
                   }});
  steps.push_back({"CreateInstallLogFile", [this, &run] {
                     CreateInstallLogFile(run.SetupInfPath, delphi::NowLocal(), *this, updateSystemText_);
                     return StepFailure();
                   }});
  const InstallStepsSystem system = SystemInstallSteps([this] { ProcessMessages(); });
  steps.push_back({"CreateAdditionalFolders", [this, system] {
                     CreateAdditionalFolders(St().folderList, system, St().installActions);
                     return StepFailure();
                   }});
  steps.push_back({"InstallNewFonts", [this, system] {
                     InstallNewFonts(St().fontList, system);
                     return StepFailure();
                   }});
  if (Kind().WindowsSystemListed()) {
    steps.push_back({"KelvoraIniUpdate", [this] {
                       KelvoraIniUpdate(St().freshInstall, St().writeDatabaseIni);
                       return StepFailure();
                     }});
  }
  steps.push_back({"ExecuteExternalInstallerFiles", [this, system] {
                     firebird25Folder_ = ExpandVariables(IsWow64() && FirebirdIs64Bit()
                                                             ? "$ProgramFilesFolder64$\\Firebird\\Firebird_2_5"
                                                             : "$ProgramFilesFolder$\\Firebird\\Firebird_2_5");
                     ExecuteExternalInstallerFiles(St().plan.FileList, system, *this);
                     return StepFailure();
                   }});
  steps.push_back({"AlterFBWindowsService", [this] {
                     const std::string folder = firebird25Folder_ + "\\";
                     if (LocalFileExists(firebird25Folder_ + "\\bin\\fbserver.exe")) {
                       AlterFBWindowsService("FirebirdGuardianDefaultInstance", "fbguard.exe", folder);
                       AlterFBWindowsService("FirebirdServerDefaultInstance", "fbserver.exe", folder);
                     } else if (LocalFileExists(firebird25Folder_ + "\\bin\\fb_inet_server.exe")) {
                       AlterFBWindowsService("FirebirdServerDefaultInstance", "fb_inet_server.exe", folder);
                     }
                     return StepFailure();
                   }});
  steps.push_back({"Done all.", [] { return StepFailure(); }});
  return std::make_unique<InstallRun>(std::move(steps), RecordSteps());
}

std::vector<InstallStep> CopyFilesPage::RecordSteps() {
  RunState& run = Run();
  std::vector<InstallStep> steps;
  if (run.UninstallMode || !run.UninstallEnabled) return steps;
  // A script that names no uninstall log keeps none: nothing to write.
  if (!text::IsBlank(run.UninstallLogPath)) {
    steps.push_back({"", [this, &run]() -> StepFailure {
                       const std::string log = ExpandVariables(run.UninstallLogPath);
                       for (auto& record : CallerFilesRecords(run.InstallDatPath, run.SetupInfPath, SharedScriptCopy()))
                         St().installActions.push_back(std::move(record));
                       if (WriteUninstallLog(St().installActions, log, true)) return std::nullopt;
                       return kUninstallLogNotWrittenText + log;
                     }});
  }
  // The uninstall entry starts this copy of the engine, which reads this
  // copy of the script: without them nothing the run wrote can be removed.
  steps.push_back({"", [] {
                     return PlaceFileCopy(RunningProgramPath(),
                                          ExpandVariables("$CommonFilesFolder$\\Brindlecor Shared\\setup.exe"),
                                          files::SystemFileCopy());
                   }});
  steps.push_back({"", [] {
                     return PlaceFileCopy(FolderPartOf(RunningProgramPath()) + "setup.inf", SharedScriptCopy(),
                                          files::SystemFileCopy());
                   }});
  return steps;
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
  std::string message;
  for (const auto& error : unpackErrors_) message += (message.empty() ? "" : "\r\n") + error;
  return message;
}

StepFailure CopyFilesPage::InstallDatabaseServer() {
  RunState& run = Run();
  const bool web = Kind().WebUpdateKindSelected();
  const std::string packageFolder = IncludeTrailingChar(St().setup.packageFolder, '\\');
  int setupResult = 0;
  progressBar_->SetVisible(false);
  try {
    if (!text::IsBlank(St().firebirdServerFolder) && LocalFileExists(ProgramDir() + "firebird.dat") &&
        ServerVersionOlderThan(St().firebirdServerFolder, kFirebirdVersion)) {
      if (!RemoveOldFirebirdServer(St().firebirdServerFolder, kFirebirdVersion, {}, [this] { ProcessMessages(); })) {
        progressBar_->SetVisible(true);
        return std::string(kOldServerRunningText);
      }
    }
    ClearFirebirdCompatFlags();
    SetFirebirdRunAsAdmin();
    const bool server64 = IsWow64() && FirebirdIs64Bit();
    // The server's archives go through the same handlers as every package:
    // the file list names their entries and where they go.
    PackageUnpacker unpacker(*backupFile_, St().plan.FileList, St().installActions, *this, MakeUnpackSettings().InstallDatPath);
    if (St().installFirebird25) {
      ShowStatus(kInstallingServerText);
      backupFile_->Restore((web ? packageFolder : ProgramDir()) + "firebird.dat", "");
      setupResult = RunAndWait(ExpandVariables(FirebirdSetupProgram(server64)),
                               FirebirdSetupArguments(ExpandVariables("$DefaultDestination$"), St().classicServer),
                               [this] { ProcessMessages(); });
      if (!FirebirdSetupSucceeded(setupResult)) {
        if (run.SilentMode) {
          run.SetExitCodeFailed();
        } else {
          MessageBoxW(form_.Handle(), win::Widen(kServerSetupFailedText + std::to_string(setupResult)).c_str(),
                      win::Widen(form_.Caption()).c_str(), MB_ICONERROR | MB_OK);
        }
      }
    } else if (Kind().Firebird40Checked()) {
      backupFile_->Restore((web ? packageFolder : ProgramDir()) + "firebird40.dat", "");
    }
    // A search of its own for the 2.5 server: the install-type page took the
    // first folder of any kind, and that may be an empty leftover or the old
    // server's folder just deleted above.
    std::string serverFolder;
    FindFirebirdServerFolder(St().classicServer, 2, 5, serverFolder);
    St().firebirdServerFolder = serverFolder;
    if (LocalFileExists(St().firebirdServerFolder + "\\firebird.conf")) {
      SetFirebirdConfValue(St().firebirdServerFolder, "CpuAffinityMask", "255");
      SetFirebirdConfValue(St().firebirdServerFolder, "GCPolicy", "background");
    }
    SetFirebirdDefaultInstance(St().firebirdServerFolder);
  } catch (...) {
    progressBar_->SetVisible(true);
    throw;
  }
  progressBar_->SetVisible(true);

  // The set-up's exit code alone does not tell: its own search must find the
  // 2.5 server, of the shipped version.
  const std::optional<std::string> serverProblem =
      St().installFirebird25 ? InstalledServerProblem(St().firebirdServerFolder, kFirebirdVersion) : std::nullopt;
  if (serverProblem) {
    if (FirebirdSetupSucceeded(setupResult)) {
      if (run.SilentMode) {
        run.SetExitCodeFailed();
      } else {
        MessageBoxW(form_.Handle(), win::Widen(kServerVersionDiffersText).c_str(), win::Widen(form_.Caption()).c_str(),
                    MB_ICONERROR | MB_OK);
      }
    }
    return std::string(kServerVersionDiffersText) + "\r\n\r\n" + *serverProblem;
  }
  return std::nullopt;
}

}  // namespace kv::installer
