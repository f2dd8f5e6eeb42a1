/*
 * Checks kvDump, which appends one entry and a CRLF to a named log file and returns whether it
 * could. Entries go out in code page 1250 until one holds a letter that code page lacks; from then
 * on the whole file, earlier entries included, is rewritten as UTF-8 behind a byte order mark.
 * Names that lead nowhere writable give false and leave everything as it was, and on Windows a
 * blank name sends the entry to one fixed file.
 */
#include "kvLogger.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "KvBaseTestSupport.h"

namespace kv::kvlib {
namespace {

using testing::makeFolder;
using testing::readBytes;
using testing::ScratchFolder;
using testing::writeBytes;

TEST(Dump, AppendsEntriesInOrderInCodePage1250UntilALetterItLacksTurnsTheFileIntoUtf8) {
  ScratchFolder dir;
  // The test makes neither nesting folder inside the fresh scratch folder, yet the first dump
  // still succeeds.
  const std::string fn = dir / "Log\\2025\\kelvoraInstaller_20250131.log";
  EXPECT_TRUE(kvDump("2025.01.31 10:00:00.000\tIndítás", fn));
  EXPECT_TRUE(kvDump("több\r\nsor", fn));
  // An empty entry still ends with its own CRLF.
  EXPECT_TRUE(kvDump("", fn));
  EXPECT_EQ(readBytes(fn),
            "2025.01.31 10:00:00.000\tInd\xEDt\xE1s\r\n"
            "t\xF6" "bb\r\nsor\r\n"
            "\r\n");
  // A system's reason in Cyrillic keeps its letters, and so does every
  // entry before and after it.
  EXPECT_TRUE(kvDump("Отказано в доступе", fn));
  EXPECT_TRUE(kvDump("második ☃", fn));
  // The mark comes first, and the entries once stored in code page 1250 now read back as UTF-8.
  EXPECT_EQ(readBytes(fn),
            "\xEF\xBB\xBF"
            "2025.01.31 10:00:00.000\tIndítás\r\n"
            "több\r\nsor\r\n"
            "\r\n"
            "Отказано в доступе\r\n"
            "második ☃\r\n");
}

TEST(Dump, KeepsWhatTheFileHeldBefore) {
  ScratchFolder dir;
  writeBytes(dir / "a.log", "earlier\r\n");
  EXPECT_TRUE(kvDump("later", dir / "a.log"));
  EXPECT_EQ(readBytes(dir / "a.log"), "earlier\r\nlater\r\n");
}

TEST(Dump, FailsWithoutWritingWhenTheEntryCannotGoAnywhere) {
  ScratchFolder dir;
  makeFolder(dir / "taken.log");
  EXPECT_FALSE(kvDump("x", dir / "taken.log"));  // a folder of that name
  writeBytes(dir / "file", "f");
  EXPECT_FALSE(kvDump("x", dir / "file\\below.log"));  // the folder is a file
  EXPECT_EQ(readBytes(dir / "file"), "f");
  // A bare name with no folder part is refused rather than written beside the running program.
  EXPECT_FALSE(kvDump("x", "no-folder-part.log"));
  EXPECT_FALSE(std::filesystem::exists("no-folder-part.log"));
}

#ifdef _WIN32
TEST(Dump, BlankNameWritesTheFixedFile) {
  const std::string fixed = "c:\\KELVORA.WIN\\kvDump.txt";
  std::filesystem::remove(fsPath(fixed));
  EXPECT_TRUE(kvDump("első", "  "));
  EXPECT_TRUE(kvDump("second", ""));
  EXPECT_EQ(readBytes(fixed), "els\xF5\r\nsecond\r\n");
  std::filesystem::remove(fsPath(fixed));
}
#endif

}  // namespace
}  // namespace kv::kvlib
