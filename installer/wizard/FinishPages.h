// The two pages a run ends on. The Finish page runs the install run's record
// steps (a failing one turns the run into a failed one) and says the run is
// done; an unattended run closes there unless told to stay. The error page
// lists the run's errors, offers the locked-files article's link when the
// file list found locked files, records them for the bootstrapper, and ends
// an unattended run.
#pragma once

#include <string>

#include "WizardPage.h"

namespace kv::forms {
class Button;
class Label;
class Memo;
}  // namespace kv::forms

namespace kv::installer {

class FinishPage : public WizardPage {
 public:
  using WizardPage::WizardPage;

  void Build(forms::Panel& panel, int width) override;
  bool Show(TExtIniFile& script) override;

 private:
  forms::Label* finishedLabel_ = nullptr;
};

class ErrorFinishPage : public WizardPage {
 public:
  using WizardPage::WizardPage;

  void Build(forms::Panel& panel, int width) override;
  void Clear() override;
  bool Show(TExtIniFile& script) override;

  // One error as one item of the page's memo.
  void AddError(const std::string& message);
  bool NoErrorShown() const;

 private:
  void WebBrowserButtonClick();

  forms::Memo* errorFinishMemo_ = nullptr;
  forms::Label* errorFinishInfoLabel_ = nullptr;
  forms::Button* webBrowserButton_ = nullptr;
};

}  // namespace kv::installer
