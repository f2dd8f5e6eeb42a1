/*
 * Fills one slot per page-table row, using the row's id as the index, with the object that its
 * page file's maker returns.
 */
#include "WizardPageList.h"

namespace kv::installer {

WizardPageObjects MakeWizardPages(TInstallerMainForm& form) {
  WizardPageObjects pages;
#define KV_WIZARD_PAGE_OBJECT(id, pageClass, name, section, uninstallSection, shownByVisibleKey) \
  pages[static_cast<std::size_t>(id)] = KV_WIZARD_PAGE_MAKER_NAME(pageClass)(form);
  KV_WIZARD_PAGE_TABLE(KV_WIZARD_PAGE_OBJECT)
#undef KV_WIZARD_PAGE_OBJECT
  return pages;
}

}  // namespace kv::installer
