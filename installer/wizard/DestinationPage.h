// The Destination page: the destination folder and the list of fixed and
// network drives with their space. Leaving it asks about an earlier
// installation elsewhere and a network drive, makes the missing folders and
// reads the install modules for the destination.
#pragma once

#include <string>
#include <vector>

#include "WizardPage.h"
#include "WizardPagesLogic.h"

namespace kv::forms {
class Button;
class Edit;
class Label;
class ListView;
}  // namespace kv::forms

namespace kv::installer {

class DestinationPage : public WizardPage {
 public:
  using WizardPage::WizardPage;

  void Build(forms::Panel& panel, int width) override;
  bool Show(TExtIniFile& script) override;
  bool Leave(TExtIniFile& script) override;

  std::string Destination() const;
  // Puts a new destination into the box; a changed one drops the components read for the old one.
  void SetDestination(const std::string& destination);

 private:
  void DestinationChanged();
  void FillDestinationList();
  void DriveRowSelected(int row, bool selected);
  void ChangeButtonClick();

  std::string rememberedDestination_;  // the destination box's hint
  std::vector<DriveRow> driveRows_;

  forms::Edit* eDestination_ = nullptr;
  forms::Label* destinationInfoLabel_ = nullptr;
  forms::Button* changeButton_ = nullptr;
  forms::Label* destinationListLabel_ = nullptr;
  forms::ListView* lvDestinations_ = nullptr;
};

}  // namespace kv::installer
