// The wizard's pages before copying: welcome, install kind, destination,
// components, program group, desktop icon and summary, with the checks Next
// makes when it leaves the install-kind and destination pages. The decisions
// live in WizardPagesLogic; this file moves them in and out of the controls.
#include <windows.h>

#include <stdexcept>

#include "Application.h"
#include "CheckListBox.h"
#include "CustomControl.h"
#include "DriveInfo.h"
#include "ExtIniFiles.h"
#include "FBInstall.h"
#include "IBFBFuncs.h"
#include "InstallerScripts.h"
#include "ListView.h"
#include "MessDlgs.h"
#include "ProxySettings.h"
#include "WebUpdateComponents.h"
#include "SetupDestination.h"
#include "StdControls.h"
#include "StringsLabel.h"
#include "SubFolders.h"
#include "TextEncoding.h"
#include "Win32Text.h"
#include "WizardShell.h"
#include "main.h"
#include "w32Utils.h"

namespace kv::installer {

namespace {

// The language index for the message dialogs whose text is fixed in code. The folder questions
// read from the script use the run's LanguageIndex instead.
constexpr int kHungarian = 11;

// Only fixed and network drives are valid targets, the same two types FillDestinationList offers.
bool IsFixedOrNetwork(unsigned type) { return type == dkFixed || type == dkRemote; }

unsigned DriveTypeOf(const std::string& path) {
  // The drive root is the first three characters: "C:\Prog" gives "C:\". A shorter string is
  // passed whole, because substr stops at the end.
  return GetDriveTypeW(win::Widen(path.substr(0, 3)).c_str());
}

// The hourglass while a page works; the arrow comes back in every case.
class HourglassCursor {
 public:
  // SetCursor returns the cursor it replaces, which is kept so the destructor can put it back.
  HourglassCursor() : previous_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
  // When there was no previous cursor, the arrow is loaded instead. Copying is deleted so the
  // restore happens only once.
  ~HourglassCursor() { SetCursor(previous_ ? previous_ : LoadCursorW(nullptr, IDC_ARROW)); }
  HourglassCursor(const HourglassCursor&) = delete;
  HourglassCursor& operator=(const HourglassCursor&) = delete;

