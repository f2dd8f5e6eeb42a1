/*
 * Provides the wizard page that asks whether to place a desktop shortcut. Build creates a question
 * label, a checkbox and a description label. Each Show sets the checkbox from whether the shortcut
 * file already exists on the desktop, and MainProgramIconWanted reads the answer later. Build must
 * run before Show and MainProgramIconWanted, since both use the checkbox it creates.
 */
#include "Question1Page.h"

#include "CustomControl.h"
#include "InstallerScripts.h"
#include "StdControls.h"
#include "WizardPageList.h"
#include "w32Utils.h"

namespace kv::installer {

void Question1Page::Build(forms::Panel& question, int width) {
  forms::Label& questionLabel = question.Add<forms::Label>(
      "Question1Label",
      "K\xC3\xA9rem v\xC3\xA1lassza ki, hogy melyik k\xC3\xBCl\xC3\xB6n\xC3\xA1ll\xC3\xB3 programmodulhoz kiv\xC3\xA1n "
      "parancsikont elhelyezni az Asztalra:");
  questionLabel.SetBounds(24, 8, width - 48, 32);
  questionLabel.SetWordWrap(true);
  needMorvelIcon_ = &question.Add<forms::CheckBox>("NeedMORVELIcon", "Mor-Vel");
  needMorvelIcon_->SetBounds(24, 48, 200, 18);
  needMorvelIcon_->SetChecked(true);
  question.Add<forms::Label>("Label3",
                             "A teljes programrendszer (k\xC3\xB6nyvel\xC3\xA9s, b\xC3\xA9rsz\xC3\xA1mfejt\xC3\xA9s, "
                             "sz\xC3\xA1ml\xC3\xA1z\xC3\xA1s stb.)")
      .SetBounds(44, 68, width - 68, 16);
}

bool Question1Page::Show(TExtIniFile& /*script*/) {
  // Checked only when the .lnk built from the desktop and program-year variables is missing. Every
  // show resets whatever the user chose before.
  needMorvelIcon_->SetChecked(
      !LocalFileExists(ExpandVariables("$UserDesktop$\\VELT" + UserVariableValue("$varProgramYear$") + ".lnk")));
  return true;
}

bool Question1Page::MainProgramIconWanted() const { return needMorvelIcon_->Checked(); }

KV_WIZARD_PAGE_MAKER(Question1Page)

}  // namespace kv::installer
