/*
 * Builds the main screen's two drop-downs and keeps them in step with the shared TBootstrapState.
 * Each drop-down is drawn from three picture pieces with a caption label over them, plus a hidden
 * list that a click on any piece drops or closes. The constructor creates the controls at the
 * origin, so Layout must run afterwards to place them. The Fill methods copy the state's lists
 * into the controls, and the click handlers write ticks and the drive choice back into the state
 * before refreshing the captions.
 */
#include "InstallSettingsPanel.h"

#include <initializer_list>

#include "Drives.h"
#include "WindowLook.h"

namespace kv::bootstrap {

namespace {

// The drop-downs' row and their pieces' height.
constexpr int kDropDownTop = 315;
constexpr int kPieceHeight = 30;
constexpr int kYearLeft = 50;
constexpr int kDriveLeft = 432;

// Each piece starts at the origin with only its size set, and Layout moves it later. A button
// piece gets a tinted fill and the arrow, the others a white fill, and every piece shows the hand
// cursor because each one opens its list.
TPicture* AddPiece(forms::Control& parent, const char* name, int width, bool button) {
  auto& p = parent.Add<TPicture>(name);
  p.SetBounds(0, 0, width, kPieceHeight);
  p.SetFill(button ? RGB(220, 225, 235) : forms::clWhite, look::kPieceFrame);
  if (button) {
    p.SetFont(look::SegoeUi(9, true, forms::clBlack));
    p.SetCaption("▼");
  }
  p.SetHandCursor(true);
  return &p;
}

}  // namespace

TInstallSettingsPanel::TInstallSettingsPanel(forms::Control& parent, TBootstrapState& state) : state_(state) {
  desc_ = &look::AddLabel(parent, "lDesc", "", look::SegoeUi(11, true));
  desc_->SetWordWrap(true);
  desc_->SetBounds(30, 230, 660, 44);
  yearTitle_ =
      &look::AddLabel(parent, "lComboTitle", "Az itt kiválasztott év(ek) programjait telepíti / frissíti:", look::SegoeUi(9));
  driveTitle_ = &look::AddLabel(parent, "lInstallDrive", "Erre a meghajtóra: ", look::SegoeUi(9));

  yearLeft_ = AddPiece(parent, "imgComboLeft", 12, false);
  yearMiddle_ = AddPiece(parent, "imgComboMiddle", 200, false);
  yearButton_ = AddPiece(parent, "imgComboButton", 30, true);
  driveLeft_ = AddPiece(parent, "imgComboLeft2", 12, false);
  driveMiddle_ = AddPiece(parent, "imgComboMiddle2", 170, false);
  driveButton_ = AddPiece(parent, "imgComboButton2", 30, true);
  // Every piece of a drop-down toggles the same list, so a click anywhere on the box acts like a
  // click on its arrow.
  for (auto* p : {yearLeft_, yearMiddle_, yearButton_}) p->OnClick = [this] { ToggleYearList(); };
  for (auto* p : {driveLeft_, driveMiddle_, driveButton_}) p->OnClick = [this] { ToggleDriveList(); };
  yearCaption_ = &look::AddLabel(parent, "lComboLabel", "", look::SegoeUi(9, true, forms::clBlack));
  // Many years ticked make a caption longer than the box: it ends with "…".
  yearCaption_->SetEndEllipsis(true);
  driveCaption_ = &look::AddLabel(parent, "lDriveComboText", "", look::SegoeUi(9, true, forms::clBlack));

  // The year list: arrow keys move through it, the space bar and a click on
  // an item's box tick it.
  years_ = &parent.Add<forms::CheckListBox>("clbCombo");
  years_->OnClickCheck = [this] { TakeYearTicks(); };
  drives_ = &parent.Add<forms::ListBox>("ldDrive");
  drives_->OnChange = [this] { TakeDriveChoice(); };
  years_->Hide();
  drives_->Hide();
}

void TInstallSettingsPanel::Layout() {
  yearLeft_->SetBounds(kYearLeft, kDropDownTop, yearLeft_->Width(), yearLeft_->Height());
  yearMiddle_->SetBounds(yearLeft_->Left() + yearLeft_->Width(), kDropDownTop, yearMiddle_->Width(), kPieceHeight);
  yearButton_->SetBounds(yearMiddle_->Left() + yearMiddle_->Width(), kDropDownTop, yearButton_->Width(),
                         kPieceHeight);
  // The dropped list is as wide as the whole box: 12 + 200 + 30 = 242 pixels for the years. It
  // starts at 315 + 30 - 1 = 344, which overlaps the box's bottom edge by one pixel.
  const int yearWidth = yearLeft_->Width() + yearMiddle_->Width() + yearButton_->Width();
  years_->SetBounds(kYearLeft, kDropDownTop + kPieceHeight - 1, yearWidth, 95);
  // The caption starts 16 pixels right of the box's left edge and 10 down, and is 8 pixels
  // narrower (192) than the middle piece.
  yearCaption_->SetBounds(kYearLeft + 16, kDropDownTop + 10, yearMiddle_->Width() - 8, 18);
  yearTitle_->SetBounds(kYearLeft, kDropDownTop - 2 - 18, 330, 18);
  driveTitle_->SetBounds(kDriveLeft, yearTitle_->Top(), 200, 18);
  driveLeft_->SetBounds(kDriveLeft, kDropDownTop, driveLeft_->Width(), kPieceHeight);
  driveMiddle_->SetBounds(kDriveLeft + driveLeft_->Width(), kDropDownTop, driveMiddle_->Width(), kPieceHeight);
  driveButton_->SetBounds(driveMiddle_->Left() + driveMiddle_->Width(), kDropDownTop, driveButton_->Width(),
                          kPieceHeight);
  drives_->SetBounds(kDriveLeft, kDropDownTop + kPieceHeight - 1,
                     driveLeft_->Width() + driveMiddle_->Width() + driveButton_->Width(), 50);
  driveCaption_->SetBounds(kDriveLeft + 16, yearCaption_->Top(), driveMiddle_->Width() - 8, 18);
}

bool TInstallSettingsPanel::FillYears() {
  // How many years are added between two looks at the window: a few
  // milliseconds of work under Wine.
  constexpr int kYearsPerServing = 256;
  // The selected line is read before ClearItems would lose it. It is restored only if the refilled
  // list still has that many lines.
  const int selected = years_->ItemIndex();
  // The server decides how many years there are: one pass, one repaint.
  years_->BeginUpdate();
  years_->ClearItems();
  std::size_t textBytes = 0;
  // The reserve counts each year's bytes plus a terminator, as wide characters: "2024" gives (4 +
  // 1) * 2 = 10 with a two-byte wchar_t.
  for (int i = 0; i < state_.years.count(); ++i) textBytes += (state_.years.at(i).text.size() + 1) * sizeof(wchar_t);
  years_->Reserve(state_.years.count(), textBytes);
  bool whole = true;
  for (int i = 0; i < state_.years.count(); ++i) {
    // OnFilling is asked before items 255, 511 and so on, so with 600 years it is asked twice. If
    // it answers false at i = 255, the list keeps items 0 to 254, EndUpdate still runs, and false
    // is returned.
    if (i % kYearsPerServing == kYearsPerServing - 1 && OnFilling && !OnFilling()) {
      whole = false;
      break;
    }
    years_->AddItem(state_.years.at(i).text);
    if (state_.years.at(i).checked) years_->SetChecked(i, true);
  }
  if (selected >= 0 && selected < years_->ItemCount()) years_->SetItemIndex(selected);
  years_->EndUpdate();
  return whole;
}

void TInstallSettingsPanel::FillDrives() {
  drives_->ClearItems();
  for (int i = 0; i < state_.drives.count(); ++i) drives_->AddItem(state_.drives.at(i));
  drives_->SetItemIndex(state_.drives.selected());
}

void TInstallSettingsPanel::RefreshYearCaption() { yearCaption_->SetTextAndRepaint(state_.years.caption()); }

void TInstallSettingsPanel::RefreshDriveCaptions() {
  const TDriveCaptions captions = refreshDriveComboText(state_);
  driveCaption_->SetTextAndRepaint(captions.driveComboText);
  desc_->SetTextAndRepaint(captions.desc);
}

void TInstallSettingsPanel::SetVisible(bool visible) {
  for (forms::Control* c : std::initializer_list<forms::Control*>{
           yearTitle_, yearLeft_, yearMiddle_, yearButton_, yearCaption_, driveTitle_, driveLeft_, driveMiddle_,
           driveButton_, driveCaption_})
    c->SetVisible(visible);
  // Both lists close whether the controls are being shown or hidden.
  HideDropDowns();
}

void TInstallSettingsPanel::HideDropDowns() {
  years_->Hide();
  drives_->Hide();
}

// Only the folder line and the year parts go; the drive drop-down and its title stay where they
// are.
void TInstallSettingsPanel::HideForLog() {
  for (forms::Control* c : std::initializer_list<forms::Control*>{desc_, yearTitle_, yearLeft_, yearMiddle_,
                                                                   yearButton_, yearCaption_, years_})
    c->Hide();
}

void TInstallSettingsPanel::ToggleYearList() {
  years_->SetVisible(!years_->Visible());
  // The dropped list takes the keys, so the arrows move through the years.
  if (years_->Visible()) years_->SetFocus();
  drives_->Hide();
  RefreshYearCaption();
}

void TInstallSettingsPanel::ToggleDriveList() {
  years_->Hide();
  drives_->SetVisible(!drives_->Visible());
  RefreshDriveCaptions();
}

void TInstallSettingsPanel::TakeDriveChoice() {
  // An index of -1 means no line is chosen: the state keeps its drive, but the list still closes
  // and the captions refresh.
  if (drives_->ItemIndex() >= 0) state_.drives.select(drives_->ItemIndex());
  drives_->Hide();
  RefreshDriveCaptions();
}

void TInstallSettingsPanel::TakeYearTicks() {
  // The loop stops at the shorter of the two counts, so years a stopped FillYears never added keep
  // the ticks already in the state.
  for (int i = 0; i < state_.years.count() && i < years_->ItemCount(); ++i)
    state_.years.at(i).checked = years_->Checked(i);
  RefreshYearCaption();
}

}  // namespace kv::bootstrap
