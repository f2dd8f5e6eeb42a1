#include "TextPages.h"

#include "CustomControl.h"
#include "StdControls.h"
#include "WizardPageList.h"

namespace kv::installer {

InfoTextPage::InfoTextPage(TInstallerMainForm& form, const char* info, const char* text, const char* bottom)
    : WizardPage(form), info_(info), text_(text), bottom_(bottom) {}

void InfoTextPage::Build(forms::Panel& panel, int width) {
  panel.Add<forms::Label>(info_).SetBounds(24, 4, width - 48, 32);
  forms::Memo& memo = panel.Add<forms::Memo>(text_);
  memo.SetBounds(24, 40, width - 48, 220);
  memo.SetReadOnly(true);
  if (bottom_) panel.Add<forms::Label>(bottom_).SetBounds(24, 268, width - 48, 32);
}

void LicensePage::Build(forms::Panel& panel, int width) {
  InfoTextPage::Build(panel, width);
  panel.Add<forms::CheckBox>("cbAcceptLicense").SetBounds(24, 266, width - 48, 18);
  panel.Add<forms::RadioButton>("rbDeclineLicense").SetBounds(24, 286, 200, 18);
  panel.Add<forms::RadioButton>("rbAcceptLicense").SetBounds(240, 286, 200, 18);
}

void SerialPage::Build(forms::Panel& serial, int width) {
  serial.Add<forms::Label>("SerialInfoLabel").SetBounds(24, 4, width - 48, 32);
  serial.Add<forms::Label>("YourNameLabel").SetBounds(24, 43, 110, 16);
  serial.Add<forms::Label>("YourOrgLabel").SetBounds(24, 73, 110, 16);
  serial.Add<forms::Label>("YourSerialLabel").SetBounds(24, 103, 110, 16);
  eUserName_ = &serial.Add<forms::Edit>("eUserName");
  eUserName_->SetBounds(140, 40, 300, 22);
  eUserOrg_ = &serial.Add<forms::Edit>("eUserOrg");
  eUserOrg_->SetBounds(140, 70, 300, 22);
  eUserSerial_ = &serial.Add<forms::Edit>("eUserSerial");
  eUserSerial_->SetBounds(140, 100, 300, 22);
}

std::string SerialPage::UserName() const { return eUserName_->Text(); }
std::string SerialPage::UserOrg() const { return eUserOrg_->Text(); }
std::string SerialPage::UserSerial() const { return eUserSerial_->Visible() ? eUserSerial_->Text() : std::string(); }

KV_WIZARD_PAGE_MAKER(LicensePage)
KV_WIZARD_PAGE_MAKER(SerialPage)
KV_WIZARD_PAGE_MAKER(NotesPage)
KV_WIZARD_PAGE_MAKER(ReadmePage)

}  // namespace kv::installer
