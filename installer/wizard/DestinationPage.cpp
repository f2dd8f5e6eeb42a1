/*
 * Lets the user pick the installation folder through a read-only edit, a Change button that opens
 * a folder dialog, and a list of the fixed and network drives with capacity, free and required
 * space. Show enables controls according to the script's stored-drive and stored-folder options,
 * where admin freedom can reopen them, fills the list, and in silent runs applies the drive
 * switches and presses Next. Every destination change goes through DestinationChanged, which
 * clears the Customize page's components when the folder really changed so they are read again.
 * Leave checks path length, an earlier installation's shortcut, network drives and folder
 * creation, then sets the fresh-install, database and Firebird flags.
 */
#include "DestinationPage.h"

#include <windows.h>

#include <stdexcept>

#include "Application.h"
#include "CustomControl.h"
#include "CustomizePage.h"
#include "DriveInfo.h"
#include "ExtIniFiles.h"
#include "FBInstall.h"
#include "HourglassCursor.h"
#include "IBFBFuncs.h"
#include "IconPage.h"
#include "InstallKindPage.h"
#include "InstallRunLogs.h"
#include "InstallerScripts.h"
#include "ListView.h"
#include "MessDlgs.h"
#include "SetupDestination.h"
#include "StdControls.h"
#include "TargetPaths.h"
#include "TextEncoding.h"
#include "Win32Text.h"
#include "WizardPageList.h"
#include "main.h"
#include "w32Utils.h"

