// How much a read of a body asks for: what is ready, and more only at the
// pace of the last second, within 64 KiB and the low-speed floor's window.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ReadAhead.h"

namespace kv::net {
namespace {

TEST(ReadAheadTest, AReadAsksForMoreThanIsReadyOnlyAtTheRecentPace) {
  const LowSpeedLimit shipped{};  // 1 KiB/s over 60 s: at most 60 KiB unseen
  const LowSpeedLimit noFloor{0, 60000};
  const LowSpeedLimit highFloor{8192, 2000};
  struct Case {
    const char* what;
    LowSpeedLimit limit;
    std::vector<std::pair<std::int64_t, std::int64_t>> read;  // (ms, total bytes)
    std::int64_t nowMs, ready, capacity, size;
  } cases[] = {
      {"nothing read yet: what is ready", shipped, {}, 10, 8192, 65536, 8192},
      {"a fast first read: as much again", shipped, {{10, 8192}}, 12, 8192, 65536, 8192},
      {"fast for a while: up to the floor's window", shipped, {{10, 8192}, {20, 65536}, {30, 500000}}, 31, 8192,
       65536, 61440},
      {"fast, no floor: up to 64 KiB", noFloor, {{10, 8192}, {20, 65536}, {30, 500000}}, 31, 8192, 65536, 65536},
      {"fast, a small buffer: the buffer", noFloor, {{10, 8192}, {30, 500000}}, 31, 8192, 16384, 16384},
      {"a high floor's short window", highFloor, {{10, 8192}, {30, 500000}}, 31, 8192, 65536, 16384},
      {"20 KiB/s over the last seconds: 20 KiB", noFloor,
       {{1000, 20480}, {2000, 40960}, {3000, 61440}, {4000, 81920}}, 4000, 1000, 65536, 20480},
      {"fast, then a pause of 9 s: a tenth of it", noFloor, {{500, 102400}}, 10000, 100, 65536, 10240},
      {"fast long ago, slow since: the pace since the reading a second old", noFloor,
       {{500, 1000000}, {1000, 2000000}, {2500, 2000100}, {3000, 2000200}}, 3000, 50, 65536, 100},
      {"more ready than the pace gives: what is ready", noFloor, {{1000, 2048}}, 1000, 30000, 65536, 30000},
      {"more ready than the buffer: the buffer", noFloor, {}, 0, 100000, 65536, 65536},
      {"nothing said ready: one byte", noFloor, {}, 0, 0, 65536, 1},
  };
  for (const Case& c : cases) {
    ReadAhead ahead(c.limit, 0);
    for (const auto& [ms, total] : c.read) ahead.Read(ms, total);
    EXPECT_EQ(ahead.Size(c.nowMs, c.ready, c.capacity), c.size) << c.what;
  }
}

TEST(ReadAheadTest, ManyReadsKeepOnlyTheLastSecondsReckoning) {
  ReadAhead ahead(LowSpeedLimit{0, 60000}, 0);
  std::int64_t total = 0;
  // Ten seconds at 1 MB/s, then three at 4 KiB/s: the fast past is forgotten.
  for (std::int64_t ms = 1; ms <= 10000; ++ms) ahead.Read(ms, total += 1000);
  EXPECT_EQ(ahead.Size(10000, 100, 65536), 65536);
  for (std::int64_t ms = 10100; ms <= 13000; ms += 100) ahead.Read(ms, total += 410);
  EXPECT_LE(ahead.Size(13000, 100, 65536), 4100 * 2);
}

}  // namespace
}  // namespace kv::net
