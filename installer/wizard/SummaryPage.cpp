/*
 * Builds the Setup Summary page as two labels around a read-only memo. On showing, it gathers the
 * earlier pages' choices into a SummaryInputs record, which SummaryLines turns into the memo's
 * lines. Show reads the other pages through the window's typed page accessor and the shared
 * WizardState, so those pages must already be built and filled. The label texts come from the
 * script's "Setup Summary Page" section, and a silent run moves on by itself once the memo is
 * filled.
 */
#include "SummaryPage.h"

#include "CustomControl.h"
#include "CustomizePage.h"
#include "DestinationPage.h"
#include "ExtIniFiles.h"
#include "IconPage.h"
#include "InstallKindPage.h"
#include "InstallerScripts.h"
#include "StdControls.h"
#include "TextPages.h"
#include "WizardPageList.h"
#include "WizardPagesLogic.h"
#include "WizardShell.h"
#include "main.h"

namespace kv::installer {

void SummaryPage::Build(forms::Panel& summary, int width) {
  summaryInfoLabel_ = &summary.Add<forms::Label>("SummaryInfoLabel");
  summaryInfoLabel_->SetBounds(24, 4, width - 48, 16);
  summaryInfoLabel_->SetFitLines(true);
  summaryMemo_ = &summary.Add<forms::Memo>("SummaryMemo");
  summaryMemo_->SetBounds(24, 24, width - 48, 250);
  summaryMemo_->SetReadOnly(true);
  summaryNextLabel_ = &summary.Add<forms::Label>("SummaryNextLabel");
  summaryNextLabel_->SetBounds(24, 284, width - 48, 16);
  summaryNextLabel_->SetFitLines(true);
}

bool SummaryPage::Show(TExtIniFile& script) {
  const WizardState& state = form_.State();
  const InstallKindPage& kind = form_.Page<pgInstallKind>();
  const SerialPage& serial = form_.Page<pgSerial>();
  const IconPage& icons = form_.Page<pgCreateIcon>();
  SummaryInputs in;
  in.installFirebird25 = state.installFirebird25;
  // The expanded value is a "title;description" item; only the part before the first semicolon
  // reaches the memo, through InstallKindTitle.
  in.applicationName = ExpandVariables("$ApplicationName$;");
  if (kind.WebUpdateKindSelected()) {
    // A web update installs the year picked on the install-kind page, so the setup's own year text
    // in the name is swapped for that year.
    in.applicationName = ReplaceProgramYear(in.applicationName, state.setup.yearText, kind.SelectedYearText());
  }
  in.destination = form_.Page<pgDestination>().Destination();
  in.serialPageShown = state.visiblePages.Contains(pgSerial);
  in.userName = serial.UserName();
  in.userOrg = serial.UserOrg();
  in.userSerial = serial.UserSerial();
  in.kindPageShown = state.visiblePages.Contains(pgInstallKind);
  in.kindItem = kind.SelectedKindItem();
  in.listsComponents = kind.WebUpdateKindSelected() || kind.CustomKindSelected();
  // Only the checked captions are collected, in the checklist's order; SummaryLines prints them
  // only when listsComponents is set.
  for (const auto& item : form_.Page<pgCustomize>().Checklist().Items) {
    if (item.Checked) in.checkedComponents.push_back(item.Caption);
  }
  in.iconPageShown = state.visiblePages.Contains(pgCreateIcon);
  in.iconsRefused = icons.ShortcutsDeclined();
  in.iconFolder = icons.IconFolder();
  summaryMemo_->SetLines(SummaryLines(ReadSummaryTexts(script), in));
  summaryInfoLabel_->SetText(script.ReadString("Setup Summary Page", "Info", ""));
  summaryNextLabel_->SetText(script.ReadString("Setup Summary Page", "Next", ""));
  // The Next click comes after the memo and labels are set, so an unattended run still fills the
  // summary before the page is left.
  if (Run().SilentMode) form_.NextButton().Click();
  return true;
}

KV_WIZARD_PAGE_MAKER(SummaryPage)

}  // namespace kv::installer
