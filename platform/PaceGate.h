// Lets a progress view follow fast work at a pace the eye can follow: the
// work may report thousands of steps a second, the view changes at most once
// per period. The clock is given so that tests can move it by hand.
#pragma once

#include <chrono>
#include <functional>

namespace kv {

class PaceGate {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit PaceGate(std::chrono::milliseconds period, Clock clock = &std::chrono::steady_clock::now)
      : period_(period), clock_(std::move(clock)) {}

  // The period starts now: the next true comes a period later. Work that
  // ends sooner than that shows only its end.
  void Restart() {
    opened_ = true;
    last_ = clock_();
  }

  // True at the first call (unless restarted) and then whenever at least the
  // period has passed since the last call that answered true.
  bool Due() {
    const auto now = clock_();
    if (opened_ && now - last_ < period_) return false;
    opened_ = true;
    last_ = now;
    return true;
  }

 private:
  std::chrono::milliseconds period_;
  Clock clock_;
  bool opened_ = false;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace kv
