// The Install Type page: the kind of installation (or uninstallation), and
// for the web update the program year and the system, with the proxy button.
// Leaving it decides the web update's site and status file, looks for the
// database server and, when the shipped server is newer, stops the old one.
#pragma once

#include <string>
#include <vector>

#include "WizardPage.h"
#include "InstallModules.h"
#include "WizardPagesLogic.h"

namespace kv::forms {
class Button;
class CheckBox;
class ComboBox;
class Label;
class Panel;
}  // namespace kv::forms

namespace kv::installer {

class TStringsLabel;

class InstallKindPage : public WizardPage {
 public:
  using WizardPage::WizardPage;

  void Build(forms::Panel& panel, int width) override;
  bool Show(TExtIniFile& script) override;
  bool Leave(TExtIniFile& script) override;

  // The year list and the Firebird 4.0 choice as the window's creation sets them.
  void SetYears(const std::vector<std::string>& years, int selected);
  void OfferFirebird40(bool packagePresent);

  std::string SelectedYearText() const;
  bool WebUpdateKindSelected() const;
  bool CustomKindSelected() const;
  InstallKindChoice SelectedKindChoice() const;
  // The selected kind's script item; empty when none is selected.
  std::string SelectedKindItem() const;
  // The system list's first item (Windows) is selected.
  bool WindowsSystemSelected() const;
  // The same, and the list holds items: the database settings are written.
  bool WindowsSystemListed() const;
  bool Firebird40Checked() const;

 private:
  void KindSelected();
  void RememberKind();
  void YearSelected();

  InstallKindList kinds_;
  int rememberedKind_ = 0;  // the kind list's tag

  forms::ComboBox* cxInstallKind_ = nullptr;
  forms::ComboBox* cxProgramYear_ = nullptr;
  forms::CheckBox* cbInstallFirebird40_ = nullptr;
  forms::Label* installKindInfoLabel_ = nullptr;
  forms::Label* programYearLabel_ = nullptr;
  forms::Label* opSystemLabel_ = nullptr;
  forms::ComboBox* cxOpSystem_ = nullptr;
  forms::Button* proxySettingsButton_ = nullptr;
  forms::Panel* installKindPanel_ = nullptr;
  TStringsLabel* slInstallKind_ = nullptr;
};

}  // namespace kv::installer
