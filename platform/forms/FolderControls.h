// The folder picker's two controls: a list of a folder's path as a tree (its
// drive, each parent, the folder open, its sub-folders below) where a double
// click opens a folder, and a combo box of the machine's drives that can lead
// such a list. Used by the engine's destination dialog.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "StdControls.h"

namespace kv::forms {

class DirectoryListBox : public ListBox {
 public:
  DirectoryListBox(Control& parent, std::string name);

  // The open folder: "C:\" for a root, else without a trailing backslash.
  const std::string& Directory() const { return directory_; }
  // Opens the folder (a drive given as "X:" opens that drive's current
  // folder) and runs OnDirectoryChange; throws std::runtime_error, naming the
  // folder, when it is not an existing folder, and then keeps the old one.
  void SetDirectory(const std::string& folder);
  std::function<void()> OnDirectoryChange;

  // The folder an item stands for.
  std::string ItemPath(int index) const;
  // The folder the highlight is on (the open one until the user moves it).
  std::string SelectedPath() const { return ItemPath(ItemIndex()); }
  // Opens the selected item's folder, as a double click and Enter do.
  void OpenSelected();
  // The user moved the highlight (arrows, a click): OnChange runs.
  // Indent levels of the items (0 the drive), for drawing and tests.
  int ItemLevel(int index) const { return levels_.at(static_cast<size_t>(index)); }

 protected:
  void OnCommand(WORD code) override;
  bool OnDrawItem(DRAWITEMSTRUCT& item) override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  void Fill();
  std::string directory_;
  std::vector<std::string> components_;  // "C:", "KELVORA.WIN", "2025"
  std::vector<int> levels_;
};

// The drive letters of the machine, upper-case, in a drop-down list.
class DriveComboBox : public ComboBox {
 public:
  DriveComboBox(Control& parent, std::string name);

  // The text shown after "X:" for a drive (say a volume label); set before
  // FillDrives. Without it only the letter shows.
  std::function<std::string(char letter)> DriveDescription;
  // Lists the drives present now.
  void FillDrives();

  // The selected letter, upper-case; '\0' when none is selected.
  char Drive() const;
  // Selects the drive (any case); the led list opens that drive's current
  // folder (kept as it was when that fails); then OnChange runs. A letter
  // not in the list selects nothing and changes nothing.
  void SetDrive(char letter);
  void SetDirList(DirectoryListBox* list) { dirList_ = list; }

 protected:
  void OnCommand(WORD code) override;

 private:
  void DriveChosen();
  std::vector<char> letters_;
  DirectoryListBox* dirList_ = nullptr;
};

// The folder a drive letter's current directory is (the system's per-drive
// current folder; the root when the drive has none).
std::string DriveCurrentDirectory(char letter);

}  // namespace kv::forms
