/*
 * Checks ReadPageSet, which turns a script's page sections into the set of wizard pages a run
 * shows, together with FirstPageIndex and LastPageIndex over that set. The fixture writes each
 * script into its scratch folder, opens it with TExtIniFile and reads it for the given uninstall
 * and silent modes.
 */
#include "ScratchFolder.h"
#include "WizardPages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "ExtIniFiles.h"

namespace kv::installer {
namespace {

namespace fs = std::filesystem;

// The page set a script gives, read as the wizard's creation reads it.
class PageSetTest : public ::testing::Test {
 protected:
  PageSet Read(const std::string& body, bool uninstallMode, bool silentMode) {
    const std::string path = (dir_ / "setup.inf").string();
    // trunc lets each call replace the previous case's script in the same folder.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << body;
    TExtIniFile script(path, true);
    return ReadPageSet(script, uninstallMode, silentMode);
  }

  testkit::ScratchFolder scratch_{"kv-pageset"};
  // dir_ is declared after scratch_, so the folder already exists when its path is taken.
  fs::path dir_ = scratch_.Path();
};

TEST_F(PageSetTest, OfNormalSilentAndUninstallRuns) {
  const std::string script =
      "[Welcome Page]\r\nVisible=1\r\n[License Page]\r\nVisible=True\r\n"
      "[Install Type Page]\r\nVisible=1\r\n[Destination Page]\r\nVisible=1\r\n"
      "[Components Page]\r\nVisible=1\r\n[Error Finish Page]\r\nVisible=1\r\n"
      "[Copy Files Page]\r\nVisible=1\r\n[Finish Page]\r\nVisible=1\r\n[unWelcome]\r\nVisible=1\r\n";
  struct Case {
    bool uninstallMode, silentMode;
    std::vector<WizardPageId> pages;
  } cases[] = {
      // "True" is no Boolean, and the Customize and error pages are never
      // shown by their Visible keys.
      {false, false, {pgWelcome, pgInstallKind, pgDestination, pgQuestion1, pgCopyFiles, pgFinished}},
      {false, true, {pgWelcome, pgInstallKind, pgDestination, pgCopyFiles, pgFinished}},
      {true, true, {pgWelcome, pgInstallKind, pgCopyFiles, pgFinished}},
  };
  for (const auto& c : cases) {
    // A silent run loses pgQuestion1, and an uninstall run also loses the destination page; the
    // expected set is built with Include and compared whole.
    const PageSet pages = Read(script, c.uninstallMode, c.silentMode);
    PageSet expected;
    for (WizardPageId page : c.pages) expected.Include(page);
    EXPECT_EQ(pages, expected) << c.uninstallMode << c.silentMode;
    EXPECT_EQ(FirstPageIndex(pages), pgWelcome);
    EXPECT_EQ(LastPageIndex(pages), pgFinished);
  }
}

TEST_F(PageSetTest, EmptyPageSetStartsPastTheLastPage) {
  // With no page section, no page is included, so FirstPageIndex returns kWizardPageCount while
  // LastPageIndex returns 0, leaving the first index past the last.
  const PageSet pages = Read("[Configuration]\r\nPath=C:\\X\r\n", false, true);
  EXPECT_EQ(pages, PageSet());
  EXPECT_EQ(FirstPageIndex(pages), kWizardPageCount);
  EXPECT_EQ(LastPageIndex(pages), 0);
}

}  // namespace
}  // namespace kv::installer
