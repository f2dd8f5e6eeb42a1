// The finished screen's results on the bootstrapper's window: a title and
// one line per year with a tick or a cross after it.
#pragma once

#include <vector>

#include "BootstrapState.h"
#include "StdControls.h"

namespace kv::bootstrap {

class TResultPanel {
 public:
  // Adds its title to `parent` (the window's background), hidden; the
  // result lines come when shown.
  explicit TResultPanel(forms::Control& parent);

  void Hide();
  // The results of the run (sorted in place) above the finish button at
  // `finishButtonTop`, across a window `width` wide.
  void Show(TStrings& results, int finishButtonTop, int width);

  // What the window shows, for tests.
  const forms::Label& Title() const { return *title_; }

 private:
  forms::Control& parent_;
  forms::Label* title_;
  std::vector<forms::Control*> lines_;
};

}  // namespace kv::bootstrap
