// The wizard's page objects, one per row of the page table (WizardPages.h),
// made for a window in the notebook's order. Each page's own file makes its
// object with KV_WIZARD_PAGE_MAKER(<its class>); a row whose class has no
// maker does not link.
#pragma once

#include <array>
#include <memory>

#include "WizardPage.h"
#include "WizardPages.h"

namespace kv::installer {

using WizardPageObjects = std::array<std::unique_ptr<WizardPage>, kWizardPageCount>;

// The class of each page, as the page table pairs it with its id: a page is
// reached by its id alone, so no id can be taken for another page's class.
template <WizardPageId id>
struct WizardPageClass;
#define KV_WIZARD_PAGE_CLASS(id, pageClass, name, section, uninstallSection, shownByVisibleKey) \
  class pageClass;                                                                             \
  template <>                                                                                  \
  struct WizardPageClass<id> {                                                                 \
    using Type = pageClass;                                                                    \
  };
KV_WIZARD_PAGE_TABLE(KV_WIZARD_PAGE_CLASS)
#undef KV_WIZARD_PAGE_CLASS

#define KV_WIZARD_PAGE_MAKER_NAME(pageClass) MakeWizardPage_##pageClass

#define KV_WIZARD_PAGE_MAKER_DECLARATION(id, pageClass, name, section, uninstallSection, shownByVisibleKey) \
  std::unique_ptr<WizardPage> KV_WIZARD_PAGE_MAKER_NAME(pageClass)(TInstallerMainForm & form);
KV_WIZARD_PAGE_TABLE(KV_WIZARD_PAGE_MAKER_DECLARATION)
#undef KV_WIZARD_PAGE_MAKER_DECLARATION

// In a page's .cpp, in the engine's namespace, below the page's class.
#define KV_WIZARD_PAGE_MAKER(pageClass)                                                          \
  std::unique_ptr<WizardPage> KV_WIZARD_PAGE_MAKER_NAME(pageClass)(TInstallerMainForm & form) { \
    return std::make_unique<pageClass>(form);                                                    \
  }

WizardPageObjects MakeWizardPages(TInstallerMainForm& form);

}  // namespace kv::installer
