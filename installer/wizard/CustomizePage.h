// The Customize page: the components' checklist with the space they take and
// the download they need, and a component's description below. For the web
// update it downloads the update's script first and reads what needs an
// update; nothing to update goes straight to the Finish page.
#pragma once

#include "WizardPage.h"
#include "InstallModules.h"
#include "WizardPagesLogic.h"

namespace kv::forms {
class CheckListBox;
class Label;
class Panel;
}  // namespace kv::forms

namespace kv::installer {

class TStringsLabel;

class CustomizePage : public WizardPage {
 public:
  using WizardPage::WizardPage;

  void Build(forms::Panel& panel, int width) override;
  void Clear() override;
  bool Show(TExtIniFile& script) override;

  // The components as checked, read by the summary and the copy page.
  const ComponentChecklist& Checklist() const { return checklist_; }
  // Forgets the components read so far: another kind or destination reads them anew.
  void ClearComponents();

 private:
  void FillComponentChecklist();
  void ComponentChecked();
  void ComponentSelected();
  void ShowAvailableSpace();

  ComponentChecklist checklist_;  // behind the check boxes
  forms::Label* infoLabel_ = nullptr;
  forms::CheckListBox* clbComponents_ = nullptr;
  forms::Panel* sizePanel_ = nullptr;
  forms::Label* downloadSizeLabel_ = nullptr;
  forms::Label* dnSizeLabel_ = nullptr;
  forms::Label* requiredSpaceLabel_ = nullptr;
  forms::Label* rqSpaceLabel_ = nullptr;
  forms::Label* availableSpaceLabel_ = nullptr;
  forms::Label* avSpaceLabel_ = nullptr;
  forms::Panel* infoPanel_ = nullptr;
  TStringsLabel* slCustomize_ = nullptr;
};

}  // namespace kv::installer
