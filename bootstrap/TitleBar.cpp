#include "TitleBar.h"

#include <windows.h>

#include "WindowLook.h"

namespace kv::bootstrap {

TTitleBar::TTitleBar(forms::Form& window, forms::Control& parent, std::string_view caption) : window_(window) {
  // Sibling controls created earlier lie above the later ones: the close
  // cross comes before the title picture, which would otherwise cover it and
  // take its clicks.
  closeCross_ = &parent.Add<TPicture>("imgCloseButtonInTitle");
  closeCross_->SetBitmap(look::ResourceBitmap(L"CLOSEX"));
  closeCross_->SetFill(look::kFailureFill);
  closeCross_->SetHandCursor(true);
  closeCross_->OnClick = [this] {
    if (OnClose) OnClose();
  };

  title_ = &parent.Add<TPicture>("imgWindowTitle");
  title_->SetBounds(0, 0, look::kClientWidth, look::kTitleHeight);
  title_->SetClipSiblings(true);
  title_->SetFill(look::kTitleFill);
  title_->SetFont(look::SegoeUi(10, true));
  title_->SetCaption(caption);
  title_->OnClick = [this] {
    EndDrag();
    if (OnTouched) OnTouched();
  };
  title_->OnMouseDown = [this](int button, int x, int y) {
    if (button == 0) {
      dragging_ = true;
      dragStartX_ = x;
      dragStartY_ = y;
      // The pointer runs ahead of the window on a fast drag: with the mouse
      // held here the title keeps getting its moves, wherever it is.
      SetCapture(title_->Handle());
    }
    if (OnTouched) OnTouched();
  };
  title_->OnMouseMove = [this](bool leftHeld, int x, int y) {
    if (!dragging_) return;
    if (!leftHeld || GetCapture() != title_->Handle()) {
      EndDrag();
      return;
    }
    RECT r{};
    GetWindowRect(window_.Handle(), &r);
    SetWindowPos(window_.Handle(), nullptr, r.left + x - dragStartX_, r.top + y - dragStartY_, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  };
}

void TTitleBar::EndDrag() {
  dragging_ = false;
  if (GetCapture() == title_->Handle()) ReleaseCapture();
}

void TTitleBar::PlaceCloseCross() {
  closeCross_->SetBounds(look::kClientWidth - look::kTitleHeight, 0, look::kTitleHeight, look::kTitleHeight);
}

}  // namespace kv::bootstrap
