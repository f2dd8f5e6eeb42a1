// The low-speed rule of a transfer: what arrived within the last window
// against the floor, on a clock the test moves by hand. The window's start is
// taken at the step (1/32 of the window, 1875 ms for 60 s) before it.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "TransferPace.h"

namespace kv::net {
namespace {

TEST(TransferPaceTest, ATransferEndsOnlyWhenItsLastWindowStaysBelowTheFloor) {
  const LowSpeedLimit shipped{};  // 1 KiB/s over 60 s
  const LowSpeedLimit shortWindow{1024, 2000};
  struct Case {
    const char* what;
    LowSpeedLimit limit;
    std::vector<std::pair<std::int64_t, std::int64_t>> received;  // (ms, total bytes)
    std::int64_t checkAtMs;
    bool tooSlow;
  } cases[] = {
      {"nothing yet, window not over", shipped, {}, 59999, false},
      {"nothing in a whole window", shipped, {}, 60000, true},
      {"a byte every 20 s", shipped, {{20000, 1}, {40000, 2}, {60000, 3}}, 60000, true},
      {"exactly the floor", shipped, {{30000, 30720}, {60000, 61440}}, 60000, false},
      {"one byte short of the floor", shipped, {{30000, 30720}, {60000, 61439}}, 60000, true},
      {"fast, then silent for a window and a step", shipped, {{1000, 10000000}}, 63000, true},
      {"fast, then silent for less than a window", shipped, {{1000, 10000000}}, 60000, false},
      {"fast start, trickle after: the last window counts", shipped,
       {{500, 100000}, {21000, 100001}, {41000, 100002}, {61000, 100003}}, 63000, true},
      {"slow start, fast after: the last window counts", shipped,
       {{20000, 10}, {40000, 20}, {50000, 70000}}, 80000, false},
      {"steady 2 KiB/s for two windows", shipped,
       {{10000, 20480}, {30000, 61440}, {50000, 102400}, {70000, 143360}, {90000, 184320}, {110000, 225280}},
       120000, false},
      {"short test window, trickle", shortWindow, {{500, 1}, {1000, 2}, {1500, 3}}, 2000, true},
      {"short test window, fast", shortWindow, {{100, 4096}}, 2000, false},
      {"no floor", LowSpeedLimit{0, 60000}, {}, 600000, false},
  };
  for (const Case& c : cases) {
    TransferPace pace(c.limit, 0);
    for (const auto& [ms, total] : c.received) pace.Received(ms, total);
    EXPECT_EQ(pace.TooSlow(c.checkAtMs).has_value(), c.tooSlow) << c.what;
  }
}

TEST(TransferPaceTest, ARateThatDropsIsCaughtAsTheWindowMovesOn) {
  TransferPace pace(LowSpeedLimit{}, 1000);
  std::int64_t total = 0;
  // Four seconds of 100 KiB/s, then a byte a second.
  for (std::int64_t ms = 1100; ms <= 5000; ms += 100) pace.Received(ms, total += 10240);
  std::int64_t firstSlowMs = -1;
  for (std::int64_t ms = 6000; ms <= 200000 && firstSlowMs < 0; ms += 1000) {
    pace.Received(ms, ++total);
    if (pace.TooSlow(ms)) firstSlowMs = ms;
  }
  // The fast seconds carry the window until they have left it.
  EXPECT_GE(firstSlowMs, 61000);
  EXPECT_LE(firstSlowMs, 67000);
}

TEST(TransferPaceTest, TheWordsNameTheBytesTheWindowAndTheFloor) {
  EXPECT_EQ(TooSlowText(3, LowSpeedLimit{}),
            "A kiszolg\xC3\xA1l\xC3\xB3 t\xC3\xBAl lassan k\xC3\xBCldi az adatokat: az utols\xC3\xB3 60 "
            "m\xC3\xA1sodpercben 3 b\xC3\xA1jt \xC3\xA9rkezett, a legkisebb elfogadott sebess\xC3\xA9g 1024 "
            "b\xC3\xA1jt/m\xC3\xA1sodperc.");
  TransferPace pace(LowSpeedLimit{1024, 1500}, 0);
  pace.Received(700, 5);
  EXPECT_EQ(pace.TooSlow(1500), TooSlowText(5, LowSpeedLimit{1024, 1500}));
}

}  // namespace
}  // namespace kv::net
