// The desktop-icon question (Question1): whether the main program gets a
// shortcut on the desktop; asked only when it has none yet.
#pragma once

#include "WizardPage.h"

namespace kv::forms {
class CheckBox;
}

namespace kv::installer {

class Question1Page : public WizardPage {
 public:
  using WizardPage::WizardPage;

  void Build(forms::Panel& panel, int width) override;
  bool Show(TExtIniFile& script) override;

  bool MainProgramIconWanted() const;

 private:
  forms::CheckBox* needMorvelIcon_ = nullptr;
};

}  // namespace kv::installer
