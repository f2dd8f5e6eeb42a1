// The shortcut page (Icon Folder): the program group of the shortcuts, chosen
// from the existing ones or typed, and whether to make none.
#pragma once

#include <string>

#include "WizardPage.h"

namespace kv::forms {
class CheckBox;
class Edit;
class Label;
class ListBox;
}  // namespace kv::forms

namespace kv::installer {

class IconPage : public WizardPage {
 public:
  using WizardPage::WizardPage;

  void Build(forms::Panel& panel, int width) override;
  bool Show(TExtIniFile& script) override;

  bool ShortcutsDeclined() const;
  std::string IconFolder() const;
  // The refusal box as the Destination page's check starts it: open, unchecked.
  void AllowRefusal();
  // An earlier installation's shortcut decides: the box is fixed at `refused`.
  void FixRefusal(bool refused);

 private:
  void FolderChosen();
  void RefusalClicked();

  forms::Label* infoLabel_ = nullptr;
  forms::Edit* eIcon_ = nullptr;
  forms::ListBox* iconsList_ = nullptr;
  forms::CheckBox* cbDoNotCreateIcons_ = nullptr;
};

}  // namespace kv::installer
