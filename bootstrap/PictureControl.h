// The bootstrapper's picture controls: the title bar, the close cross, the
// drop-down pieces, the picture buttons and the progress bar are drawn
// pictures that answer clicks and (the title) mouse drags.
#pragma once

#include <functional>
#include <string>

#include "CustomControl.h"

namespace kv::bootstrap {

class TPicture : public forms::CustomControl {
 public:
  TPicture(forms::Control& parent, std::string name);

  // A flat picture: a fill, an optional frame and a centred caption.
  void SetFill(forms::Color fill, forms::Color frame = forms::clSystemFlag);
  void SetCaption(std::string_view caption);
  // A bitmap drawn stretched over the control (owned).
  void SetBitmap(forms::UniqueBitmap bitmap);
  void SetHandCursor(bool hand) { handCursor_ = hand; }
  // Leaves the sibling controls that lie above it out of its painting, so a
  // picture drawn later does not hide them (the title under the close cross).
  void SetClipSiblings(bool clip) { SetStyleBit(WS_CLIPSIBLINGS, clip); }

  std::function<void()> OnClick;
  std::function<void(int button, int x, int y)> OnMouseDown;
  std::function<void(bool leftHeld, int x, int y)> OnMouseMove;

 protected:
  void Paint(HDC dc, const RECT& client) override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  forms::Color fill_ = forms::clWhite;
  forms::Color frame_ = forms::clSystemFlag;
  forms::UniqueBitmap bitmap_;
  bool handCursor_ = false;
  bool pressed_ = false;
};

}  // namespace kv::bootstrap