 private:
  HCURSOR previous_;
};

// The immediate subfolders of a folder, in the order the file system lists them.
void AddSubfolders(const std::string& folder, forms::ListBox& list) {
  // Entries for which DotEntry() is true are skipped; the others are appended by name.
  for (const win::SubFolder& entry : win::ListSubFolders(folder))
    if (!entry.DotEntry()) list.AddItem(entry.name);
}

// kind 0: all users' and the user's program groups; 1: all users' only; 2: the user's only.
void FillProgramGroupList(int kind, forms::ListBox& list) {
  // Cleared first so that repeated calls never duplicate entries. A kind other than 0, 1 or 2
  // leaves the list empty.
  list.ClearItems();
  if (kind == 0 || kind == 1) AddSubfolders(ExpandVariables("$AllUserPrograms$"), list);
  if (kind == 0 || kind == 2) AddSubfolders(ExpandVariables("$UserPrograms$"), list);
}

}  // namespace

// Yields an empty string while no year is selected; callers pass it on to OpSystemChoiceOpen,
// WebUpdateTargetFor and ReplaceProgramYear.
std::string TInstallerMainForm::SelectedYearText() const {
  const int index = cxProgramYear_->ItemIndex();
  return index >= 0 ? cxProgramYear_->Item(index) : std::string();
}

bool TInstallerMainForm::WebUpdateKindSelected() const {
  const int kind = cxInstallKind_->ItemIndex();
  // A missing selection (-1) never matches, whatever the stored kind index holds.
  return kind >= 0 && kind == setup_.webUpdateKindIndex;
}

bool TInstallerMainForm::CustomKindSelected() const {
  const int kind = cxInstallKind_->ItemIndex();
  return kind >= 0 && kind == setup_.customKindIndex;
}

InstallKindChoice TInstallerMainForm::SelectedKindChoice() const {
  // When both stored indices name the same entry, the web-update kind wins.
  if (WebUpdateKindSelected()) return InstallKindChoice::WebUpdate;
  if (CustomKindSelected()) return InstallKindChoice::Custom;
  return InstallKindChoice::Other;
}

bool TInstallerMainForm::WindowsSystemSelected() const { return cxOpSystem_->ItemIndex() == 0; }

void TInstallerMainForm::ShowBusyPanel(const std::vector<forms::Control*>& hidden, const std::string& caption,
                                       bool busy) {
  forms::Button* buttons[3] = {backButton_, nextButton_, cancelButton_};
  if (busy) {
    for (forms::Control* c : hidden) c->SetVisible(false);
    processingLabel_->SetText(caption);
    processingPanel_->SetVisible(true);
    // The states are stored in back, next, cancel order, the same order as the buttons array that
    // the restore walks.
    busyButtons_.Take(CurrentPage(), {backButton_->Enabled(), nextButton_->Enabled(), cancelButton_->Enabled()});
    for (forms::Button* b : buttons) b->SetEnabled(false);
  } else {
    // A page that became current meanwhile (the error page) keeps its own buttons.
    if (const auto states = busyButtons_.Release(CurrentPage())) {
      for (int i = 0; i < 3; ++i) buttons[i]->SetEnabled((*states)[static_cast<std::size_t>(i)]);
    }
    for (forms::Control* c : hidden) c->SetVisible(true);
    processingPanel_->SetVisible(false);
  }
  // Pumps messages so the panel and the disabled buttons are painted before the slow work starts.
  forms::Application::Instance().ProcessMessages();
}

// ---- page 0 -----------------------------------------------------------------------

void TInstallerMainForm::WelcomePageShow(TExtIniFile& script) {
  const std::string section = PageSection(pgWelcome, Run().UninstallMode);
  std::string text;
  const std::vector<std::string> lines = script.ReadSectionLines(section);
  // Lines are joined with CRLF, with none after the last: {"a", "b"} gives "a\r\nb". The whole
  // text is then expanded once.
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
  slWelcome_->SetLinesText(ExpandVariables(text));
}

// ---- page 4 -----------------------------------------------------------------------

bool TInstallerMainForm::InstallKindPageShow(TExtIniFile& script) {
  // Returns false only for a silent installation in which no program year could be selected; all
  // other paths return true.
  RunState& run = Run();
  slInstallKind_->SetLinesText("");
  // Read before the list is cleared so that InitialKindSelection can try to restore it.
  const int remembered = cxInstallKind_->ItemIndex();
  cxInstallKind_->ClearItems();
  if (run.UninstallMode) {
    kinds_ = ReadUninstallKinds(script, PackagesPresent());
  } else {
    kinds_ = ReadInstallKinds(script, StandardKindsOffered(PackagesPresent(), run.SilentMode, run.InstallModeParam));
    // The stored kind indices change only when the script names such a kind; otherwise the earlier
    // values stay. Uninstall mode leaves both untouched.
    if (kinds_.customIndex >= 0) setup_.customKindIndex = kinds_.customIndex;
    if (kinds_.webUpdateIndex >= 0) setup_.webUpdateKindIndex = kinds_.webUpdateIndex;
  }
  // The list shows each kind's title; its description goes to the panel below.
  std::vector<std::string> titles;
  for (const auto& item : kinds_.items) titles.push_back(InstallKindTitle(item));
  cxInstallKind_->SetItems(titles);
  installKindInfoLabel_->SetText(kinds_.info);

  int selected = InitialKindSelection(remembered, static_cast<int>(kinds_.items.size()), kinds_.defaultSelected);
  // A silent installation with a mode parameter overrides the initial choice with the matching
  // kind.
  if (run.SilentMode && !run.UninstallMode && !text::IsBlank(run.InstallModeParam)) {
    selected = InstallModeSelection(run.InstallModeParam, kinds_, selected);
  }
  cxInstallKind_->SetItemIndex(selected);
  // Called directly so that the page set, the year controls and the description follow the new
  // selection.
  cxInstallKindSelect();
  if (run.UninstallMode) {
    // An unattended uninstallation ends here, having removed nothing: that
    // is no success.
    if (run.SilentMode) {
      LogInstallerEvent("An unattended uninstallation stops on the install type page; nothing was removed.");
      run.SetExitCodeFailed();
    }
    return true;
  }

  // A year given in the parameters wins. Without one, an empty selection fails a silent run and
  // falls back to the first year otherwise.
  if (const std::optional<int> year = YearParamSelection(params_, cxProgramYear_->Items())) {
    cxProgramYear_->SetItemIndex(*year);
    cxProgramYearSelect();
  }
  if (cxProgramYear_->ItemIndex() < 0) {
    if (run.SilentMode) {
      run.SetExitCodeFailed();
      return false;
    }
    cxProgramYear_->SetItemIndex(0);
    cxProgramYearSelect();
  }
  // A silent run leaves the page on its own by clicking Next, as the other page shows do.
  if (run.SilentMode) nextButton_->Click();
  return true;
}

// Compares the new kind with rememberedKind_ before cxInstallKindEnter overwrites it. A real
// change drops the component plan and checklist, so CustomizePageShow, which fills only an empty
// list, rebuilds them for the new kind.
void TInstallerMainForm::cxInstallKindSelect() {
  const int selected = cxInstallKind_->ItemIndex();
  if (selected != rememberedKind_) {
    plan_.ComponentList.clear();
    customize_.checklist = {};
    customize_.clbComponents->ClearItems();
  }
  cxInstallKindEnter();
  const bool web = WebUpdateKindSelected();
  // The components page is offered only for the web-update and Custom kinds.
  if (web || CustomKindSelected()) {
    visiblePages_.Include(pgCustomize);
  } else {
    visiblePages_.Exclude(pgCustomize);
  }
  for (forms::Control* c : std::initializer_list<forms::Control*>{programYearLabel_, cxProgramYear_, opSystemLabel_,
                                                                  cxOpSystem_, proxySettingsButton_}) {
    c->SetVisible(web);
  }
  const bool listed = selected >= 0 && selected < static_cast<int>(kinds_.items.size());
  // An index outside the kind list shows an empty description instead of reading past the list.
  slInstallKind_->SetLinesText(listed ? InstallKindDescription(kinds_.items[static_cast<std::size_t>(selected)]) : "");
  slInstallKind_->Repaint();
  // Next is usable as soon as any kind is selected.
  nextButton_->SetEnabled(selected >= 0);
}

// The kind list has no focus event here; the kind compared against is the one
// selected before, which is what the list held when the user came to it.
void TInstallerMainForm::cxInstallKindEnter() { rememberedKind_ = cxInstallKind_->ItemIndex(); }

void TInstallerMainForm::cxProgramYearSelect() {
  // When the year allows no choice of system, Windows (index 0) is forced and the list is locked.
  if (OpSystemChoiceOpen(SelectedYearText())) {
    cxOpSystem_->SetEnabled(true);
    opSystemLabel_->SetEnabled(true);
  } else {
    cxOpSystem_->SetItemIndex(0);
    cxOpSystem_->SetEnabled(false);
    opSystemLabel_->SetEnabled(false);
  }
}

// Returns false to keep the install-kind page. That happens only when the web test left this page,
// for instance for the error page.
bool TInstallerMainForm::LeaveInstallKindPage() {
  if (WebUpdateKindSelected()) {
    // The web update's base URL and install folder come from the update site, the chosen year, the
    // system and the current destination.
    const WebUpdateTarget target = WebUpdateTargetFor(setup_.internetUpdateSite, SelectedYearText(),
                                                      WindowsSystemSelected(), eDestination_->Text());
    webUpdateBaseURL_ = target.baseUrl;
    eDestination_->SetText(target.destination);
    // Called by hand so the destination bookkeeping and the component reset follow the new folder.
    eDestinationChange();
    // The web update installs there, and the bootstrapper reads the run's
    // status file in its year folder.
    if (!text::IsBlank(Run().InstallModeParam)) {
      Run().InstallDatPath = InstallDatPathFor(target.destination, setup_.yearText);
      StartStatusFile(Run().InstallDatPath);
    }
    if (target.removeIconPage) visiblePages_.Exclude(pgQuestion1);
    // Replaces the setup's year in the window caption with the chosen one.
    SetCaption(ReplaceProgramYear(Caption(), setup_.yearText, SelectedYearText()));
  } else if (YearBefore(setup_.yearText, "2013")) {
    visiblePages_.Exclude(pgQuestion1);
  }

  // Fills firebirdServerFolder_; later checks treat a blank folder as no server.
  FindFirebirdServerFolder(classicServer_, 0, 0, firebirdServerFolder_);

  bool present = false;
  if (WebUpdateKindSelected()) {
    const std::vector<forms::Control*> hidden{installKindInfoLabel_, cxInstallKind_, programYearLabel_, cxProgramYear_,
                                              opSystemLabel_,        cxOpSystem_,    installKindPanel_};
    // The hourglass is created before the undo guard, so the guard is destroyed first: the panel
    // comes back before the cursor does. The guard holds hidden by reference, and hidden is
    // declared before it, so the list outlives it.
    HourglassCursor hourglass;
    ShowBusyPanel(hidden, kCheckingInternetText, true);
    // The page comes back whatever the test ends with.
    struct BusyPanelUndo {
      TInstallerMainForm& form;
      const std::vector<forms::Control*>& hidden;
      ~BusyPanelUndo() { form.ShowBusyPanel(hidden, {}, false); }
    } undo{*this, hidden};
    LogInstallerEvent("WebFileExists start");
    // The check looks for firebird.dat under the web-update base URL; its errors go through
    // ShowPlainError.
    present = WebFileExists(webUpdateBaseURL_ + "firebird.dat", &Web().Http(),
                            [this](const std::string& text) { ShowPlainError(text); });
    LogInstallerEvent("WebFileExists done");
  } else {
    present = LocalFileExists(ProgramDir() + "firebird.dat");
  }
  // The web test may have ended on the error page: nothing of this page goes on.
  if (CurrentPage() != pgInstallKind) return false;

  // The server is stopped only when one was found, the package is present and the server is older
  // than kFirebirdVersion.
  if (!text::IsBlank(firebirdServerFolder_) && present &&
      ServerVersionOlderThan(firebirdServerFolder_, kFirebirdVersion)) {
    ShowWindow(Handle(), SW_MINIMIZE);
    // The window stays minimised while the server stops and is restored when the block ends,
    // whichever way it ends.
    struct RestoreWindow {
      HWND window;
      ~RestoreWindow() { ShowWindow(window, SW_RESTORE); }
    } restore{Handle()};
    const bool stopped = StopDatabaseServer();
    if (!stopped) ApplicationEventsException(std::string(kOldServerNotStoppedText), *this);
  }
  return true;
}

// ---- page 5 -----------------------------------------------------------------------

void TInstallerMainForm::DestinationPageShow(TExtIniFile& script) {
  RunState& run = Run();
  lvDestinations_->ClearRows();
  // The current path becomes the remembered one, so only a real change afterwards drops the
  // component plan.
  rememberedDestination_ = eDestination_->Text();
  changeButton_->SetText(script.ReadString("Buttons", "BrowseButton", "Change"));
  // A stored drive locks the drive list. Only a stored folder together with a stored last folder
  // disables the Change button.
  if (script.ReadBool("Setup Options", "StoredDrive", false)) {
    lvDestinations_->SetEnabled(false);
    lvDestinations_->SetColor(forms::clBtnFace);
  }
  if (script.ReadBool("Setup Options", "StoredFolder", false) &&
      script.ReadBool("Setup Options", "StoredLastFolder", false)) {
    changeButton_->SetEnabled(false);
  }
  // Checked last so that, with both the administrator switch and AllowAdminFreedom, it overrides
  // the locks above; the grant is recorded in the run state.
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
  // The keys are read in column order, so key n captions column n.
  for (const char* key : {"Drive", "Capacity", "Available", "Required"}) {
    lvDestinations_->SetColumnCaption(column++, script.ReadString("Destination Page", key, ""));
  }
  FillDestinationList();

  // Only silent runs go on. The drive switch and then the install-drive parameter each move the
  // destination in turn. Either marks the run failed when the resulting drive is neither fixed nor
  // network, but Next is still clicked.
  if (!run.SilentMode) return;
  if (const std::optional<char> letter = DriveSwitchLetter(params_)) {
    eDestination_->SetText(DestinationOnDrive(eDestination_->Text(), *letter));
    eDestinationChange();
    if (!IsFixedOrNetwork(DriveTypeOf(eDestination_->Text()))) run.SetExitCodeFailed();
  }
  if (!text::IsBlank(run.InstallDriveParam)) {
    eDestination_->SetText(ApplyInstallDrive(eDestination_->Text(), run.InstallDriveParam));
    eDestinationChange();
    if (!IsFixedOrNetwork(DriveTypeOf(eDestination_->Text()))) run.SetExitCodeFailed();
  }
  nextButton_->Click();
}

// Row n of the list and driveRows_[n] describe the same drive, because both are cleared together
// and appended together; lvDestinationsSelectItem relies on this.
void TInstallerMainForm::FillDestinationList() {
  HourglassCursor hourglass;
  lvDestinations_->ClearRows();
  driveRows_.clear();
  // Pumps messages so the cleared list is painted before the slow drive scan.
  forms::Application::Instance().ProcessMessages();
  const RunState& run = Run();
  // The required space is read once and shown on every row.
  const std::int64_t required = GetRequiredSpace(run.SetupInfPath);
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
      space = GetPathDiskSpace(name);
    } else {
      // Every other drive type (removable, optical, missing) gets no row.
      continue;
    }
    DriveRow row = MakeDriveRow(letter, name, space.Total, space.Free, required);
    lvDestinations_->AddRow({row.caption, row.total, row.free, row.required});
    CheckFreeSpace(letter, run.InstallDriveParam, space.Free, required, run.InstallDatPath);
    driveRows_.push_back(std::move(row));
  }
}