namespace kv::installer {

namespace {

constexpr int kHungarian = 11;

bool IsFixedOrNetwork(unsigned type) { return type == dkFixed || type == dkRemote; }

unsigned DriveTypeOf(const std::string& path) {
  // The first three characters are the root passed to GetDriveTypeW, e.g. "C:\Apps" gives "C:\"; a
  // shorter path is passed whole.
  return GetDriveTypeW(win::Widen(path.substr(0, 3)).c_str());
}

}  // namespace

void DestinationPage::Build(forms::Panel& destination, int width) {
  eDestination_ = &destination.Add<forms::Edit>("eDestination");
  eDestination_->SetBounds(24, 40, 400, 22);
  destinationInfoLabel_ = &destination.Add<forms::Label>("DestinationInfoLabel");
  destinationInfoLabel_->SetBounds(24, 4, width - 48, 32);
  destinationInfoLabel_->SetFitLines(true);
  // The edit stays read-only unless admin freedom is granted in Show.
  eDestination_->SetUpperCase(true);
  eDestination_->SetReadOnly(true);
  eDestination_->SetColor(forms::clBtnFace);
  eDestination_->OnChange = [this] { DestinationChanged(); };
  changeButton_ = &destination.Add<forms::Button>("ChangeButton", "Change");
  changeButton_->SetBounds(432, 40, 90, 22);
  changeButton_->OnClick = [this] { ChangeButtonClick(); };
  destinationListLabel_ = &destination.Add<forms::Label>("DestinationListLabel");
  destinationListLabel_->SetBounds(24, 72, width - 48, 16);
  lvDestinations_ = &destination.Add<forms::ListView>("lvDestinations");
  lvDestinations_->SetBounds(24, 90, width - 48, 218);
  // Drive, capacity, free and required space; the captions come from the script.
  lvDestinations_->AddColumn("", 200);
  // Columns 1 to 3 hold numbers and are right-aligned; column captions are set in Show in this
  // same order.
  for (int column = 1; column < 4; ++column) lvDestinations_->AddColumn("", 100, forms::TextAlignment::Right);
  lvDestinations_->OnSelectItem = [this](int row, bool selected) { DriveRowSelected(row, selected); };
}

std::string DestinationPage::Destination() const { return eDestination_->Text(); }

void DestinationPage::SetDestination(const std::string& destination) {
  eDestination_->SetText(destination);
  // Calling DestinationChanged here does not depend on SetText raising OnChange; if it does, the
  // second call finds the remembered destination equal and clears nothing.
  DestinationChanged();
}

bool DestinationPage::Show(TExtIniFile& script) {
  RunState& run = Run();
  lvDestinations_->ClearRows();
  // Remembering the text on entry keeps a return to the page with the same destination from
  // clearing the components.
  rememberedDestination_ = eDestination_->Text();
  changeButton_->SetText(script.ReadString("Buttons", "BrowseButton", "Change"));
  if (script.ReadBool("Setup Options", "StoredDrive", false)) {
    lvDestinations_->SetEnabled(false);
    lvDestinations_->SetColor(forms::clBtnFace);
  }
  // The Change button is disabled only when both the stored folder and the stored last folder
  // options are set.
  if (script.ReadBool("Setup Options", "StoredFolder", false) &&
      script.ReadBool("Setup Options", "StoredLastFolder", false)) {
    changeButton_->SetEnabled(false);
  }
  // Admin freedom overrides both restrictions above, makes the edit writable, and is recorded in
  // the run state.
  if (run.AdminSwitch && script.ReadBool("Configuration", "AllowAdminFreedom", false)) {
    lvDestinations_->SetEnabled(true);
    lvDestinations_->SetColor(forms::clWindow);
    eDestination_->SetReadOnly(false);
    eDestination_->SetColor(forms::clWindow);
    changeButton_->SetEnabled(true);
    run.AdminFreedomGranted = true;
  }
  destinationInfoLabel_->SetText(ReadExpandedString(script, "Destination Page", "Info", ""));
  destinationListLabel_->SetText(script.ReadString("Destination Page", "ListInfo", ""));
  int column = 0;
  for (const char* key : {"Drive", "Capacity", "Available", "Required"}) {
    lvDestinations_->SetColumnCaption(column++, script.ReadString("Destination Page", key, ""));
  }
  FillDestinationList();

  if (!run.SilentMode) return true;
  // The reason of a failed unattended run goes to the event log, where the
  // bootstrapper reads it.
  const auto refuseDrive = [&] {
    LogInstallerEvent(RefusedDriveReason(eDestination_->Text()));
    run.SetExitCodeFailed();
  };
  // The drive switch is applied first and the install drive parameter to its result, so when both
  // are given the latter decides. A refused drive is logged and marks the run failed, but Next is
  // still pressed below.
  if (const std::optional<char> letter = DriveSwitchLetter(form_.State().params)) {
    SetDestination(DestinationOnDrive(eDestination_->Text(), *letter));
    if (!IsFixedOrNetwork(DriveTypeOf(eDestination_->Text()))) refuseDrive();
  }
  if (!text::IsBlank(run.InstallDriveParam)) {
    SetDestination(ApplyInstallDrive(eDestination_->Text(), run.InstallDriveParam));
    if (!IsFixedOrNetwork(DriveTypeOf(eDestination_->Text()))) refuseDrive();
  }
  form_.NextButton().Click();
  return true;
}

void DestinationPage::FillDestinationList() {
  HourglassCursor hourglass;
  lvDestinations_->ClearRows();
  driveRows_.clear();
  // Messages are processed after clearing so the emptied list repaints before the drive queries
  // run.
  forms::Application::Instance().ProcessMessages();
  const RunState& run = Run();
  // The required space is computed once and shown on every row.
  const std::int64_t required = GetRequiredSpace(run.SetupInfPath);
  // Drives are visited from A to Z and skipped rows add nothing, so each driveRows_ index equals
  // its list row, which DriveRowSelected relies on.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string root = std::string(1, letter) + ":\\";
    const unsigned type = GetDriveTypeW(win::Widen(root).c_str());
    DriveSpace space{};
    std::string name;
    if (type == dkFixed) {
      name = GetVolumeLabel(root);
      space = GetPathDiskSpace(root);
    } else if (type == dkRemote) {
      name = GetDriveRemoteName(letter);
      // For a network drive the space is queried through its remote name rather than its letter.
      space = GetPathDiskSpace(name);
    } else {
      continue;
    }
    DriveRow row = MakeDriveRow(letter, name, space.Total, space.Free, required);
    lvDestinations_->AddRow({row.caption, row.total, row.free, row.required});
    CheckFreeSpace(letter, run.InstallDriveParam, space.Free, required, run.InstallDatPath);
    driveRows_.push_back(std::move(row));
  }
}

