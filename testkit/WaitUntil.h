// Waiting on a condition in a test: it is looked at again every few
// milliseconds until it holds or a generous limit has passed. The limit only
// turns a hang into a failure; a test never waits for time itself.
#pragma once

#include <chrono>
#include <thread>

namespace kv::testkit {

inline constexpr std::chrono::milliseconds kWaitLimit{30000};

template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit = kWaitLimit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace kv::testkit
