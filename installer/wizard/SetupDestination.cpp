/*
 * Builds and runs the modal destination dialog. BuildControls lays out a folder line, a folder
 * tree, a drive list and two space figures, and FormCreate then fills their texts and locks from
 * the setup script. ChooseDestinationFolder hands the dialog the space needed and the current
 * destination. The drive list moves the tree, and each change in the tree rewrites the folder
 * line. On OK, the dialog refuses CD-ROM and removable drives, warns about space, and copies the
 * folder line into ChosenFolder. A member scope keeps the thread's drive error boxes off for the
 * dialog's whole life.
 */
#include "SetupDestination.h"

#include <windows.h>

#include <cctype>
#include <stdexcept>

#include "Application.h"
#include "DriveInfo.h"
#include "ExtIniFiles.h"
#include "FolderControls.h"
#include "GccRestrictWarning.h"
#include "MessDlgs.h"
#include "RunState.h"
#include "StdControls.h"
#include "TextEncoding.h"
#include "Win32Text.h"
#include "w32Utils.h"

namespace kv::installer {
namespace {

// "N: \\SERVER\SHARE" for a network drive, "C: [LABEL]" for a labelled one.
std::string DriveDescription(char letter) {
  // A network drive is described by its remote name alone. Only a local drive falls through to the
  // volume label, and an unlabelled drive gets an empty description.
  if (const std::optional<std::string> remote = SystemRemoteName(letter)) return text::AsciiUpper(*remote);
  const std::string label = GetVolumeLabel(std::string(1, letter) + ":\\");
  KV_GCC_RESTRICT_FALSE_POSITIVE_BEGIN  // "[" put before the label
  return label.empty() ? std::string() : "[" + text::AsciiUpper(label) + "]";
  KV_GCC_RESTRICT_FALSE_POSITIVE_END
}

}  // namespace

// The member is declared before every other field, so the quiet mode is already in force while
// BuildControls fills the drive list. The destructor restores the saved mode only after the
// dialog's handle is gone.
TDestinationChangeForm::QuietDriveErrors::QuietDriveErrors() {
  DWORD old = 0;
  // Both flags apply to this thread only. The previous mode is kept so that the destructor
  // restores exactly what was there.
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &old);
  previous = old;
}

TDestinationChangeForm::QuietDriveErrors::~QuietDriveErrors() { SetThreadErrorMode(previous, nullptr); }

// Binds the folder test used on the real disk to the window-free search in the rules file.
std::string FindExistingParentFolder(const std::string& path) { return FindExistingParentFolder(path, FileAttributesSayFolder); }

std::string GetDriveCurrentDir(char letter) { return forms::DriveCurrentDirectory(letter); }

TDestinationChangeForm::TDestinationChangeForm(forms::Form* owner, std::string scriptPath, bool adminFreedomGranted,
                                               int languageIndex)
    : forms::Form(owner, "DestinationChangeForm", forms::BorderStyle::Dialog),
      scriptPath_(std::move(scriptPath)),
      adminFreedomGranted_(adminFreedomGranted),
      languageIndex_(languageIndex) {
  // The controls must exist before FormCreate writes their texts and locks.
  BuildControls();
  // The first focus target is used once and then cleared, so later reactivations leave the user's
  // focus where it is.
  OnActivate = [this] {
    if (firstFocus_ && firstFocus_->Enabled()) firstFocus_->SetFocus();
    firstFocus_ = nullptr;
  };
  FormCreate();
}

// Takes the script path, free choice and language from the shared run state.
TDestinationChangeForm::TDestinationChangeForm(forms::Form* owner)
    : TDestinationChangeForm(owner, Run().SetupInfPath, Run().AdminFreedomGranted, Run().LanguageIndex) {}

// Destroys the window while the child controls, and the handlers that capture this, are still
// alive.
TDestinationChangeForm::~TDestinationChangeForm() { DestroyHandle(); }

