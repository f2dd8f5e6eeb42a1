// The ZIP reader against archives written here with zlib: stored and Deflate
// entries, code page 437 and UTF-8 names, damaged data and names that try to
// leave the destination folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "SystemErrors.h"
#include "TextEncoding.h"
#include "ZipArchive.h"
#include "ZipArchiveWriter.h"

namespace kv::zip {
namespace {

// Reads the whole file as bytes. A missing file gives an empty string, because the failed stream
// starts its iterator at the end.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets a fresh scratch folder. dir_ is declared after scratch_, so it is built after it,
// and Path() is already there to read.
class ZipArchiveTest : public ::testing::Test {
 protected:
  testkit::ScratchFolder scratch_{"kvzip"};
  const std::filesystem::path dir_ = scratch_.Path();
};

TEST_F(ZipArchiveTest, UnpacksStoredAndDeflateEntriesIntoSubFolders) {
  std::string big(200000, 'x');
  // Every seventh byte becomes a letter chosen by its index, for example i = 7 gives 'h'. Deflate
  // then has repeats to compress, but the data is not all one byte.
  for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
  const std::string zip = WriteZip({{"installer.exe", "MZ engine", false},
                                   {"data/", "", false},
                                   {"data/big.bin", big, true},
                                   {"sub\\win.txt", "backslash", true}});
  std::filesystem::path zipPath = dir_ / "p.zip";
  std::ofstream(zipPath, std::ios::binary) << zip;
  auto archive = ZipArchive::OpenFile(zipPath);
  ASSERT_EQ(archive.Entries().size(), 4u);
  // Entries keep the archive's order, so index 1 is the "data/" folder entry.
  EXPECT_TRUE(archive.Entries()[1].isDirectory);

  std::vector<std::pair<std::string, std::uint64_t>> seen;
  // ExtractAll makes the missing "out/deep" folders itself. The callback records every progress
  // report as a pair of entry name and byte position.
  archive.ExtractAll(dir_ / "out" / "deep", [&](const ZipEntry& e, std::uint64_t pos) { seen.emplace_back(e.name, pos); });
  EXPECT_EQ(ReadFile(dir_ / "out" / "deep" / "installer.exe"), "MZ engine");
  EXPECT_EQ(ReadFile(dir_ / "out" / "deep" / "data" / "big.bin"), big);
  EXPECT_EQ(ReadFile(dir_ / "out" / "deep" / "sub" / "win.txt"), "backslash");
  ASSERT_FALSE(seen.empty());
  // The last entry's content, "backslash", is 9 bytes long.
  EXPECT_EQ(seen.back().second, 9u);  // the last report of an entry is its full size
  std::uint64_t lastBig = 0;
  // Only the final report for big.bin is kept, and it must equal all 200000 bytes.
  for (auto& [name, pos] : seen)
    if (name == "data/big.bin") lastBig = pos;
  EXPECT_EQ(lastBig, big.size());
}

TEST_F(ZipArchiveTest, AFileOrFolderThatCannotBeMadeIsNamedInHungarianWithTheSystemsWords) {
  const std::string zip = WriteZip({{"a.txt", "new", false}});
  std::ofstream(dir_ / "p.zip", std::ios::binary) << zip;
  // The codes the system gives for a missing file and for a folder in a file's place.
#ifdef _WIN32
  const unsigned long folderInPlace = 5;  // ERROR_ACCESS_DENIED
#else
  // On POSIX, opening a folder as a file for writing fails with EISDIR.
  const unsigned long folderInPlace = EISDIR;
#endif
  // Paths go into the message as UTF-8 converted from UTF-16, so the expected text is built the
  // same way on both hosts.
  const auto textOf = [](const std::filesystem::path& p) { return text::Utf16ToUtf8(p.u16string()); };
  // Returns the ZipError message, or "no error" when nothing was thrown, so a missing throw shows
  // up as a mismatch. Other exception types escape.
  const auto failure = [](const std::function<void()>& work) -> std::string {
    try {
      work();
    } catch (const ZipError& e) {
      return e.what();
    }
    return "no error";
  };
  // A missing package (code 2 both on Windows and in the C library).
  EXPECT_EQ(failure([&] { ZipArchive::OpenFile(dir_ / "nincs.zip"); }),
            "A f\xC3\xA1jl nem nyithat\xC3\xB3 meg: " + textOf(dir_ / "nincs.zip") + " (" + sys::ErrorWords(2) + ")");
  // A file where the destination folder goes.
  std::ofstream(dir_ / "foglalt") << "x";
  // Unlike the two file messages, the folder message has no system words in parentheses.
  EXPECT_EQ(failure([&] { ZipArchive::OpenFile(dir_ / "p.zip").ExtractAll(dir_ / "foglalt"); }),
            "A mappa nem hozhat\xC3\xB3 l\xC3\xA9tre: " + textOf(dir_ / "foglalt"));
  // A folder that holds something where the file goes.
  std::filesystem::create_directories(dir_ / "out" / "a.txt" / "benne");
  // The a.txt folder is not empty because it holds "benne", so the file cannot take its place, and
  // the system code is expected in the message.
  EXPECT_EQ(failure([&] { ZipArchive::OpenFile(dir_ / "p.zip").ExtractAll(dir_ / "out"); }),
            "A f\xC3\xA1jl nem hozhat\xC3\xB3 l\xC3\xA9tre: " + textOf(dir_ / "out" / "a.txt") + " (" +
                sys::ErrorWords(folderInPlace) + ")");
}

TEST_F(ZipArchiveTest, ExistingFilesAreReplaced) {
  std::filesystem::create_directories(dir_ / "out");
  // The old content is longer than "new", so reading back exactly "new" shows the file was cut
  // down, not overwritten in place.
  std::ofstream(dir_ / "out" / "a.txt") << "old and longer content";
  auto archive = ZipArchive::OpenMemory(WriteZip({{"a.txt", "new", true}}));
  archive.ExtractAll(dir_ / "out");
  EXPECT_EQ(ReadFile(dir_ / "out" / "a.txt"), "new");
}

TEST_F(ZipArchiveTest, NamesAreCp437UnlessTheUtf8FlagIsSet) {
  auto archive = ZipArchive::OpenMemory(WriteZip({{"\x81" "gy.txt", "1", true},  // 0x81 is u-umlaut in CP437
                                                 {"\xC3\xA1rv\xC3\xADz.txt", "2", true, true}}));
  // With no UTF-8 flag the name is decoded from CP437 and stored as UTF-8.
  EXPECT_EQ(archive.Entries()[0].name, "\xC3\xBCgy.txt");
  // The fourth field sets the UTF-8 flag, so the name is kept as written.
  EXPECT_EQ(archive.Entries()[1].name, "árvíz.txt");
  archive.ExtractAll(dir_ / "out");
  // Building the path through UTF-16 makes it name the same file on Windows and on POSIX.
  EXPECT_EQ(ReadFile(dir_ / "out" / std::filesystem::path(text::Utf8ToUtf16("árvíz.txt"))), "2");
}

// Files and folders under `root`, as relative paths.
std::vector<std::string> TreeOf(const std::filesystem::path& root) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    names.push_back(std::filesystem::relative(e.path(), root).generic_string());
  // Sorting makes the comparison independent of the order the directory iterator walks in.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(ZipArchiveTest, AStopRequestEndsTheUnpackingAndTakesBackWhatItMade) {
  // A folder that was there before keeps what it held; everything the
  // unpacking made goes, the half-written entry and the new folders too.
  std::filesystem::create_directories(dir_ / "out");
  std::ofstream(dir_ / "out" / "mine.txt") << "kept";
  // 3 << 20 is 3145728 bytes, large enough that big.bin gets several progress reports, so the stop
  // arrives in the middle of it.
  const std::string big(3 << 20, 'b');
  auto archive = ZipArchive::OpenMemory(WriteZip({{"installer.exe", "MZ engine", true},
                                                 {"data/", "", false},
                                                 {"data/deeper/small.txt", "s", true},
                                                 {"data/big.bin", big, true},
                                                 {"after.txt", "never written", true}}));
  ZipExtractOptions options;
  bool stop = false;
  int reportsOfBig = 0;
  options.progress = [&](const ZipEntry& e, std::uint64_t) {
    // The stop is asked for at the second report of big.bin, while that entry is still being
    // written.
    if (e.name == "data/big.bin" && ++reportsOfBig == 2) stop = true;
  };
  options.stopRequested = [&] { return stop; };
  // The caller is served while the taking back is in progress: before the
  // first removal everything made is still there, and once per item made.
  std::vector<std::vector<std::string>> servedOver;
  // Takes a snapshot of the tree at each call, to see how far the taking back has gone.
  options.whileTakingBack = [&] { servedOver.push_back(TreeOf(dir_ / "out")); };
  // A stopped unpacking returns false rather than throwing.
  EXPECT_FALSE(archive.ExtractAll(dir_ / "out" / "year", options));
  EXPECT_EQ(reportsOfBig, 2) << "the unpacking went on after the stop request";
  // "out" stays because it existed before the unpacking; only mine.txt is left inside it.
  EXPECT_EQ(TreeOf(dir_ / "out"), (std::vector<std::string>{"mine.txt"}));
  // Three files and the folders year, data and deeper; the half-written
  // entry went at once, the other five items were still there.
  ASSERT_EQ(servedOver.size(), 6u);
  // The five are installer.exe, small.txt and the folders year, data and deeper; the half-written
  // big.bin is already gone.
  EXPECT_EQ(servedOver.front().size(), 1u + 5u);
  // Cleared so the later runs add no snapshots.
  options.whileTakingBack = nullptr;

