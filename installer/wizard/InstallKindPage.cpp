/*
 * Runs the Install Type page. Build makes the controls; the year, system and proxy controls stay
 * hidden until a web-update kind is selected. Show rebuilds the kind list from the script on each
 * visit, using uninstall kinds in uninstall mode. It keeps the earlier choice where it can and
 * applies an unattended run's mode and year parameters. KindSelected ties the selection to the
 * Customize page's visibility and its components, to the web controls and to the description
 * panel. Leave works out the web update's base URL, destination and status file. It then checks
 * whether the Firebird package is present, online or beside the program. A newer package also
 * stops an older installed server.
 */
#include "InstallKindPage.h"

#include <windows.h>

#include "CustomControl.h"
#include "CustomizePage.h"
#include "DestinationPage.h"
#include "ExtIniFiles.h"
#include "FBInstall.h"
#include "HourglassCursor.h"
#include "IBFBFuncs.h"
#include "InstallRunLogs.h"
#include "InstallerScripts.h"
#include "ProxySettings.h"
#include "StdControls.h"
#include "StringsLabel.h"
#include "TextEncoding.h"
#include "WebUpdateComponents.h"
#include "WizardPageList.h"
#include "WizardShell.h"
#include "main.h"
#include "w32Utils.h"

namespace kv::installer {

void InstallKindPage::Build(forms::Panel& kind, int width) {
  cxInstallKind_ = &kind.Add<forms::ComboBox>("cxInstallKind");
  cxInstallKind_->SetBounds(24, 24, 300, 200);
  cxProgramYear_ = &kind.Add<forms::ComboBox>("cxProgramYear");
  cxProgramYear_->SetBounds(24, 80, 120, 200);
  cbInstallFirebird40_ = &kind.Add<forms::CheckBox>("cbInstallFirebird40", "Kelvora Firebird 4.0 telep\xC3\xADt\xC3\xA9se");
  cbInstallFirebird40_->SetBounds(24, 304, 300, 18);
  // Hidden from the start; OfferFirebird40 decides only whether it ends up checked.
  cbInstallFirebird40_->SetVisible(false);

  installKindInfoLabel_ = &kind.Add<forms::Label>("InstallKindInfoLabel");
  installKindInfoLabel_->SetBounds(24, 4, width - 48, 16);
  // A script's text longer than the line ends with an ellipsis, never mid-word.
  installKindInfoLabel_->SetFitLines(true);
  cxInstallKind_->OnChange = [this] { KindSelected(); };
  programYearLabel_ = &kind.Add<forms::Label>("ProgramYearLabel", "Program\xC3\xA9v.");
  programYearLabel_->SetBounds(24, 62, 100, 16);
  cxProgramYear_->OnChange = [this] { YearSelected(); };
  opSystemLabel_ = &kind.Add<forms::Label>("OpSystemLabel", "Rendszer:");
  opSystemLabel_->SetBounds(160, 62, 100, 16);
  cxOpSystem_ = &kind.Add<forms::ComboBox>("cxOpSystem");
  cxOpSystem_->SetBounds(160, 80, 120, 200);
  cxOpSystem_->SetItems({"Windows", "Dos"});
  cxOpSystem_->SetItemIndex(0);
  proxySettingsButton_ = &kind.Add<forms::Button>(
      "ProxySettingsButton", "Proxy-kiszolg\xC3\xA1l\xC3\xB3 be\xC3\xA1ll\xC3\xADt\xC3\xA1sai (csak szakembereknek!)");
  // A row of its own below the year and the system: the caption is long.
  proxySettingsButton_->SetBounds(24, 112, 330, 23);
  proxySettingsButton_->OnClick = [this] {
    if (auto stored = ShowProxySettingsDialog(&form_)) form_.ApplyProxySettings(*stored);
  };
  // These belong to the web update only; KindSelected shows them for that kind.
  for (forms::Control* c : std::initializer_list<forms::Control*>{programYearLabel_, cxProgramYear_, opSystemLabel_,
                                                                  cxOpSystem_, proxySettingsButton_}) {
    c->SetVisible(false);
  }
  installKindPanel_ = &kind.Add<forms::Panel>("InstallKindPanel");
  installKindPanel_->SetBounds(24, 150, width - 48, 150);
  slInstallKind_ = &installKindPanel_->Add<TStringsLabel>("slInstallKind");
  slInstallKind_->SetBounds(4, 4, width - 56, 142);
}

void InstallKindPage::SetYears(const std::vector<std::string>& years, int selected) {
  cxProgramYear_->SetItems(years);
  cxProgramYear_->SetItemIndex(selected);
  // Runs the year's effects, so the system choice is opened or locked for the newly selected year.
  YearSelected();
}

void InstallKindPage::OfferFirebird40(bool packagePresent) {
  // With the package present the box becomes checked and is hidden again, so it is never seen.
  // Without the package it stays hidden and keeps its checked state.
  cbInstallFirebird40_->SetVisible(packagePresent);
  if (cbInstallFirebird40_->Visible()) {
    cbInstallFirebird40_->SetChecked(true);
    cbInstallFirebird40_->SetVisible(false);
  }
}

std::string InstallKindPage::SelectedYearText() const {
  const int index = cxProgramYear_->ItemIndex();
  // No selection (-1) yields an empty year text.
  return index >= 0 ? cxProgramYear_->Item(index) : std::string();
}

bool InstallKindPage::WebUpdateKindSelected() const {
  const int kind = cxInstallKind_->ItemIndex();
  // The >= 0 test keeps "no selection" from ever counting as the web-update kind, even if the
  // stored index is -1.
  return kind >= 0 && kind == form_.State().setup.webUpdateKindIndex;
}

bool InstallKindPage::CustomKindSelected() const {
  const int kind = cxInstallKind_->ItemIndex();
  return kind >= 0 && kind == form_.State().setup.customKindIndex;
}

InstallKindChoice InstallKindPage::SelectedKindChoice() const {
  if (WebUpdateKindSelected()) return InstallKindChoice::WebUpdate;
  if (CustomKindSelected()) return InstallKindChoice::Custom;
  return InstallKindChoice::Other;
}

std::string InstallKindPage::SelectedKindItem() const {
  const int kind = cxInstallKind_->ItemIndex();
  // The index is checked against kinds_ as well, so a list that holds more entries than kinds_
  // cannot index past it.
  return kind >= 0 && kind < static_cast<int>(kinds_.items.size()) ? kinds_.items[static_cast<std::size_t>(kind)]
                                                                   : std::string();
}

bool InstallKindPage::WindowsSystemSelected() const { return cxOpSystem_->ItemIndex() == 0; }

bool InstallKindPage::WindowsSystemListed() const { return cxOpSystem_->ItemCount() > 0 && cxOpSystem_->ItemIndex() == 0; }

bool InstallKindPage::Firebird40Checked() const { return cbInstallFirebird40_->Checked(); }

bool InstallKindPage::Show(TExtIniFile& script) {
  RunState& run = Run();
  WizardState& state = form_.State();
  slInstallKind_->SetLinesText("");
  // Read before the list is cleared, because clearing drops the selection.
  const int remembered = cxInstallKind_->ItemIndex();
  cxInstallKind_->ClearItems();
  if (run.UninstallMode) {
    kinds_ = ReadUninstallKinds(script, PackagesPresent());
  } else {
    kinds_ = ReadInstallKinds(script, StandardKindsOffered(PackagesPresent(), run.SilentMode, run.InstallModeParam));
    // A script that names no custom or web-update kind leaves the indexes already stored in the
    // setup.
    if (kinds_.customIndex >= 0) state.setup.customKindIndex = kinds_.customIndex;
    if (kinds_.webUpdateIndex >= 0) state.setup.webUpdateKindIndex = kinds_.webUpdateIndex;
  }
  // The list shows each kind's title; its description goes to the panel below.
  std::vector<std::string> titles;
  for (const auto& item : kinds_.items) titles.push_back(InstallKindTitle(item));
  cxInstallKind_->SetItems(titles);
  installKindInfoLabel_->SetText(kinds_.info);

  // The selection from the last visit is kept when it still fits the new list; otherwise the
  // script's default is used.
  int selected = InitialKindSelection(remembered, static_cast<int>(kinds_.items.size()), kinds_.defaultSelected);
  // An unattended installation given an install mode picks the kind from that parameter.
  if (run.SilentMode && !run.UninstallMode && !text::IsBlank(run.InstallModeParam)) {
    selected = InstallModeSelection(run.InstallModeParam, kinds_, selected);
  }
  cxInstallKind_->SetItemIndex(selected);
  // Applies the selection's effects for the index set just above.
  KindSelected();
  // Uninstallation skips the year and system handling entirely.
  if (run.UninstallMode) {
    // An unattended uninstallation ends here, having removed nothing: that
    // is no success.
    if (run.SilentMode) {
      LogInstallerEvent("An unattended uninstallation stops on the install type page; nothing was removed.");
      run.SetExitCodeFailed();
    }
    return true;
  }

  // A year given in the run's parameters overrides the current year choice when it matches a
  // listed year.
  if (const std::optional<int> year = YearParamSelection(state.params, cxProgramYear_->Items())) {
    cxProgramYear_->SetItemIndex(*year);
    YearSelected();
  }
  // With no year selected, an unattended run logs the problem, fails and returns false. An
  // interactive run falls back to the first year instead.
  if (cxProgramYear_->ItemIndex() < 0) {
    if (run.SilentMode) {
      LogInstallerEvent("Nincs kiv\xC3\xA1laszthat\xC3\xB3 program\xC3\xA9v, ez\xC3\xA9rt a telep\xC3\xADt\xC3\xA9s nem folytathat\xC3\xB3.");
      run.SetExitCodeFailed();
      return false;
    }
    cxProgramYear_->SetItemIndex(0);
    YearSelected();
  }
  // An unattended run moves on by pressing Next itself.
  if (run.SilentMode) form_.NextButton().Click();
  return true;
}

void InstallKindPage::KindSelected() {
  WizardState& state = form_.State();
  const int selected = cxInstallKind_->ItemIndex();
  // rememberedKind_ still holds the previous selection at this point, so only a real change drops
  // the components chosen on the Customize page.
  if (selected != rememberedKind_) form_.Page<pgCustomize>().ClearComponents();
  RememberKind();
  const bool web = WebUpdateKindSelected();
  // The Customize page takes part in the wizard only for the web-update and custom kinds.
  if (web || CustomKindSelected()) {
    state.visiblePages.Include(pgCustomize);
  } else {
    state.visiblePages.Exclude(pgCustomize);
  }
  for (forms::Control* c : std::initializer_list<forms::Control*>{programYearLabel_, cxProgramYear_, opSystemLabel_,
                                                                  cxOpSystem_, proxySettingsButton_}) {
    c->SetVisible(web);
  }
  const bool listed = selected >= 0 && selected < static_cast<int>(kinds_.items.size());
  slInstallKind_->SetLinesText(listed ? InstallKindDescription(kinds_.items[static_cast<std::size_t>(selected)]) : "");
  slInstallKind_->Repaint();
  // Next stays disabled until some kind is selected.
  form_.NextButton().SetEnabled(selected >= 0);
}

// The kind list has no focus event here; the kind compared against is the one
// selected before, which is what the list held when the user came to it.
void InstallKindPage::RememberKind() { rememberedKind_ = cxInstallKind_->ItemIndex(); }

void InstallKindPage::YearSelected() {
  // A year without a system choice forces the first system (Windows) and locks the list.
  if (OpSystemChoiceOpen(SelectedYearText())) {
    cxOpSystem_->SetEnabled(true);
    opSystemLabel_->SetEnabled(true);
  } else {
    cxOpSystem_->SetItemIndex(0);
    cxOpSystem_->SetEnabled(false);
    opSystemLabel_->SetEnabled(false);
  }
}

bool InstallKindPage::Leave(TExtIniFile& /*script*/) {
  WizardState& state = form_.State();
  DestinationPage& destination = form_.Page<pgDestination>();
  if (WebUpdateKindSelected()) {
    // The target depends on the update site, the chosen year, the system and the destination typed
    // so far. SetDestination drops the components read for the old destination if the new one
    // differs.
    const WebUpdateTarget target = WebUpdateTargetFor(state.setup.internetUpdateSite, SelectedYearText(),
                                                      WindowsSystemSelected(), destination.Destination());
    state.webUpdateBaseURL = target.baseUrl;
    destination.SetDestination(target.destination);
    // The web update installs there, and the bootstrapper reads the run's
    // status file in its year folder.
    if (!text::IsBlank(Run().InstallModeParam)) {
      Run().InstallDatPath = InstallDatPathFor(target.destination, state.setup.yearText);
      StartStatusFile(Run().InstallDatPath);
    }
    if (target.removeIconPage) state.visiblePages.Exclude(pgQuestion1);
    // The window caption's year follows the chosen year.
    form_.SetCaption(ReplaceProgramYear(form_.Caption(), state.setup.yearText, SelectedYearText()));
  } else if (YearBefore(state.setup.yearText, "2013")) {
    state.visiblePages.Exclude(pgQuestion1);
  }

  // state.firebirdServerFolder is passed here and read by the server check below.
  FindFirebirdServerFolder(state.classicServer, 0, 0, state.firebirdServerFolder);

  bool present = false;
  if (WebUpdateKindSelected()) {
    const std::vector<forms::Control*> hidden{installKindInfoLabel_, cxInstallKind_, programYearLabel_, cxProgramYear_,
                                              opSystemLabel_,        cxOpSystem_,    installKindPanel_};
    // Declared before undo, so the busy panel is taken down first and the cursor is restored after
    // it, on every way out of the block.
    HourglassCursor hourglass;
    form_.ShowBusyPanel(hidden, kCheckingInternetText, true);
    // The page comes back whatever the test ends with.
    struct BusyPanelUndo {
      TInstallerMainForm& form;
      const std::vector<forms::Control*>& hidden;
      ~BusyPanelUndo() { form.ShowBusyPanel(hidden, {}, false); }
    } undo{form_, hidden};
    LogInstallerEvent("WebFileExists start");
    present = WebFileExists(state.webUpdateBaseURL + "firebird.dat", &form_.Web().Http(),
                            [this](const std::string& text) { form_.ShowPlainError(text); });
    LogInstallerEvent("WebFileExists done");
  } else {
    // Outside the web update, the package counts as present when firebird.dat lies in the
    // program's own folder.
    present = LocalFileExists(ProgramDir() + "firebird.dat");
  }
  // The web test may have ended on the error page: nothing of this page goes on.
  if (form_.CurrentPage() != pgInstallKind) return false;

  // The old server is stopped only when its folder is known, the package is present and the
  // installed server is older than kFirebirdVersion.
  if (!text::IsBlank(state.firebirdServerFolder) && present &&
      ServerVersionOlderThan(state.firebirdServerFolder, kFirebirdVersion)) {
    ShowWindow(form_.Handle(), SW_MINIMIZE);
    struct RestoreWindow {
      HWND window;
      ~RestoreWindow() { ShowWindow(window, SW_RESTORE); }
    } restore{form_.Handle()};
    const bool stopped = StopDatabaseServer();
    // A server that would not stop is reported, yet Leave still returns true.
    if (!stopped) ApplicationEventsException(std::string(kOldServerNotStoppedText), form_);
  }
  return true;
}

KV_WIZARD_PAGE_MAKER(InstallKindPage)

}  // namespace kv::installer
