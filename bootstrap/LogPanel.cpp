/*
 * Creates the hidden log memo and its two buttons, and forwards their clicks to the optional
 * OnNext and OnCancel handlers.
 */
#include "LogPanel.h"

#include <algorithm>

namespace kv::bootstrap {

TLogPanel::TLogPanel(forms::Control& parent) {
  memo_ = &parent.Add<forms::Memo>("sProgressMemo");
  next_ = &parent.Add<forms::Button>("btnNext", "Start >");
  next_->SetBounds(480, 420, 100, 28);
  next_->OnClick = [this] {
    if (OnNext) OnNext();
  };
  cancel_ = &parent.Add<forms::Button>("btnCancel", "Mégsem");
  cancel_->SetBounds(590, 420, 100, 28);
  cancel_->OnClick = [this] {
    if (OnCancel) OnCancel();
  };
  memo_->Hide();
  next_->Hide();
  cancel_->Hide();
}

void TLogPanel::ShowMemo(const RECT& area) {
  memo_->Clear();
  // The memo ends 16 pixels above the buttons: with area.top 230, its height is 420 - 16 - 230 =
  // 174, and never less than zero.
  memo_->SetBounds(area.left, area.top, area.right - area.left, std::max(0, cancel_->Top() - 16 - static_cast<int>(area.top)));
  memo_->Show();
}

void TLogPanel::OfferClose() {
  next_->Hide();
  cancel_->SetBounds(next_->Left(), cancel_->Top(), next_->Width(), cancel_->Height());
  cancel_->SetText("Bezár");
}

}  // namespace kv::bootstrap
