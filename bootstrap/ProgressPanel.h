// The progress display of the bootstrapper's window: a title, a bar on its
// track and the percentage, centred on the window.
#pragma once

#include <string_view>

#include "PictureControl.h"
#include "StdControls.h"

namespace kv::bootstrap {

class TProgressPanel {
 public:
  // Adds its controls to `parent` (the window's background), hidden.
  explicit TProgressPanel(forms::Control& parent);

  void SetVisible(bool visible);
  // Shows `titleText` and `percentage` (clamped to 0..100) across a window
  // `width` wide; only what changed is painted again.
  void Show(std::string_view titleText, int percentage, int width);

  // What the window shows, for tests.
  const forms::Label& Title() const { return *title_; }
  const forms::Label& Value() const { return *value_; }
  const TPicture& Track() const { return *track_; }
  const TPicture& Bar() const { return *bar_; }

 private:
  forms::Label* title_;
  forms::Label* value_;
  TPicture* track_;
  TPicture* bar_;
};

}  // namespace kv::bootstrap
