// The wizard's page objects, one per row of the page table (WizardPages.h),
// made for a window in the notebook's order.
#pragma once

#include <array>
#include <memory>

#include "WizardPage.h"
#include "WizardPages.h"

namespace kv::installer {

using WizardPageObjects = std::array<std::unique_ptr<WizardPage>, kWizardPageCount>;

WizardPageObjects MakeWizardPages(TInstallerMainForm& form);

}  // namespace kv::installer