void TInstallerMainForm::lvDestinationsSelectItem(int row, bool selected) {
  if (!selected) return;
  if (row < 0 || row >= static_cast<int>(driveRows_.size())) return;
  const char letter = driveRows_[static_cast<std::size_t>(row)].letter;
  const bool network = GetDriveTypeW(win::Widen(std::string(1, letter) + ":\\").c_str()) == dkRemote;
  std::optional<std::string> remote;
  // Only a network drive passes a remote name; for a fixed drive it stays empty.
  if (network) remote = SystemRemoteName(letter);
  eDestination_->SetText(DestinationForDriveRow(letter, network, remote, setup_.scriptDestination));
  eDestinationChange();
}

void TInstallerMainForm::eDestinationChange() {
  const std::string destination = eDestination_->Text();
  // The default destination follows every edit.
  SetDefaultDestination(destination);
  // Changing the path drops the component plan and checklist, because sizes and choices depend on
  // the target.
  if (destination != rememberedDestination_) {
    plan_.ComponentList.clear();
    customize_.checklist = {};
    customize_.clbComponents->ClearItems();
  }
  rememberedDestination_ = destination;
}

void TInstallerMainForm::ChangeButtonClick() {
  std::string folder = eDestination_->Text();
  // The dialog gets the required space. The edit changes only when it returns true, with the
  // chosen folder written back into folder.
  if (ChooseDestinationFolder(this, GetRequiredSpace(Run().SetupInfPath), folder)) {
    eDestination_->SetText(folder);
    eDestinationChange();
  }
}

