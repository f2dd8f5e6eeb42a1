// The backdrop's decisions without a window: where its settings come from,
// what they say, and the colour of every gradient line.
#include "backgroundSettings.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kv::installer {
namespace {

namespace fs = std::filesystem;

// Colours are laid out as 0x00BBGGRR, red in the low byte, so "Grad Start=255" reads as kRed.
constexpr std::uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00;

TEST(BackdropScriptPath, TheTemporaryFolderUnlessDevelIsGivenWhole) {
  struct Case {
    std::vector<std::string> params;
    std::string tempDir, expected;
  };
  // The program folder ends in a backslash; the temporary folder gets one added when it lacks it,
  // as the second case shows.
  const std::string program = "C:\\Telepito\\";
  for (const Case& c : std::vector<Case>{
           {{"Installer.exe"}, "C:\\Temp\\", "C:\\Temp\\setup.inf"},
           {{"Installer.exe"}, "C:\\Temp", "C:\\Temp\\setup.inf"},
           {{"Installer.exe", "/silent", "/devel"}, "C:\\Temp\\", "C:\\Telepito\\setup.inf"},
           {{"Installer.exe", "/DEVEL"}, "C:\\Temp\\", "C:\\Telepito\\setup.inf"},
           {{"Installer.exe", "/develx"}, "C:\\Temp\\", "C:\\Temp\\setup.inf"},
           {{"Installer.exe", "-devel"}, "C:\\Temp\\", "C:\\Temp\\setup.inf"},
           // Parameter 0 is the program, never a switch.
           {{"/devel"}, "C:\\Temp\\", "C:\\Temp\\setup.inf"},
       }) {
    // Only an exact "/devel" switch, case ignored, after parameter 0 moves the script to the
    // program folder; "-devel" and "/develx" do not.
    EXPECT_EQ(MakeBackdropScriptPath(c.params, c.tempDir, program), c.expected) << c.params.back();
  }
}

TEST(BannerAlignment, OneCentresTwoRightAlignsAnythingElseLeftAligns) {
  EXPECT_EQ(BannerAlignment(1), BannerAlign::Center);
  EXPECT_EQ(BannerAlignment(2), BannerAlign::Right);
  for (int n : {0, 3, -1, 100}) EXPECT_EQ(BannerAlignment(n), BannerAlign::Left) << n;
}

class BackdropSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path is set in SetUp, after scratch_ has been constructed, so each test gets its own
    // folder.
    dir_ = scratch_.Path();
    path_ = (dir_ / "setup.inf").string();
  }
  // ofstream truncates by default, so each Write replaces the whole file with the given bytes.
  void Write(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }

  testkit::ScratchFolder scratch_{"kv-backdrop"};
  fs::path dir_;
  std::string path_;
};

TEST_F(BackdropSettingsTest, ReadsColoursTextsAlignmentsAndFontsFromConfiguration) {
  Write(
      "[Configuration]\r\n"
      "Background=1\r\nGrad Start=255\r\nGrad End=16711680\r\nOne Color=-16777201\r\n"
      "TopBanner=Morvel 2025 telep\xEDt\xE9se\r\nBanner Alignment=2\r\n"
      "BannerFont=16777215;-32;Arial;24;1;0;1;0\r\n"
      "CopyrightText=\xA9 Kelvora Kft.\r\nCopyright Alignment=1\r\n");
  ScriptFont design;
  design.Name = "MS Sans Serif";
  design.Size = 8;
  const BackdropSettings s = ReadBackdropSettings(path_, design);
  EXPECT_TRUE(s.GradientBackground);
  EXPECT_EQ(s.GradientStart, kRed);
  EXPECT_EQ(s.GradientEnd, kBlue);
  // -16777201 is kept as its 32-bit pattern 0xFF00000F.
  EXPECT_EQ(s.OneColor, 0xFF00000Fu);  // a system colour (button face)
  // The script's single-byte texts come back as UTF-8, two bytes for each accented letter.
  EXPECT_EQ(s.Banner.Text, "Morvel 2025 telep\xC3\xADt\xC3\xA9se");
  EXPECT_EQ(s.Banner.Alignment, BannerAlign::Right);
  EXPECT_EQ(s.Banner.Font.Name, "Arial");
  EXPECT_EQ(s.Banner.Font.Size, 24);
  // Per this test, the first field of the font specification (16777215) is the colour, and the
  // fifth and seventh fields set bold and underline.
  EXPECT_EQ(s.Banner.Font.Color, 0xFFFFFFu);
  EXPECT_TRUE(s.Banner.Font.Bold);
  EXPECT_TRUE(s.Banner.Font.Underline);
  EXPECT_EQ(s.Copyright.Text, "\xC2\xA9 Kelvora Kft.");
  EXPECT_EQ(s.Copyright.Alignment, BannerAlign::Center);
  // An empty font specification, as ParseFontSpec makes of it.
  EXPECT_EQ(s.Copyright.Font.Name, "");
  EXPECT_EQ(s.Copyright.Font.Size, 10);
}

