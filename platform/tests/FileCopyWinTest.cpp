// The checked copy with the system's own calls under Wine: a running
// program's file already in place, a target held against replacement, and a
// disk that fills up under the copy (where the runtime's copy reports
// success with a truncated file).
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "FileCopy.h"
#include "FullDisk.h"
#include "ScratchFolder.h"
#include "TestFiles.h"
#include "Win32Handles.h"
#include "Win32Text.h"

namespace kv::files {
namespace {

namespace fs = std::filesystem;
using testkit::ReadBytes;
using testkit::WriteBytes;

// Held the way a running program holds its file: others may read it, not
// write, rename or delete it.
win::UniqueFileHandle HoldLikeARunningProgram(const fs::path& path) {
  return win::UniqueFileHandle(CreateFileW(path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

class FileCopyWinTest : public ::testing::Test {
 protected:
  std::string File(const std::string& name) const { return scratch_.Text() + "\\" + name; }
  testkit::ScratchFolder scratch_{"kv-filecopy"};
};

TEST_F(FileCopyWinTest, ARunningUninstallerWithTheSameBytesIsNoObstacle) {
  WriteBytes(scratch_ / "Installer.exe", std::string(300000, 'e'));
  WriteBytes(scratch_ / "setup.exe", std::string(300000, 'e'));
  const win::UniqueFileHandle running = HoldLikeARunningProgram(scratch_ / "setup.exe");
  ASSERT_TRUE(running);
  EXPECT_EQ(CopyFileChecked(File("Installer.exe"), File("setup.exe"), SystemFileCopy()), std::nullopt);
  EXPECT_FALSE(fs::exists(scratch_ / "setup.exe.new"));
}

TEST_F(FileCopyWinTest, AHeldTargetWithOtherBytesFailsInTheSystemsWordsAndStays) {
  WriteBytes(scratch_ / "Installer.exe", "the new engine");
  WriteBytes(scratch_ / "setup.exe", "the old engine");
  std::optional<FileCopyFailure> failure;
  {
    const win::UniqueFileHandle running = HoldLikeARunningProgram(scratch_ / "setup.exe");
    ASSERT_TRUE(running);
    failure = CopyFileChecked(File("Installer.exe"), File("setup.exe"), SystemFileCopy());
  }
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->Code, 0u);
  EXPECT_NE(failure->Message.find(File("setup.exe") + " (" + win::ErrorText(failure->Code) + ")"), std::string::npos)
      << failure->Message;
  EXPECT_EQ(ReadBytes(scratch_ / "setup.exe"), "the old engine");
  EXPECT_FALSE(fs::exists(scratch_ / "setup.exe.new"));
}

TEST_F(FileCopyWinTest, AFullDiskKeepsTheOldFileAndSaysTheDiskIsFull) {
  std::string whyNot;
  if (!testkit::FullDiskReady(whyNot)) GTEST_SKIP() << whyNot;
  const fs::path target = testkit::kFullDiskRoot / "kv-filecopy" / "setup.exe";
  fs::create_directories(target.parent_path());
  WriteBytes(target, "the old engine");
  // Larger than the whole disk.
  WriteBytes(scratch_ / "Installer.exe", std::string(3 << 20, 'e'));

  const std::optional<FileCopyFailure> copied =
      CopyFileChecked(File("Installer.exe"), win::Narrow(target.wstring()), SystemFileCopy());
  const std::optional<FileCopyFailure> written =
      WriteFileChecked(win::Narrow(target.wstring()), std::string(3 << 20, 'w'), SystemFileCopy());

  for (const auto& failure : {copied, written}) {
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->Code, static_cast<unsigned long>(ERROR_DISK_FULL)) << failure->Message;
    EXPECT_NE(failure->Message.find(win::ErrorText(ERROR_DISK_FULL)), std::string::npos) << failure->Message;
  }
  EXPECT_EQ(ReadBytes(target), "the old engine");
  EXPECT_FALSE(fs::exists(target.wstring() + L".new"));
  fs::remove_all(target.parent_path());
}

}  // namespace
}  // namespace kv::files
