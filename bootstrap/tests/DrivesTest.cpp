// The offered drives, the start choice and the drive report.
#include <gtest/gtest.h>

#include "Drives.h"
#include "FakeBootstrap.h"

namespace kv::bootstrap {
namespace {

// One row: the program's path, the remembered drive and the letter expected to be chosen.
struct DrivesCase {
  const char* programPath;
  const char* lastDrive;
  const char* chosen;
};

TEST(DrivesTest, TheProgramsDriveThenTheRememberedDriveIsChosen) {
  // An offered remembered drive wins over the program's drive; one not offered or not a letter is
  // ignored, and a program on E, which is not offered, falls back to C.
  const DrivesCase cases[] = {
      {"D:\\Letöltések\\installKelvora.exe", "", "D"},
      {"D:\\Letöltések\\installKelvora.exe", "z", "Z"},
      {"D:\\Letöltések\\installKelvora.exe", "Q", "D"},   // not offered
      {"D:\\Letöltések\\installKelvora.exe", "1X", "D"},  // not a letter
      {"E:\\installKelvora.exe", "", "C"},                // removable, not offered
      {"\\\\zerver\\share\\installKelvora.exe", "", "Z"},
  };
  for (const auto& c : cases) {
    TBootstrapState s;
    std::string noLog;
    testing::FakeUi ui(noLog);
    // This form takes the fixed and the network letters as given lists, then the program path and
    // the remembered drive.
    listFixedOrNetworkDriveLetters(s, ui, {"C:", "D:"}, {"Z:"}, c.programPath, c.lastDrive);
    ASSERT_EQ(s.drives.count(), 3);
    // Each item is two blanks, the letter, a colon and a backslash.
    EXPECT_EQ(s.drives.at(0), "  C:\\");
    EXPECT_EQ(s.drives.at(2), "  Z:\\");
    auto captions = refreshDriveComboText(s);
    EXPECT_EQ(s.fKelvoraWinDrive, c.chosen) << c.programPath << " " << c.lastDrive;
    EXPECT_EQ(captions.driveComboText, std::string(c.chosen) + ":\\");
    EXPECT_EQ(captions.desc, "A Kelvora ügyviteli rendszer telepítése az alábbi mappába:   " + std::string(c.chosen) +
                                 ":\\KELVORA.WIN");
    EXPECT_EQ(s.fNetworkDriveLetters, TStrings{"Z"});
  }
}

TEST(DrivesTest, TheListIsLoggedAndNeverEmpty) {
  TBootstrapState s;
  std::string noLog;
  testing::FakeUi ui(noLog);
  // With no drives at all C is still offered, and both type headings are logged.
  listFixedOrNetworkDriveLetters(s, ui, {}, {}, "X:\\a.exe", "");
  ASSERT_EQ(s.drives.count(), 1);
  EXPECT_EQ(s.drives.at(0), "  C:\\");
  EXPECT_TRUE(ui.logged("ListDrivesOfType - DRIVE_FIXED :\r\n"));
  EXPECT_TRUE(ui.logged("ListDrivesOfType - DRIVE_REMOTE :\r\n"));

  TBootstrapState dup;
  // Letters in either case and a blank entry collapse to the single drive C.
  listFixedOrNetworkDriveLetters(dup, ui, {"c:", "C:", " "}, {}, "C:\\a.exe", "");
  EXPECT_EQ(dup.drives.count(), 1);
}

TEST(DrivesTest, RememberedLetterIsTheFirstCharacterWhenALetter) {
  // The value is trimmed and its first character upper-cased; a digit or an accented letter yields
  // empty.
  EXPECT_EQ(driveLetterOf(" z:\\KELVORA.WIN"), "Z");
  EXPECT_EQ(driveLetterOf("1X"), "");
  EXPECT_EQ(driveLetterOf(""), "");
  EXPECT_EQ(driveLetterOf("Árvíz"), "");
}

TEST(DrivesTest, ReportNamesEachDriveWithItsType) {
  // The numbers are Windows drive types (3 fixed, 4 remote, 5 CD-ROM); an unknown one such as 9
  // gets the "other" name.
  EXPECT_EQ(listDrivesReport({{'C', 3}, {'D', 5}}),
            "ListDrives.begin\r\n     C:\\   (Merevlemez)\r\n     D:\\   (CD/DVD)\r\nListDrives.end");
  EXPECT_EQ(listDrivesReport({}), "ListDrives.begin\r\nListDrives.end");
  EXPECT_EQ(driveTypeName(4), "Hálózati");
  EXPECT_EQ(driveTypeName(9), "Egyéb");
}

TEST(DrivesTest, YearCaptionListsTickedYearsFromTheBottomUp) {
  TYearList years;
  // Years are added top down, but the caption reads the ticked ones bottom up, so 2023 comes first
  // and the unticked 2024 is left out.
  years.add("2025", true);
  years.add("2024", false);
  years.add("2023", true);
  EXPECT_EQ(years.caption(), "2023, 2025");
}

}  // namespace
}  // namespace kv::bootstrap
