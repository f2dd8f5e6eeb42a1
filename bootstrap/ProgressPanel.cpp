/*
 * Builds the progress display's four controls on a parent and keeps raw pointers to them. Show
 * lays them out again for the current window width: it centres the track horizontally and sizes
 * the bar to the percentage of the track's width. The labels change their text only when it
 * differs. When either text changed, one redraw of the band covering both labels follows.
 */
#include "ProgressPanel.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "WindowLook.h"

namespace kv::bootstrap {

TProgressPanel::TProgressPanel(forms::Control& parent) {
  title_ = &look::AddLabel(parent, "lProgressTitle", "", look::SegoeUi(10, true));
  title_->SetAlignment(forms::TextAlignment::Center);
  value_ = &look::AddLabel(parent, "lProgressValue", "", look::SegoeUi(10, true));
  value_->SetAlignment(forms::TextAlignment::Center);
  // The track's fixed 420-pixel width set here is what Show later reads back and centres; the bar
  // gets its size only in Show.
  track_ = &parent.Add<TPicture>("imgProgressBackground");
  track_->SetBounds(0, 320, 420, 14);
  track_->SetFill(RGB(200, 205, 215));
  bar_ = &parent.Add<TPicture>("imgProgressActive");
  bar_->SetFill(look::kSuccessFill);
  SetVisible(false);
}

void TProgressPanel::SetVisible(bool visible) {
  for (forms::Control* c : std::initializer_list<forms::Control*>{title_, value_, track_, bar_}) c->SetVisible(visible);
}

namespace {

// Moving a window to where it stands costs a trip through the system.
void Place(forms::Control& control, int left, int top, int width, int height) {
  const RECT now = control.BoundsRect();
  if (now.left != left || now.top != top || now.right - now.left != width || now.bottom - now.top != height) {
    control.SetBounds(left, top, width, height);
  }
}

}  // namespace

void TProgressPanel::Show(std::string_view titleText, int percentage, int width) {
  percentage = std::clamp(percentage, 0, 100);
  Place(*title_, 0, 288, width, 22);
  // Only a text that changes is set; the labels are transparent, so the
  // window behind them paints again, once for the whole display below.
  bool repaint = false;
  if (title_->Text() != titleText) {
    title_->SetText(titleText);
    repaint = true;
  }
  Place(*value_, 0, 338, width, 22);
  const std::string value = std::to_string(percentage) + "%";
  if (value_->Text() != value) {
    value_->SetText(value);
    repaint = true;
  }
  const int trackWidth = track_->Width();
  Place(*track_, width / 2 - trackWidth / 2, 320, trackWidth, track_->Height());
  // The fill rounds up and is capped at the track's width. On a 420-pixel track, 50% gives 210 and
  // 1% gives ceil(4.2) = 5.
  const int fill = std::min(trackWidth, static_cast<int>(std::ceil(percentage / 100.0 * trackWidth)));
  // The bar stands one pixel higher and two pixels taller than the track, so it covers the track's
  // top and bottom edges.
  Place(*bar_, track_->Left(), 319, fill, track_->Height() + 2);
  // RDW_ALLCHILDREN repaints the parent and every child inside the band, and RDW_UPDATENOW paints
  // at once, so the transparent labels redraw over fresh background.
  if (repaint && title_->Parent()) {
    RECT band = title_->BoundsRect();
    const RECT valueRect = value_->BoundsRect();
    UnionRect(&band, &band, &valueRect);
    RedrawWindow(title_->Parent()->Handle(), &band, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
}

}  // namespace kv::bootstrap
