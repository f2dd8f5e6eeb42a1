// One page of the wizard as an object of its own: its controls on its
// notebook panel and where they sit, what it does when it becomes current,
// and the check Next makes before it leaves the page. The wizard window
// holds one per row of the page table (WizardPages.h) and calls them from its
// page switch; what several pages share lives in the window (WizardState).
#pragma once

namespace kv::forms {
class Panel;
}

namespace kv::installer {

class TExtIniFile;
class TInstallerMainForm;

class WizardPage {
 public:
  explicit WizardPage(TInstallerMainForm& form) : form_(form) {}
  virtual ~WizardPage() = default;
  WizardPage(const WizardPage&) = delete;
  WizardPage& operator=(const WizardPage&) = delete;

  // Makes the page's controls on its panel, in their tab order; `width` is
  // the window's client width.
  virtual void Build(forms::Panel& panel, int width) = 0;
  // Sets the controls as the window's creation starts a run.
  virtual void Clear() {}
  // The page's work when it becomes current. false: the page ended the page
  // handler itself, and the window sets no title or description after it.
  // A page without work goes on by itself in an unattended run.
  virtual bool Show(TExtIniFile& script);
  // Next's check before it leaves the page; false keeps the page.
  virtual bool Leave(TExtIniFile& script);

 protected:
  TInstallerMainForm& form_;
};

}  // namespace kv::installer
