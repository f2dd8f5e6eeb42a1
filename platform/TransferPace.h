// The one rule both programs apply to the pace of a transfer from the update
// site: besides the server's silence, which the HTTP client's own time-out
// ends, a transfer whose average rate over the last window stays below a
// floor (1 KiB/s over 60 s) ends as a failure, so a server that trickles a
// byte now and then cannot hold a download for hours. The clock is given by
// the caller, so the rule is tested without waiting.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace kv::net {

struct LowSpeedLimit {
  std::int64_t bytesPerSecond = 1024;
  std::int64_t windowMs = 60000;
};

class TransferPace {
 public:
  // The transfer starts at `startMs` (any monotonic millisecond clock) with
  // no byte received.
  TransferPace(LowSpeedLimit limit, std::int64_t startMs);

  // `totalBytes` have arrived in all by `nowMs`.
  void Received(std::int64_t nowMs, std::int64_t totalBytes);

  // When a whole window has passed and fewer bytes than the floor asks for
  // arrived within the last window: the words saying so. None otherwise.
  // The window's start is taken at the step (1/32 of the window) before it,
  // so the judgement errs on the transfer's side by less than a step.
  std::optional<std::string> TooSlow(std::int64_t nowMs);

 private:
  // The total at the last reading within a step of time since the start.
  struct Step {
    std::int64_t index;
    std::int64_t total;
  };
  std::int64_t stepOf(std::int64_t ms) const;

  LowSpeedLimit limit_;
  std::int64_t startMs_;
  std::int64_t stepMs_;
  std::int64_t latestTotal_ = 0;
  // From the step before the window's start on; the first one stands for
  // the time before the start (no byte yet).
  std::deque<Step> steps_;
};

// The failure's words: `bytes` arrived in the last window of `limit`.
std::string TooSlowText(std::int64_t bytes, const LowSpeedLimit& limit);

}  // namespace kv::net