void DestinationPage::DriveRowSelected(int row, bool selected) {
  // Deselection events are ignored; only a newly selected row changes the destination.
  if (!selected) return;
  if (row < 0 || row >= static_cast<int>(driveRows_.size())) return;
  const char letter = driveRows_[static_cast<std::size_t>(row)].letter;
  // The drive type is asked again at selection; only a network drive gets its remote name.
  const bool network = GetDriveTypeW(win::Widen(std::string(1, letter) + ":\\").c_str()) == dkRemote;
  std::optional<std::string> remote;
  if (network) remote = SystemRemoteName(letter);
  SetDestination(DestinationForDriveRow(letter, network, remote, form_.State().setup.scriptDestination));
}

void DestinationPage::DestinationChanged() {
  const std::string destination = eDestination_->Text();
  SetDefaultDestination(destination);
  // Components are cleared only on a real change of the text.
  if (destination != rememberedDestination_) form_.Page<pgCustomize>().ClearComponents();
  rememberedDestination_ = destination;
}

void DestinationPage::ChangeButtonClick() {
  std::string folder = eDestination_->Text();
  // The dialog gets the required space; the destination changes only when the dialog returns true.
  if (ChooseDestinationFolder(&form_, GetRequiredSpace(Run().SetupInfPath), folder)) SetDestination(folder);
}

