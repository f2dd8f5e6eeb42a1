// How much one read of a response body asks WinHTTP for. A read that asks
// for only what WinHTTP holds ready costs a hand-off to its worker thread for
// every buffer-full (8 KiB under Wine); a read that asks for more is filled
// by the worker in one go, but it is complete (and its bytes seen) only when
// all of them have arrived. So a read asks for more than is ready only while
// the transfer is fast: no more than the bytes of a second at the rate of
// the last second or more (at that rate the read is done within about a
// second, and a transfer that stalls asks for what is ready), no more than
// 64 KiB, and no more than the low-speed floor asks for in its window.
// The clock is given by the caller, so the rule is tested without waiting.
#pragma once

#include <cstdint>
#include <deque>

#include "TransferPace.h"

namespace kv::net {

class ReadAhead {
 public:
  static constexpr std::int64_t kMostBytes = 64 * 1024;
  static constexpr std::int64_t kRecentMs = 1000;

  // The body starts at `startMs` with no byte read.
  ReadAhead(LowSpeedLimit limit, std::int64_t startMs);

  // The size of the next read, started at `nowMs`: `ready` bytes are there
  // to read at once (at least one is asked for), the caller takes at most
  // `capacity`.
  std::int64_t Size(std::int64_t nowMs, std::int64_t ready, std::int64_t capacity) const;

  // `totalBytes` of the body had been read by `nowMs`.
  void Read(std::int64_t nowMs, std::int64_t totalBytes);

 private:
  struct Reading {
    std::int64_t ms;
    std::int64_t total;
  };
  LowSpeedLimit limit_;
  // From the last reading at least kRecentMs old (or the start) on.
  std::deque<Reading> readings_;
};

}  // namespace kv::net