// Returns false to keep the destination page. In order, it checks an earlier installation's
// shortcut, then a network target, then the folder's existence, and finally sets the database
// flags and rereads the modules.
bool TInstallerMainForm::LeaveDestinationPage(TExtIniFile& script) {
  RunState& run = Run();
  // Reset each time, because a redirect below may lock the check box in a chosen state.
  icons_.cbDoNotCreateIcons->SetEnabled(true);
  icons_.cbDoNotCreateIcons->SetChecked(false);
  const std::string destination = eDestination_->Text();

  // An earlier installation elsewhere: its main shortcut shows where.
  bool keepPage = false;
  // iconList_ is emptied on both exits: in the catch before the exception goes on, and after the
  // block otherwise.
  try {
    RereadInstallModules(MakePlanSettings());
    ReadIcons(plan_.ModuleList, MakeShortcutSettings(), iconList_);
    const TIconRecord* main = nullptr;
    for (const auto& icon : iconList_) {
      if (icon.MainIcon) {
        main = &icon;
        break;
      }
    }
    TShellLinkRecord link;
    if (main) {
      // The shortcut path is the expanded placement with one trailing backslash, the file name
      // made from the title, and ".lnk".
      link = GetShortcutInfo(IncludeTrailingChar(ExpandVariables(main->Placement), '\\') +
                             ShortcutFileName(main->Title) + ".lnk");
    }
    // An empty old folder stands for no earlier shortcut.
    const std::string oldFolder = link.Exists ? FolderPartOf(link.Path) : std::string();
    if (WindowsSystemSelected() && main && link.Exists && ShortcutPointsElsewhere(oldFolder, destination)) {
      // A silent run redirects without asking and keeps the shortcut. Interactively, No keeps the
      // page and Yes leads to the second question.
      bool redirect = run.SilentMode;
      if (!run.SilentMode) {
        redirect = LangMessageDlg(InstallPlaceChangedQuestion(oldFolder, destination), mtWarning, {mbYes, mbNo}, 0,
                                  kHungarian) == forms::mrYes;
        keepPage = !redirect;
      }
      if (redirect) {
        bool redirectShortcut = true;
        if (!run.SilentMode) {
          redirectShortcut =
              LangMessageDlg(kRedirectShortcutQuestion, mtWarning, {mbYes, mbNo}, 0, kHungarian) == forms::mrYes;
        }
        // After a redirect the icon page may not change the choice: the box is locked with its
        // state set from the answer.
        icons_.cbDoNotCreateIcons->SetEnabled(false);
        icons_.cbDoNotCreateIcons->SetChecked(!redirectShortcut);
        shortcutRedirected_ = redirectShortcut;
      }
    }
  } catch (...) {
    iconList_.clear();
    throw;
  }
  iconList_.clear();
  if (keepPage) return false;

  // A network target fails a silent run that has no install-mode parameter; interactively the user
  // must confirm it.
  if (DriveTypeOf(destination) == dkRemote) {
    if (run.SilentMode) {
      if (text::IsBlank(run.InstallModeParam)) {
        run.SetExitCodeFailed();
        return false;
      }
    } else if (LangMessageDlg(kNetworkInstallQuestion, mtConfirmation, {mbYes, mbNo}, 0, kHungarian) != forms::mrYes) {
      return false;
    }
  }

  if (!FileAttributesSayFolder(destination)) {
    // The missing folders are listed before ForceFolder creates them, so RecordMadeFolders records
    // exactly the folders this run made.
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
      if (LangMessageDlg(question, mtConfirmation, {mbYes, mbNo}, 0, run.LanguageIndex) != forms::mrYes) return false;
      ForceFolder(destination);
      if (!FileAttributesSayFolder(destination)) {
        LangMessageDlg(script.ReadString("ErrorMessages", "CantCreateFolder", kDefaultCantCreateFolder), mtError,
                       {mbOK}, 0, run.LanguageIndex);
        return false;
      }
    }
    RecordMadeFolders(missing, FileAttributesSayFolder, installActions_);
  }

  // A silent run always counts as a fresh install without writing the database ini. Interactively
  // both flags are set only when FreshDatabaseConfigDue agrees; otherwise they keep their earlier
  // values.
  if (run.SilentMode) {
    freshInstall_ = true;
    writeDatabaseIni_ = false;
  } else if (FreshDatabaseConfigDue(WindowsSystemSelected(), UserVariableDefined("$varProgramYear$"),
                                    LocalFileExists(ProgramDir() + "firebird.dat"), DatabaseServerInstalled(),
                                    LocalFileExists(ExpandVariables(
                                        "$DefaultDestination$\\$varProgramYear$\\velt$varProgramYear$.ini")))) {
    freshInstall_ = true;
    writeDatabaseIni_ = true;
  }
  installFirebird25_ = InstallFirebird25Due(
      LocalFileExists(ProgramDir() + "firebird.dat"), writeDatabaseIni_, !text::IsBlank(firebirdServerFolder_),
      !text::IsBlank(firebirdServerFolder_) && ServerVersionOlderThan(firebirdServerFolder_, kFirebirdVersion));
  // Read again because the flags just set change which modules the plan holds.
  RereadInstallModules(MakePlanSettings());
  return true;
}

