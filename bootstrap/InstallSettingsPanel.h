// The main screen's choices on the bootstrapper's window: the years to
// install (a drop-down of a check list) and the drive (a drop-down of a
// list), with the folder line above them. It shows the state's year and
// drive lists and writes the user's ticks and choice back into the state.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "BootstrapState.h"
#include "CheckListBox.h"
#include "PictureControl.h"
#include "StdControls.h"

namespace kv::bootstrap {

class TInstallSettingsPanel {
 public:
  // Adds its controls to `parent` (the window's background).
  TInstallSettingsPanel(forms::Control& parent, TBootstrapState& state);

  // Places the two drop-downs and their titles.
  void Layout();
  // The lists from the state (the year list keeps its selected line). The
  // server decides how many years there are: the filling asks OnFilling
  // every few hundred years and stops when it answers false (the list then
  // holds the years added so far); false then.
  bool FillYears();
  void FillDrives();
  // The captions from the state: the ticked years; the drive and the folder line.
  void RefreshYearCaption();
  void RefreshDriveCaptions();

  // Shows or hides the drop-downs with their titles; the dropped lists close.
  void SetVisible(bool visible);
  void HideDropDowns();
  // Makes room for the log memo: the folder line and the year drop-down go.
  void HideForLog();
  RECT FolderLineBounds() const { return desc_->BoundsRect(); }
  // The drive as the drop-down shows it.
  std::string DriveText() const { return driveCaption_->Text(); }

  // Asked while the year list fills; the window serves its messages there.
  std::function<bool()> OnFilling;

  // What the window shows, for tests.
  const forms::Label& FolderLine() const { return *desc_; }
  const forms::Label& YearCaption() const { return *yearCaption_; }
  const forms::Label& DriveCaption() const { return *driveCaption_; }
  const forms::CheckListBox& YearList() const { return *years_; }
  const TPicture& YearListButton() const { return *yearButton_; }
  const TPicture& YearDropDownLeft() const { return *yearLeft_; }

 private:
  void ToggleYearList();
  void ToggleDriveList();
  void TakeDriveChoice();
  void TakeYearTicks();

  TBootstrapState& state_;
  forms::Label* desc_;
  forms::Label* yearTitle_;
  forms::Label* driveTitle_;
  TPicture* yearLeft_;
  TPicture* yearMiddle_;
  TPicture* yearButton_;
  TPicture* driveLeft_;
  TPicture* driveMiddle_;
  TPicture* driveButton_;
  forms::Label* yearCaption_;
  forms::Label* driveCaption_;
  forms::CheckListBox* years_;
  forms::ListBox* drives_;
};

}  // namespace kv::bootstrap
