// The download and unpack progress reaches the window only when what it shows
// changes, at most once per progress period (the first a period after the
// work began), and always ends on the last step.

#include <gtest/gtest.h>

#include <chrono>

#include "BootstrapTimings.h"
#include "FakeBootstrap.h"
#include "ThrottledProgress.h"

namespace kv::bootstrap {
namespace {

using namespace std::chrono_literals;
using Shown = std::vector<std::pair<std::string, int>>;

class ThrottledProgressTest : public ::testing::Test {
 protected:
  std::string logFn_;
  testing::FakeUi ui{logFn_};
  std::chrono::steady_clock::time_point now{};
  TThrottledProgress progress{ui, [this] { return now; }};
};

TEST_F(ThrottledProgressTest, StepsWithinOnePeriodShowOnlyTheFirstAndTheLastAtTheEnd) {
  ASSERT_EQ(Timings().progressPeriodMs, 100);
  struct Step {
    std::chrono::milliseconds at;
    const char* title;
    int percentage;
  };
  const Step steps[] = {
      {0ms, "Letöltés", 0},     // the work has just begun: held
      {1ms, "Letöltés", 1},     // too soon: held, replaces the one before
      {100ms, "Letöltés", 2},   // a period after the start: shown
      {160ms, "Letöltés", 3},   // too soon: held
      {200ms, "Letöltés", 3},   // a period after the last shown step: shown
      {210ms, "Letöltés", 3},   // nothing changed
      {350ms, "Letöltés", 3},   // nothing changed, also after a period
      {351ms, "Letöltés", 130}, // clamped like the display: 100, shown
      {352ms, "Letöltés", 140}, // still 100: nothing changed
      {353ms, "Kicsomagolás", 100},  // another title within the period: held
  };
  for (const Step& s : steps) {
    now = std::chrono::steady_clock::time_point(s.at);
    progress.step(s.title, s.percentage);
  }
  EXPECT_EQ(ui.progress, (Shown{{"Letöltés", 2}, {"Letöltés", 3}, {"Letöltés", 100}}));
  progress.finish();
  EXPECT_EQ(ui.progress.back(), (std::pair<std::string, int>{"Kicsomagolás", 100}));
  progress.finish();  // nothing held any more
  EXPECT_EQ(ui.progress.size(), 4u);
}

TEST_F(ThrottledProgressTest, WorkShorterThanAPeriodShowsOnlyItsEnd) {
  for (int percentage = 0; percentage <= 100; percentage += 10) progress.step("Letöltés", percentage);
  progress.finish();
  EXPECT_EQ(ui.progress, (Shown{{"Letöltés", 100}}));
}

TEST_F(ThrottledProgressTest, AHeldStepThatTheWorkTakesBackIsNotShownAtTheEnd) {
  now = std::chrono::steady_clock::time_point(100ms);
  progress.step("Letöltés", 10);  // shown
  progress.step("Letöltés", 11);  // held
  progress.step("Letöltés", 10);  // what the display shows already
  progress.finish();
  EXPECT_EQ(ui.progress, (Shown{{"Letöltés", 10}}));
}

}  // namespace
}  // namespace kv::bootstrap
