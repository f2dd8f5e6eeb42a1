/*
 * Lays out the pages that only show script text. InfoTextPage places an info label, a read-only
 * memo and an optional bottom label under the control names it was given, and LicensePage adds its
 * accept and decline controls over that layout. SerialPage keeps pointers to its three edit boxes
 * so the summary can read them later, so its getters work only after Build has stored those
 * pointers.
 */
#include "TextPages.h"

#include "CustomControl.h"
#include "StdControls.h"
#include "WizardPageList.h"

namespace kv::installer {

InfoTextPage::InfoTextPage(TInstallerMainForm& form, const char* info, const char* text, const char* bottom)
    : WizardPage(form), info_(info), text_(text), bottom_(bottom) {}

void InfoTextPage::Build(forms::Panel& panel, int width) {
  // Two lines of room each: a script's text wraps into them, and one that
  // still does not fit ends with an ellipsis.
  forms::Label& info = panel.Add<forms::Label>(info_);
  info.SetBounds(24, 4, width - 48, 32);
  info.SetFitLines(true);
  forms::Memo& memo = panel.Add<forms::Memo>(text_);
  memo.SetBounds(24, 40, width - 48, 220);
  memo.SetReadOnly(true);
  // Only the notes and read-me pages name a bottom label; the license page passes nullptr and puts
  // its own controls at that height instead.
  if (bottom_) {
    forms::Label& bottom = panel.Add<forms::Label>(bottom_);
    bottom.SetBounds(24, 268, width - 48, 32);
    bottom.SetFitLines(true);
  }
}

void LicensePage::Build(forms::Panel& panel, int width) {
  InfoTextPage::Build(panel, width);
  // These are added after the base layout, so they follow the memo in tab order and take the band
  // where a bottom label would otherwise sit.
  panel.Add<forms::CheckBox>("cbAcceptLicense").SetBounds(24, 266, width - 48, 18);
  panel.Add<forms::RadioButton>("rbDeclineLicense").SetBounds(24, 286, 200, 18);
  panel.Add<forms::RadioButton>("rbAcceptLicense").SetBounds(240, 286, 200, 18);
}

void SerialPage::Build(forms::Panel& serial, int width) {
  forms::Label& serialInfo = serial.Add<forms::Label>("SerialInfoLabel");
  serialInfo.SetBounds(24, 4, width - 48, 32);
  serialInfo.SetFitLines(true);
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
// A hidden serial box yields an empty string whatever it holds, so text typed into it is not
// reported while it is hidden.
std::string SerialPage::UserSerial() const { return eUserSerial_->Visible() ? eUserSerial_->Text() : std::string(); }

// Each page class named in the table needs its maker defined in some file, or MakeWizardPages does
// not link; InfoTextPage has no row and so no maker.
KV_WIZARD_PAGE_MAKER(LicensePage)
KV_WIZARD_PAGE_MAKER(SerialPage)
KV_WIZARD_PAGE_MAKER(NotesPage)
KV_WIZARD_PAGE_MAKER(ReadmePage)

}  // namespace kv::installer