void TDestinationChangeForm::BuildControls() {
  SetCaption("Select Destination");
  // A dialog border without border icons: OK or Cancel (Esc) ends it.
  SetBorderIcons(false);
  // The design's pixels are for the font at 96 DPI; a larger font (120,
  // 144 DPI) grows the dialog and every control with it.
  const layout::DesignScale scale = FontDesignScale();
  SetClientSize(scale.X(231), scale.Y(316));
  CenterOnScreen();

  folderByTypeLabel_ = &Add<forms::Label>("FolderByTypeLabel", "FolderByTypeLabel");
  folderByTypeLabel_->SetBounds(scale.Of(8, 8, 215, 15));
  eFolder_ = &Add<forms::Edit>("eFolder");
  eFolder_->SetBounds(scale.Of(8, 24, 215, 21));
  // The folder line is read-only. It only mirrors the tree's folder (plus the appended last
  // folder), and OK takes its text as the result.
  eFolder_->SetEnabled(false);
  eFolder_->SetColor(forms::clBtnFace);
  foldersLabel_ = &Add<forms::Label>("FoldersLabel", "FoldersLabel");
  foldersLabel_->SetBounds(scale.Of(8, 52, 215, 15));
  folderList_ = &Add<forms::DirectoryListBox>("FolderList");
  folderList_->SetBounds(scale.Of(8, 68, 215, 130));
  drivesLabel_ = &Add<forms::Label>("DrivesLabel", "DrivesLabel");
  drivesLabel_->SetBounds(scale.Of(8, 204, 215, 15));
  driveList_ = &Add<forms::DriveComboBox>("DriveList");
  driveList_->SetBounds(scale.Of(8, 220, 215, 21));
  // The description callback is set before FillDrives, so every entry is filled through it.
  driveList_->DriveDescription = DriveDescription;
  driveList_->FillDrives();
  // Linked after filling, so the tree follows each later drive change.
  driveList_->SetDirList(folderList_);
  availableSpaceLabel_ = &Add<forms::Label>("AvailableSpaceLabel", "AvailableSpaceLabel");
  availableSpaceLabel_->SetBounds(scale.Of(8, 248, 120, 15));
  // Label5 and Label6 hold the free and required figures, rewritten by ShowSpace, SetRequiredSpace
  // and DriveListChange.
  label5_ = &Add<forms::Label>("Label5", "0 K");
  label5_->SetBounds(scale.Of(128, 248, 95, 15));
  label5_->SetAlignment(forms::TextAlignment::Right);
  requiredSpaceLabel_ = &Add<forms::Label>("RequiredSpaceLabel", "RequiredSpaceLabel");
  requiredSpaceLabel_->SetBounds(scale.Of(8, 264, 120, 15));
  label6_ = &Add<forms::Label>("Label6", "0 K");
  label6_->SetBounds(scale.Of(128, 264, 95, 15));
  label6_->SetAlignment(forms::TextAlignment::Right);
  okButton_ = &Add<forms::Button>("OKButton", "OKButton");
  okButton_->SetBounds(scale.Of(68, 285, 75, 25));
  // OK closes with mrOk unless OKButtonClick clears the result. Cancel has no handler, so
  // ChosenFolder stays as SetFolder left it.
  okButton_->SetModalResult(forms::mrOk);
  okButton_->OnClick = [this] { OKButtonClick(); };
  cancelButton_ = &Add<forms::Button>("CancelButton", "CancelButton");
  cancelButton_->SetBounds(scale.Of(148, 285, 75, 25));
  cancelButton_->SetModalResult(forms::mrCancel);
  cancelButton_->SetCancel(true);

  // A script's heading longer than its row ends with an ellipsis.
  for (forms::Label* label : {folderByTypeLabel_, foldersLabel_, drivesLabel_, availableSpaceLabel_, requiredSpaceLabel_})
    label->SetEndEllipsis(true);

  driveList_->OnChange = [this] { DriveListChange(); };
  // Opening a folder in the tree, not just highlighting it, rewrites the folder line and reapplies
  // the folder lock.
  folderList_->OnDirectoryChange = [this] { FolderListChange(); };
  // The folder line follows the highlight, so OK returns what it shows.
  folderList_->OnChange = [this] { ShowFolder(folderList_->SelectedPath()); };
}

void TDestinationChangeForm::FormCreate() {
  // No drive is selected until the drive lock is known, so a locked drive list shows no drive at
  // all.
  driveList_->SetItemIndex(-1);
  DestinationDialogTexts design;
  DestinationDialogOptions options;
  {
    // The script is opened only for this read and closed at the end of the block.
    const TExtIniFile script(scriptPath_);
    options = ReadDestinationDialogOptions(script, design);
  }
  const DestinationDialogTexts& t = options.Texts;
  SetCaption(t.Caption);
  folderByTypeLabel_->SetText(t.FolderByTypeLabel);
  foldersLabel_->SetText(t.FoldersLabel);
  drivesLabel_->SetText(t.DrivesLabel);
  availableSpaceLabel_->SetText(t.AvailableSpaceLabel);
  requiredSpaceLabel_->SetText(t.RequiredSpaceLabel);
  okButton_->SetText(t.OKButton);
  cancelButton_->SetText(t.CancelButton);

  // Example: StoredFolder=1 without granted free choice disables the tree. With free choice it
  // stays usable.
  const bool folderEnabled = ControlUnlocked(options.StoredFolder, adminFreedomGranted_);
  folderList_->SetEnabled(folderEnabled);
  if (!folderEnabled) {
    folderList_->SetColor(forms::clBtnFace);
    // With the tree locked, first focus goes to the drive list. The drive branch below may still
    // override this.
    firstFocus_ = driveList_;
    // Remembered so that FolderListChange can disable the tree again after each directory change.
    folderLocked_ = true;
  }
  appendLastFolder_ = options.AppendLastFolder;
  lastFolderName_ = options.LastFolderName;
  const bool driveEnabled = ControlUnlocked(options.StoredDrive, adminFreedomGranted_);
  driveList_->SetEnabled(driveEnabled);
  if (driveEnabled) {
    // An unlocked drive list starts on C: until SetFolder selects the destination's own drive.
    driveList_->SetDrive('C');
  } else {
    driveList_->SetColor(forms::clBtnFace);
    // With both lists locked, only OK is left to take focus.
    firstFocus_ = folderEnabled ? static_cast<forms::Control*>(folderList_) : okButton_;
  }
}

