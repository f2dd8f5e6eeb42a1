// The Setup Summary page: what the pages before it chose, as lines of text.
#pragma once

#include "WizardPage.h"

namespace kv::forms {
class Label;
class Memo;
}  // namespace kv::forms

namespace kv::installer {

class SummaryPage : public WizardPage {
 public:
  using WizardPage::WizardPage;

  void Build(forms::Panel& panel, int width) override;
  bool Show(TExtIniFile& script) override;

 private:
  forms::Label* summaryInfoLabel_ = nullptr;
  forms::Memo* summaryMemo_ = nullptr;
  forms::Label* summaryNextLabel_ = nullptr;
};

}  // namespace kv::installer