  // Asked before the first entry: nothing is made at all.
  stop = true;
  // With stop already true, ExtractAll returns false before it makes even the "new" folder.
  EXPECT_FALSE(archive.ExtractAll(dir_ / "new" / "year", options));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "new"));

  stop = false;
  options.progress = nullptr;
  // The same archive object unpacks again, and with no stop asked for it reaches after.txt.
  EXPECT_TRUE(archive.ExtractAll(dir_ / "out", options));
  EXPECT_EQ(ReadFile(dir_ / "out" / "after.txt"), "never written");
}

TEST_F(ZipArchiveTest, AStopRequestCanHandWhatItMadeToTheCallerInTheOrderToRemoveIt) {
  std::filesystem::create_directories(dir_ / "out");
  std::ofstream(dir_ / "out" / "mine.txt") << "kept";
  auto archive = ZipArchive::OpenMemory(WriteZip({{"installer.exe", "MZ engine", true},
                                                 {"data/deeper/small.txt", "s", true},
                                                 {"data/last.txt", "l", true},
                                                 {"after.txt", "never written", true}}));
  ZipExtractOptions options;
  bool stop = false;
  options.progress = [&](const ZipEntry& e, std::uint64_t) {
    // last.txt is the third entry, so the stop comes before after.txt is reached.
    if (e.name == "data/last.txt") stop = true;
  };
  options.stopRequested = [&] { return stop; };
  int served = 0;
  options.whileTakingBack = [&] { ++served; };
  std::vector<std::filesystem::path> handed;
  // With handOverOnStop set, the items made are handed to the caller instead of being removed;
  // only the entry cut short is removed.
  options.handOverOnStop = &handed;
  EXPECT_FALSE(archive.ExtractAll(dir_ / "out" / "year", options));
  // Nothing was removed but the entry the stop cut short.
  EXPECT_EQ(served, 0);
  EXPECT_EQ(TreeOf(dir_ / "out"), (std::vector<std::string>{"mine.txt", "year", "year/data", "year/data/deeper",
                                                           "year/data/deeper/small.txt", "year/installer.exe"}));
  const auto year = dir_ / "out" / "year";
  // The order is the reverse of creation: the cut-short entry first, then the other files newest
  // first, then the folders innermost first, with year last.
  EXPECT_EQ(handed, (std::vector<std::filesystem::path>{year / "data" / "last.txt", year / "data" / "deeper" / "small.txt",
                                                        year / "installer.exe", year / "data" / "deeper",
                                                        year / "data", year}));
  // Removed in that order, each folder is empty by its turn.
  for (const auto& path : handed) EXPECT_TRUE(std::filesystem::remove(path) || path == year / "data" / "last.txt");
  EXPECT_EQ(TreeOf(dir_ / "out"), (std::vector<std::string>{"mine.txt"}));
}