// ---- page 6 -----------------------------------------------------------------------

bool TInstallerMainForm::CustomizePageShow(TExtIniFile& script) {
  const bool web = WebUpdateKindSelected();
  customize_.availableSpaceLabel->SetText(script.ReadString("Destination Page", "Available", ""));
  customize_.requiredSpaceLabel->SetText(script.ReadString("Destination Page", "Required", ""));
  installTitleLabel_->SetText(ReadExpandedString(script, "Components Page", "Title", ""));
  installDescriptionLabel_->SetText(ReadExpandedString(script, "Components Page", "Description", ""));
  customize_.downloadSizeLabel->SetVisible(web);
  customize_.dnSizeLabel->SetVisible(web);
  if (web) {
    customize_.downloadSizeLabel->SetText(script.ReadString("Components Page", "DownloadSize", ""));
    customize_.dnSizeLabel->SetText(MegabytesGroupedText(0));
  }
  customize_.infoLabel->SetText(script.ReadString("Components Page", "Info", ""));
  auto showAvailable = [this] {
    const std::string destination = eDestination_->Text();
    // Free space is read by the destination's first character as the drive letter; an empty
    // destination shows 0.
    const std::int64_t free = destination.empty() ? 0 : GetDiskSpace(destination[0], true);
    customize_.avSpaceLabel->SetText(MegabytesGroupedText(free));
  };
  showAvailable();
  // Refreshes the sizes and Next from whatever checklist is still held.
  clbComponentsClickCheck();

  // The plan is built only when the list is empty, which is the case at first and after
  // cxInstallKindSelect or eDestinationChange dropped it.
  if (customize_.clbComponents->ItemCount() == 0) {
    if (web) {
      const std::vector<forms::Control*> hidden{customize_.infoLabel, customize_.clbComponents, customize_.sizePanel,
                                                customize_.infoPanel};
      std::string path;
      bool downloaded = false;
      {
        HourglassCursor hourglass;
        ShowBusyPanel(hidden, kDownloadingInfoText, true);
        try {
          LogInstallerEvent("DownloadInfoFileFromInternet start");
          downloaded = Web().DownloadInfoFile(webUpdateBaseURL_, path);
          LogInstallerEvent("DownloadInfoFileFromInternet done");
        } catch (...) {
          ShowBusyPanel(hidden, {}, false);
          throw;
        }
        ShowBusyPanel(hidden, {}, false);
      }
      // The download may have ended on the error page: nothing of this page goes on.
      if (CurrentPage() != pgCustomize) return false;
      // Without the update's script nothing is known about what needs an
      // update: an empty list here is a failed check, never "up to date".
      if (!downloaded) {
        if (Run().SilentMode) Run().SetExitCodeFailed();
        // When the error memo already holds text, no second report is raised.
        if (errorFinishMemo_->Text().empty()) {
          ApplicationEventsException(text::IsBlank(setup_.downloadErrorText) ? std::string(kUpdateInfoUnavailableText)
                                                                              : setup_.downloadErrorText,
                                     *this);
        }
        return false;
      }
      // A served file is not yet a usable script: only a usable one may say
      // that nothing needs an update.
      if (const std::optional<std::string> problem = DownloadedScriptProblem(path, setup_.downloadErrorText)) {
        ApplicationEventsException(*problem, *this);
        return false;
      }
      // The downloaded script becomes the run's setup script, so later reads of the plan use it.
      Run().SetupInfPath = path;
      // Only the Windows system asks whether the installer itself needs an update.
      installerUpdateRequired_ =
          WindowsSystemSelected() &&
          CheckRequiredInstallerVersion(path, OwnInstallerVersion(),
                                        [this](const std::string& text) { ShowPlainError(text); });
      RereadInstallModules(MakePlanSettings());
      plan_.ReadComponents(path, MakePlanSettings(), SystemFileProbe());
      FillComponentChecklist();
      if (const std::optional<std::string> problem =
              WebComponentsProblem(plan_.ComponentList, installerUpdateRequired_)) {
        ApplicationEventsException(UnusableWebScriptReport(setup_.downloadErrorText, *problem), *this);
        return false;
      }
    } else {
      RereadInstallModules(MakePlanSettings());
      plan_.ReadComponents(Run().SetupInfPath, MakePlanSettings(), SystemFileProbe());
      FillComponentChecklist();
    }
    showAvailable();
    clbComponentsClickCheck();
    // In the web case, Next stays disabled only when clbComponentsClickCheck found nothing
    // checked. That means nothing to update, so the wizard jumps to the finished page.
    if (web && !nextButton_->Enabled()) {
      nothingToUpdate_ = true;
      notebook_->SetActivePage(pgFinished);
      return false;
    }
  }
  if (!Run().SilentMode) return false;
  nextButton_->Click();
  return true;
}

