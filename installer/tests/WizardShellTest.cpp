/*
 * Tests the wizard's plain helpers with fixed inputs and no windows: the ini section of each page
 * for normal and uninstall runs, the swap of the script's year for the selected one, the
 * finish-screen switch, and the ordered list of programs a finished run starts.
 */
#include "WizardShell.h"

#include <gtest/gtest.h>

#include "WizardPages.h"

namespace kv::installer {
namespace {

// Uninstall runs get their own section names, such as "unWelcome". A page without a section
// (pgQuestion1) and an unknown page number (14) both give an empty string.
TEST(WizardShell, PageSectionsOfNormalAndUninstallRuns) {
  EXPECT_EQ(PageSection(pgWelcome, false), "Welcome Page");
  EXPECT_EQ(PageSection(pgWelcome, true), "unWelcome");
  EXPECT_EQ(PageSection(pgInstallKind, true), "unInstall Type Page");
  EXPECT_EQ(PageSection(pgCustomize, false), "Components Page");
  EXPECT_EQ(PageSection(pgQuestion1, false), "");
  EXPECT_EQ(PageSection(pgErrorFinish, false), "Error Finish Page");
  EXPECT_EQ(PageSection(14, false), "");
}

// Only the first occurrence of the script year is swapped, even inside a longer number ("20251"
// becomes "20241"). An empty script year leaves the text as it is, and an empty selection deletes
// the year.
TEST(WizardShell, YearReplacementSwapsTheFirstOccurrence) {
  struct Case {
    const char* text;
    const char* scriptYear;
    const char* selected;
    const char* expected;
  } cases[] = {
      {"Morvel 2025 telep\xC3\xADt\xC3\xA9se (2025)", "2025", "2024", "Morvel 2024 telep\xC3\xADt\xC3\xA9se (2025)"},
      {"no year here", "2025", "2024", "no year here"},
      {"Morvel 2025", "", "2024", "Morvel 2025"},
      {"2025", "2025", "", ""},
      {"Morvel 20251", "2025", "2024", "Morvel 20241"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplaceProgramYear(c.text, c.scriptYear, c.selected), c.expected) << c.text;
}

// Blanks around the value are trimmed, but the comparison keeps case: " true " skips the screen,
// while "TRUE" does not.
TEST(WizardShell, FinishScreenIsSkippedForEmptyOrTrue) {
  EXPECT_TRUE(FinishScreenSkipped(""));
  EXPECT_TRUE(FinishScreenSkipped(" true "));
  EXPECT_FALSE(FinishScreenSkipped("TRUE"));
  EXPECT_FALSE(FinishScreenSkipped("false"));
}

TEST(WizardShell, FinishedRunStartsTheProgramsInOrder) {
  FinishedRunInputs in;
  in.destination = "C:\\KELVORA.WIN\\2025";
  in.installExeTarget = "C:\\KELVORA.WIN\\Shared\\install.exe";
  // A command of only blanks makes the third start require a non-blank command.
  in.runAfterCommand = "  ";
  // The stub fills in the year, so the path built for the fourth start becomes velt2025.exe.
  in.expand = [](const std::string& s) {
    std::string out = s;
    out.replace(out.find("$varProgramYear$"), 16, "2025");
    return out;
  };
  auto starts = FinishedRunStarts(in);
  ASSERT_EQ(starts.size(), 4u);
  EXPECT_EQ(starts[0].commandLine, "C:\\KELVORA.WIN\\Shared\\install.exe");
  EXPECT_EQ(starts[0].requiredFile, starts[0].commandLine);
  EXPECT_EQ(starts[1].commandLine,
            "C:\\KELVORA.WIN\\2025\\firebird\\installer\\FirebirdSettings.exe funcname=install fbver=\"fb40\" "
            "prgdestpath=\"C:\\KELVORA.WIN\\2025\\\"");
  EXPECT_EQ(starts[1].requiredFile, "C:\\KELVORA.WIN\\2025\\firebird\\installer\\FirebirdSettings.exe");
  EXPECT_TRUE(starts[2].needsNonBlankCommand);
  EXPECT_EQ(starts[3].commandLine, "C:\\KELVORA.WIN\\2025\\velt2025.exe HOTUPDATE");
  EXPECT_EQ(starts[3].requiredFile, "C:\\KELVORA.WIN\\2025\\velt2025.exe");
  EXPECT_TRUE(starts[3].allowed);

  // A "minimal" install mode forbids the fourth start, the program's HOTUPDATE run.
  in.installModeParam = "minimal";
  EXPECT_FALSE(FinishedRunStarts(in)[3].allowed);
}

}  // namespace
}  // namespace kv::installer
