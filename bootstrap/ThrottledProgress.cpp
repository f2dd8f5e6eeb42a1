#include "ThrottledProgress.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "BootstrapTimings.h"

namespace kv::bootstrap {

TThrottledProgress::TThrottledProgress(IBootstrapUi& ui, PaceGate::Clock clock)
    : ui_(ui), pace_(std::chrono::milliseconds(Timings().progressPeriodMs), std::move(clock)) {
  // A display that changes twice within a period (0 %, then 100 %) tells the
  // eye nothing: the first change waits a period too.
  pace_.Restart();
}

void TThrottledProgress::step(std::string titleText, int percentage) {
  percentage = std::clamp(percentage, 0, 100);
  if (titleText == shownTitle_ && percentage == shownPercentage_) {
    held_ = false;
    return;
  }
  title_ = std::move(titleText);
  percentage_ = percentage;
  held_ = true;
  if (pace_.Due()) show();
}

void TThrottledProgress::finish() {
  if (held_) show();
}

void TThrottledProgress::show() {
  ui_.adjustProgressBarGuiItems(title_, percentage_);
  shownTitle_ = title_;
  shownPercentage_ = percentage_;
  held_ = false;
}

}  // namespace kv::bootstrap
