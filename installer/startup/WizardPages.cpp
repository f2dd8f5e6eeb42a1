#include "WizardPages.h"

namespace kv::installer {

// It returns kWizardPageCount when the set holds no page below it, so callers must range-check the
// result.
int FirstPageIndex(PageSet pages) {
  int page = 0;
  while (page < kWizardPageCount && !pages.Contains(page)) ++page;
  return page;
}

int LastPageIndex(PageSet pages) {
  // The scan starts at pgFinished, so pgErrorFinish is never the last page, and page 0 comes back
  // only as the fallback.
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
  // Pages after pgCopyFiles never go back, which keeps the copy from running again.
  if (page > pgCopyFiles) return -1;
  for (int previous = page - 1; previous >= 0; --previous) {
    if (pages.Contains(previous)) return previous;
  }
  return -1;
}

bool BackEnabledOn(int page, int firstPageIndex) { return page != firstPageIndex && page <= pgCopyFiles; }

}  // namespace kv::installer
