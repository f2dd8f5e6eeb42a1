// The archive format read from archives put together byte by byte here, so
// that the reader and the test kit's writer cannot share a misreading.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BackupTestSupport.h"

namespace kv::installer::test {
namespace {

using ::testing::ElementsAre;

// 2024-06-07 10:22:04 as a DOS date and time.
constexpr int32_t kStoredTime = (((2024 - 1980) << 9 | 6 << 5 | 7) << 16) | (10 << 11 | 22 << 5 | 2);

class BackupFormat : public ::testing::Test {
 protected:
  // Writes the hand-built bytes into the temp folder and returns the full path; the default name
  // data1.dat is the one a continuation volume's name is derived from, as with data1.010 below.
  std::string Archive(const Bytes& bytes, const std::string& name = "data1.dat") {
    const std::string path = dir / name;
    WriteFile(path, bytes.str());
    return path;
  }

  // Declared before log, so it is already built when log{dir} is initialised; the log reports
  // paths relative to this folder.
  TempFolder dir;
  TBackupFile backup;
  EventLog log{dir};
};

TEST_F(BackupFormat, ReadsHeaderEmptyEntryZlibAndStoredBlocksAndSkipsTheFileList) {
  const std::string target = dir / "out\\a.txt";
  Bytes b;
  // The header's text is followed by two Int32s; the 10 is the total used for percentages: after
  // "hello" 5 of 10 bytes gives 50.
  b.Text("Kelvora 2025").I32(10).I32(7);
  b.I32(-5);  // an empty entry: the next Int32 is the next entry's name length
  // An entry is a name, a DOS time, the signature, blocks, then an Int32 0 that ends the blocks.
  b.Text(target).I32(kStoredTime).Signature().ZlibBlock("hello").StoredBlock("world").I32(0);
  // The upper-case FILE:LIST entry is skipped: it gets no restore event, nothing is written, and
  // its time never reaches the handler.
  b.Text("FILE:LIST").I32(0).Signature().StoredBlock("a.txt\r\n").I32(0);
  // A name length of 0 ends the archive.
  b.I32(0);
  const std::string archive = Archive(b);
  log.Bind(backup);

  EXPECT_TRUE(backup.Restore(archive, ""));

  EXPECT_EQ(ReadFile(target), "helloworld");
  EXPECT_EQ(DefaultBackupFileSystem().FileAge(target), kStoredTime);
  // One progress event per block (50, then 100), another at the end of the data, the restored size
  // of 10, then the run's final call with no file.
  EXPECT_THAT(log.lines, ElementsAre("restore out\\a.txt yes", "progress out\\a.txt 50",
                                     "progress out\\a.txt 100", "progress out\\a.txt 100",
                                     "restored out\\a.txt 10", "progress - 100"));
  EXPECT_THAT(log.times, ElementsAre(kStoredTime));
  // Only a.txt remains: no list file and no second name is left behind.
  EXPECT_THAT(FolderListing(dir / "out"), ElementsAre("a.txt"));
}

TEST_F(BackupFormat, NothingAfterTheEndEntryIsRead) {
  Bytes b;
  // The first entry's name length is 0, so the raw bytes after it are never parsed.
  b.Text("").I32(0).I32(0).I32(0).Raw("garbage that is never looked at");
  log.Bind(backup);
  EXPECT_TRUE(backup.Restore(Archive(b), ""));
  EXPECT_THAT(log.lines, ElementsAre("progress - 100"));
}

// Blocks end at once, yet the file is created and dated; with a total of 0 its only progress is
// 100.
TEST_F(BackupFormat, EmptyFileIsCreatedDatedAndReportedWithOneProgress) {
  const std::string target = dir / "empty.txt";
  Bytes b;
  b.Text("t").I32(0).I32(0);
  b.Text(target).I32(kStoredTime).Signature().I32(0);
  b.I32(0);
  log.Bind(backup);

  EXPECT_TRUE(backup.Restore(Archive(b), ""));

  EXPECT_TRUE(FileExists(target));
  EXPECT_EQ(ReadFile(target), "");
  EXPECT_EQ(DefaultBackupFileSystem().FileAge(target), kStoredTime);
  EXPECT_THAT(log.lines, ElementsAre("restore empty.txt yes", "progress empty.txt 100",
                                     "restored empty.txt 0", "progress - 100"));
}

TEST_F(BackupFormat, ContinuationVolumeIsNamedByTheEntrysThreeDigits) {
  const std::string target = dir / "big.txt";
  const std::string next = dir / "data1.010";
  Bytes first;
  // A total of 6: "abc" gives 3 of 6, so 50, once for the block and once for the end of this part.
  first.Text("t").I32(6).I32(0);
  first.Text(target).I32(kStoredTime).Signature().StoredBlock("abc").I32(0);
  // No Int32 follows this name: the last three digits replace data1.dat's extension, so the reader
  // opens data1.010 and reports disk 10.
  first.Text("NEXT:DISK010");
  Bytes second;
  // The continuation volume has no header or entry name; it starts at the signature of the
  // interrupted data, and "def" brings the file to 6 of 6.
  second.Signature().ZlibBlock("def").I32(0);
  second.I32(0);
  WriteFile(next, second.str());
  log.Bind(backup);

  EXPECT_TRUE(backup.Restore(Archive(first), ""));

  EXPECT_EQ(ReadFile(target), "abcdef");
  EXPECT_THAT(log.lines,
              ElementsAre("restore big.txt yes", "progress big.txt 50", "progress big.txt 50",
                          "restored big.txt 3", "disk 10", "progress big.txt 100",
                          "progress big.txt 100", "restored big.txt 6", "progress - 100"));
}

TEST_F(BackupFormat, LowerCaseFileListIsAnOrdinaryFile) {
  const std::string redirected = dir / "list.txt";
  Bytes b;
  b.Text("t").I32(3).I32(0);
  b.Text("file:list").I32(kStoredTime).Signature().StoredBlock("x\r\n").I32(0);
  b.I32(0);
  std::vector<std::string> offered;
  // The handler rewrites the target through the reference, so the lower-case entry is written to
  // list.txt with its line break intact.
  backup.OnRestoreFile = [&](TBackupFile&, std::string& file, int32_t, bool&) {
    offered.push_back(file);
    file = redirected;
  };

  EXPECT_TRUE(backup.Restore(Archive(b), ""));

  EXPECT_THAT(offered, ElementsAre("file:list"));
  EXPECT_EQ(ReadFile(redirected), "x\r\n");
}

TEST_F(BackupFormat, StoredNamesAreCodePage1250) {
  const std::string folder = dir / "\xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91";  // Árvíztűrő in UTF-8
  Bytes b;
  b.Text("t").I32(1).I32(0);
  // The stored name uses single-byte code page 1250 characters; the file must land in the UTF-8
  // folder named above and the log must show that name.
  b.Text(dir.Path() + "\\\xC1rv\xEDzt\xFBr\xF5\\f.txt").I32(kStoredTime).Signature().StoredBlock("1").I32(0);
  b.I32(0);
  log.Bind(backup);

  EXPECT_TRUE(backup.Restore(Archive(b), ""));

  EXPECT_EQ(ReadFile(folder + "\\f.txt"), "1");
  EXPECT_EQ(log.lines.front(), "restore \xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91\\f.txt yes");
}

TEST_F(BackupFormat, SourceStreamIsReadInPlaceOfAFileAndLeftOpen) {
  const std::string target = dir / "s.txt";
  Bytes b;
  b.Text("t").I32(2).I32(0);
  b.Text(target).I32(kStoredTime).Signature().ZlibBlock("ok").I32(0);
  b.I32(0);
  // "tail" follows the end entry, so a reader that stops there leaves it unread in the stream.
  std::stringstream source(b.str() + "tail");
  backup.AttachSourceStream(&source);

  EXPECT_TRUE(backup.Restore(TBackupFile::kStreamArchiveName, ""));

  EXPECT_EQ(ReadFile(target), "ok");
  std::string rest;
  source >> rest;
  EXPECT_EQ(rest, "tail");
}

// The stream name with nothing attached throws rather than returning false; the handler checks the
// text and rethrows so EXPECT_THROW can check the type.
TEST_F(BackupFormat, StreamNameWithoutAnAttachedStreamCannotBeRead) {
  EXPECT_THROW(
      {
        try {
          backup.Restore(TBackupFile::kStreamArchiveName, "");
        } catch (const BackupArchiveError& e) {
          EXPECT_STREQ(e.what(), "Cannot read archive");
          throw;
        }
      },
      BackupArchiveError);
}

}  // namespace
}  // namespace kv::installer::test