void TInstallerMainForm::FillComponentChecklist() {
  // Items are added in checklist order, so list index i is Items[i], which the check handler
  // relies on.
  customize_.checklist = plan_.FillComponentList(MakePlanSettings());
  customize_.clbComponents->ClearItems();
  for (const auto& item : customize_.checklist.Items) {
    const int index = customize_.clbComponents->AddItem(item.Caption);
    customize_.clbComponents->SetChecked(index, item.Checked);
    customize_.clbComponents->SetItemEnabled(index, item.Enabled);
  }
}

void TInstallerMainForm::clbComponentsClickCheck() {
  HourglassCursor hourglass;
  // The sums come from the checklist's states, which the check handler copied from the list boxes.
  const ComponentSums sums = SumCheckedComponents(plan_.ComponentList, customize_.checklist.Items);
  customize_.rqSpaceLabel->SetText(MegabytesGroupedText(sums.required));
  customize_.dnSizeLabel->SetText(MegabytesGroupedText(sums.download));
  // Next is usable only while at least one component is checked.
  nextButton_->SetEnabled(sums.anyChecked);
}

void TInstallerMainForm::clbComponentsClick() {
  HourglassCursor hourglass;
  const int index = customize_.clbComponents->ItemIndex();
  // The index is range-checked because nothing may be selected (-1).
  if (index < 0 || index >= static_cast<int>(customize_.checklist.Items.size())) return;
  const std::string& name = customize_.checklist.Items[static_cast<std::size_t>(index)].Caption;
  // The first component whose Name equals the item's caption gives the description; with no match
  // the old text stays.
  for (const auto& component : plan_.ComponentList) {
    if (component.Name == name) {
      customize_.slCustomize->SetLinesText(component.Description);
      customize_.slCustomize->Repaint();
      return;
    }
  }
}

