/*
 * Lets the user choose the program group for the shortcuts. The choice can be typed into the edit
 * box or picked from a sorted list of the user's existing Programs subfolders, and a refusal box
 * can turn shortcuts off. Show reads the page's permissions and texts from the script. It fills
 * the list anew on each visit and puts the script's default folder in as the selection.
 * AllowRefusal and FixRefusal let other pages open or lock the refusal box, and Show keeps a
 * locked box locked. An unattended run takes the refusal and the name from its parameters and
 * presses Next itself.
 */
#include "IconPage.h"

#include <windows.h>

#include "CustomControl.h"
#include "ExtIniFiles.h"
#include "InstallKindPage.h"
#include "InstallerScripts.h"
#include "StdControls.h"
#include "SubFolders.h"
#include "TextEncoding.h"
#include "WizardPageList.h"
#include "WizardPagesLogic.h"
#include "WizardShell.h"
#include "main.h"

namespace kv::installer {

namespace {

// The immediate subfolders of a folder, in the order the file system lists them.
void AddSubfolders(const std::string& folder, forms::ListBox& list) {
  for (const win::SubFolder& entry : win::ListSubFolders(folder))
    if (!entry.DotEntry()) list.AddItem(entry.name);
}

// kind 0: all users' and the user's program groups; 1: all users' only; 2: the user's only.
void FillProgramGroupList(int kind, forms::ListBox& list) {
  // Emptied first, so that coming back to the page does not add the folders twice.
  list.ClearItems();
  if (kind == 0 || kind == 1) AddSubfolders(ExpandVariables("$AllUserPrograms$"), list);
  if (kind == 0 || kind == 2) AddSubfolders(ExpandVariables("$UserPrograms$"), list);
}

}  // namespace

void IconPage::Build(forms::Panel& icons, int width) {
  infoLabel_ = &icons.Add<forms::Label>("IconInfoLabel");
  infoLabel_->SetBounds(24, 4, width - 48, 32);
  // Two lines of room: the text wraps into them.
  infoLabel_->SetFitLines(true);
  eIcon_ = &icons.Add<forms::Edit>("eIcon");
  eIcon_->SetBounds(24, 40, width - 48, 22);
  // Sorted, so an item's position is known only from what AddItem returns.
  iconsList_ = &icons.Add<forms::ListBox>("IconsList", static_cast<DWORD>(LBS_SORT));
  iconsList_->SetBounds(24, 68, width - 48, 210);
  iconsList_->OnChange = [this] { FolderChosen(); };
  cbDoNotCreateIcons_ = &icons.Add<forms::CheckBox>("cbDoNotCreateIcons");
  cbDoNotCreateIcons_->SetBounds(24, 290, width - 48, 18);
  cbDoNotCreateIcons_->OnClick = [this] { RefusalClicked(); };
}

bool IconPage::ShortcutsDeclined() const { return cbDoNotCreateIcons_->Checked(); }

std::string IconPage::IconFolder() const { return eIcon_->Text(); }

void IconPage::AllowRefusal() {
  cbDoNotCreateIcons_->SetEnabled(true);
  cbDoNotCreateIcons_->SetChecked(false);
}

void IconPage::FixRefusal(bool refused) {
  cbDoNotCreateIcons_->SetEnabled(false);
  cbDoNotCreateIcons_->SetChecked(refused);
}

bool IconPage::Show(TExtIniFile& script) {
  const RunState& run = Run();
  const WizardSetup& setup = form_.State().setup;
  const InstallKindPage& kind = form_.Page<pgInstallKind>();
  const std::string s = "Icon Folder Page";
  eIcon_->SetEnabled(script.ReadBool(s, "CanChange", true));
  iconsList_->SetEnabled(script.ReadBool(s, "CanSelectExist", true));
  // Only an enabled box can be enabled or disabled by the script. A box that FixRefusal locked
  // stays locked whatever the script says.
  if (cbDoNotCreateIcons_->Enabled()) cbDoNotCreateIcons_->SetEnabled(script.ReadBool(s, "CanDisableCreate", true));
  infoLabel_->SetText(script.ReadString(s, "Info", ""));
  std::string folder = ReadExpandedString(script, s, "DefaultIconFolder", "");
  // For a web update, the setup's year in the default folder name is replaced with the year chosen
  // on the Install Type page.
  if (kind.WebUpdateKindSelected()) folder = ReplaceProgramYear(folder, setup.yearText, kind.SelectedYearText());
  eIcon_->SetText(folder);
  cbDoNotCreateIcons_->SetText(script.ReadString(s, "DisableText", ""));
  // Kind 2 lists only the current user's program groups.
  FillProgramGroupList(2, *iconsList_);
  // AddItem's returned index is used because the sorted list places the default folder among the
  // existing groups.
  iconsList_->SetItemIndex(iconsList_->AddItem(eIcon_->Text()));
  // An interactive run stops here and waits for the user.
  if (!run.SilentMode) return true;
  cbDoNotCreateIcons_->SetChecked(ShortcutsRefused(run.CreateShortcutParam));
  // The name parameter replaces the folder only when shortcuts are wanted and the parameter is not
  // blank.
  if (!cbDoNotCreateIcons_->Checked() && !text::IsBlank(run.ShortcutNameParam)) eIcon_->SetText(run.ShortcutNameParam);
  form_.NextButton().Click();
  return true;
}

void IconPage::FolderChosen() {
  const int index = iconsList_->ItemIndex();
  // With no item selected the index is negative, and the typed text stays as it was.
  if (index >= 0) eIcon_->SetText(iconsList_->Item(index));
}

void IconPage::RefusalClicked() {
  const bool off = cbDoNotCreateIcons_->Checked();
  eIcon_->SetEnabled(!off);
  iconsList_->SetEnabled(!off);
  // The grey face colour goes with the disabled state, so the refused controls look inactive.
  eIcon_->SetColor(off ? forms::clBtnFace : forms::clWindow);
  iconsList_->SetColor(off ? forms::clBtnFace : forms::clWindow);
}

KV_WIZARD_PAGE_MAKER(IconPage)

}  // namespace kv::installer
