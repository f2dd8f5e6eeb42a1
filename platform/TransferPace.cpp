#include "TransferPace.h"

#include <algorithm>

namespace kv::net {

TransferPace::TransferPace(LowSpeedLimit limit, std::int64_t startMs)
    : limit_(limit), startMs_(startMs), stepMs_(std::max<std::int64_t>(1, limit.windowMs / 32)) {
  steps_.push_back({-1, 0});
}

std::int64_t TransferPace::stepOf(std::int64_t ms) const { return std::max<std::int64_t>(0, ms - startMs_) / stepMs_; }

void TransferPace::Received(std::int64_t nowMs, std::int64_t totalBytes) {
  latestTotal_ = std::max(latestTotal_, totalBytes);
  // One entry per step of time keeps the list short however fast the
  // transfer: the total only changes at a reading, so the last reading of a
  // step is the total at the step's end.
  const std::int64_t index = stepOf(nowMs);
  if (steps_.back().index == index) {
    steps_.back().total = latestTotal_;
  } else {
    steps_.push_back({index, latestTotal_});
  }
}

std::optional<std::string> TransferPace::TooSlow(std::int64_t nowMs) {
  if (limit_.bytesPerSecond <= 0 || limit_.windowMs <= 0 || nowMs - startMs_ < limit_.windowMs) return std::nullopt;
  // What had arrived when the step holding the window's start began.
  const std::int64_t before = stepOf(nowMs - limit_.windowMs) - 1;
  while (steps_.size() > 1 && steps_[1].index <= before) steps_.pop_front();
  const std::int64_t bytes = latestTotal_ - steps_.front().total;
  // Compared in bytes times milliseconds: no rounding of a rate.
  if (bytes * 1000 >= limit_.bytesPerSecond * limit_.windowMs) return std::nullopt;
  return TooSlowText(bytes, limit_);
}

std::string TooSlowText(std::int64_t bytes, const LowSpeedLimit& limit) {
  const std::int64_t ms = limit.windowMs;
  const std::string window = ms % 1000 == 0 ? std::to_string(ms / 1000) + " m\xC3\xA1sodpercben"
                                            : std::to_string(ms) + " ezredm\xC3\xA1sodpercben";
  return "A kiszolg\xC3\xA1l\xC3\xB3 t\xC3\xBAl lassan k\xC3\xBCldi az adatokat: az utols\xC3\xB3 " + window + " " +
         std::to_string(bytes) + " b\xC3\xA1jt \xC3\xA9rkezett, a legkisebb elfogadott sebess\xC3\xA9g " +
         std::to_string(limit.bytesPerSecond) + " b\xC3\xA1jt/m\xC3\xA1sodperc.";
}

}  // namespace kv::net
