// The title bar of the bootstrapper's borderless window: the title picture,
// which drags the window (holding the mouse while the button is down), and
// the close cross at its right end.
#pragma once

#include <functional>
#include <string_view>

#include "Form.h"
#include "PictureControl.h"

namespace kv::bootstrap {

class TTitleBar {
 public:
  // Adds its pictures to `parent` (the window's background) of `window`.
  TTitleBar(forms::Form& window, forms::Control& parent, std::string_view caption);

  // Puts the close cross at the title's right end.
  void PlaceCloseCross();

  std::function<void()> OnClose;
  // A click or a press anywhere on the title.
  std::function<void()> OnTouched;

 private:
  void EndDrag();

  forms::Form& window_;
  TPicture* closeCross_;
  TPicture* title_;
  bool dragging_ = false;
  int dragStartX_ = 0;
  int dragStartY_ = 0;
};

}  // namespace kv::bootstrap
