// The Destination page's folder picker: the user chooses the destination by
// drive and folder tree; CD-ROM and removable drives are refused, too little
// free space is only a warning, and the script can lock drive and folder
// unless the run was granted free choice.
#pragma once

#include <cstdint>
#include <string>

#include "Form.h"
#include "SetupDestinationRules.h"

namespace kv::forms {
class Button;
class DirectoryListBox;
class DriveComboBox;
class Edit;
class Label;
}  // namespace kv::forms

namespace kv::installer {

class TDestinationChangeForm : public forms::Form {
 public:
  // Reads the script's texts and locks at once (FormCreate), as the page
  // expects before it hands over the space and the folder.
  TDestinationChangeForm(forms::Form* owner, std::string scriptPath, bool adminFreedomGranted, int languageIndex);
  // The run's script, free choice and language.
  explicit TDestinationChangeForm(forms::Form* owner = nullptr);
  ~TDestinationChangeForm() override;

  void FormCreate();
  // Bytes the installation needs (64 bits: installations pass 2 GB).
  void SetRequiredSpace(std::int64_t bytes);
  void SetFolder(const std::string& folder);
  void DriveListChange();
  void FolderListChange();
  void OKButtonClick();

  // Meaningful after OK.
  const std::string& ChosenFolder() const { return chosenFolder_; }
  bool FolderLocked() const { return folderLocked_; }
  bool AppendLastFolder() const { return appendLastFolder_; }
  const std::string& LastFolderName() const { return lastFolderName_; }

 private:
  void BuildControls();
  void ShowSpace(std::int64_t freeBytes);
  // The folder line: the folder, with the script's last folder appended
  // when the script asks for it.
  void ShowFolder(const std::string& folder);

  // While the dialog exists, a drive without a disk answers its queries with
  // an error instead of the system's "no disk" box.
  struct QuietDriveErrors {
    QuietDriveErrors();
    ~QuietDriveErrors();
    unsigned long previous = 0;
  } quietDriveErrors_;
  std::string scriptPath_;
  bool adminFreedomGranted_;
  int languageIndex_;

  bool appendLastFolder_ = false;
  bool folderLocked_ = false;
  std::string lastFolderName_;
  std::string chosenFolder_;
  std::int64_t requiredBytes_ = 0;
  forms::Control* firstFocus_ = nullptr;

  forms::Label* folderByTypeLabel_ = nullptr;
  forms::Edit* eFolder_ = nullptr;
  forms::Label* foldersLabel_ = nullptr;
  forms::DirectoryListBox* folderList_ = nullptr;
  forms::Label* drivesLabel_ = nullptr;
  forms::DriveComboBox* driveList_ = nullptr;
  forms::Label* availableSpaceLabel_ = nullptr;
  forms::Label* label5_ = nullptr;
  forms::Label* requiredSpaceLabel_ = nullptr;
  forms::Label* label6_ = nullptr;
  forms::Button* okButton_ = nullptr;
  forms::Button* cancelButton_ = nullptr;
};

// The Destination page's Change button: shows the dialog with the space
// needed and the current destination; returns true and the chosen folder
// after OK, false (folder untouched) after Cancel.
bool ChooseDestinationFolder(forms::Form* owner, std::int64_t requiredBytes, std::string& folder);

// The folder, or its nearest existing parent (see FindExistingParentFolder).
std::string FindExistingParentFolder(const std::string& path);
// That drive's current folder (the system's per-drive current directory).
std::string GetDriveCurrentDir(char letter);

}  // namespace kv::installer
