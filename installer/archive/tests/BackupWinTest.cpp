// The archive reader's Windows side under Wine: restored files dated as the
// engine's own time-stamp check reads them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Application.h"
#include "BackupTestSupport.h"
#include "BackupWin.h"
#include "StdControls.h"
#include "Timer.h"
#include "w32Utils.h"

namespace kv::installer::test {
namespace {

TEST(BackupWin, RestoredFilesCarryTheStoredTimeAsTheEngineReadsIt) {
  TempFolder dir;
  // One January time and one July time; 23:59:58 is an even second, as DOS times keep seconds in
  // steps of two, and sits at the very end of the day.
  const int32_t winter = ArchiveWriter::DosTime(2024, 1, 15, 10, 22, 4);
  const int32_t summer = ArchiveWriter::DosTime(2024, 7, 15, 23, 59, 58);
  const std::string archive = dir / "data1.dat";
  {
    ArchiveWriter w(archive);
    // The stored names are full paths, so Restore with an empty target folder writes each file
    // where its name points.
    w.AddFile(dir / "winter.txt", "w", winter);
    w.AddFile(dir / "summer.txt", "s", summer);
  }
  TBackupFile backup(WindowsBackupFileSystem());
  EXPECT_TRUE(backup.Restore(archive, ""));
  EXPECT_EQ(GetFileTimeStamp(dir / "winter.txt"), winter);
  EXPECT_EQ(GetFileTimeStamp(dir / "summer.txt"), summer);

  auto& fs = WindowsBackupFileSystem();
  EXPECT_EQ(fs.FileAge(dir / "summer.txt"), summer);
  // FileAge gives -1 both for a missing path and for a folder; SetDosTime refuses month 13.
  EXPECT_EQ(fs.FileAge(dir / "missing.txt"), -1);
  EXPECT_EQ(fs.FileAge(dir.Path()), -1);
  EXPECT_FALSE(fs.SetDosTime(dir / "winter.txt", ArchiveWriter::DosTime(2024, 13, 1, 0, 0, 0)));
}

}  // namespace
}  // namespace kv::installer::test
