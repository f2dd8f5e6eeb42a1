// The checked copy's rule on real files, the system's calls made by the C++
// library: a copy cut short, a locked target, a missing source and a folder
// in the target's place each fail and keep the old file, with nothing left
// beside it; a target already holding the bytes is left alone.
#include <gtest/gtest.h>

#include <filesystem>

#include "FileCopy.h"
#include "HostFileCopy.h"
#include "ScratchFolder.h"
#include "TestFiles.h"

namespace kv::files {
namespace {

namespace fs = std::filesystem;
using testkit::ReadBytes;
using testkit::WriteBytes;

class FileCopyTest : public ::testing::Test {
 protected:
  std::string File(const std::string& name) const { return Utf8FromPath(folder_ / name); }
  bool Exists(const std::string& path) const { return fs::exists(PathFromUtf8(path)); }

  testkit::ScratchFolder folder_{"kv-filecopy"};
  testkit::HostFileCopy system_;
};

TEST_F(FileCopyTest, ACompleteCopyTakesTheTargetsPlace) {
  WriteBytes(folder_ / "new.exe", "new engine");
  // A temporary file an ended run left behind is written over.
  WriteBytes(folder_ / "setup.exe.new", "left over");
  ASSERT_EQ(CopyFileChecked(File("new.exe"), File("setup.exe"), system_), std::nullopt);
  EXPECT_EQ(ReadBytes(folder_ / "setup.exe"), "new engine");

  WriteBytes(folder_ / "newer.exe", "newer engine, longer");
  ASSERT_EQ(CopyFileChecked(File("newer.exe"), File("setup.exe"), system_), std::nullopt);
  EXPECT_EQ(ReadBytes(folder_ / "setup.exe"), "newer engine, longer");
  EXPECT_FALSE(Exists(File("setup.exe.new")));
}

TEST_F(FileCopyTest, EveryFailureKeepsTheOldFileAndLeavesNothingBesideIt) {
  struct Case {
    const char* what;
    std::string source;
    std::string target;
    bool cut = false;
    bool lock = false;
    std::string named;   // the path the message names
    std::string reason;  // the system's words, empty for a copy cut short
  };
  const std::string source = File("new.exe");
  const std::string target = File("setup.exe");
  const std::string folderTarget = File("folder");
  const Case cases[] = {
      {"a disk that fills up under the copy", source, target, true, false, target, ""},
      {"a locked target", source, target, false, true, target, "system error 32"},
      {"a missing source", File("missing.exe"), target, false, false, File("missing.exe"), "system error 2"},
      {"a folder in the target's place", source, folderTarget, false, false, folderTarget, "system error 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(folder_ / "new.exe", "the new engine");
    WriteBytes(folder_ / "setup.exe", "the old engine");
    fs::create_directories(folder_ / "folder");
    testkit::HostFileCopy system;
    if (c.cut) system.CutCopiesAt(5);
    if (c.lock) system.Lock(c.target);

    const std::optional<FileCopyFailure> failure = CopyFileChecked(c.source, c.target, system);
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->Message.find(c.named), std::string::npos) << failure->Message;
    if (!c.reason.empty()) {
      EXPECT_EQ(failure->Reason, c.reason);
      EXPECT_NE(failure->Message.find("(" + c.reason + ")"), std::string::npos) << failure->Message;
    }
    if (c.cut) {
      EXPECT_EQ(failure->Code, 0u);
      EXPECT_NE(failure->Message.find("5 b\xC3\xA1jt a 14 helyett"), std::string::npos) << failure->Message;
    }
    EXPECT_EQ(ReadBytes(folder_ / "setup.exe"), "the old engine");
    EXPECT_TRUE(fs::is_directory(folder_ / "folder"));
    EXPECT_FALSE(Exists(TemporaryNameFor(c.target)));
  }
}

TEST_F(FileCopyTest, ATargetHoldingTheSameBytesIsLeftInPlaceEvenWhenLocked) {
  WriteBytes(folder_ / "new.exe", "the engine");
  WriteBytes(folder_ / "setup.exe", "the engine");
  system_.Lock(File("setup.exe"));
  EXPECT_EQ(CopyFileChecked(File("new.exe"), File("setup.exe"), system_), std::nullopt);
  EXPECT_EQ(ReadBytes(folder_ / "setup.exe"), "the engine");
  EXPECT_FALSE(Exists(File("setup.exe.new")));
}

TEST_F(FileCopyTest, WrittenBytesReplaceTheFileOnlyWhenTheyAllArrived) {
  ASSERT_EQ(WriteFileChecked(File("uninstall.log"), "line 1\r\n", system_), std::nullopt);
  EXPECT_EQ(ReadBytes(folder_ / "uninstall.log"), "line 1\r\n");

  // A locked log keeps what it held, and the new bytes leave no file behind.
  system_.Lock(File("uninstall.log"));
  const std::optional<FileCopyFailure> failure = WriteFileChecked(File("uninstall.log"), "line 2\r\n", system_);
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->Message.find(File("uninstall.log")), std::string::npos) << failure->Message;
  EXPECT_EQ(ReadBytes(folder_ / "uninstall.log"), "line 1\r\n");
  EXPECT_FALSE(Exists(File("uninstall.log.new")));
}

}  // namespace
}  // namespace kv::files
