// The Welcome page: the wizard's picture and the welcome text the script's
// page section holds, line by line, with its markup.
#pragma once

#include "WizardPage.h"

namespace kv::forms {
class Image;
}

namespace kv::installer {

class TStringsLabel;

class WelcomePage : public WizardPage {
 public:
  using WizardPage::WizardPage;

  void Build(forms::Panel& panel, int width) override;
  void Clear() override;
  bool Show(TExtIniFile& script) override;

 private:
  forms::Image* welcomeImage_ = nullptr;
  TStringsLabel* slWelcome_ = nullptr;
};

}  // namespace kv::installer
