// The names the archive reader derives and the DOS date-times it compares.

#include <gtest/gtest.h>

#include "BackupFileSystem.h"
#include "BackupPaths.h"
#include "BackupTestSupport.h"

namespace kv::installer::test {
namespace {

// One row: destination folder, stored name, whether the folder path is kept, and the expected
// target.
struct TargetCase {
  const char* dest;
  const char* name;
  bool fullPath;
  const char* target;  // nullptr: refused
};

// Without a destination the stored name comes back unchanged; otherwise a ".." part with either
// separator, a second colon, a trailing separator, a bare drive and the device names nul, COM1 and
// aux are refused, while "." parts and console are kept.
TEST(BackupPaths, TargetOfAnEntry) {
  const TargetCase cases[] = {
      {"", "C:\\Data\\a.txt", false, "C:\\Data\\a.txt"},
      {"", "C:\\Data\\a.txt", true, "C:\\Data\\a.txt"},
      {"", "..\\x", true, "..\\x"},  // no destination: the handlers decide
      {"C:\\Temp\\", "C:\\Data\\a.txt", false, "C:\\Temp\\a.txt"},
      {"C:\\Temp\\", "C:\\Data\\a.txt", true, "C:\\Temp\\Data\\a.txt"},
      {"C:\\Temp\\", "a.txt", false, "C:\\Temp\\a.txt"},
      {"C:\\Temp\\", "C:\\a.txt", true, "C:\\Temp\\a.txt"},
      {"C:\\Temp\\", "C:\\Data\\.\\a.txt", true, "C:\\Temp\\Data\\.\\a.txt"},
      {"C:\\Temp\\", "C:\\Data\\..\\a.txt", true, nullptr},
      {"C:\\Temp\\", "C:\\..", true, nullptr},
      {"C:\\Temp\\", "C:\\Data\\E:\\a.txt", true, nullptr},
      {"C:\\Temp\\", "C:\\a.txt:stream", true, nullptr},
      {"C:\\Temp\\", "C:\\Data/../../a.txt", true, nullptr},
      {"C:\\Temp\\", "C:\\Data\\", true, nullptr},
      {"C:\\Temp\\", "C:", true, nullptr},
      {"C:\\Temp\\", "C:\\Data\\..", false, nullptr},
      {"C:\\Temp\\", "C:\\Data\\", false, nullptr},
      {"C:\\Temp\\", "x/../../a.txt", false, nullptr},
      {"C:\\Temp\\", "C:\\Data\\a:b", false, nullptr},
      {"C:\\Temp\\", "C:\\Data\\nul.txt", false, nullptr},
      {"C:\\Temp\\", "C:\\COM1\\a.txt", true, nullptr},
      {"C:\\Temp\\", "C:\\Data\\aux", true, nullptr},
      {"C:\\Temp\\", "C:\\Data\\console.txt", true, "C:\\Temp\\Data\\console.txt"},
  };
  for (const auto& c : cases) {
    const auto target = RestoreTarget(c.dest, c.name, c.fullPath);
    if (c.target == nullptr) {
      EXPECT_FALSE(target) << c.name << " -> " << *target;
    } else {
      // value_or turns a refusal into "(refused)" so the failure message stays readable.
      EXPECT_EQ(target.value_or("(refused)"), c.target) << c.name;
    }
  }
}

// Only the part after the last dot of the file name is replaced, or the digits are appended; dots
// in folder names and either separator are handled.
TEST(BackupPaths, NextVolumeReplacesTheExtension) {
  EXPECT_EQ(NextVolumeName("D:\\pkg\\data1.dat", "002"), "D:\\pkg\\data1.002");
  EXPECT_EQ(NextVolumeName("D:\\pkg\\data1.002", "003"), "D:\\pkg\\data1.003");
  EXPECT_EQ(NextVolumeName("D:\\pkg\\data1.dat", "010"), "D:\\pkg\\data1.010");
  EXPECT_EQ(NextVolumeName("D:\\pkg.v2\\data1", "002"), "D:\\pkg.v2\\data1.002");
  EXPECT_EQ(NextVolumeName("/tmp/a.b/data", "002"), "/tmp/a.b/data.002");
}

// The prefix must match in upper case; exactly three digits must follow it, and text after them is
// ignored.
TEST(BackupPaths, NextDiskEntriesCarryThreeDigits) {
  EXPECT_TRUE(IsNextDiskEntry("NEXT:DISK002"));
  EXPECT_FALSE(IsNextDiskEntry("next:disk002"));
  EXPECT_FALSE(IsNextDiskEntry("NEXT:DIS"));
  EXPECT_EQ(NextDiskDigits("NEXT:DISK002").value_or("-"), "002");
  EXPECT_EQ(NextDiskDigits("NEXT:DISK010xyz").value_or("-"), "010");
  EXPECT_FALSE(NextDiskDigits("NEXT:DISK02"));
  EXPECT_FALSE(NextDiskDigits("NEXT:DISK0a2"));
}

// A root keeps its separator, either separator splits, and a bare name has an empty folder.
TEST(BackupPaths, FolderOfKeepsRootsWhole) {
  EXPECT_EQ(FolderOf("C:\\Data\\a.txt"), "C:\\Data");
  EXPECT_EQ(FolderOf("C:\\a.txt"), "C:\\");
  EXPECT_EQ(FolderOf("/a.txt"), "/");
  EXPECT_EQ(FolderOf("/tmp/x\\a.txt"), "/tmp/x");
  EXPECT_EQ(FolderOf("a.txt"), "");
}

// DOS times hold seconds in steps of two, so only even seconds can survive the round trip.
TEST(BackupDosTime, ValidValuesSurviveTheRoundTrip) {
  const int32_t values[] = {
      ArchiveWriter::DosTime(1980, 1, 1, 0, 0, 0),
      ArchiveWriter::DosTime(2024, 2, 29, 23, 59, 58),
      ArchiveWriter::DosTime(2024, 6, 7, 10, 22, 4),
      ArchiveWriter::DosTime(2037, 12, 31, 12, 0, 0),
  };
  for (int32_t v : values) {
    const auto t = DosDateTimeToTime(v);
    ASSERT_TRUE(t) << v;
    EXPECT_EQ(TimeToDosDateTime(*t), v);
  }
}

TEST(BackupDosTime, ImpossibleDatesAndTimesAreRefused) {
  // Fields out of range are refused rather than rolled over: a leap day in a common year, month
  // 13, month 0 and hour 24.
  EXPECT_FALSE(DosDateTimeToTime(ArchiveWriter::DosTime(2023, 2, 29, 0, 0, 0)));
  EXPECT_FALSE(DosDateTimeToTime(ArchiveWriter::DosTime(2024, 13, 1, 0, 0, 0)));
  EXPECT_FALSE(DosDateTimeToTime(ArchiveWriter::DosTime(2024, 0, 1, 0, 0, 0)));
  EXPECT_FALSE(DosDateTimeToTime(ArchiveWriter::DosTime(2024, 1, 1, 24, 0, 0)));
  // 0 carries day 0 and month 0, and -1 sets every field to its largest bit pattern; both are
  // refused.
  EXPECT_FALSE(DosDateTimeToTime(0));
  EXPECT_FALSE(DosDateTimeToTime(-1));
}

TEST(BackupDosTime, FileAgeReadsWhatSetDosTimeWrote) {
  TempFolder dir;
  const std::string file = dir / "f.txt";
  WriteFile(file, "x");
  auto& fs = DefaultBackupFileSystem();
  const int32_t stamp = ArchiveWriter::DosTime(2021, 3, 4, 5, 6, 8);
  EXPECT_TRUE(fs.SetDosTime(file, stamp));
  EXPECT_EQ(fs.FileAge(file), stamp);
  // FileAge gives -1 both for a missing path and for a folder.
  EXPECT_EQ(fs.FileAge(dir / "missing"), -1);
  EXPECT_EQ(fs.FileAge(dir.Path()), -1);  // a folder has no age here
  // SetDosTime refuses a stamp that does not convert to a real time.
  EXPECT_FALSE(fs.SetDosTime(file, ArchiveWriter::DosTime(2024, 13, 1, 0, 0, 0)));
}

}  // namespace
}  // namespace kv::installer::test
