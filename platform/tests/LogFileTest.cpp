// A log keeps every letter: code page 1250 while every line fits it, the whole
// file in UTF-8 after a byte-order mark from the first line that does not.
#include <gtest/gtest.h>

#include <filesystem>

#include "LogFile.h"
#include "ScratchFolder.h"
#include "TestFiles.h"

namespace kv::files {
namespace {

namespace fs = std::filesystem;
using testkit::ReadBytes;
using testkit::WriteBytes;

TEST(LogFileTest, EachLineGoesInTheFilesEncodingAndALineTheCodePageLacksConvertsTheFileWhole) {
  testkit::ScratchFolder folder("kv-logfile");
  const fs::path log = folder.Path() / "napi.log";
  const struct {
    const char* what;
    const char* before;  // nullptr: no file yet
    const char* line;    // UTF-8
    std::string after;
  } cases[] = {
      {"a new log in the code page", nullptr, "els\xC5\x91 sor", "els\xF5 sor\r\n"},
      {"a Hungarian line after a code-page line", "r\xE9gi\r\n", "\xC3\xBAj", "r\xE9gi\r\n\xFAj\r\n"},
      {"a Cyrillic reason converts the earlier lines too", "r\xE9gi \xF5\r\n", "\xD0\x94\xD0\xB0",
       "\xEF\xBB\xBFr\xC3\xA9gi \xC5\x91\r\n\xD0\x94\xD0\xB0\r\n"},
      {"a Greek letter in the second line of an entry", "a\r\n", "b\r\n\xCE\xA9",
       "\xEF\xBB\xBF" "a\r\nb\r\n\xCE\xA9\r\n"},
      {"a new log whose first line needs it begins marked", nullptr, "\xCE\xA9",
       "\xEF\xBB\xBF\xCE\xA9\r\n"},
      {"a marked log takes a code-page line in UTF-8", "\xEF\xBB\xBF\xCE\xA9\r\n", "\xC5\x91",
       "\xEF\xBB\xBF\xCE\xA9\r\n\xC5\x91\r\n"},
      {"another writer's unended line is ended first", "\xEF\xBB\xBFwinscp", "x", "\xEF\xBB\xBFwinscp\r\nx\r\n"},
      {"after a lone CR only LF is missing", "y\r", "\xCE\xA9", "\xEF\xBB\xBFy\r\n\xCE\xA9\r\n"},
  };
  for (const auto& c : cases) {
    fs::remove(log);
    if (c.before) WriteBytes(log, c.before);
    EXPECT_TRUE(AppendLogLine(log, c.line)) << c.what;
    EXPECT_EQ(ReadBytes(log), c.after) << c.what;
  }
}

TEST(LogFileTest, ALogThatCannotBeWrittenIsFalseAndTouchesNothing) {
  testkit::ScratchFolder folder("kv-logfile");
  fs::create_directories(folder.Path() / "taken.log");  // a folder where the log should be
  EXPECT_FALSE(AppendLogLine(folder.Path() / "taken.log", "\xCE\xA9"));
  EXPECT_FALSE(AppendLogLine(folder.Path() / "no folder" / "a.log", "x"));
  EXPECT_FALSE(fs::exists(folder.Path() / "no folder"));
}

}  // namespace
}  // namespace kv::files