void TDestinationChangeForm::SetRequiredSpace(std::int64_t bytes) {
  requiredBytes_ = bytes;
  label6_->SetText(FormatKilobytes(bytes));
}

void TDestinationChangeForm::SetFolder(const std::string& folder) {
  // Repeating the current folder does nothing. An empty folder passed first also stops here,
  // because chosenFolder_ starts empty.
  if (folder == chosenFolder_) return;
  chosenFolder_ = folder;
  // The folder's first character is taken as its drive letter. The drive is switched first so the
  // tree opens the folder on the right drive.
  if (!folder.empty() && driveList_->Drive() != folder[0]) driveList_->SetDrive(folder[0]);
  try {
    folderList_->SetDirectory(folder);
  } catch (const std::runtime_error&) {
    try {
      // A folder that does not exist yet opens the tree at its nearest existing parent. For
      // example, C:\Prog\New opens C:\Prog when only that exists.
      folderList_->SetDirectory(FindExistingParentFolder(folder));
    } catch (const std::runtime_error&) {
      // Nothing of the path exists: the tree stays where the drive put it.
    }
  }
  // The folder line keeps the full requested path even when the tree shows only a parent.
  eFolder_->SetText(folder);
}

void TDestinationChangeForm::ShowSpace(std::int64_t freeBytes) {
  label5_->SetText(FormatKilobytes(freeBytes));
  // The required figure is rewritten too, because a drive that is not ready set it to 0 K.
  label6_->SetText(FormatKilobytes(requiredBytes_));
}

void TDestinationChangeForm::DriveListChange() {
  const char letter = driveList_->Drive();
  // With no drive selected, the query is skipped and a default DriveSpace is used.
  const DriveSpace space = letter ? GetDriveSpace(letter) : DriveSpace{};
  if (space.Total < 0) {
    // A drive that is not ready shows no figures.
    label5_->SetText(FormatKilobytes(0));
    label6_->SetText(FormatKilobytes(0));
    return;
  }
  const std::string folder = FolderForChosenDrive(letter, folderList_->Enabled(), GetDriveCurrentDir(letter));
  try {
    folderList_->SetDirectory(folder);
  } catch (const std::runtime_error&) {
    // The tree keeps its folder; the figures still describe the drive.
  }
  // Free space is shown after the tree has moved, even when the move failed.
  ShowSpace(space.Free);
}

void TDestinationChangeForm::ShowFolder(const std::string& folder) {
  eFolder_->SetText(FolderEditText(folder, appendLastFolder_, lastFolderName_));
}

void TDestinationChangeForm::FolderListChange() {
  ShowFolder(folderList_->Directory());
  // The lock is reapplied after every directory change, not only once in FormCreate.
  if (folderLocked_) folderList_->SetEnabled(false);
}

void TDestinationChangeForm::OKButtonClick() {
  const char letter = driveList_->Drive();
  const std::string root = std::string(1, letter) + ":\\";
  // When no drive is selected, the drive is treated as having no root, a type that is not refused.
  const unsigned driveType = letter ? GetDriveTypeW(win::Widen(root).c_str()) : DRIVE_NO_ROOT_DIR;
  const DriveRefusal refusal = RefuseDestinationDrive(driveType);
  if (refusal != DriveRefusal::None) {
    // Clearing the modal result keeps the dialog open after the refusal message, so the user can
    // pick another drive.
    SetModalResult(forms::mrNone);
    MessageBoxW(Handle(), win::Widen(DriveRefusalText(refusal)).c_str(),
                win::Widen(forms::Application::Instance().Title()).c_str(), MB_ICONWARNING | MB_OK);
    return;
  }
  const TExtIniFile script(scriptPath_);
  // A missing letter gives -1 free bytes, so any required size of zero or more triggers the
  // warning.
  const std::int64_t freeBytes = letter ? GetDriveSpace(letter).Free : -1;
  // The warning is only shown. OK still closes the dialog and the folder is still taken.
  if (NotEnoughSpaceWarning(requiredBytes_, freeBytes)) {
    LangMessageDlg(script.ReadString("ErrorMessages", "NotEnoughSpace", kDefaultNotEnoughSpaceText), mtWarning,
                   {mbOK}, 0, languageIndex_);
  }
  // The result is the folder line, including any appended last folder, not the tree's own folder.
  chosenFolder_ = eFolder_->Text();
}

bool ChooseDestinationFolder(forms::Form* owner, std::int64_t requiredBytes, std::string& folder) {
  // A fresh dialog is made on each call, so texts and locks are read from the script every time.
  TDestinationChangeForm dialog(owner);
  dialog.SetRequiredSpace(requiredBytes);
  dialog.SetFolder(folder);
  if (dialog.ShowModal() != forms::mrOk) return false;
  folder = dialog.ChosenFolder();
  return true;
}

}  // namespace kv::installer
