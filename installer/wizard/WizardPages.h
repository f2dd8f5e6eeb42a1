// The wizard's notebook pages: their enum and the page table (each page's
// name and script section), and the page set of a run: which pages a run
// shows, decided once when the wizard is created from the script's Visible
// keys, and the first and last page of that set.
#pragma once

#include <cstdint>
#include <iterator>

namespace kv::installer {

class TExtIniFile;

enum WizardPageId : int {
  pgWelcome = 0,
  pgLicense = 1,
  pgSerial = 2,
  pgNotes = 3,
  pgInstallKind = 4,
  pgDestination = 5,
  pgCustomize = 6,
  pgCreateIcon = 7,
  pgQuestion1 = 8,
  pgSummary = 9,
  pgCopyFiles = 10,
  pgReadme = 11,
  pgFinished = 12,
  pgErrorFinish = 13,
};

// One row per notebook page, in the notebook's order: the page's name, the
// script section of its keys (Title, Description, Visible, ...) and whether
// that section's Visible key shows it. Its controls and work are its page
// object (the wizard's page list).
struct WizardPageRow {
  WizardPageId page;
  const char* name;
  const char* section;           // nullptr: the page has no section
  const char* uninstallSection;  // the section in an uninstallation; nullptr: `section`
  bool shownByVisibleKey;
};

inline constexpr WizardPageRow kWizardPages[] = {
    {pgWelcome, "Welcome", "Welcome Page", "unWelcome", true},
    {pgLicense, "License", "License Page", nullptr, true},
    {pgSerial, "Serial", "Password Page", nullptr, true},
    {pgNotes, "Notes", "Setup Notes Page", nullptr, true},
    {pgInstallKind, "InstallKind", "Install Type Page", "unInstall Type Page", true},
    {pgDestination, "Destination", "Destination Page", nullptr, true},
    {pgCustomize, "Customize", "Components Page", nullptr, false},  // the install kind shows it
    {pgCreateIcon, "CreateIcon", "Icon Folder Page", nullptr, true},
    {pgQuestion1, "Question1", nullptr, nullptr, false},  // every interactive run shows it
    {pgSummary, "Summary", "Setup Summary Page", nullptr, true},
    {pgCopyFiles, "CopyFiles", "Copy Files Page", nullptr, true},
    {pgReadme, "Readme", "ReadMe Notes Page", nullptr, true},
    {pgFinished, "Finished", "Finish Page", nullptr, true},
    {pgErrorFinish, "ErrorFinish", "Error Finish Page", nullptr, false},  // an error shows it
};

constexpr int kWizardPageCount = static_cast<int>(std::size(kWizardPages));

constexpr bool PagesInNotebookOrder() {
  for (int i = 0; i < kWizardPageCount; ++i) {
    if (kWizardPages[i].page != i) return false;
  }
  return true;
}
static_assert(PagesInNotebookOrder(), "kWizardPages lists every page at its notebook index");

// A set of page indices 0..15 held in 16 bits.
class PageSet {
 public:
  constexpr PageSet() = default;
  constexpr explicit PageSet(std::uint16_t bits) : bits_(bits) {}

  constexpr bool Contains(int page) const {
    return page >= 0 && page < 16 && ((bits_ >> page) & 1u) != 0;
  }
  constexpr void Include(int page) {
    if (page >= 0 && page < 16) bits_ = static_cast<std::uint16_t>(bits_ | (1u << page));
  }
  constexpr void Exclude(int page) {
    if (page >= 0 && page < 16) bits_ = static_cast<std::uint16_t>(bits_ & ~(1u << page));
  }
  constexpr std::uint16_t Bits() const { return bits_; }
  constexpr bool operator==(const PageSet&) const = default;

 private:
  std::uint16_t bits_ = 0;
};

// The pages a run shows, read from the script once when the wizard is
// created: each page its section's Visible key shows, and Question1 in an
// interactive run. An uninstallation shows the install-type, copy and finish
// pages, and the welcome page when "unWelcome" says so.
PageSet ReadPageSet(TExtIniFile& script, bool uninstallMode, bool silentMode);

// Lowest page of the set below the page count; the page count when none.
int FirstPageIndex(PageSet pages);
// Highest page of the set scanning from the Finish page down to 1; else 0.
int LastPageIndex(PageSet pages);
// The next page of the set after `page`, or -1 when there is none.
int NextPageIndex(PageSet pages, int page);
// The page Back shows: the previous page of the set, -1 when there is none.
// Nothing leads back from the pages after the copy page: what it installed
// is never installed a second time.
int PreviousPageIndex(PageSet pages, int page);
// Back is enabled on every page but the first of the set and those after the
// copy page.
bool BackEnabledOn(int page, int firstPageIndex);

}  // namespace kv::installer