bool DestinationPage::Leave(TExtIniFile& script) {
  RunState& run = Run();
  WizardState& state = form_.State();
  IconPage& icons = form_.Page<pgCreateIcon>();
  const InstallKindPage& kind = form_.Page<pgInstallKind>();
  // Refusal is allowed again on every Leave before the shortcut check may call FixRefusal.
  icons.AllowRefusal();
  const std::string destination = eDestination_->Text();

  // A destination beyond the system's limit is refused before anything is
  // made in it (the copy page holds each file to its own limit).
  if (const auto tooLong = FirstTooLongTarget({}, {destination})) {
    // A silent run throws; an interactive one shows the message and stays on the page.
    if (run.SilentMode) throw std::runtime_error(TooLongTargetMessage(*tooLong));
    LangMessageDlg(TooLongTargetMessage(*tooLong), mtError, {mbOK}, 0, kHungarian);
    return false;
  }

  // An earlier installation elsewhere: its main shortcut shows where.
  bool keepPage = false;
  // iconList is filled only for this check and cleared on both the normal and the exception path.
  try {
    form_.RereadInstallModules(form_.MakePlanSettings());
    ReadIcons(state.plan.ModuleList, form_.MakeShortcutSettings(), state.iconList);
    const TIconRecord* main = nullptr;
    for (const auto& icon : state.iconList) {
      if (icon.MainIcon) {
        main = &icon;
        break;
      }
    }
    TShellLinkRecord link;
    if (main) {
      link = GetShortcutInfo(IncludeTrailingChar(ExpandVariables(main->Placement), '\\') +
                             ShortcutFileName(main->Title) + ".lnk");
    }
    const std::string oldFolder = link.Exists ? FolderPartOf(link.Path) : std::string();
    // The question arises only for the Windows-system kind when a main shortcut exists and points
    // away from the destination.
    if (kind.WindowsSystemSelected() && main && link.Exists && ShortcutPointsElsewhere(oldFolder, destination)) {
      // Silent runs always redirect, and the shortcut redirect stays true.
      bool redirect = run.SilentMode;
      if (!run.SilentMode) {
        redirect = LangMessageDlg(InstallPlaceChangedQuestion(oldFolder, destination), mtWarning, {mbYes, mbNo}, 0,
                                  kHungarian) == forms::mrYes;
        // Answering No keeps the user on this page.
        keepPage = !redirect;
      }
      if (redirect) {
        bool redirectShortcut = true;
        if (!run.SilentMode) {
          redirectShortcut =
              LangMessageDlg(kRedirectShortcutQuestion, mtWarning, {mbYes, mbNo}, 0, kHungarian) == forms::mrYes;
        }
        // FixRefusal gets true when the user declines to redirect the shortcut.
        icons.FixRefusal(!redirectShortcut);
        state.shortcutRedirected = redirectShortcut;
      }
    }
  } catch (...) {
    state.iconList.clear();
    throw;
  }
  state.iconList.clear();
  if (keepPage) return false;

  // A network destination needs the install-mode parameter in a silent run and a confirmation in
  // an interactive one.
  if (DriveTypeOf(destination) == dkRemote) {
    if (run.SilentMode) {
      if (text::IsBlank(run.InstallModeParam)) {
        LogInstallerEvent(std::string("H\xC3\xA1l\xC3\xB3zati meghajt\xC3\xB3ra fel\xC3\xBCgyelet n\xC3\xA9lk\xC3\xBCl csak installMode= megad\xC3\xA1s\xC3\xA1val lehet telep\xC3\xADteni: ") +
                          destination);
        run.SetExitCodeFailed();
        return false;
      }
    } else if (LangMessageDlg(kNetworkInstallQuestion, mtConfirmation, {mbYes, mbNo}, 0, kHungarian) != forms::mrYes) {
      return false;
    }
  }

  if (!FileAttributesSayFolder(destination)) {
    // The missing folders are listed before ForceFolder creates them, so the ones made can be
    // recorded afterwards.
    const std::vector<std::string> missing = MissingFolders(destination, FileAttributesSayFolder);
    if (run.SilentMode) {
      ForceFolder(destination);
      // Nobody is there to read the message: without its folder the run
      // fails here instead of reporting an installation that wrote nothing.
      // A run already marked as failed (a drive that is not fixed or network)
      // goes on: the copy page installs nothing then.
      if (!FileAttributesSayFolder(destination) && run.ExitCode == 0) {
        throw std::runtime_error(script.ReadString("ErrorMessages", "CantCreateFolder", kDefaultCantCreateFolder) +
                                 " (" + destination + ")");
      }
    } else {
      const std::string question = script.ReadString("DlgMessages", "FolderNotExists", kDefaultFolderNotExists);
      // These messages use the run's language index, unlike the other dialogs on this page.
      if (LangMessageDlg(question, mtConfirmation, {mbYes, mbNo}, 0, run.LanguageIndex) != forms::mrYes) return false;
      ForceFolder(destination);
      if (!FileAttributesSayFolder(destination)) {
        LangMessageDlg(script.ReadString("ErrorMessages", "CantCreateFolder", kDefaultCantCreateFolder), mtError,
                       {mbOK}, 0, run.LanguageIndex);
        return false;
      }
    }
    RecordMadeFolders(missing, FileAttributesSayFolder, state.installActions);
  }

  // A silent run is always a fresh install without writing the database ini.
  if (run.SilentMode) {
    state.freshInstall = true;
    state.writeDatabaseIni = false;
  } else if (FreshDatabaseConfigDue(kind.WindowsSystemSelected(), UserVariableDefined("$varProgramYear$"),
                                    LocalFileExists(ProgramDir() + "firebird.dat"), DatabaseServerInstalled(),
                                    LocalFileExists(ExpandVariables(
                                        "$DefaultDestination$\\$varProgramYear$\\velt$varProgramYear$.ini")))) {
    state.freshInstall = true;
    state.writeDatabaseIni = true;
  }
  // This flag is set in both modes; the server version is compared only when a server folder is
  // known, because the && stops at a blank folder.
  state.installFirebird25 = InstallFirebird25Due(
      LocalFileExists(ProgramDir() + "firebird.dat"), state.writeDatabaseIni, !text::IsBlank(state.firebirdServerFolder),
      !text::IsBlank(state.firebirdServerFolder) &&
          ServerVersionOlderThan(state.firebirdServerFolder, kFirebirdVersion));
  // Modules are reread last, with settings that reflect the flags just set.
  form_.RereadInstallModules(form_.MakePlanSettings());
  return true;
}

KV_WIZARD_PAGE_MAKER(DestinationPage)

}  // namespace kv::installer
