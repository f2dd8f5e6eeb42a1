/*
 * Tests TExtIniFile on real files in a scratch folder. Each test writes raw bytes through Write,
 * opens the script and checks the values it reads, then checks the bytes left on disk through
 * Bytes. They cover the code page 1250 round trip, leaving unchanged or missing files untouched,
 * writing changes back on UpdateFile or in the destructor, errors from writing, numbered lines and
 * entries, dates, and accented paths.
 */
#include "ExtIniFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ScratchFolder.h"
#include "TextEncoding.h"

namespace kv::installer {
namespace {

namespace fs = std::filesystem;

class ExtIniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_.Path();
    path_ = (dir_ / "setup.inf").string();
  }

  // Binary mode keeps the "\r\n" endings and the code page 1250 bytes exactly as given.
  void Write(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
  std::string Bytes() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  testkit::ScratchFolder scratch_{"kv-extini"};
  fs::path dir_;
  std::string path_;
};

const char* const kCommented =
    "; Morvel 2025 set-up script\r\n"
    "[Configuration]\r\n"
    "TopBanner = Morvel 2025\r\n"
    "\r\n"
    "[Welcome Page]\r\n"
    "Visible=1\r\n"
    "Count=0x3\r\n"
    "Line0=\xDC" "dv\xF6z\xF6lj\xFC" "k\r\n"  // code page 1250, as the scripts are written
    "Line2=harmadik sor\r\n";

TEST_F(ExtIniFileTest, Cp1250TextReadsAsUtf8AndIsWrittenBackAsCp1250) {
  Write("[Buttons]\r\nNextButton=Tov\xE1" "bb\r\n[ErrorMessages]\r\nX=\xF5\xFB\x81\r\n");
  {
    TExtIniFile ini(path_);
    EXPECT_EQ(ini.ReadString("Buttons", "NextButton", ""), "Tov\xC3\xA1" "bb");
    // The byte 0x81 has no character in code page 1250, yet it reads as U+0081 and is written back
    // as the same byte.
    EXPECT_EQ(ini.ReadString("ErrorMessages", "X", ""), "\xC5\x91\xC5\xB1\xC2\x81");  // ő ű and an unassigned byte
    ini.WriteString("Buttons", "BackButton", "Vissza \xC3\xA9s el\xC5\x91re");
    ini.UpdateFile();
  }
  EXPECT_EQ(Bytes(),
            "[Buttons]\r\nNextButton=Tov\xE1" "bb\r\nBackButton=Vissza \xE9s el\xF5re\r\n\r\n"
            "[ErrorMessages]\r\nX=\xF5\xFB\x81\r\n\r\n");
}

TEST_F(ExtIniFileTest, ReadingAMissingFileGivesDefaultsAndCreatesNothing) {
  {
    TExtIniFile ini(path_);
    EXPECT_EQ(ini.ReadString("Configuration", "TopBanner", "Installer Dorvane"), "Installer Dorvane");
    EXPECT_EQ(ini.ReadInteger("Configuration", "Background", -1), -1);
    EXPECT_TRUE(ini.ReadSectionLines("Welcome Page").empty());
  }
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(ExtIniFileTest, AReaderLeavesTheScriptAsItWasCommentsIncluded) {
  Write(kCommented);
  const auto before = fs::last_write_time(path_);
  {
    TExtIniFile ini(path_);
    EXPECT_EQ(ini.ReadString("configuration", "topbanner", ""), "Morvel 2025");
    EXPECT_TRUE(ini.ReadBool("Welcome Page", "Visible", false));
    // Writing the value already stored leaves the file unmodified, so neither the bytes nor the
    // write time change.
    ini.WriteString("Configuration", "TopBanner", "Morvel 2025");  // what is stored already
  }
  EXPECT_EQ(Bytes(), kCommented);
  EXPECT_EQ(fs::last_write_time(path_), before);
}

TEST_F(ExtIniFileTest, AReadOnlyScriptIsReadAndFreedWithoutError) {
  Write(kCommented);
  fs::permissions(path_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  // The destructor must not throw even though the file cannot be written.
  EXPECT_NO_THROW({
    TExtIniFile ini(path_);
    EXPECT_EQ(ini.ReadInteger("Welcome Page", "Count", 0), 3);
  });
  EXPECT_EQ(Bytes(), kCommented);
}

TEST_F(ExtIniFileTest, AChangedFileIsWrittenBackWholeInNormalisedForm) {
  Write(kCommented);
  {
    TExtIniFile ini(path_);
    ini.WriteString("General", "LastInstalled", "2025.03.07");
    ini.WriteBool("Welcome Page", "Visible", false);
    ini.UpdateFile();
    EXPECT_FALSE(ini.Modified());
  }
  // Normalised form: the leading comment and the spaces around '=' are gone, each section ends
  // with a blank line, and new sections are appended.
  EXPECT_EQ(Bytes(),
            "[Configuration]\r\n"
            "TopBanner=Morvel 2025\r\n"
            "\r\n"
            "[Welcome Page]\r\n"
            "Visible=0\r\n"
            "Count=0x3\r\n"
            "Line0=\xDC" "dv\xF6z\xF6lj\xFC" "k\r\n"  // code page 1250, as the scripts are written
            "Line2=harmadik sor\r\n"
            "\r\n"
            "[General]\r\n"
            "LastInstalled=2025.03.07\r\n"
            "\r\n");
}

TEST_F(ExtIniFileTest, TheDestructorWritesAChangeNobodyFlushed) {
  {
    TExtIniFile ini(path_);
    ini.WriteString("Local InterBase", "Server", "localhost");
  }
  EXPECT_EQ(Bytes(), "[Local InterBase]\r\nServer=localhost\r\n\r\n");
  // Without AutoUpdate nothing is written.
  fs::remove(path_);
  {
    TExtIniFile ini(path_, false);
    ini.WriteString("Local InterBase", "Server", "localhost");
  }
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(ExtIniFileTest, AWriteThatCannotBeStoredRaisesFromUpdateFileNotFromTheDestructor) {
  const std::string unreachable = (dir_ / "no such folder" / "install.log").string();
  // The failure comes from UpdateFile as a FileCreateError whose text starts with the path. The
  // change stays pending, and the destructor that follows must not throw.
  EXPECT_NO_THROW({
    TExtIniFile ini(unreachable);
    ini.WriteString("General", "Key", "value");
    try {
      ini.UpdateFile();
      ADD_FAILURE() << "UpdateFile did not raise";
    } catch (const FileCreateError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("A f\xC3\xA1jl nem hozhat\xC3\xB3 l\xC3\xA9tre: " + unreachable + " (", 0), 0u)
          << e.what();
    }
    EXPECT_TRUE(ini.Modified());  // the change is still held
  });
}

TEST_F(ExtIniFileTest, AFolderInPlaceOfTheFileReadsAsMissing) {
  fs::create_directories(path_);
  TExtIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("Configuration", "TopBanner", "x"), "x");
}

TEST_F(ExtIniFileTest, NumberedLinesCountFromZeroAndHexCountsRead) {
  Write(kCommented);
  TExtIniFile ini(path_);
  EXPECT_EQ(ini.ReadSectionLines("Welcome Page"),
            (std::vector<std::string>{"Üdvözöljük", "", "harmadik sor"}));
  // The missing lines after the last present one are left out.
  EXPECT_EQ(ini.ReadSectionLines("Welcome Page", 2), (std::vector<std::string>{"Üdvözöljük"}));
  EXPECT_TRUE(ini.ReadSectionLines("Configuration").empty());
}

TEST_F(ExtIniFileTest, PageTextsAreBuiltFromTheLinesPresentWhateverTheCount) {
  struct Case {
    const char* section;
    std::vector<std::string> lines;
  } cases[] = {
      {"[A]\r\nCount=-4\r\nLine0=x\r\n", {}},
      {"[A]\r\nCount=many\r\nLine0=x\r\n", {}},
      {"[A]\r\nCount=3\r\nLine0=a\r\nLine2=c\r\n", {"a", "", "c"}},
      {"[A]\r\nCount=3\r\nLine0=a\r\nLine1=\r\nLine2=c\r\n", {"a", "", "c"}},
      {"[A]\r\nCount=2\r\nLine0=a\r\nLine2=c\r\n", {"a"}},
      // A run of missing numbers is one blank line, also a run of billions.
      {"[A]\r\nCount=9\r\nLine0=a\r\nLine5=f\r\n", {"a", "", "f"}},
      {"[A]\r\nCount=2000000000\r\nLine3=d\r\n", {"", "d"}},
      {"[A]\r\nCount=2000000000\r\nLine0=Üdvözöljük\r\nLine1999999999=utolsó\r\n",
       {"Üdvözöljük", "", "utolsó"}},
      {"[A]\r\nCount=2147483647\r\nLine2147483646=x\r\nLine1=b\r\n", {"", "b", "", "x"}},
  };
  for (const Case& c : cases) {
    Write(text::Utf8ToCp1250(c.section));
    TExtIniFile ini(path_);
    EXPECT_EQ(ini.ReadSectionLines("A"), c.lines) << c.section;
  }
}

TEST_F(ExtIniFileTest, NumberedEntriesFollowCountInNumberOrderAndSkipBlankOnes) {
  Write("[Files]\r\nCount=3\r\nFile3.SourceFile=c\r\nfile2.TargetFile=b\r\nFile4.SourceFile=beyond\r\n"
        "File1.SourceFile=  \r\nFile02.SourceFile=leading zero\r\nFiles1.x=y\r\nFile1x=y\r\n"
        "[Folders]\r\nCount=3\r\nFolder2=C:\\x\r\nFolder3=C:\\beyond\r\nFolder0=\r\n"
        "[Install Modules]\r\nCount=2\r\nPackName1=a.dat\r\nName2=B\r\n"
        "[Huge]\r\nCount=2000000000\r\nEntry1999999999.Key=last\r\nEntry7=seven\r\nEntry0=zero\r\n"
        "[Negative]\r\nCount=-1\r\nEntry1=x\r\n");
  TExtIniFile ini(path_);
  // Numbers run from the first number up to first + Count - 1, in ascending order. The prefix
  // matches case-insensitively, and blank values are skipped. A number with a leading zero,
  // "Files1" and "File1x" are not counted.
  EXPECT_EQ(ini.NumberedEntries("Files", "File", 1), (std::vector<int>{2, 3}));
  EXPECT_EQ(ini.NumberedEntries("Folders", "Folder", 0), (std::vector<int>{2}));
  // "PackName1" does not start with the prefix "Name", so only Name2 counts.
  EXPECT_EQ(ini.NumberedEntries("Install Modules", "Name", 1), (std::vector<int>{2}));
  EXPECT_EQ(ini.NumberedEntries("Huge", "Entry", 1), (std::vector<int>{7, 1999999999}));
  EXPECT_EQ(ini.NumberedEntries("Huge", "Entry", 0), (std::vector<int>{0, 7, 1999999999}));
  EXPECT_TRUE(ini.NumberedEntries("Negative", "Entry", 1).empty());
  EXPECT_TRUE(ini.NumberedEntries("Missing", "Entry", 1).empty());
}

TEST_F(ExtIniFileTest, DatesReadWithTheEngineFormats) {
  Write("[General]\r\nLastInstalled=2025.03.07\r\nStarted=2025.03.07 14:05:09\r\nOdd=March\r\n");
  TExtIniFile ini(path_);
  delphi::DateTime day = 0;
  ASSERT_TRUE(delphi::TryEncodeDate(2025, 3, 7, day));
  EXPECT_EQ(ini.ReadDateTime("General", "LastInstalled", 0), day);
  EXPECT_DOUBLE_EQ(ini.ReadDateTime("General", "Started", 0), day + (14 * 3600 + 5 * 60 + 9) / 86400.0);
  // A value neither date format parses returns the default unchanged.
  EXPECT_EQ(ini.ReadDateTime("General", "Odd", 12.5), 12.5);
}

TEST_F(ExtIniFileTest, WindowsStylePathsWithAccentsWork) {
  const fs::path accented = dir_ / u8"Telepítés";
  fs::create_directories(accented);
  const std::u8string u8 = (accented / "setup.inf").u8string();
  // The UTF-8 bytes of an accented path are passed as a plain string and must reach the same file
  // on both opens.
  const std::string path(u8.begin(), u8.end());
  {
    TExtIniFile ini(path);
    ini.WriteString("Variables", "$varProgramYear$", "2025");
    ini.UpdateFile();
  }
  TExtIniFile again(path);
  EXPECT_EQ(again.ReadString("Variables", "$varProgramYear$", ""), "2025");
}

}  // namespace
}  // namespace kv::installer
