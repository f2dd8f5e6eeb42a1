// The wizard's notebook pages and the page set of a run: which pages a run
// shows, decided once when the wizard is created from the script's Visible
// keys, and the first and last page of that set.
#pragma once

#include <cstdint>

namespace kv::installer {

enum WizardPage : int {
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

constexpr int kWizardPageCount = 14;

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