TEST_F(BackdropSettingsTest, OnlyBackgroundOneAsksForAGradient) {
  for (const char* value : {"0", "2", "-1", "x"}) {
    Write(std::string("[Configuration]\r\nBackground=") + value + "\r\nOne Color=65280\r\n");
    const BackdropSettings s = ReadBackdropSettings(path_);
    // Only the exact value 1 turns the gradient on, while One Color is still read, as kGreen each
    // time.
    EXPECT_FALSE(s.GradientBackground) << value;
    EXPECT_EQ(s.OneColor, kGreen);
  }
}

TEST_F(BackdropSettingsTest, AMissingFileGivesBlackWithoutTextsAndIsNotCreated) {
  // The call without a design font reads a file that does not exist: colour 0, empty texts and
  // left alignment.
  const BackdropSettings s = ReadBackdropSettings(path_);
  EXPECT_FALSE(s.GradientBackground);
  EXPECT_EQ(s.OneColor, 0u);
  EXPECT_EQ(s.Banner.Text, "");
  EXPECT_EQ(s.Copyright.Text, "");
  EXPECT_EQ(s.Banner.Alignment, BannerAlign::Left);
  EXPECT_FALSE(fs::exists(path_));
}

TEST(GradientLines, RunFromTheStartColourAtTheFirstLineToTheEndColourAtTheLast) {
  // One line per pixel row, positions 0 to 99.
  const std::vector<GradientLine> lines = GradientLines(100, {kRed, kBlue});
  ASSERT_EQ(lines.size(), 100u);
  EXPECT_EQ(lines.front(), (GradientLine{0, kRed}));
  EXPECT_EQ(lines.back(), (GradientLine{99, kBlue}));
  // Half way (33/99 of the way at line 33): channels cut towards zero.
  EXPECT_EQ(lines[33], (GradientLine{33, 0x5500AAu}));
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].Position, static_cast<int>(i));
}

TEST(GradientLines, EdgeSizes) {
  // A single line gets only the start colour, zero lines give none, and two lines give exactly the
  // two end colours.
  EXPECT_EQ(GradientLines(1, {kRed, kBlue}), (std::vector<GradientLine>{{0, kRed}}));
  EXPECT_TRUE(GradientLines(0, {kRed, kBlue}).empty());
  EXPECT_EQ(GradientLines(2, {kRed, kBlue}), (std::vector<GradientLine>{{0, kRed}, {1, kBlue}}));
}

TEST(GradientLines, LaterSegmentsRepaintTheLastLineOfTheOneBeforeAndTheBandRoundsHalvesToEven) {
  // 5 lines over two segments: the band is 2 (2.5 rounded to even).
  const std::vector<GradientLine> lines = GradientLines(5, {kRed, kGreen, kBlue});
  const std::vector<GradientLine> expected{
      {0, 0x0000FF}, {1, 0x007F7F}, {2, 0x00FF00},             // red to green over 0..2
      {2, 0x00FF00}, {3, 0x7F7F00}, {4, 0xFF0000}};            // green to blue over 2..4
  EXPECT_EQ(lines, expected);
  // 7 lines: band 4 (3.5 rounds to even 4), the last segment ends at line 6.
  const std::vector<GradientLine> seven = GradientLines(7, {kRed, kGreen, kBlue});
  EXPECT_EQ(seven.back(), (GradientLine{6, kBlue}));
  EXPECT_EQ(seven[4], (GradientLine{4, kGreen}));
  EXPECT_EQ(seven[5], (GradientLine{4, kGreen}));
}

TEST(GradientLines, FewerThanTwoColoursIsAMathError) {
  for (const std::vector<std::uint32_t>& colors : {std::vector<std::uint32_t>{kRed}, std::vector<std::uint32_t>{}}) {
    // The call must throw MathError for zero or one colour; ADD_FAILURE is reached only when it
    // returns.
    try {
      GradientLines(10, colors);
      ADD_FAILURE() << "no error with " << colors.size() << " colours";
    } catch (const MathError& error) {
      EXPECT_STREQ(error.what(), "Please specify at least two colors.");
    }
  }
}

}  // namespace
}  // namespace kv::installer