TEST_F(ZipArchiveTest, TooLittleFreeSpaceFailsBeforeAnyEntryIsWritten) {
  // 600 + 400 = 1000 bytes unpacked; the "d/" folder entry adds nothing.
  auto archive = ZipArchive::OpenMemory(WriteZip({{"a.txt", std::string(600, 'a'), true},
                                                 {"d/", "", false},
                                                 {"d/b.txt", std::string(400, 'b'), true}}));
  ASSERT_EQ(archive.UnpackedSize(), 1000u);
  std::filesystem::path askedFor;
  ZipExtractOptions options;
  // The stub records which folder it was asked about and answers 999, one byte short of the 1000
  // needed.
  options.freeSpace = [&](const std::filesystem::path& folder) -> std::optional<std::uint64_t> {
    askedFor = folder;
    return 999;
  };
  try {
    archive.ExtractAll(dir_ / "out", options);
    ADD_FAILURE() << "unpacked into too little space";
  } catch (const ZipError& e) {
    // An archive opened from memory is named "(memory)" in the message.
    EXPECT_STREQ(e.what(),
                 ("Nincs elég szabad hely a(z) \"(memory)\" kicsomagolásához: a tartalma 1000 bájt, a(z) \"" +
                  text::Utf16ToUtf8((dir_ / "out").u16string()) + "\" meghajtóján csak 999 bájt szabad.")
                     .c_str());
  }
  // The question is asked for "out" before it exists, and the refusal comes before anything is
  // made, so "out" is still absent afterwards.
  EXPECT_EQ(askedFor, dir_ / "out");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out"));

  // Room enough, or a drive whose free space cannot be told: it unpacks.
  for (const std::optional<std::uint64_t> free : {std::optional<std::uint64_t>(1000), std::optional<std::uint64_t>()}) {
    options.freeSpace = [free](const std::filesystem::path&) { return free; };
    EXPECT_TRUE(archive.ExtractAll(dir_ / "out", options));
    EXPECT_EQ(ReadFile(dir_ / "out" / "d" / "b.txt"), std::string(400, 'b'));
  }
}

