// The bootstrapper's reading of install.dat, fed with the engine's own block
// builders so the two sides cannot drift apart.
#include <gtest/gtest.h>

#include "FakeBootstrap.h"
#include "InstallStatusFile.h"
#include "InstallStatusReader.h"
#include "kvBaseNoDbFileFuncs.h"

namespace kv::bootstrap {
namespace {

namespace st = kv::installer::status;

// Read feeds the bytes through the same two steps the bootstrapper uses: statusFileLines splits
// them into lines, and parseProgressInfo reads those lines. Each test can then hand it a whole
// file image made by the engine's own block builder.
TProgressReading Read(const std::string& bytes) { return parseProgressInfo(statusFileLines(bytes)); }

TEST(InstallStatusReaderTest, ProgressBlockIsAUsableReading) {
  // A progress block is usable and is not an error, and its maximum and position come back as
  // written: 300 and 150.
  auto r = Read(st::ProgressBlock(300, 150));
  EXPECT_TRUE(r.usable);
  EXPECT_FALSE(r.isErrorOnInstall);
  EXPECT_EQ(r.progressMax, 300);
  EXPECT_EQ(r.progressPos, 150);

  // A sign is dropped, not refused; a number beyond 32 bits is no reading.
  EXPECT_EQ(Read(st::ProgressBlock(100, -5)).progressPos, 5);
  // A maximum of 5000000000 is above what 32 bits can hold, so the whole reading becomes unusable
  // even though its position of 1 is fine.
  EXPECT_FALSE(Read(st::ProgressBlock(5000000000LL, 1)).usable);
}

TEST(InstallStatusReaderTest, EveryErrorKindIsAnErrorWithItsTexts) {
  // A locked-files block is an error and not a usable progress reading. Its paths come back in the
  // given order, joined with CRLF, and errorMessage stays empty because this kind carries only the
  // file list.
  auto locked = Read(st::LockedFilesBlock({"C:\\KELVORA.WIN\\2024\\velt2024.exe", "C:\\KELVORA.WIN\\2024\\a.dll"}));
  EXPECT_FALSE(locked.usable);
  EXPECT_TRUE(locked.isErrorOnInstall);
  EXPECT_EQ(locked.errorKind, "lockedFiles");
  EXPECT_EQ(locked.lockedFiles, "C:\\KELVORA.WIN\\2024\\velt2024.exe\r\nC:\\KELVORA.WIN\\2024\\a.dll");
  EXPECT_EQ(locked.errorMessage, "");

  // The message has an empty line between its two text lines. The reader keeps the remaining lines
  // in order and joins them with CRLF.
  auto other = Read(st::OtherErrorBlock("Hiba történt:\r\n\r\nÁrvíztűrő tükörfúrógép"));
  EXPECT_TRUE(other.isErrorOnInstall);
  EXPECT_EQ(other.errorKind, "otherError");
  EXPECT_EQ(other.errorMessage, "Hiba történt:\r\nÁrvíztűrő tükörfúrógép");  // blank lines dropped

  // The builder gets a lower-case drive letter and 2*1048576 as its first figure. Only substrings
  // of the message are checked: the letter comes back upper-cased, and that figure shows as "2.00
  // MB", i.e. in units of 1048576 bytes.
  auto space = Read(st::InsufficientSpaceBlock("d", 2 * 1048576, 1048576));
  EXPECT_TRUE(space.isErrorOnInstall);
  EXPECT_EQ(space.errorKind, "insufficientFreeSpace");
  EXPECT_NE(space.errorMessage.find("Nincs elég hely a(z) D meghajtón."), std::string::npos);
  EXPECT_NE(space.errorMessage.find("2.00 MB"), std::string::npos);
}

TEST(InstallStatusReaderTest, EveryLetterOfTheEnginesWordsArrivesWhole) {
  // What a Cyrillic or Greek Windows says: the engine writes such a block in
  // UTF-8 after a byte-order mark, the reader takes it whole; a block the
  // code page holds is still read as code page 1250.
  const std::string cyrillic = "\xD0\x94\xD0\xBE\xD1\x81\xD1\x82\xD1\x83\xD0\xBF \xD0\xB7\xD0\xB0\xD0\xBF\xD1\x80\xD0\xB5\xD1\x89\xD0\xB5\xD0\xBD";
  const std::string greek = "C:\\KELVORA.WIN\\2024\\\xCE\xA9m\xC3\xA9ga.dll";
  const std::string hungarian = "\xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91";  // Árvíztűrő
  // The message mixes accented Latin letters with the Cyrillic part, so it cannot fit in code page
  // 1250 and must travel as marked UTF-8. Exact equality shows that no byte was lost or
  // re-encoded.
  EXPECT_EQ(Read(st::OtherErrorBlock("A f\xC3\xA1jl nem \xC3\xADrhat\xC3\xB3 (" + cyrillic + ")")).errorMessage,
            "A f\xC3\xA1jl nem \xC3\xADrhat\xC3\xB3 (" + cyrillic + ")");
  EXPECT_EQ(Read(st::LockedFilesBlock({greek})).lockedFiles, greek);
  EXPECT_EQ(Read(st::OtherErrorBlock(hungarian)).errorMessage, hungarian);
  // A block that fits code page 1250 starts with the plain bytes of its first key, not with the
  // three-byte UTF-8 mark.
  EXPECT_EQ(st::OtherErrorBlock(hungarian).substr(0, 3), "err");
}

TEST(InstallStatusReaderTest, TheEnginesEventLogGivesItsLastEventAsTheReason) {
  const struct {
    const char* name;
    std::string bytes;
    TStrings events;
  } cases[] = {
      {"code page 1250", "2025.01.02 03:04:05 - Event: WebFileExists start\r\n2025.01.02 03:04:06 - Event: \xE1rv\xEDz\r\n",
       {"WebFileExists start", "\xC3\xA1rv\xC3\xADz"}},
      {"marked UTF-8", "\xEF\xBB\xBF" "2025.01.02 03:04:05 - Event: \xCE\xA9\r\n", {"\xCE\xA9"}},
      {"a text of two lines", "2025.01.02 03:04:05 - Event: first\r\nsecond\r\n\r\n", {"first\r\nsecond"}},
      {"no log", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // engineEvents keeps the text after " - Event: " of each log entry. A line without that prefix
    // continues the previous event with CRLF, and trailing empty lines are dropped. Bytes are
    // decoded as code page 1250 into UTF-8 unless a leading UTF-8 mark is present.
    const TStrings events = engineEvents(c.bytes);
    EXPECT_EQ(events, c.events);
    // Among plain events the reason is the last one. An empty log gives no events and an empty
    // reason.
    EXPECT_EQ(engineFailureFromEvents(events), c.events.empty() ? std::string() : c.events.back());
  }
  // The engine's step markers say what it did, not why it stopped.
  EXPECT_EQ(engineFailureFromEvents({"A lemez megtelt.", "WebFileExists start", "WebFileExists done",
                                     "Download start: http://x/a.dat", "Download done:http://x/a.dat",
                                     "Download header start:", "OnRequestDone done"}),
            "A lemez megtelt.");
  // When every event is a step marker, the reason is empty rather than the last marker.
  EXPECT_EQ(engineFailureFromEvents({"Download start: http://x/", "OnSessionClosed start"}), "");
  // A colon alone does not make an event a step marker, so this text is taken as the reason.
  EXPECT_EQ(engineFailureFromEvents({"Once more: a reason"}), "Once more: a reason");
  // The log's file name is appended to the given folder after a backslash.
  EXPECT_EQ(engineEventLogPath("C:\\Temp"), "C:\\Temp\\kelvora-installer.log");
}

TEST(InstallStatusReaderTest, PartialOrOddFilesAreNoUsableReading) {
  const std::string full = st::ProgressBlock(300, 150);
  // Cut just before the position key, the file holds only the maximum, which is no usable reading.
  EXPECT_FALSE(Read(full.substr(0, full.find("progressBarPos"))).usable);
  EXPECT_FALSE(Read(full.substr(0, full.find("progressBarPos") + 15)).usable);  // "progressBarPos=" without digits
  EXPECT_FALSE(Read("").usable);
  // A bare error status is enough for an install error; no other key is needed.
  EXPECT_TRUE(Read("installStatus=error\r\n").isErrorOnInstall);
  // An explicit OK status next to both numbers still gives a usable reading.
  auto ok = Read("installStatus=OK\r\nprogressBarMax=10\r\nprogressBarPos=3\r\n");
  EXPECT_TRUE(ok.usable);
  // A leading UTF-8 mark, LF-only line ends and a last line with no line end are all accepted.
  EXPECT_TRUE(Read("\xEF\xBB\xBFprogressBarMax=10\nprogressBarPos=3").usable);
}

TEST(InstallStatusReaderTest, BlocksNeedTheirBeginBeforeTheirEnd) {
  // The markers must come in order: with the end before the begin, nothing is found.
  TStrings reversed{"errorMessage.end", "x", "errorMessage.begin"};
  EXPECT_EQ(getLinesBetweenMarkers(reversed, "errorMessage.begin", "errorMessage.end"), "");
  TStrings noEnd{"errorMessage.begin", "x"};
  // A begin with no end also yields an empty text, not everything after the begin.
  EXPECT_EQ(getLinesBetweenMarkers(noEnd, "errorMessage.begin", "errorMessage.end"), "");
  // Markers match regardless of case and surrounding blanks. Inner lines are trimmed, empty ones
  // are skipped, and the rest are joined with CRLF.
  TStrings ok{"errormessage.BEGIN ", "  a  ", "", "b", "errorMessage.end"};
  EXPECT_EQ(getLinesBetweenMarkers(ok, "errorMessage.begin", "errorMessage.end"), "a\r\nb");
}

TEST(InstallStatusReaderTest, AYearFolderIsReadThroughACopy) {
  testing::TempDir dir;
  const std::string year = dir.path() + "2024\\";
  int paused = 0;
  auto sleep = [&](int) { ++paused; };
  // The sleep callback is injected, so the test counts pauses instead of waiting. A missing file
  // gives no reading and, since the count is still 0 afterwards, no pause.
  EXPECT_FALSE(getProgressInfoFromYearFolder(year, sleep).usable);  // no file yet
  testing::writeFile(year + "install.dat", st::ProgressBlock(100, 0));
  // With the file present, the reader copies install.dat to install.pb and reads that copy,
  // pausing once. The copy's bytes equal the original's.
  auto r = getProgressInfoFromYearFolder(year, sleep);
  EXPECT_TRUE(r.usable);
  EXPECT_EQ(r.progressMax, 100);
  EXPECT_EQ(paused, 1);
  EXPECT_EQ(testing::readFile(year + "install.pb"), st::ProgressBlock(100, 0));

  std::string fn, fn2;
  // The folder is trimmed before both file names are appended to it; the year folder already ends
  // in a backslash.
  getProgressInfoFiles(" " + year + " ", fn, fn2);
  EXPECT_EQ(fn, year + "install.dat");
  EXPECT_EQ(fn2, year + "install.pb");
}

}  // namespace
}  // namespace kv::bootstrap
