// The ZIP reader against archives written here with zlib: stored and Deflate
// entries, code page 437 and UTF-8 names, damaged data and names that try to
// leave the destination folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "TextEncoding.h"
#include "ZipArchive.h"
#include "ZipArchiveWriter.h"

namespace kv::zip {
namespace {

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ZipArchiveTest : public ::testing::Test {
 protected:
  testkit::ScratchFolder scratch_{"kvzip"};
  const std::filesystem::path dir_ = scratch_.Path();
};

TEST_F(ZipArchiveTest, UnpacksStoredAndDeflateEntriesIntoSubFolders) {
  std::string big(200000, 'x');
  for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
  const std::string zip = WriteZip({{"installer.exe", "MZ engine", false},
                                   {"data/", "", false},
                                   {"data/big.bin", big, true},
                                   {"sub\\win.txt", "backslash", true}});
  std::filesystem::path zipPath = dir_ / "p.zip";
  std::ofstream(zipPath, std::ios::binary) << zip;
  auto archive = ZipArchive::OpenFile(zipPath);
  ASSERT_EQ(archive.Entries().size(), 4u);
  EXPECT_TRUE(archive.Entries()[1].isDirectory);

  std::vector<std::pair<std::string, std::uint64_t>> seen;
  archive.ExtractAll(dir_ / "out" / "deep", [&](const ZipEntry& e, std::uint64_t pos) { seen.emplace_back(e.name, pos); });
  EXPECT_EQ(ReadFile(dir_ / "out" / "deep" / "installer.exe"), "MZ engine");
  EXPECT_EQ(ReadFile(dir_ / "out" / "deep" / "data" / "big.bin"), big);
  EXPECT_EQ(ReadFile(dir_ / "out" / "deep" / "sub" / "win.txt"), "backslash");
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().second, 9u);  // the last report of an entry is its full size
  std::uint64_t lastBig = 0;
  for (auto& [name, pos] : seen)
    if (name == "data/big.bin") lastBig = pos;
  EXPECT_EQ(lastBig, big.size());
}

TEST_F(ZipArchiveTest, ExistingFilesAreReplaced) {
  std::filesystem::create_directories(dir_ / "out");
  std::ofstream(dir_ / "out" / "a.txt") << "old and longer content";
  auto archive = ZipArchive::OpenMemory(WriteZip({{"a.txt", "new", true}}));
  archive.ExtractAll(dir_ / "out");
  EXPECT_EQ(ReadFile(dir_ / "out" / "a.txt"), "new");
}

TEST_F(ZipArchiveTest, NamesAreCp437UnlessTheUtf8FlagIsSet) {
  auto archive = ZipArchive::OpenMemory(WriteZip({{"\x81" "gy.txt", "1", true},  // 0x81 is u-umlaut in CP437
                                                 {"\xC3\xA1rv\xC3\xADz.txt", "2", true, true}}));
  EXPECT_EQ(archive.Entries()[0].name, "\xC3\xBCgy.txt");
  EXPECT_EQ(archive.Entries()[1].name, "árvíz.txt");
  archive.ExtractAll(dir_ / "out");
  EXPECT_EQ(ReadFile(dir_ / "out" / std::filesystem::path(text::Utf8ToUtf16("árvíz.txt"))), "2");
}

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
  EXPECT_THROW(archive.ExtractAll(dir_ / "out"), ZipError);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "escaped.txt"));
}

TEST_F(ZipArchiveTest, ADeviceNameAnywhereInTheArchiveStopsTheUnpackingBeforeAnyFileIsWritten) {
  for (const char* bad : {"nul.txt", "sub/com1.log"}) {
    auto archive = ZipArchive::OpenMemory(WriteZip({{"installer.exe", "MZ", true}, {bad, "bytes", true}}));
    try {
      archive.ExtractAll(dir_ / "out");
      ADD_FAILURE() << bad << " was unpacked";
    } catch (const ZipError& e) {
      EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out" / "installer.exe")) << bad;
  }
}

TEST_F(ZipArchiveTest, DamagedArchivesThrowAndLeaveNoHalfFile) {
  std::string good = WriteZip({{"a.bin", std::string(5000, 'q'), true}});
  // A flipped byte in the compressed data: the CRC (or inflate) fails.
  std::string corrupt = good;
  corrupt[30 + 5 + 3] ^= 0x55;
  auto archive = ZipArchive::OpenMemory(corrupt);
  EXPECT_THROW(archive.ExtractAll(dir_ / "out"), ZipError);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out" / "a.bin"));

  EXPECT_THROW(ZipArchive::OpenMemory("not a zip at all, just text"), ZipError);
  EXPECT_THROW(ZipArchive::OpenMemory(good.substr(0, good.size() - 30)), ZipError);
  EXPECT_THROW(ZipArchive::OpenFile(dir_ / "missing.zip"), ZipError);
}

TEST_F(ZipArchiveTest, SizesBeyondTheLimitsAreRefused) {
  std::string zip = WriteZip({{"a.bin", std::string(4096, 'a'), true}});
  ZipLimits small;
  small.maxEntrySize = 1000;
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
  EXPECT_THROW(archive.ReadEntry(0), ZipError);
}

}  // namespace
}  // namespace kv::zip
