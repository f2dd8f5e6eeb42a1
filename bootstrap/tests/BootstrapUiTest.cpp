// The daily log and the error-box rule every part of the bootstrapper uses.
#include <gtest/gtest.h>

#include "FakeBootstrap.h"
#include "TextEncoding.h"
#include "kvBaseNoDbStringFuncs.h"

namespace kv::bootstrap {
namespace {

// Two UI objects write to one day's file in turn; the inner block ends the first before the second
// opens it, so reopening must append rather than truncate for three lines to be found.
TEST(BootstrapUiTest, EntriesAreAppendedWithTimeStampTabAndCrLf) {
  testing::TempDir dir;
  TBootstrapState state;
  // The name is the given folder, a Log subfolder and the day stamp passed in, as the expectation
  // below spells out.
  state.fLogFn = dailyLogFileName(dir.path(), "20250615");
  EXPECT_EQ(state.fLogFn, dir.path() + "Log\\kelvoraInstaller_20250615.log");
  {
    testing::FakeUi ui(state.fLogFn);
    ui.log("első sor");
    ui.logError("baj van", true);
  }
  testing::FakeUi again(state.fLogFn);  // a second run on the same day
  again.log("harmadik");
  // Entries may hold accented text stored as code page 1250 or as marked UTF-8, so the bytes are
  // converted before they are split into lines.
  const auto lines = kvlib::textToLines(text::Cp1250OrMarkedUtf8ToUtf8(testing::readFile(state.fLogFn)));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("\telső sor"), std::string::npos);
  EXPECT_NE(lines[1].find("\t   ERROR   > baj van"), std::string::npos);
  // The stamp pattern is 23 characters (10 for the date, a blank, 12 for the time), so this length
  // pins the stamp and the tab exactly.
  EXPECT_EQ(lines[0].size(), std::string("yyyy.mm.dd hh:nn:ss.zzz\telső sor").size());
  // A log call without the second argument does not reach the memo; the next test passes true and
  // the text does.
  EXPECT_EQ(again.memo.size(), 0u);
  const std::string raw = testing::readFile(state.fLogFn);
  EXPECT_EQ(raw.substr(raw.size() - 2), "\r\n");
}

// An empty file name turns off only the file; the memo and the message pump still run.
TEST(BootstrapUiTest, NoLogFileNameWritesNothingButKeepsTheMemo) {
  std::string noLog;
  testing::FakeUi ui(noLog);
  ui.log("x", true);
  EXPECT_EQ(ui.memo, (std::vector<std::string>{"x"}));
  EXPECT_GE(ui.messagePumps, 1);
}

TEST(BootstrapUiTest, ErrorsReachABoxOnlyWhenBoxesAreAllowed) {
  TBootstrapState state;
  std::string noLog;
  testing::FakeUi ui(noLog);
  state.fGuiSettings.enableMessageDialogs = false;
  displayErrorDialogIfEnabled(state, ui, "Hiba");
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_TRUE(ui.logged("   ERROR   > Hiba"));
  EXPECT_EQ(ui.memo, (std::vector<std::string>{"   ERROR   > Hiba"}));
  state.fGuiSettings.enableMessageDialogs = true;
  displayErrorDialogIfEnabled(state, ui, "Hiba");
  EXPECT_EQ(ui.boxes, (std::vector<std::string>{"Hiba"}));
}

TEST(BootstrapUiTest, FileVersionLineNamesTheFileWithoutQuotes) {
  testing::TempDir dir;
  testing::writeFile(dir.path() + "Installer.exe", "MZ");
  std::string noLog;
  testing::FakeUi ui(noLog);
  // The path arrives quoted, and the logged line must show it bare between the prefix and the "
  // >>> " separator.
  logFileVersionInfo(ui, "   x >>> ", "\"" + dir.path() + "Installer.exe\"");
  ASSERT_EQ(ui.entries.size(), 1u);
  EXPECT_EQ(ui.entries[0].rfind("   x >>> " + dir.path() + "Installer.exe >>>    last modify = \"", 0), 0u);
  EXPECT_NE(ui.entries[0].find("\"   -   fileVersion = \"1.2.3.4\""), std::string::npos);
}

}  // namespace
}  // namespace kv::bootstrap
