// The destination dialog's decisions with fixed inputs.
#include "ScratchFolder.h"
#include "SetupDestinationRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "ExtIniFiles.h"

namespace kv::installer {
namespace {

namespace fs = std::filesystem;

TEST(DestinationDialogOptions, TextsLocksAndTheLastFolderNameComeFromTheScript) {
  const testkit::ScratchFolder folder("kv-destination-options");
  const fs::path path = folder / "setup.inf";
  // The script is raw single-byte text with CRLF line ends, and its Path supplies the last folder
  // name that is checked at the end.
  std::ofstream(path, std::ios::binary)
      << "[Destination Dialog]\r\nTitle=C\xE9lmappa kiv\xE1laszt\xE1sa\r\nDrives=Meghajt\xF3k:\r\n"
         "OKButton=OK\r\n"
         "[Setup Options]\r\nStoredFolder=1\r\nStoredDrive=0\r\nStoredLastFolder=1\r\n"
         "[Configuration]\r\nPath=$ProgramFilesDir$\\KELVORA.WIN\\$varProgramYear$\\\r\n";
  // Declared outside the block, so the script object is destroyed before any check runs; the
  // options must hold their own copies of every text.
  DestinationDialogOptions options;
  {
    const TExtIniFile script(path.string());
    options = ReadDestinationDialogOptions(script);
  }
  // The script's single-byte accented letters come back as UTF-8, so the expected caption is the
  // same title in its UTF-8 bytes.
  EXPECT_EQ(options.Texts.Caption, "C\xC3\xA9lmappa kiv\xC3\xA1laszt\xC3\xA1sa");
  EXPECT_EQ(options.Texts.DrivesLabel, "Meghajt\xC3\xB3k:");
  EXPECT_EQ(options.Texts.OKButton, "OK");
  // Keys the script lacks keep the design texts.
  EXPECT_EQ(options.Texts.FoldersLabel, "FoldersLabel");
  EXPECT_EQ(options.Texts.CancelButton, "CancelButton");
  EXPECT_TRUE(options.StoredFolder);
  EXPECT_FALSE(options.StoredDrive);
  EXPECT_TRUE(options.AppendLastFolder);
  EXPECT_EQ(options.LastFolderName, "$varProgramYear$");  // as stored, not expanded
}

TEST(DestinationDialogOptions, AMissingScriptGivesTheDesignTextsAndNoLocks) {
  const testkit::ScratchFolder empty("kv-destination-options");
  // The scratch folder holds no setup.inf, so the reader works from a file that does not exist.
  const DestinationDialogOptions options = ReadDestinationDialogOptions(TExtIniFile((empty / "setup.inf").string()));
  EXPECT_EQ(options.Texts.Caption, "Select Destination");
  EXPECT_FALSE(options.StoredFolder || options.StoredDrive || options.AppendLastFolder);
  EXPECT_EQ(options.LastFolderName, "");
}

TEST(LastFolderNameOf, TheLastComponentAfterOneFinalBackslash) {
  // A final backslash is optional, and a path without any backslash comes back whole; a drive root
  // such as "C:\\" gives an empty name.
  EXPECT_EQ(LastFolderNameOf("C:\\KELVORA.WIN\\2025\\"), "2025");
  EXPECT_EQ(LastFolderNameOf("C:\\KELVORA.WIN\\2025"), "2025");
  EXPECT_EQ(LastFolderNameOf("2025"), "2025");
  EXPECT_EQ(LastFolderNameOf("C:\\"), "");
  EXPECT_EQ(LastFolderNameOf(""), "");
}

TEST(DestinationLocks, AStoredDriveOrFolderIsLockedUnlessFreeChoiceWasGranted) {
  // Of the four combinations, only a stored control without free choice, (true, false), stays
  // locked.
  EXPECT_TRUE(ControlUnlocked(false, false));
  EXPECT_TRUE(ControlUnlocked(false, true));
  EXPECT_FALSE(ControlUnlocked(true, false));
  EXPECT_TRUE(ControlUnlocked(true, true));
}

TEST(FindExistingParentFolder, WalksUpToTheNearestExistingFolderOrTheDrive) {
  const std::set<std::string> folders{"C:\\KELVORA.WIN", "D:\\Adatok\\Morvel"};
  // Existence comes only from this set, so the walk is checked without touching a disk.
  auto exists = [&](const std::string& path) { return folders.count(path) > 0; };
  EXPECT_EQ(FindExistingParentFolder("C:\\KELVORA.WIN\\2025\\adat", exists), "C:\\KELVORA.WIN");
  EXPECT_EQ(FindExistingParentFolder("D:\\Adatok\\Morvel", exists), "D:\\Adatok\\Morvel");
  // Nothing on E: exists, so the walk ends at the bare drive "E:" without its backslash; a root
  // given as "E:\\" comes back as given, and a name with no backslash gives empty.
  EXPECT_EQ(FindExistingParentFolder("E:\\nincs\\semmi", exists), "E:");
  EXPECT_EQ(FindExistingParentFolder("E:\\", exists), "E:\\");
  EXPECT_EQ(FindExistingParentFolder("nincs", exists), "");
}

TEST(ChosenDrive, TheTreeOpensTheRootWhenLockedElseTheDrivesCurrentFolder) {
  // Locked, the drive opens at its root; otherwise it opens at the drive's current folder, here
  // "D:\\Munka".
  EXPECT_EQ(FolderForChosenDrive('D', false, "D:\\Munka"), "D:\\");
  EXPECT_EQ(FolderForChosenDrive('D', true, "D:\\Munka"), "D:\\Munka");
  EXPECT_EQ(FolderEditText("D:\\Munka", false, "2025"), "D:\\Munka");
  // Appending adds one backslash and the name, but a root that already ends in a backslash gets
  // none: "D:\\" and "2025" give "D:\\2025".
  EXPECT_EQ(FolderEditText("D:\\Munka", true, "2025"), "D:\\Munka\\2025");
  EXPECT_EQ(FolderEditText("D:\\", true, "2025"), "D:\\2025");
}

TEST(DriveRefusal, CdRomAndRemovableDrivesAreRefusedWithTheirTexts) {
  struct Case {
    unsigned type;
    DriveRefusal refusal;
  };
  // Only types 2 and 5 are refused; every other value from 0 to 6 passes with None.
  for (const Case c : {Case{0, DriveRefusal::None}, Case{1, DriveRefusal::None}, Case{2, DriveRefusal::Removable},
                       Case{3, DriveRefusal::None}, Case{4, DriveRefusal::None}, Case{5, DriveRefusal::CdRom},
                       Case{6, DriveRefusal::None}})
    EXPECT_EQ(RefuseDestinationDrive(c.type), c.refusal) << c.type;
  EXPECT_STREQ(DriveRefusalText(DriveRefusal::CdRom), "Cannot install to CD-ROM / Nem telep\xC3\xADthet CD lemezre");
  EXPECT_STREQ(DriveRefusalText(DriveRefusal::Removable),
               "Cannot install to Removable media / Nem telep\xC3\xADthet elt\xC3\xA1vol\xC3\xADthat\xC3\xB3 lemezre");
}

TEST(NotEnoughSpaceWarning, WarnsOnlyWhenMoreIsNeededThanIsFreeAlsoBeyondTwoGigabytes) {
  constexpr std::int64_t GiB = 1024LL * 1024 * 1024;
  struct Case {
    std::int64_t required, free;
    bool warn;
  };
  // The warning is required > free: 1000 of 1000 passes and 1001 warns; 3 GiB against 2.5 GiB
  // needs 64-bit sizes past 2 GiB; a free size of -1 warns even when 0 is required.
  for (const Case c : {Case{100, 1000, false}, Case{1000, 1000, false}, Case{1001, 1000, true}, Case{0, 0, false},
                       Case{3 * GiB, 2 * GiB + GiB / 2, true}, Case{3 * GiB, 5 * GiB, false},
                       Case{0, -1, true}})
    EXPECT_EQ(NotEnoughSpaceWarning(c.required, c.free), c.warn) << c.required << " " << c.free;
}

TEST(FormatKilobytes, WholeKilobytesWithBlankThousandsGrouping) {
  // Bytes are divided by 1024 and rounded half up: 1536 is 1.5 K and gives 2 K, 1535 gives 1 K; 3
  // GiB is 3145728 K, grouped by threes with blanks.
  EXPECT_EQ(FormatKilobytes(0), "0 K");
  EXPECT_EQ(FormatKilobytes(1024), "1 K");
  EXPECT_EQ(FormatKilobytes(1536), "2 K");
  EXPECT_EQ(FormatKilobytes(1535), "1 K");
  EXPECT_EQ(FormatKilobytes(3LL * 1024 * 1024 * 1024), "3 145 728 K");
}

}  // namespace
}  // namespace kv::installer
