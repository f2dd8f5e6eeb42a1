/*
 * Derives a run's page set from the script and steps through it. ReadPageSet builds the set once,
 * and the index functions then find its first, last, next and previous pages, while Back is ruled
 * by the copy page. Page indices follow the table's order, so every comparison with pgCopyFiles or
 * pgFinished depends on that order.
 */
#include "WizardPages.h"

#include "ExtIniFiles.h"

namespace kv::installer {

PageSet ReadPageSet(TExtIniFile& script, bool uninstallMode, bool silentMode) {
  PageSet pages;
  if (uninstallMode) {
    // In uninstall mode only the unWelcome section's Visible key is read; the install sections'
    // Visible keys are ignored.
    if (script.ReadBool("unWelcome", "Visible", false)) pages.Include(pgWelcome);
    pages.Include(pgInstallKind);
    pages.Include(pgCopyFiles);
    pages.Include(pgFinished);
    return pages;
  }
  for (const WizardPageRow& row : kWizardPages) {
    // Rows whose shownByVisibleKey is false are never added here, whatever their section holds.
    if (row.shownByVisibleKey && script.ReadBool(row.section, "Visible", false)) pages.Include(row.page);
  }
  // Question1 has no section and no Visible key; every interactive run shows it.
  if (!silentMode) pages.Include(pgQuestion1);
  return pages;
}

int FirstPageIndex(PageSet pages) {
  int page = 0;
  while (page < kWizardPageCount && !pages.Contains(page)) ++page;
  return page;
}

int LastPageIndex(PageSet pages) {
  // The scan starts at pgFinished, so pgErrorFinish is never returned, and page 0 comes only from
  // the fallback; a set holding just the welcome page still gives 0.
  for (int page = pgFinished; page >= 1; --page) {
    if (pages.Contains(page)) return page;
  }
  return 0;
}

int NextPageIndex(PageSet pages, int page) {
  for (int next = page + 1; next < kWizardPageCount; ++next) {
    if (pages.Contains(next)) return next;
  }
  return -1;
}

int PreviousPageIndex(PageSet pages, int page) {
  // pgCopyFiles itself can still go back; only pgReadme and the pages after it are cut off.
  if (page > pgCopyFiles) return -1;
  for (int previous = page - 1; previous >= 0; --previous) {
    if (pages.Contains(previous)) return previous;
  }
  return -1;
}

// This matches the cut-off in PreviousPageIndex: pgCopyFiles keeps Back, and the later pages lose
// it.
bool BackEnabledOn(int page, int firstPageIndex) { return page != firstPageIndex && page <= pgCopyFiles; }

}  // namespace kv::installer
