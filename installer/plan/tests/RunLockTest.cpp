#include <gtest/gtest.h>

#include "RunLock.h"

namespace kv::installer {
namespace {

TEST(RunLockTest, OneNameForEachApplicationAndLogWhateverTheirCase) {
  const auto a = RunLockNames("Morvel 2025", "C:\\KELVORA\\2025\\UNINSTALL.LOG");
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a, RunLockNames("morvel 2025", "c:\\kelvora\\2025\\uninstall.log"));
  EXPECT_EQ(a[0], RunLockNames("Morvel 2025", "")[0]);
  EXPECT_NE(a[0], RunLockNames("Morvel 2024", "")[0]);
  EXPECT_NE(a[1], RunLockNames("", "C:\\KELVORA\\2024\\UNINSTALL.LOG")[0]);
  // An application and a log of one text are different locks.
  EXPECT_NE(RunLockNames("X", "")[0], RunLockNames("", "X")[0]);
  // Kernel object names take no "\" and have a bound length.
  for (const auto& name : a) {
    EXPECT_EQ(name.find('\\'), std::string::npos);
    EXPECT_LT(name.size(), 64u);
  }
  EXPECT_TRUE(RunLockNames(" ", "").empty());
}

}  // namespace
}  // namespace kv::installer