// The same on a real drive of 1 MiB, mounted for the test run: the
// system's free space, asked for a folder still to be made on it.
TEST_F(ZipArchiveTest, AnArchiveLargerThanItsDriveIsRefusedByTheDrivesOwnFreeSpace) {
  // Without the environment variable, or with no folder at that path, the test is skipped rather
  // than failed.
  const char* small = std::getenv("KV_SMALL_DRIVE");
  if (small == nullptr || !std::filesystem::is_directory(small))
    GTEST_SKIP() << "no small drive for this run (testkit/small-drive.sh mounts one as root)";
  const std::filesystem::path target = std::filesystem::path(small) / "year" / "package";
  // SystemFreeSpace must answer for a path whose folders do not exist yet.
  const std::optional<std::uint64_t> free = SystemFreeSpace(target);
  ASSERT_TRUE(free.has_value());
  // 2 << 20 is 2 MiB; a drive that reports more than that is not the small one.
  ASSERT_LT(*free, 2u << 20) << small << " is no small drive";
  auto archive = ZipArchive::OpenMemory(WriteZip({{"installer.exe", "MZ", true}, {"big.bin", std::string(3 << 20, 'b'), true}}));
  try {
    archive.ExtractAll(target, ZipExtractOptions{});
    ADD_FAILURE() << "unpacked 3 MiB onto a drive of 1 MiB";
  } catch (const ZipError& e) {
    EXPECT_NE(std::string(e.what()).find("Nincs elég szabad hely"), std::string::npos) << e.what();
  }
  // Even "year" was not made, so the refusal came before any folder was created.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(small) / "year"));
}

