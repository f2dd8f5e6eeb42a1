/*
 * Holds the default page behaviour: Show moves an unattended run past the page with a Next click,
 * and Leave never holds the page.
 */
#include "WizardPage.h"

#include "RunState.h"
#include "StdControls.h"
#include "main.h"

namespace kv::installer {

bool WizardPage::Show(TExtIniFile& /*script*/) {
  if (Run().SilentMode) form_.NextButton().Click();
  return true;
}

bool WizardPage::Leave(TExtIniFile& /*script*/) { return true; }

}  // namespace kv::installer
