// The run locks as another run holds them: here a second thread, which owns
// a mutex as a second process would.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "RunLock.h"

namespace kv::installer {
namespace {

const std::vector<std::string> kNames = RunLockNames("RunLockWinTest " + std::to_string(GetCurrentProcessId()),
                                                     "C:\\RUNLOCKWINTEST\\UNINSTALL.LOG");

// Holds the locks on a thread of its own until told to let go (or to end
// without letting go, as a killed run does).
class OtherRun {
 public:
  explicit OtherRun(bool abandon) {
    thread_ = std::thread([this, abandon] {
      RunLockResult held = TakeRunLock(kNames, [](const auto&) { return false; }, "busy");
      if (abandon) held.Lock.release();  // NOLINT: the thread ends holding them
      SetEvent(taken_.get());
      if (!abandon) WaitForSingleObject(release_.get(), INFINITE);
    });
    WaitForSingleObject(taken_.get(), INFINITE);
  }
  void Release() {
    SetEvent(release_.get());
    if (thread_.joinable()) thread_.join();
  }
  ~OtherRun() { Release(); }

 private:
  struct Closer {
    void operator()(HANDLE h) const { CloseHandle(h); }
  };
  std::unique_ptr<void, Closer> taken_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  std::unique_ptr<void, Closer> release_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  std::thread thread_;
};

TEST(RunLockWinTest, AnUnattendedRunWaitsItsBoundedTimeThenFailsWithTheWords) {
  OtherRun other(false);
  RunLockTiming().unattendedWaitMs = 100;
  const RunLockResult result = TakeRunLock(kNames, UnattendedRunLockWait({}), "another run lives");
  EXPECT_EQ(result.Lock, nullptr);
  EXPECT_EQ(result.Failure, "another run lives");
}

TEST(RunLockWinTest, TheWaitEndsAsSoonAsTheOtherRunEnds) {
  OtherRun other(false);
  RunLockTiming().unattendedWaitMs = 60000;
  bool waited = false;
  const RunLockResult result = TakeRunLock(
      kNames,
      [&](const std::function<bool(int)>& takeWithin) {
        waited = true;
        EXPECT_FALSE(takeWithin(0));
        other.Release();
        return takeWithin(60000);
      },
      "busy");
  EXPECT_TRUE(waited);
  EXPECT_NE(result.Lock, nullptr) << result.Failure;
}

TEST(RunLockWinTest, ARunKilledHoldingItsLockHoldsNobodyUp) {
  { OtherRun killed(true); }
  const RunLockResult result = TakeRunLock(kNames, [](const auto&) { return false; }, "busy");
  EXPECT_NE(result.Lock, nullptr) << result.Failure;
}

TEST(RunLockWinTest, ALetGoLockIsFreeForTheNextRun) {
  { const RunLockResult first = TakeRunLock(kNames, [](const auto&) { return false; }, "busy"); }
  OtherRun other(false);
  other.Release();
  const RunLockResult result = TakeRunLock(kNames, [](const auto&) { return false; }, "busy");
  EXPECT_NE(result.Lock, nullptr) << result.Failure;
}

}  // namespace
}  // namespace kv::installer
