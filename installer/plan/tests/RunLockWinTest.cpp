// The run locks as another run holds them: here a second thread, which owns
// a mutex as a second process would.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "RunLock.h"
#include "UninstallLog.h"
#include "Win32Text.h"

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

// An uninstall hands what stays to another installation's log: never while
// a run writes that log (it holds it open against being replaced), so no
// record of that run is lost; once the run has let go, the hand-over goes in.
TEST(RunLockWinTest, AHandOverNeverReplacesALogARunIsWriting) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::string log = win::Narrow(temp) + "RunLockWinTest-" + std::to_string(GetCurrentProcessId()) + ".log";
  DeleteFileW(win::Widen(log).c_str());
  const UninstallActionList handed = {{UninstallKind::MakeDir, "C:\\KVCommon"}};
  {
    UninstallLogWriter writer(SystemUninstallLogFiles());
    ASSERT_EQ(writer.Begin(log, {45688.5, "C:\\x", "Morvel"}, {}), std::nullopt);
    EXPECT_FALSE(HandOverRecords(log, handed));
    ASSERT_EQ(writer.Append({InstallActionKind::CopyFile, "C:\\KVT\\a.txt"}), std::nullopt);
    ASSERT_EQ(writer.Finish(), std::nullopt);
  }
  UninstallActionList logged;
  ReadUninstallLog(logged, log);
  ASSERT_EQ(logged.size(), 2u);  // the log's temporary file, the run's file
  EXPECT_EQ(logged.back().Text, "C:\\KVT\\a.txt");
  EXPECT_TRUE(HandOverRecords(log, handed));
  logged.clear();
  ReadUninstallLog(logged, log);
  EXPECT_EQ(logged.size(), 3u);
  DeleteFileW(win::Widen(log).c_str());
}

}  // namespace
}  // namespace kv::installer
