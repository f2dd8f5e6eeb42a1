// The wizard's notebook pages: their enum and the page table (each page's
// name and script section), and the page set of a run: which pages a run
// shows, decided once when the wizard is created from the script's Visible
// keys, and the first and last page of that set.
#pragma once

#include <cstdint>
#include <iterator>

namespace kv::installer {

class TExtIniFile;

// The page table: one row per notebook page, in the notebook's order:
//   PAGE(id, class, name, section, uninstall section, shown by Visible key)
// - id: the page's value of WizardPageId;
// - class: its page object (its controls, layout and work), made by the
//   page's own file with KV_WIZARD_PAGE_MAKER (WizardPageList.h);
// - name: the notebook page's name;
// - section: the script section of its keys (Title, Description, Visible,
//   ...), nullptr when it has none;
// - uninstall section: the section in an uninstallation, nullptr for
//   `section`;
// - whether that section's Visible key shows the page.
// A new page is its file pair and its row here.
#define KV_WIZARD_PAGE_TABLE(PAGE)                                                                                 \
  PAGE(pgWelcome, WelcomePage, "Welcome", "Welcome Page", "unWelcome", true)                                       \
  PAGE(pgLicense, LicensePage, "License", "License Page", nullptr, true)                                           \
  PAGE(pgSerial, SerialPage, "Serial", "Password Page", nullptr, true)                                             \
  PAGE(pgNotes, NotesPage, "Notes", "Setup Notes Page", nullptr, true)                                             \
  PAGE(pgInstallKind, InstallKindPage, "InstallKind", "Install Type Page", "unInstall Type Page", true)            \
  PAGE(pgDestination, DestinationPage, "Destination", "Destination Page", nullptr, true)                           \
  PAGE(pgCustomize, CustomizePage, "Customize", "Components Page", nullptr, false) /* the install kind shows it */ \
  PAGE(pgCreateIcon, IconPage, "CreateIcon", "Icon Folder Page", nullptr, true)                                    \
  PAGE(pgQuestion1, Question1Page, "Question1", nullptr, nullptr, false) /* every interactive run shows it */      \
  PAGE(pgSummary, SummaryPage, "Summary", "Setup Summary Page", nullptr, true)                                     \
  PAGE(pgCopyFiles, CopyFilesPage, "CopyFiles", "Copy Files Page", nullptr, true)                                  \
  PAGE(pgReadme, ReadmePage, "Readme", "ReadMe Notes Page", nullptr, true)                                         \
  PAGE(pgFinished, FinishPage, "Finished", "Finish Page", nullptr, true)                                           \
  PAGE(pgErrorFinish, ErrorFinishPage, "ErrorFinish", "Error Finish Page", nullptr, false) /* an error shows it */

enum WizardPageId : int {
#define KV_WIZARD_PAGE_ID(id, pageClass, name, section, uninstallSection, shownByVisibleKey) id,
  KV_WIZARD_PAGE_TABLE(KV_WIZARD_PAGE_ID)
#undef KV_WIZARD_PAGE_ID
};

// A page's row of the table as the code without windows reads it.
struct WizardPageRow {
  WizardPageId page;
  const char* name;
  const char* section;           // nullptr: the page has no section
  const char* uninstallSection;  // the section in an uninstallation; nullptr: `section`
  bool shownByVisibleKey;
};

inline constexpr WizardPageRow kWizardPages[] = {
#define KV_WIZARD_PAGE_ROW(id, pageClass, name, section, uninstallSection, shownByVisibleKey) \
  {id, name, section, uninstallSection, shownByVisibleKey},
    KV_WIZARD_PAGE_TABLE(KV_WIZARD_PAGE_ROW)
#undef KV_WIZARD_PAGE_ROW
};

constexpr int kWizardPageCount = static_cast<int>(std::size(kWizardPages));
static_assert(kWizardPageCount <= 16, "a page set holds 16 pages");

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
