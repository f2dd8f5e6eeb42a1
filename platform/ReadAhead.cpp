#include "ReadAhead.h"

#include <algorithm>

namespace kv::net {

namespace {

// Readings closer together than this share an entry: the list stays short
// however fast the transfer.
constexpr std::int64_t kGrainMs = 50;

}  // namespace

ReadAhead::ReadAhead(LowSpeedLimit limit, std::int64_t startMs) : limit_(limit) { readings_.push_back({startMs, 0}); }

void ReadAhead::Read(std::int64_t nowMs, std::int64_t totalBytes) {
  if (readings_.size() > 1 && nowMs - readings_[readings_.size() - 2].ms < kGrainMs) {
    readings_.back() = {nowMs, totalBytes};
  } else {
    readings_.push_back({nowMs, totalBytes});
  }
  while (readings_.size() > 1 && readings_[1].ms <= nowMs - kRecentMs) readings_.pop_front();
}

std::int64_t ReadAhead::Size(std::int64_t nowMs, std::int64_t ready, std::int64_t capacity) const {
  capacity = std::max<std::int64_t>(1, capacity);
  const std::int64_t atOnce = std::clamp<std::int64_t>(ready, 1, capacity);
  // The bytes of a second at the rate since the oldest reading kept: at
  // least a second ago, and up to now, so a pause since the last read counts.
  const std::int64_t span = std::max(kRecentMs, nowMs - readings_.front().ms);
  const std::int64_t recent = (readings_.back().total - readings_.front().total) * kRecentMs / span;
  std::int64_t ahead = std::min({capacity, kMostBytes, recent});
  if (limit_.bytesPerSecond > 0 && limit_.windowMs > 0) {
    ahead = std::min(ahead, limit_.bytesPerSecond * limit_.windowMs / 1000);
  }
  return std::max(atOnce, ahead);
}

}  // namespace kv::net
