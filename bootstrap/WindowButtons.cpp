/*
 * Builds the four picture buttons once on the parent, then switches screens by hiding every
 * button, moving each one it needs to its slot in the row and showing only those. Each button's
 * click runs the matching public On… handler through a reference, so handlers can be set or
 * replaced after construction, and an empty one makes the click do nothing. ShowMain and ShowRetry
 * also let go of a held cancel, so a screen shown after a held progress step takes clicks again.
 */
#include "WindowButtons.h"

#include "WindowLook.h"

namespace kv::bootstrap {

namespace {

// Every button starts at the right slot in the success fill; the click lambda keeps a reference to
// the member `event`, so this object must outlive any click on the button.
TPicture* AddButton(forms::Control& parent, const char* name, const char* caption, std::function<void()>& event) {
  auto& b = parent.Add<TPicture>(name);
  b.SetBounds(look::kRightButtonLeft, look::kButtonTop, look::kButtonWidth, look::kButtonHeight);
  b.SetFill(look::kSuccessFill, RGB(30, 110, 50));
  b.SetFont(look::SegoeUi(10, true));
  b.SetCaption(caption);
  b.SetHandCursor(true);
  b.OnClick = [&event] {
    if (event) event();
  };
  return &b;
}

void PlaceRight(TPicture& b) {
  b.SetBounds(look::kRightButtonLeft, look::kButtonTop, look::kButtonWidth, look::kButtonHeight);
}

void PlaceLeft(TPicture& b) {
  b.SetBounds(look::kLeftButtonLeft, look::kButtonTop, look::kButtonWidth, look::kButtonHeight);
}

}  // namespace

TWindowButtons::TWindowButtons(forms::Control& parent)
    : start_(AddButton(parent, "btnStart", "Start", OnStart)),
      cancel_(AddButton(parent, "btnMegsem", "Mégsem", OnCancel)),
      finish_(AddButton(parent, "btnBefejezes", "Befejezés", OnFinish)),
      retry_(AddButton(parent, "btnTovabb", "Tovább", OnRetry)) {}

void TWindowButtons::HideAll() {
  for (auto* b : {cancel_, finish_, start_, retry_}) b->Hide();
}

void TWindowButtons::Reset() {
  HideAll();
  PlaceLeft(*cancel_);
  for (auto* b : {finish_, start_, retry_}) PlaceRight(*b);
}

void TWindowButtons::ShowMain() {
  HideAll();
  HoldCancel(false);
  PlaceRight(*start_);
  PlaceLeft(*cancel_);
  start_->Show();
  cancel_->Show();
}

bool TWindowButtons::ShowCancelAlone() {
  // Read before HideAll, which hides the button: after ShowMain the cancel sits at the left slot
  // (455), so the first call returns false, and a second call finds it visible at 573 and returns
  // true.
  const bool inPlace = cancel_->Visible() && cancel_->Left() == look::kRightButtonLeft;
  HideAll();
  PlaceRight(*cancel_);
  cancel_->Show();
  return inPlace;
}

void TWindowButtons::ShowFinish() {
  HideAll();
  PlaceRight(*finish_);
  finish_->Show();
}

void TWindowButtons::ShowRetry() {
  HideAll();
  HoldCancel(false);
  PlaceLeft(*cancel_);
  PlaceRight(*retry_);
  cancel_->Show();
  retry_->Show();
}

// Every button shares kButtonTop, so the finish button's top stands for the whole row.
int TWindowButtons::Top() const { return finish_->Top(); }

void TWindowButtons::HoldCancel(bool held) {
  cancel_->SetEnabled(!held);
  // Asks for a repaint so the greyed or normal look appears without waiting for another cause to
  // redraw.
  cancel_->Invalidate();
}

}  // namespace kv::bootstrap