// ---- page 7 -----------------------------------------------------------------------

void TInstallerMainForm::CreateIconPageShow(TExtIniFile& script) {
  const RunState& run = Run();
  const std::string s = "Icon Folder Page";
  icons_.eIcon->SetEnabled(script.ReadBool(s, "CanChange", true));
  icons_.iconsList->SetEnabled(script.ReadBool(s, "CanSelectExist", true));
  // A box locked by LeaveDestinationPage after a redirect stays locked; the script's restriction
  // applies only to an enabled one.
  if (icons_.cbDoNotCreateIcons->Enabled()) icons_.cbDoNotCreateIcons->SetEnabled(script.ReadBool(s, "CanDisableCreate", true));
  icons_.infoLabel->SetText(script.ReadString(s, "Info", ""));
  std::string folder = ReadExpandedString(script, s, "DefaultIconFolder", "");
  // A web update puts the chosen year in place of the setup's year in the default folder.
  if (WebUpdateKindSelected()) folder = ReplaceProgramYear(folder, setup_.yearText, SelectedYearText());
  icons_.eIcon->SetText(folder);
  icons_.cbDoNotCreateIcons->SetText(script.ReadString(s, "DisableText", ""));
  // Only the current user's program groups are listed. The default folder is then added and
  // selected at its sorted position.
  FillProgramGroupList(2, *icons_.iconsList);
  icons_.iconsList->SetItemIndex(icons_.iconsList->AddItem(icons_.eIcon->Text()));
  if (!run.SilentMode) return;
  // A silent run takes the shortcut choice and name from its parameters. The name is used only
  // when shortcuts are not refused and the parameter is not blank.
  icons_.cbDoNotCreateIcons->SetChecked(ShortcutsRefused(run.CreateShortcutParam));
  if (!icons_.cbDoNotCreateIcons->Checked() && !text::IsBlank(run.ShortcutNameParam)) icons_.eIcon->SetText(run.ShortcutNameParam);
  nextButton_->Click();
}

void TInstallerMainForm::IconsListClick() {
  const int index = icons_.iconsList->ItemIndex();
  if (index >= 0) icons_.eIcon->SetText(icons_.iconsList->Item(index));
}

