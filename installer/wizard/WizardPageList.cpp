#include "WizardPageList.h"

#include <iterator>

#include "CopyFilesPage.h"
#include "CustomizePage.h"
#include "DestinationPage.h"
#include "FinishPages.h"
#include "IconPage.h"
#include "InstallKindPage.h"
#include "Question1Page.h"
#include "SummaryPage.h"
#include "TextPages.h"
#include "WelcomePage.h"

namespace kv::installer {

namespace {

using PageMaker = std::unique_ptr<WizardPage> (*)(TInstallerMainForm&);

template <class PageType>
std::unique_ptr<WizardPage> Make(TInstallerMainForm& form) {
  return std::make_unique<PageType>(form);
}

struct PageObjectRow {
  WizardPageId page;
  PageMaker make;
};

// The class of each page of the page table, in the same order.
constexpr PageObjectRow kPageObjects[] = {
    {pgWelcome, &Make<WelcomePage>},
    {pgLicense, &Make<LicensePage>},
    {pgSerial, &Make<SerialPage>},
    {pgNotes, &Make<NotesPage>},
    {pgInstallKind, &Make<InstallKindPage>},
    {pgDestination, &Make<DestinationPage>},
    {pgCustomize, &Make<CustomizePage>},
    {pgCreateIcon, &Make<IconPage>},
    {pgQuestion1, &Make<Question1Page>},
    {pgSummary, &Make<SummaryPage>},
    {pgCopyFiles, &Make<CopyFilesPage>},
    {pgReadme, &Make<ReadmePage>},
    {pgFinished, &Make<FinishPage>},
    {pgErrorFinish, &Make<ErrorFinishPage>},
};

constexpr bool EveryPageHasItsObject() {
  if (std::size(kPageObjects) != std::size(kWizardPages)) return false;
  for (int i = 0; i < kWizardPageCount; ++i) {
    if (kPageObjects[i].page != i) return false;
  }
  return true;
}
static_assert(EveryPageHasItsObject(), "kPageObjects names a class for every page of kWizardPages, in its order");

}  // namespace

WizardPageObjects MakeWizardPages(TInstallerMainForm& form) {
  WizardPageObjects pages;
  for (const PageObjectRow& row : kPageObjects) pages[static_cast<std::size_t>(row.page)] = row.make(form);
  return pages;
}

}  // namespace kv::installer
