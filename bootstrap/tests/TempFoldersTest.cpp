// The years' temporary folders beyond one year: their name pattern, when a
// running program holds one, the start-up sweep of what earlier runs left,
// and the removal of a folder once the engine that held it has ended.
#include <gtest/gtest.h>

#include "BootstrapTimings.h"
#include "FakeBootstrap.h"
#include "TempFolders.h"
#include "kvBaseNoDbFileFuncs.h"

namespace kv::bootstrap {
namespace {

// A name counts only if it matches the whole pattern, ignoring letter case: the prefix, a
// four-digit year, an 8-digit date and a 9-digit time, joined by underscores. A missing or extra
// digit, a suffix, a different separator or a letter in the year all fail. tempFolderName's own
// output must pass.
TEST(TempFolderNameTest, OnlyTheBootstrappersOwnPatternCounts) {
  struct Case {
    const char* name;
    bool own;
  } cases[] = {
      {"kelvoraInstaller_2024_20250615_120000123", true},
      {"KELVORAINSTALLER_2024_20250615_120000123", true},  // Windows names ignore letter case
      {"kelvoraInstaller_2024_20250615_12000012", false},  // one digit short
      {"kelvoraInstaller_2024_20250615_1200001234", false},
      {"kelvoraInstaller_2024_20250615_120000123.old", false},
      {"kelvoraInstaller_2024_20250615-120000123", false},
      {"kelvoraInstaller_24a4_20250615_120000123", false},
      {"kelvoraInstaller_2024", false},
      {"kelvoraInstaller_", false},
      {"xkelvoraInstaller_2024_20250615_120000123", false},
      {"downloadTemp_20250615_120000123", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isTempFolderName(c.name), c.own) << c.name;
  EXPECT_TRUE(isTempFolderName(tempFolderName("2024", "20250615_120000123")));
}

// The folder holds a program anywhere below it. The comparison ignores letter case and accepts
// forward slashes. A sibling folder whose name only begins with the folder's name does not count,
// so the match is on a whole path component. An empty program list holds nothing.
TEST(TempFolderNameTest, AProgramHoldsTheFolderItLiesIn) {
  const std::string folder = "C:\\Users\\a\\AppData\\Local\\temp\\kelvoraInstaller_2024_20250615_120000123\\";
  struct Case {
    const char* program;
    bool holds;
  } cases[] = {
      {"C:\\Users\\a\\AppData\\Local\\temp\\kelvoraInstaller_2024_20250615_120000123\\Installer.exe", true},
      {"c:\\users\\a\\appdata\\local\\TEMP\\KELVORAINSTALLER_2024_20250615_120000123\\installer.exe", true},
      {"C:/Users/a/AppData/Local/temp/kelvoraInstaller_2024_20250615_120000123/sub/setup.exe", true},
      // A neighbour whose name only begins like the folder's.
      {"C:\\Users\\a\\AppData\\Local\\temp\\kelvoraInstaller_2024_20250615_1200001234\\Installer.exe", false},
      {"C:\\Users\\a\\AppData\\Local\\temp\\Installer.exe", false},
      {"C:\\Windows\\explorer.exe", false},
  };
  for (const auto& c : cases) EXPECT_EQ(folderHoldsProgram(folder, {c.program}), c.holds) << c.program;
  EXPECT_FALSE(folderHoldsProgram(folder, {}));
}

// Each test gets its own temp folder inside TempDir. Make puts an Installer.exe in a subfolder, so
// removing such a folder has to go deeper than one level.
class TempFolderSweepTest : public ::testing::Test {
 protected:
  void SetUp() override { temp = dir.path() + "AppData\\temp\\"; }
  std::string Make(const std::string& name) {
    testing::writeFile(temp + name + "\\setup.inf", "[Setup]");
    testing::writeFile(temp + name + "\\csomag\\Installer.exe", "MZ");
    return temp + name;
  }

  testing::TempDir dir;
  std::string temp;
  std::string noLog;
  testing::FakeUi ui{noLog};
  testing::FakeTempFolderSystem system;
};

// Of the prepared entries, only left and leftUpper go, and the return value counts them, 2.
// running is kept because a listed program lies inside it; claimed is named by another installer;
// current is the one passed as in use. foreign and other miss the pattern, and a plain file with a
// matching name is no folder.
TEST_F(TempFolderSweepTest, OnlyLeftoversOfThePatternThatNothingHoldsGo) {
  const std::string left = Make("kelvoraInstaller_2024_20250101_080000000");
  const std::string leftUpper = Make("KELVORAINSTALLER_2023_20250101_080000001");
  const std::string running = Make("kelvoraInstaller_2024_20250102_080000000");
  const std::string claimed = Make("kelvoraInstaller_2024_20250103_080000000");
  const std::string current = Make("kelvoraInstaller_2025_20250615_120000000");
  const std::string foreign = Make("kelvoraInstaller_2024");
  const std::string other = Make("masik program");
  testing::writeFile(temp + "kelvoraInstaller_2024_20250104_080000000", "a file, not a folder");
  system.programs = {running + "\\csomag\\Installer.exe", "C:\\Windows\\explorer.exe"};
  system.claimed = {"kelvoraInstaller_2024_20250103_080000000"};

  EXPECT_EQ(sweepLeftoverTempFolders(temp, {current + "\\"}, system, ui), 2);

  EXPECT_FALSE(kvlib::DirectoryExists(left));
  EXPECT_FALSE(kvlib::DirectoryExists(leftUpper));
  for (const auto& kept : {running, claimed, current, foreign, other})
    EXPECT_TRUE(kvlib::FileExists(kept + "\\csomag\\Installer.exe")) << kept;
  EXPECT_TRUE(kvlib::FileExists(temp + "kelvoraInstaller_2024_20250104_080000000"));
  EXPECT_TRUE(ui.logged("Egy korábbi futás ideiglenes mappája törölve: " + left));
  EXPECT_TRUE(ui.logged("Az ideiglenes mappából még fut egy program, ezért megmarad: " + running));
  EXPECT_TRUE(ui.logged("Az ideiglenes mappát egy másik futó telepítő használja, ezért megmarad: " + claimed));
}

// If the running programs cannot be listed, no folder can be shown to be free, so nothing is
// removed and 0 is returned. A temp folder that does not exist also gives 0.
TEST_F(TempFolderSweepTest, WithoutTheListOfRunningProgramsNothingGoes) {
  const std::string left = Make("kelvoraInstaller_2024_20250101_080000000");
  system.canList = false;
  EXPECT_EQ(sweepLeftoverTempFolders(temp, {}, system, ui), 0);
  EXPECT_TRUE(kvlib::DirectoryExists(left));
  // A temporary folder that does not exist yet is nothing to sweep.
  EXPECT_EQ(sweepLeftoverTempFolders(dir.path() + "nincs\\", {}, system, ui), 0);
}

// Shortens the poll interval to 5 ms and the wait to 50 ms so the tests end quickly. Timings() is
// shared, so SetUp saves it and TearDown restores it. The own folder appears without a trailing
// backslash in fOwnTempFolders and with one in fEngineHeldFolders. fTempFileNames mixes entries
// inside it with a download file outside it, and a program runs from the folder.
class EndedEngineTest : public TempFolderSweepTest {
 protected:
  void SetUp() override {
    TempFolderSweepTest::SetUp();
    saved_ = Timings();
    Timings().heldFolderPollMs = 5;
    Timings().heldFolderWaitMs = 50;
    own = Make("kelvoraInstaller_2024_20250615_120000000") + "\\";
    state.fOwnTempFolders = {own.substr(0, own.size() - 1)};
    state.fTempFileNames = {own + "setup.inf", own + "csomag\\Installer.exe", own.substr(0, own.size() - 1),
                            dir.path() + "AppData\\temp\\downloadTemp_20250615_120000000.zip"};
    state.fEngineHeldFolders = {own};
    system.programs = {own + "Installer.exe"};
  }
  void TearDown() override { Timings() = saved_; }

  TBootstrapState state;
  std::string own;

 private:
  TBootstrapTimings saved_;
};

// The fake sleep clears the running programs on its third call, so the engine ends after three
// polls. The folder then goes, and only the download entry outside it stays in fTempFileNames.
TEST_F(EndedEngineTest, TheFolderGoesWhenItsEngineEnds) {
  int sleeps = 0;
  system.onSleep = [&] {
    if (++sleeps == 3) system.programs.clear();
  };
  EXPECT_TRUE(removeFoldersOfEndedEngines(state, ui, system));
  EXPECT_EQ(sleeps, 3);
  EXPECT_FALSE(kvlib::DirectoryExists(own));
  // Only the entries of that folder leave the list.
  EXPECT_EQ(state.fTempFileNames, (TStrings{dir.path() + "AppData\\temp\\downloadTemp_20250615_120000000.zip"}));
  EXPECT_TRUE(state.fEngineHeldFolders.empty());
}

// The program never ends, so the wait runs its full heldFolderWaitMs of 50 ms. The call then
// returns false, the files stay, and the folder is logged for removal at the next start.
TEST_F(EndedEngineTest, AnEngineThatRunsOnKeepsItsFolderForTheNextStart) {
  EXPECT_FALSE(removeFoldersOfEndedEngines(state, ui, system));
  EXPECT_EQ(system.sleptMs, Timings().heldFolderWaitMs);
  EXPECT_TRUE(kvlib::FileExists(own + "setup.inf"));
  EXPECT_TRUE(ui.logged("A telepítőprogram még fut, az ideiglenes mappája a következő indításkor törlődik: " + own));
}

// Without an entry in fOwnTempFolders, the call returns true but the folder stays. With
// fEnableEraseTempFiles off, the call returns at once, without sleeping and without removing
// anything, even though a program is still running inside the folder.
TEST_F(EndedEngineTest, AFolderTheRunDidNotMakeOrKeepsOnPurposeStays) {
  // The offline package beside the program is the user's.
  system.programs.clear();
  state.fOwnTempFolders.clear();
  EXPECT_TRUE(removeFoldersOfEndedEngines(state, ui, system));
  EXPECT_TRUE(kvlib::FileExists(own + "setup.inf"));

  // Erasing switched off: nothing is waited for or removed.
  state.fOwnTempFolders = {own};
  state.fEngineHeldFolders = {own};
  state.fEnableEraseTempFiles = false;
  system.programs = {own + "Installer.exe"};
  EXPECT_TRUE(removeFoldersOfEndedEngines(state, ui, system));
  EXPECT_EQ(system.sleptMs, 0);
  EXPECT_TRUE(kvlib::FileExists(own + "setup.inf"));
}

}  // namespace
}  // namespace kv::bootstrap