void TInstallerMainForm::cbDoNotCreateIconsClick() {
  const bool off = icons_.cbDoNotCreateIcons->Checked();
  icons_.eIcon->SetEnabled(!off);
  icons_.iconsList->SetEnabled(!off);
  icons_.eIcon->SetColor(off ? forms::clBtnFace : forms::clWindow);
  icons_.iconsList->SetColor(off ? forms::clBtnFace : forms::clWindow);
}

// ---- page 8 -----------------------------------------------------------------------

void TInstallerMainForm::Question1PageShow() {
  // Checked only when the user's desktop has no such shortcut yet, so a rerun does not add another
  // by default.
  needMorvelIcon_->SetChecked(
      !LocalFileExists(ExpandVariables("$UserDesktop$\\VELT" + UserVariableValue("$varProgramYear$") + ".lnk")));
}

// ---- page 9 -----------------------------------------------------------------------

void TInstallerMainForm::SummaryPageShow(TExtIniFile& script) {
  SummaryInputs in;
  in.installFirebird25 = installFirebird25_;
  in.applicationName = ExpandVariables("$ApplicationName$;");
  if (WebUpdateKindSelected()) in.applicationName = ReplaceProgramYear(in.applicationName, setup_.yearText, SelectedYearText());
  in.destination = eDestination_->Text();
  in.serialPageShown = visiblePages_.Contains(pgSerial);
  in.userName = eUserName_->Text();
  in.userOrg = eUserOrg_->Text();
  // The serial goes into the summary only when its edit is visible.
  if (eUserSerial_->Visible()) in.userSerial = eUserSerial_->Text();
  in.kindPageShown = visiblePages_.Contains(pgInstallKind);
  const int kind = cxInstallKind_->ItemIndex();
  // An index outside the kind list gives an empty kind entry.
  in.kindItem = kind >= 0 && kind < static_cast<int>(kinds_.items.size()) ? kinds_.items[static_cast<std::size_t>(kind)]
                                                                          : std::string();
  in.listsComponents = WebUpdateKindSelected() || CustomKindSelected();
  for (const auto& item : customize_.checklist.Items) {
    if (item.Checked) in.checkedComponents.push_back(item.Caption);
  }
  in.iconPageShown = visiblePages_.Contains(pgCreateIcon);
  in.iconsRefused = icons_.cbDoNotCreateIcons->Checked();
  in.iconFolder = icons_.eIcon->Text();
  summaryMemo_->SetLines(SummaryLines(ReadSummaryTexts(script), in));
  summaryInfoLabel_->SetText(script.ReadString("Setup Summary Page", "Info", ""));
  summaryNextLabel_->SetText(script.ReadString("Setup Summary Page", "Next", ""));
  if (Run().SilentMode) nextButton_->Click();
}

// ---- what the plan and the steps read from the wizard ---------------------------------

PlanSettings TInstallerMainForm::MakePlanSettings() const {
  const RunState& run = Run();
  PlanSettings settings;
  settings.SetupInfPath = run.SetupInfPath;
  settings.ProgramDir = ProgramDir();
  settings.Params = params_;
  settings.Kind = SelectedKindChoice();
  settings.WriteDatabaseIni = writeDatabaseIni_;
  settings.InstallFirebird40Checked = cbInstallFirebird40_->Checked();
  settings.AllComponentsSwitch = run.AllComponentsSwitch;
  settings.Destination = eDestination_->Text();
  settings.ProgramYear = SelectedYearText();
  settings.Now = [] { return delphi::NowLocal(); };
  settings.LogErrorRequested = setup_.logErrorRequested;
  settings.DatabaseServerInstalled = [] { return DatabaseServerInstalled(); };
  settings.InstallerUpdateRequired = installerUpdateRequired_;
  // Asked for the Custom and the web-update kind only (ReadComponents decides).
  settings.ComponentNeedsUpdate = [](const std::string& script, int number) {
    return ComponentNeedsUpdate(script, number, SystemComponentFileProbe());
  };
  return settings;
}

// The database-install flag is passed by reference through a copy; ReadInstallModules may change
// it, and the result is written back to the member.
void TInstallerMainForm::RereadInstallModules(const PlanSettings& settings) {
  bool installFirebird25 = installFirebird25_;
  plan_.ReadInstallModules(settings, installFirebird25, SystemFileProbe());
  installFirebird25_ = installFirebird25;
}

ShortcutSettings TInstallerMainForm::MakeShortcutSettings() const {
  const RunState& run = Run();
  ShortcutSettings settings;
  settings.SetupInfPath = run.SetupInfPath;
  settings.UninstallEnabled = run.UninstallEnabled;
  settings.UninstallMode = run.UninstallMode;
  settings.UninstallLogPath = run.UninstallLogPath;
  settings.UninstallIconTitle = setup_.uninstallIconTitle;
  return settings;
}

}  // namespace kv::installer
