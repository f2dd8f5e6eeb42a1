/*
 * Checks the exact bytes of each status block: progress, insufficient free space, other error and
 * locked files. Blocks whose text fits the code page are single-byte with CRLF lines, and a block
 * with any letter outside it is written wholly in UTF-8 after a byte order mark. SpaceBlock builds
 * the expected insufficient-space text by hand so the tests can vary only the drive and the two
 * megabyte figures.
 */
#include "InstallStatusFile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <string>

namespace kv::installer::status {
namespace {

// CP1250 bytes of the accented letters the blocks use.
constexpr char kE[] = "\xE9";      // é
constexpr char kUe[] = "\xFC";     // ü
constexpr char kOacute[] = "\xF3"; // ó
constexpr char kA[] = "\xE1";      // á

// Builds the expected insufficient-space bytes, including the empty line right after
// errorMessage.begin. Callers pass the drive already upper-cased, as the block is expected to
// print it.
std::string SpaceBlock(const std::string& drive, const std::string& required, const std::string& free) {
  return std::string("errorKind=insufficientFreeSpace\r\n") + "installStatus=ERROR\r\n" +
         "errorMessage.begin\r\n" + "\r\n" + "Nincs el" + kE + "g hely a(z) " + drive + " meghajt" + kOacute +
         "n.\r\n" + "A sz" + kUe + "ks" + kE + "ges szabad ter" + kUe + "let: " + required + " MB\r\n" +
         "A rendelkez" + kE + "sre " + kA + "ll" + kOacute + " szabad ter" + kUe + "let: " + free + " MB\r\n" +
         "errorMessage.end\r\n";
}

// Numbers are written unchanged with no clamping: a position above the maximum, 214 over 200,
// stays 214.
TEST(InstallStatusFile, ProgressBlockWritesBothNumbersAsTheyAre) {
  EXPECT_EQ(ProgressBlock(300, 150), "progressBarMax=300\r\nprogressBarPos=150\r\n");
  EXPECT_EQ(ProgressBlock(100, 0), "progressBarMax=100\r\nprogressBarPos=0\r\n");
  EXPECT_EQ(ProgressBlock(200, 214), "progressBarMax=200\r\nprogressBarPos=214\r\n");
}

TEST(InstallStatusFile, InsufficientSpaceBlockIsCp1250WithMegabyteFigures) {
  struct Case {
    const char* drive;
    std::int64_t required, free;
    const char* requiredText;
    const char* freeText;
  };
  // Figures are bytes / 1048576 with two decimals. 2147483648 gives 2048.00, and adding 524288
  // gives 2048.50. 131072 is 0.125, which becomes 0.13. 5242 is about 0.005 yet gives 0.00, and
  // 1048575 gives 1.00. 123456789012 is about 117737.568, so 117737.57.
  const Case cases[] = {
      {"d", 2147483648LL, 2147483648LL + 524288, "2048.00", "2048.50"},
      {"C", 0, 1048576, "0.00", "1.00"},
      {"e", 131072, 5242, "0.13", "0.00"},  // 0.125 rounds half away from zero
      {"F", 123456789012LL, 1048575, "117737.57", "1.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drive);
    EXPECT_EQ(InsufficientSpaceBlock(c.drive, c.required, c.free),
              SpaceBlock(std::string(1, static_cast<char>(std::toupper(c.drive[0]))), c.requiredText, c.freeText));
  }
}

TEST(InstallStatusFile, MegabyteFiguresUseAPointWhateverTheProcessLocale) {
  // A locale with a decimal comma must not leak into the file.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  const std::string saved = previous ? previous : "C";
  const bool switched = std::setlocale(LC_ALL, "hu_HU.UTF-8") || std::setlocale(LC_ALL, "de_DE.UTF-8") ||
                        std::setlocale(LC_ALL, "Hungarian_Hungary.1250");
  // 3 * 1048576 + 524288 bytes is 3.5 MiB and 1048576 / 4 is 0.25 MiB, so the expected figures are
  // 3.50 and 0.25.
  const std::string block = InsufficientSpaceBlock("D", 3 * 1048576 + 524288, 1048576 / 4);
  std::setlocale(LC_ALL, saved.c_str());
  // If none of the locales exists, the test still runs under the current locale and only logs that
  // fact.
  if (!switched) GTEST_LOG_(INFO) << "no decimal-comma locale on this machine";
  EXPECT_EQ(block, SpaceBlock("D", "3.50", "0.25"));
}

// CRLF, LF and a lone CR each become one CRLF. A trailing break therefore leaves an empty last
// line, and an empty message still yields one empty line.
TEST(InstallStatusFile, OtherErrorBlockPutsEachMessageLineOnItsOwnLine) {
  struct Case {
    const char* name;
    std::string message;
    std::string body;
  };
  const Case cases[] = {
      {"one line", "Hiba!", "Hiba!\r\n"},
      {"CR LF", "first\r\nsecond", "first\r\nsecond\r\n"},
      {"LF", "first\nsecond", "first\r\nsecond\r\n"},
      {"lone CR", "first\rsecond", "first\r\nsecond\r\n"},
      {"trailing break", "first\r\n", "first\r\n\r\n"},
      {"empty", "", "\r\n"},
      {"accents", "Az elt\xC3\xA1vol\xC3\xADt\xC3\xA1s nem lehets\xC3\xA9ges!",
       "Az elt\xE1vol\xEDt\xE1s nem lehets\xE9ges!\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OtherErrorBlock(c.message),
              "errorKind=otherError\r\ninstallStatus=ERROR\r\nerrorMessage.begin\r\n" + c.body + "errorMessage.end\r\n");
  }
}

TEST(InstallStatusFile, ABlockWithALetterTheCodePageLacksIsUtf8AfterAByteOrderMark) {
  // The system's reason on a Cyrillic or Greek Windows, and a path of such a
  // user: the whole file goes to UTF-8 so that no letter becomes "?"; a
  // block the code page holds stays in it for the readers that expect it.
  const std::string cyrillic = "\xD0\x94\xD0\xBE\xD1\x81\xD1\x82\xD1\x83\xD0\xBF \xD0\xB7\xD0\xB0\xD0\xBF\xD1\x80\xD0\xB5\xD1\x89\xD0\xB5\xD0\xBD";  // Доступ запрещен
  const std::string greek = "\xCE\xA9m\xC3\xA9ga";  // Ωméga
  // One letter outside the code page switches the whole block, including its code-page letters, to
  // UTF-8 after a byte order mark.
  EXPECT_EQ(OtherErrorBlock("A f\xC3\xA1jl nem \xC3\xADrhat\xC3\xB3 (" + cyrillic + ")"),
            "\xEF\xBB\xBF" "errorKind=otherError\r\ninstallStatus=ERROR\r\nerrorMessage.begin\r\n"
            "A f\xC3\xA1jl nem \xC3\xADrhat\xC3\xB3 (" + cyrillic + ")\r\nerrorMessage.end\r\n");
  EXPECT_EQ(LockedFilesBlock({"c:\\kelvora.win\\2025\\" + greek + ".dll"}),
            "\xEF\xBB\xBF" "errorKind=lockedFiles\r\ninstallStatus=ERROR\r\nlockedFiles.begin\r\n"
            "c:\\kelvora.win\\2025\\" + greek + ".dll\r\nlockedFiles.end\r\n");
  // A message whose letters all fit the code page keeps the block without a byte order mark, so
  // its text starts with "err".
  EXPECT_EQ(OtherErrorBlock("\xC5\x91r").substr(0, 3), "err");  // ő is in the code page
}

// Each path gets its own line, converted to the code page. An empty list still writes the begin
// and end markers.
TEST(InstallStatusFile, LockedFilesBlockListsEveryPath) {
  EXPECT_EQ(LockedFilesBlock({"c:\\kelvora.win\\2025\\velt2025.exe", "c:\\kelvora.win\\2025\\\xC5\x91r.dll"}),
            "errorKind=lockedFiles\r\ninstallStatus=ERROR\r\nlockedFiles.begin\r\n"
            "c:\\kelvora.win\\2025\\velt2025.exe\r\n"
            "c:\\kelvora.win\\2025\\\xF5r.dll\r\n"
            "lockedFiles.end\r\n");
  EXPECT_EQ(LockedFilesBlock({}),
            "errorKind=lockedFiles\r\ninstallStatus=ERROR\r\nlockedFiles.begin\r\nlockedFiles.end\r\n");
}

}  // namespace
}  // namespace kv::installer::status
