// The progress display as a download or the unpacking drives it: a step
// reaches the window only when what it shows (title or percentage) changes,
// and then at most once per progress period, the first a period after the
// work began; the step held back last is shown when the work ends, so the
// display always ends on the work's last step.
#pragma once

#include <string>

#include "BootstrapUi.h"
#include "PaceGate.h"

namespace kv::bootstrap {

class TThrottledProgress {
 public:
  TThrottledProgress(IBootstrapUi& ui, PaceGate::Clock clock);

  // The display shows `titleText` and `percentage` (clamped to 0..100, as
  // the display does) now or, when the last change was too recent, later.
  void step(std::string titleText, int percentage);
  // Shows the last step when it was held back.
  void finish();

 private:
  // The last step differs from what the display shows.
  bool held() const { return title_ != shownTitle_ || percentage_ != shownPercentage_; }
  void show();

  IBootstrapUi& ui_;
  PaceGate pace_;
  std::string title_;
  int percentage_ = -1;  // no step yet: nothing is held
  std::string shownTitle_;
  int shownPercentage_ = -1;
};

}  // namespace kv::bootstrap
