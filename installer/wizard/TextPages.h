// The pages that show what the script gives them and do no work of their own:
// the license, the setup notes and the read-me (an info line above a text),
// and the user's name, organisation and serial number (Password page), which
// the summary reads. In an unattended run each goes on by itself.
#pragma once

#include <string>

#include "WizardPage.h"

namespace kv::forms {
class Edit;
}

namespace kv::installer {

// An info label, a read-only text and, when named, a label below it.
class InfoTextPage : public WizardPage {
 public:
  InfoTextPage(TInstallerMainForm& form, const char* info, const char* text, const char* bottom);
  void Build(forms::Panel& panel, int width) override;

 private:
  const char* info_;
  const char* text_;
  const char* bottom_;  // nullptr: none
};

// The license with its accept and decline choices.
class LicensePage : public InfoTextPage {
 public:
  explicit LicensePage(TInstallerMainForm& form) : InfoTextPage(form, "LicenseInfoLabel", "reLicense", nullptr) {}
  void Build(forms::Panel& panel, int width) override;
};

class NotesPage : public InfoTextPage {
 public:
  explicit NotesPage(TInstallerMainForm& form)
      : InfoTextPage(form, "NotesInfoLabel", "reNotes", "NotesBottomLabel") {}
};

class ReadmePage : public InfoTextPage {
 public:
  explicit ReadmePage(TInstallerMainForm& form)
      : InfoTextPage(form, "ReadmeInfoLabel", "reReadme", "ReadmeBottomLabel") {}
};

class SerialPage : public WizardPage {
 public:
  using WizardPage::WizardPage;
  void Build(forms::Panel& panel, int width) override;

  std::string UserName() const;
  std::string UserOrg() const;
  // Empty while the serial box is hidden.
  std::string UserSerial() const;

 private:
  forms::Edit* eUserName_ = nullptr;
  forms::Edit* eUserOrg_ = nullptr;
  forms::Edit* eUserSerial_ = nullptr;
};

}  // namespace kv::installer
