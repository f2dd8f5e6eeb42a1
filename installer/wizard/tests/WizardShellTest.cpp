/*
 * Checks the wizard shell's helpers with literal inputs. They cover which script section
 * configures each page in install and uninstall runs, how a selected year replaces the script's
 * year in a text, and when the finish screen is skipped. They also cover which programs a finished
 * run starts and how their paths are quoted, how the busy panel lends and returns the navigation
 * buttons, and where Back leads. ExpandYear2025 gives FinishedRunStarts a fixed expansion of the
 * year variable.
 */
#include "WizardShell.h"

#include <gtest/gtest.h>

#include "WizardPages.h"

namespace kv::installer {
namespace {

// The script's year variable, as the expansion gives it.
std::string ExpandYear2025(const std::string& text) {
  // Only the first $varProgramYear$ is replaced (16 characters long); the text must contain it,
  // since find would otherwise return npos and replace would throw std::out_of_range.
  std::string out = text;
  out.replace(out.find("$varProgramYear$"), 16, "2025");
  return out;
}

TEST(WizardShell, PageSectionsOfNormalAndUninstallRuns) {
  EXPECT_EQ(PageSection(pgWelcome, false), "Welcome Page");
  // Uninstall runs use their own section names; a page with no section such as pgQuestion1, and an
  // id past the pages such as 14, gives an empty name.
  EXPECT_EQ(PageSection(pgWelcome, true), "unWelcome");
  EXPECT_EQ(PageSection(pgInstallKind, true), "unInstall Type Page");
  EXPECT_EQ(PageSection(pgCustomize, false), "Components Page");
  EXPECT_EQ(PageSection(pgQuestion1, false), "");
  EXPECT_EQ(PageSection(pgErrorFinish, false), "Error Finish Page");
  EXPECT_EQ(PageSection(14, false), "");
}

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
  // Only the first occurrence is swapped, even inside a longer number (20251 becomes 20241); an
  // empty script year leaves the text alone, and an empty selected year deletes the occurrence.
  for (const auto& c : cases) EXPECT_EQ(ReplaceProgramYear(c.text, c.scriptYear, c.selected), c.expected) << c.text;
}

TEST(WizardShell, FinishScreenIsSkippedForEmptyOrTrue) {
  // Empty or trimmed "true" skips the screen; the comparison is case-sensitive, so "TRUE" does
  // not.
  EXPECT_TRUE(FinishScreenSkipped(""));
  EXPECT_TRUE(FinishScreenSkipped(" true "));
  EXPECT_FALSE(FinishScreenSkipped("TRUE"));
  EXPECT_FALSE(FinishScreenSkipped("false"));
}

TEST(WizardShell, FinishedRunStartsTheProgramsInOrder) {
  FinishedRunInputs in;
  in.destination = "C:\\KELVORA.WIN\\2025";
  in.installExeTarget = "C:\\KELVORA.WIN\\Shared\\install.exe";
  // A command of blanks only still gets its entry, number 2, which is marked needsNonBlankCommand.
  in.runAfterCommand = "  ";
  in.expand = ExpandYear2025;
  // There are four starts in order: the shared install program, the settings program in the
  // destination's firebird folder, the script's run-after command, and the year's program with
  // HOTUPDATE.
  auto starts = FinishedRunStarts(in);
  ASSERT_EQ(starts.size(), 4u);
  EXPECT_EQ(starts[0].commandLine, "C:\\KELVORA.WIN\\Shared\\install.exe");
  EXPECT_EQ(starts[0].requiredFile, starts[0].commandLine);
  EXPECT_EQ(starts[1].commandLine,
            "C:\\KELVORA.WIN\\2025\\firebird\\installer\\FirebirdSettings.exe funcname=install fbver=\"fb40\" "
            "prgdestpath=\"C:\\KELVORA.WIN\\2025\\\"");
  EXPECT_EQ(starts[1].requiredFile, "C:\\KELVORA.WIN\\2025\\firebird\\installer\\FirebirdSettings.exe");
  EXPECT_TRUE(starts[2].needsNonBlankCommand);
  // The program name comes from the year variable as in.expand expands it, here to 2025.
  EXPECT_EQ(starts[3].commandLine, "C:\\KELVORA.WIN\\2025\\velt2025.exe HOTUPDATE");
  EXPECT_EQ(starts[3].requiredFile, "C:\\KELVORA.WIN\\2025\\velt2025.exe");
  EXPECT_TRUE(starts[3].allowed);

  in.installModeParam = "minimal";
  // An install mode given on the command line turns off the last start.
  EXPECT_FALSE(FinishedRunStarts(in)[3].allowed);
}

TEST(WizardShell, FinishedRunQuotesProgramPathsThatHoldABlank) {
  FinishedRunInputs in;
  in.destination = "C:\\KV TEST";
  in.installExeTarget = "C:\\KV TEST\\Shared\\install.exe";
  in.runAfterCommand = "C:\\Tools\\after.exe /q";
  in.expand = ExpandYear2025;
  const auto starts = FinishedRunStarts(in);
  ASSERT_EQ(starts.size(), 4u);
  // A path holding a blank is quoted on the command line, while requiredFile keeps the bare path.
  EXPECT_EQ(starts[0].commandLine, "\"C:\\KV TEST\\Shared\\install.exe\"");
  EXPECT_EQ(starts[0].requiredFile, "C:\\KV TEST\\Shared\\install.exe");
  // The arguments stay as they were, the destination in them quoted already.
  EXPECT_EQ(starts[1].commandLine,
            "\"C:\\KV TEST\\firebird\\installer\\FirebirdSettings.exe\" funcname=install fbver=\"fb40\" "
            "prgdestpath=\"C:\\KV TEST\\\"");
  EXPECT_EQ(starts[1].requiredFile, "C:\\KV TEST\\firebird\\installer\\FirebirdSettings.exe");
  EXPECT_EQ(starts[2].commandLine, "C:\\Tools\\after.exe /q");  // the script's own command line
  EXPECT_EQ(starts[3].commandLine, "\"C:\\KV TEST\\velt2025.exe\" HOTUPDATE");
  EXPECT_EQ(starts[3].requiredFile, "C:\\KV TEST\\velt2025.exe");
}

TEST(WizardShell, BusyPanelGivesTheButtonsBackOnlyToThePageThatLentThem) {
  BusyButtonStates busy;
  // Release with nothing taken gives nullopt.
  EXPECT_EQ(busy.Release(pgCustomize), std::nullopt);  // nothing taken

  // Take stores the button states together with the page that lent them.
  busy.Take(pgCustomize, {true, false, true});
  EXPECT_EQ(busy.Release(pgCustomize), (BusyButtonStates::States{true, false, true}));
  EXPECT_EQ(busy.Release(pgCustomize), std::nullopt);  // given back once

  // The step ended on the error page: its disabled Back and Next stand.
  busy.Take(pgCustomize, {true, true, true});
  // Per the next assert, releasing from any other page gives nothing and drops the stored states,
  // so the lending page later gets nothing back.
  EXPECT_EQ(busy.Release(pgErrorFinish), std::nullopt);
  EXPECT_EQ(busy.Release(pgCustomize), std::nullopt);

  busy.Take(pgInstallKind, {false, true, true});
  EXPECT_EQ(busy.Release(pgFinished), std::nullopt);
}

TEST(WizardShell, BackNeverLeadsBackOverTheCopyPage) {
  PageSet pages;
  // pgErrorFinish is added on its own line; the list of the other pages includes no welcome page,
  // so pgInstallKind is the first.
  for (int page : {pgInstallKind, pgDestination, pgCopyFiles, pgReadme, pgFinished}) pages.Include(page);
  pages.Include(pgErrorFinish);
  struct Case {
    int page;
    int previous;
    bool enabled;
  } cases[] = {
      {pgInstallKind, -1, false},   // the first page
      {pgDestination, pgInstallKind, true},
      {pgCopyFiles, pgDestination, true},  // the copy page disables Back itself while it works
      {pgReadme, -1, false},
      {pgFinished, -1, false},
      {pgErrorFinish, -1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PreviousPageIndex(pages, c.page), c.previous) << c.page;
    // BackEnabledOn gets only the page and the first page index, yet refuses Back on the pages
    // after the copy page, the same pages for which PreviousPageIndex gives -1.
    EXPECT_EQ(BackEnabledOn(c.page, FirstPageIndex(pages)), c.enabled) << c.page;
  }
}

}  // namespace
}  // namespace kv::installer
