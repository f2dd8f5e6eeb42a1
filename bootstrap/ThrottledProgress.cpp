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
  title_ = std::move(titleText);
  percentage_ = std::clamp(percentage, 0, 100);
  if (held() && pace_.Due()) show();
}

void TThrottledProgress::finish() {
  if (held()) show();
}

void TThrottledProgress::show() {
  ui_.adjustProgressBarGuiItems(title_, percentage_);
  shownTitle_ = title_;
  shownPercentage_ = percentage_;
}

}  // namespace kv::bootstrap