// SafeEntryPath returns the name split into parts, or an empty list when it refuses the name.
// Refused names include parent steps, absolute paths, drive letters, streams, device names with or
// without an extension in any folder, parts ending in a dot or a blank, and empty names.
TEST(ZipEntryPathTest, NamesThatLeaveTheDestinationAreRefused) {
  struct Case {
    const char* name;
    std::vector<std::string> parts;
  } cases[] = {
      {"a/b.txt", {"a", "b.txt"}},
      {"a\\b.txt", {"a", "b.txt"}},
      {"./a//b.txt", {"a", "b.txt"}},
      {"../evil.exe", {}},
      {"a/../../evil.exe", {}},
      {"a\\..\\evil.exe", {}},
      {"/etc/passwd", {}},
      {"\\Windows\\evil.dll", {}},
      {"C:\\evil.exe", {}},
      {"C:evil.exe", {}},
      {"a/.../b", {}},
      {"a/.. /b", {}},
      {"file.txt:stream", {}},
      {"nul.txt", {}},
      {"sub/com1.log", {}},
      {"CON/a.txt", {}},
      {"a/aux", {}},
      {"LPT\xC2\xB9.txt", {}},
      {"a./b", {}},
      {"", {}},
      {"./", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeEntryPath(c.name), c.parts) << c.name;
}

TEST_F(ZipArchiveTest, AnEntryEscapingTheFolderStopsTheUnpackingAndWritesNothingOutside) {
  auto archive = ZipArchive::OpenMemory(WriteZip({{"ok.txt", "fine", true}, {"../escaped.txt", "bad", true}}));
  // "ok.txt" comes first; the test only requires that nothing lands outside "out".
  EXPECT_THROW(archive.ExtractAll(dir_ / "out"), ZipError);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "escaped.txt"));
}

TEST_F(ZipArchiveTest, ADeviceNameAnywhereInTheArchiveStopsTheUnpackingBeforeAnyFileIsWritten) {
  for (const char* bad : {"nul.txt", "sub/com1.log"}) {
    // The device name sits in the second entry, behind an ordinary one.
    auto archive = ZipArchive::OpenMemory(WriteZip({{"installer.exe", "MZ", true}, {bad, "bytes", true}}));
    try {
      archive.ExtractAll(dir_ / "out");
      ADD_FAILURE() << bad << " was unpacked";
    } catch (const ZipError& e) {
      EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    }
    // installer.exe comes first and is still not written, so every name is checked before any
    // entry is unpacked.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out" / "installer.exe")) << bad;
  }
}

TEST_F(ZipArchiveTest, DamagedArchivesThrowAndLeaveNoHalfFile) {
  std::string good = WriteZip({{"a.bin", std::string(5000, 'q'), true}});
  // A flipped byte in the compressed data: the CRC (or inflate) fails.
  std::string corrupt = good;
  // A ZIP local header has 30 fixed bytes, followed here by the 5-byte name "a.bin", so this flips
  // the fourth byte of the compressed data.
  corrupt[30 + 5 + 3] ^= 0x55;
  auto archive = ZipArchive::OpenMemory(corrupt);
  EXPECT_THROW(archive.ExtractAll(dir_ / "out"), ZipError);
  // The failed entry leaves no partial a.bin behind.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out" / "a.bin"));

  EXPECT_THROW(ZipArchive::OpenMemory("not a zip at all, just text"), ZipError);
  // The end-of-central-directory record is 22 bytes without a comment, so cutting 30 bytes damages
  // it and opening fails.
  EXPECT_THROW(ZipArchive::OpenMemory(good.substr(0, good.size() - 30)), ZipError);
  EXPECT_THROW(ZipArchive::OpenFile(dir_ / "missing.zip"), ZipError);
}

TEST_F(ZipArchiveTest, SizesBeyondTheLimitsAreRefused) {
  std::string zip = WriteZip({{"a.bin", std::string(4096, 'a'), true}});
  ZipLimits small;
  small.maxEntrySize = 1000;
  // The declared sizes are checked at open: 4096 is over both the 1000-byte entry limit and the
  // 1000-byte total limit.
  EXPECT_THROW(ZipArchive::OpenMemory(zip, small), ZipError);
  ZipLimits total;
  total.maxTotalSize = 1000;
  EXPECT_THROW(ZipArchive::OpenMemory(zip, total), ZipError);
  EXPECT_NO_THROW(ZipArchive::OpenMemory(zip));
}

TEST_F(ZipArchiveTest, AnEntryInflatingBeyondItsDeclaredSizeIsRefused) {
  std::string zip = WriteZip({{"a.bin", std::string(4096, 'a'), true}});
  // Declare 100 bytes uncompressed in the central directory.
  auto cd = zip.find(std::string("\x50\x4b\x01\x02", 4));
  zip[cd + 24] = 100;
  zip[cd + 25] = 0;
  auto archive = ZipArchive::OpenMemory(zip);
  // Opening succeeds because 100 bytes is within the limits; the error comes when inflating goes
  // past the declared size.
  EXPECT_THROW(archive.ReadEntry(0), ZipError);
}

}  // namespace
}  // namespace kv::zip
