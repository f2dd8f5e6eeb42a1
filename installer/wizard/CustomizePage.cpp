/*
 * Builds and drives the component page: Build lays out the checklist, a size panel and a
 * description area, and Show fills them from the script. Show reads the components only while the
 * check list box is empty; for the web update it first downloads the update's script and checks
 * it. checklist_ mirrors the boxes: a check click copies every box state back into it, and
 * ComponentChecked sums the checked components into the size labels and enables Next only when
 * something is checked. ClearComponents empties the plan's list, checklist_ and the boxes, so the
 * next Show reads them again.
 */
#include "CustomizePage.h"

#include "CheckListBox.h"
#include "CustomControl.h"
#include "DestinationPage.h"
#include "DriveInfo.h"
#include "ExtIniFiles.h"
#include "HourglassCursor.h"
#include "InstallKindPage.h"
#include "InstallRunLogs.h"
#include "InstallerScripts.h"
#include "StdControls.h"
#include "StringsLabel.h"
#include "TextEncoding.h"
#include "WebUpdateComponents.h"
#include "WizardPageList.h"
#include "main.h"
#include "w32Utils.h"

namespace kv::installer {

void CustomizePage::Build(forms::Panel& customize, int width) {
  infoLabel_ = &customize.Add<forms::Label>("CustomizeInfoLabel");
  infoLabel_->SetBounds(24, 4, width - 48, 16);
  infoLabel_->SetFitLines(true);
  clbComponents_ = &customize.Add<forms::CheckListBox>("clbComponents");
  clbComponents_->SetBounds(24, 24, 300, 190);
  clbComponents_->OnChange = [this] { ComponentSelected(); };
  clbComponents_->OnClickCheck = [this] {
    // Every box state is copied, not just the clicked one, so checklist_ matches the boxes before
    // the sums are recomputed.
    for (std::size_t i = 0; i < checklist_.Items.size(); ++i) {
      checklist_.Items[i].Checked = clbComponents_->Checked(static_cast<int>(i));
    }
    ComponentChecked();
  };
  sizePanel_ = &customize.Add<forms::Panel>("CustomizeSizePanel");
  sizePanel_->SetBounds(332, 24, width - 356, 72);
  // Each row puts a caption at x 4 and a right-aligned value at x 104 on the same top; the three
  // rows at 4, 26 and 48 are 22 pixels apart.
  auto sizeRow = [this](forms::Label*& caption, forms::Label*& value, const char* a, const char* b, int top) {
    caption = &sizePanel_->Add<forms::Label>(a);
    caption->SetBounds(4, top, 100, 16);
    value = &sizePanel_->Add<forms::Label>(b);
    value->SetBounds(104, top, 80, 16);
    value->SetAlignment(forms::TextAlignment::Right);
  };
  sizeRow(downloadSizeLabel_, dnSizeLabel_, "DownloadSizeLabel", "DnSizeLabel", 4);
  sizeRow(requiredSpaceLabel_, rqSpaceLabel_, "RequiredSpaceLabel", "RqSpaceLabel", 26);
  sizeRow(availableSpaceLabel_, avSpaceLabel_, "AvailableSpaceLabel", "AvSpaceLabel", 48);
  infoPanel_ = &customize.Add<forms::Panel>("CustomizeInfoPanel");
  infoPanel_->SetBounds(24, 220, width - 48, 96);
  slCustomize_ = &infoPanel_->Add<TStringsLabel>("slCustomize");
  slCustomize_->SetBounds(4, 4, width - 56, 88);
}

void CustomizePage::Clear() { slCustomize_->SetLines({}); }

void CustomizePage::ClearComponents() {
  form_.State().plan.ComponentList.clear();
  checklist_ = {};
  clbComponents_->ClearItems();
}

void CustomizePage::ShowAvailableSpace() {
  const std::string destination = form_.Page<pgDestination>().Destination();
  // The destination's first character is taken as the drive letter; an empty destination shows 0
  // free.
  const std::int64_t free = destination.empty() ? 0 : GetDiskSpace(destination[0], true);
  avSpaceLabel_->SetText(MegabytesGroupedText(free));
}

bool CustomizePage::Show(TExtIniFile& script) {
  WizardState& state = form_.State();
  const bool web = form_.Page<pgInstallKind>().WebUpdateKindSelected();
  availableSpaceLabel_->SetText(script.ReadString("Destination Page", "Available", ""));
  requiredSpaceLabel_->SetText(script.ReadString("Destination Page", "Required", ""));
  form_.ShowTitle(ReadExpandedString(script, "Components Page", "Title", ""));
  form_.ShowDescription(ReadExpandedString(script, "Components Page", "Description", ""));
  // The download-size row appears only for the web update; its value starts at 0 until the
  // components are summed.
  downloadSizeLabel_->SetVisible(web);
  dnSizeLabel_->SetVisible(web);
  if (web) {
    downloadSizeLabel_->SetText(script.ReadString("Components Page", "DownloadSize", ""));
    dnSizeLabel_->SetText(MegabytesGroupedText(0));
  }
  infoLabel_->SetText(script.ReadString("Components Page", "Info", ""));
  ShowAvailableSpace();
  // These sums use whatever checklist_ holds; when components from an earlier visit remain, the
  // list is not read again below and these sums stand.
  ComponentChecked();

  // Components are read only while the box is empty: on the first visit or after ClearComponents.
  if (clbComponents_->ItemCount() == 0) {
    if (web) {
      const std::vector<forms::Control*> hidden{infoLabel_, clbComponents_, sizePanel_, infoPanel_};
      std::string path;
      bool downloaded = false;
      {
        HourglassCursor hourglass;
        form_.ShowBusyPanel(hidden, kDownloadingInfoText, true);
        try {
          LogInstallerEvent("DownloadInfoFileFromInternet start");
          downloaded = form_.Web().DownloadInfoFile(state.webUpdateBaseURL, path);
          LogInstallerEvent("DownloadInfoFileFromInternet done");
        } catch (...) {
          // The busy panel is hidden before the exception moves on, so a failed download does not
          // leave the page covered.
          form_.ShowBusyPanel(hidden, {}, false);
          throw;
        }
        form_.ShowBusyPanel(hidden, {}, false);
      }
      // The download may have ended on the error page: nothing of this page goes on.
      if (form_.CurrentPage() != pgCustomize) return false;
      // Without the update's script nothing is known about what needs an
      // update: an empty list here is a failed check, never "up to date".
      if (!downloaded) {
        // A silent run records the failure in its exit code; the report below is raised only while
        // the form's error memo is empty.
        if (Run().SilentMode) Run().SetExitCodeFailed();
        if (form_.ErrorMemoEmpty()) {
          ApplicationEventsException(text::IsBlank(state.setup.downloadErrorText)
                                         ? std::string(kUpdateInfoUnavailableText)
                                         : state.setup.downloadErrorText,
                                     form_);
        }
        return false;
      }
      // A served file is not yet a usable script: only a usable one may say
      // that nothing needs an update.
      if (const std::optional<std::string> problem = DownloadedScriptProblem(path, state.setup.downloadErrorText)) {
        ApplicationEventsException(*problem, form_);
        return false;
      }
      // Only a script that passed the check becomes the run's script path, which the non-web
      // branch reads from.
      Run().SetupInfPath = path;
      // An installer update is required only for the Windows-system kind and when the script's
      // version check says so; that check reports its errors through ShowPlainError.
      state.installerUpdateRequired =
          form_.Page<pgInstallKind>().WindowsSystemSelected() &&
          CheckRequiredInstallerVersion(path, OwnInstallerVersion(),
                                        [this](const std::string& text) { form_.ShowPlainError(text); });
      // Modules are reread with the current plan settings before the components are read from the
      // new script.
      form_.RereadInstallModules(form_.MakePlanSettings());
      state.plan.ReadComponents(path, form_.MakePlanSettings(), SystemFileProbe());
      FillComponentChecklist();
      // The component list is judged only after it is read and the checklist filled; a problem is
      // reported together with the script's download error text.
      if (const std::optional<std::string> problem =
              WebComponentsProblem(state.plan.ComponentList, state.installerUpdateRequired)) {
        ApplicationEventsException(UnusableWebScriptReport(state.setup.downloadErrorText, *problem), form_);
        return false;
      }
    } else {
      form_.RereadInstallModules(form_.MakePlanSettings());
      state.plan.ReadComponents(Run().SetupInfPath, form_.MakePlanSettings(), SystemFileProbe());
      FillComponentChecklist();
    }
    // Free space and sums are refreshed for the newly read list.
    ShowAvailableSpace();
    ComponentChecked();
    // A disabled Next after the sums means no component is checked; for the web update that is
    // taken as nothing to update and the Finished page is shown.
    if (web && !form_.NextButton().Enabled()) {
      state.nothingToUpdate = true;
      form_.ShowPage(pgFinished);
      return false;
    }
  }
  // Interactive runs stay on the page and return false; silent runs press Next themselves and
  // return true.
  if (!Run().SilentMode) return false;
  form_.NextButton().Click();
  return true;
}

void CustomizePage::FillComponentChecklist() {
  checklist_ = form_.State().plan.FillComponentList(form_.MakePlanSettings());
  clbComponents_->ClearItems();
  for (const auto& item : checklist_.Items) {
    const int index = clbComponents_->AddItem(item.Caption);
    clbComponents_->SetChecked(index, item.Checked);
    clbComponents_->SetItemEnabled(index, item.Enabled);
  }
}

void CustomizePage::ComponentChecked() {
  HourglassCursor hourglass;
  const ComponentSums sums = SumCheckedComponents(form_.State().plan.ComponentList, checklist_.Items);
  rqSpaceLabel_->SetText(MegabytesGroupedText(sums.required));
  dnSizeLabel_->SetText(MegabytesGroupedText(sums.download));
  form_.NextButton().SetEnabled(sums.anyChecked);
}

void CustomizePage::ComponentSelected() {
  HourglassCursor hourglass;
  const int index = clbComponents_->ItemIndex();
  // ItemIndex below 0 means no selection; an index outside checklist_ is ignored too.
  if (index < 0 || index >= static_cast<int>(checklist_.Items.size())) return;
  // The description is found by matching the caption to a component's name; the first match wins
  // and no match leaves the previous description shown.
  const std::string& name = checklist_.Items[static_cast<std::size_t>(index)].Caption;
  for (const auto& component : form_.State().plan.ComponentList) {
    if (component.Name == name) {
      slCustomize_->SetLinesText(component.Description);
      slCustomize_->Repaint();
      return;
    }
  }
}

KV_WIZARD_PAGE_MAKER(CustomizePage)

}  // namespace kv::installer
