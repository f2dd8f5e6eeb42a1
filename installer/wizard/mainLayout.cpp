// The controls of the wizard's pages, as the window is designed: what each
// page shows and which event each control raises. The pages' work is in
// mainPages.cpp and mainCopyPages.cpp.
#include <windows.h>

#include "CheckListBox.h"
#include "CustomControl.h"
#include "ListView.h"
#include "ProxySettings.h"
#include "StdControls.h"
#include "StringsLabel.h"
#include "main.h"

namespace kv::installer {

// Lays out every page from the form's client width. Most controls span width - 48, which leaves a
// 24-pixel margin on each side: a client width of 500 gives controls 452 pixels wide starting at x
// = 24. Pointers are kept for the controls the page code later fills, shows or hides. Controls
// such as cxInstallKind_, cxProgramYear_, eDestination_, cbInstallFirebird40_ and processingPanel_
// are used here without being added, so they must exist before this method runs.
void TInstallerMainForm::BuildPageControls() {
  const int width = kv::forms::Control::ClientWidth();
  // Each page is a panel of notebook_ looked up by its page constant, so notebook_ must already
  // hold the pages.
  auto page = [this](int index) -> forms::Panel& { return notebook_->Page(index); };

  slWelcome_ = &page(pgWelcome).Add<TStringsLabel>("slWelcome");
  // The text starts at x = 176 and ends 16 pixels short of the right edge: 176 + (width - 192) =
  // width - 16.
  slWelcome_->SetBounds(176, 16, width - 192, 280);

  forms::Panel& kind = page(pgInstallKind);
  installKindInfoLabel_ = &kind.Add<forms::Label>("InstallKindInfoLabel");
  installKindInfoLabel_->SetBounds(24, 4, width - 48, 16);
  // Only the handler is wired here; the kind list is filled by InstallKindPageShow.
  cxInstallKind_->OnChange = [this] { cxInstallKindSelect(); };
  programYearLabel_ = &kind.Add<forms::Label>("ProgramYearLabel", "Program\xC3\xA9v.");
  programYearLabel_->SetBounds(24, 62, 100, 16);
  cxProgramYear_->OnChange = [this] { cxProgramYearSelect(); };
  opSystemLabel_ = &kind.Add<forms::Label>("OpSystemLabel", "Rendszer:");
  opSystemLabel_->SetBounds(160, 62, 100, 16);
  // WindowsSystemSelected treats index 0 as the Windows choice, so "Windows" must stay the first
  // item.
  cxOpSystem_ = &kind.Add<forms::ComboBox>("cxOpSystem");
  cxOpSystem_->SetBounds(160, 80, 120, 200);
  cxOpSystem_->SetItems({"Windows", "Dos"});
  // Starts on Windows; cxProgramYearSelect forces index 0 back whenever the year allows no choice
  // of system.
  cxOpSystem_->SetItemIndex(0);
  proxySettingsButton_ = &kind.Add<forms::Button>(
      "ProxySettingsButton", "Proxy-kiszolg\xC3\xA1l\xC3\xB3 be\xC3\xA1ll\xC3\xADt\xC3\xA1sai (csak szakembereknek!)");
  // A row of its own below the year and the system: the caption is long.
  proxySettingsButton_->SetBounds(24, 112, 330, 23);
  // When the dialog yields nothing, neither proxy_ nor the client's settings change.
  proxySettingsButton_->OnClick = [this] {
    if (auto stored = ShowProxySettingsDialog(this)) {
      // Web() hands the window's values to the transfer client on each use.
      proxy_ = *stored;
      ApplyProxy(httpClient_, *stored);
    }
  };
  // These start hidden. cxInstallKindSelect shows the same five controls for the web-update kind
  // only, so both lists must name the same controls.
  for (forms::Control* c : std::initializer_list<forms::Control*>{programYearLabel_, cxProgramYear_, opSystemLabel_,
                                                                  cxOpSystem_, proxySettingsButton_}) {
    c->SetVisible(false);
  }
  installKindPanel_ = &kind.Add<forms::Panel>("InstallKindPanel");
  // Sits at y = 150 to 300, under the year, system and proxy rows.
  installKindPanel_->SetBounds(24, 150, width - 48, 150);
  slInstallKind_ = &installKindPanel_->Add<TStringsLabel>("slInstallKind");
  // The label is 8 pixels narrower than its panel (width - 56 against width - 48), which leaves a
  // 4-pixel inset on each side.
  slInstallKind_->SetBounds(4, 4, width - 56, 142);
  cbInstallFirebird40_->SetText("Kelvora Firebird 4.0 telep\xC3\xADt\xC3\xA9se");
  // Placed at y = 304, just below the description panel, which ends at y = 300.
  cbInstallFirebird40_->SetBounds(24, 304, 300, 18);

  forms::Panel& destination = page(pgDestination);
  destinationInfoLabel_ = &destination.Add<forms::Label>("DestinationInfoLabel");
  destinationInfoLabel_->SetBounds(24, 4, width - 48, 32);
  // Typed edits are blocked by default; DestinationPageShow lifts the read-only state and the grey
  // colour only when the administrator switch and the script allow it.
  eDestination_->SetUpperCase(true);
  eDestination_->SetReadOnly(true);
  eDestination_->SetColor(forms::clBtnFace);
  // Every change of the path goes through eDestinationChange, which drops the component plan when
  // the path differs from the remembered one.
  eDestination_->OnChange = [this] { eDestinationChange(); };
  changeButton_ = &destination.Add<forms::Button>("ChangeButton", "Change");
  changeButton_->SetBounds(432, 40, 90, 22);
  changeButton_->OnClick = [this] { ChangeButtonClick(); };
  destinationListLabel_ = &destination.Add<forms::Label>("DestinationListLabel");
  destinationListLabel_->SetBounds(24, 72, width - 48, 16);
  lvDestinations_ = &destination.Add<forms::ListView>("lvDestinations");
  lvDestinations_->SetBounds(24, 90, width - 48, 218);
  // Drive, capacity, free and required space; the captions come from the script.
  lvDestinations_->AddColumn("", 200);
  for (int column = 1; column < 4; ++column) lvDestinations_->AddColumn("", 100, forms::TextAlignment::Right);
  // The row index is passed on; lvDestinationsSelectItem ignores deselection and any row beyond
  // driveRows_.
  lvDestinations_->OnSelectItem = [this](int row, bool selected) { lvDestinationsSelectItem(row, selected); };

  forms::Panel& customize = page(pgCustomize);
  customize_.infoLabel = &customize.Add<forms::Label>("CustomizeInfoLabel");
  customize_.infoLabel->SetBounds(24, 4, width - 48, 16);
  customize_.clbComponents = &customize.Add<forms::CheckListBox>("clbComponents");
  customize_.clbComponents->SetBounds(24, 24, 300, 190);
  customize_.clbComponents->OnChange = [this] { clbComponentsClick(); };
  // Copies each box's state into the checklist before the sums are recomputed. Index i of the list
  // must be index i of Items, which FillComponentChecklist keeps by adding the items in order.
  customize_.clbComponents->OnClickCheck = [this] {
    for (std::size_t i = 0; i < customize_.checklist.Items.size(); ++i) {
      customize_.checklist.Items[i].Checked = customize_.clbComponents->Checked(static_cast<int>(i));
    }
    clbComponentsClickCheck();
  };
  customize_.sizePanel = &customize.Add<forms::Panel>("CustomizeSizePanel");
  customize_.sizePanel->SetBounds(332, 24, width - 356, 72);
  // Each size row is a 100-pixel caption at x = 4 beside an 80-pixel, right-aligned value at x =
  // 104. The rows sit at y = 4, 26 and 48, 22 pixels apart, inside the 72-pixel panel.
  auto sizeRow = [this](forms::Label*& caption, forms::Label*& value, const char* a, const char* b, int top) {
    caption = &customize_.sizePanel->Add<forms::Label>(a);
    caption->SetBounds(4, top, 100, 16);
    value = &customize_.sizePanel->Add<forms::Label>(b);
    value->SetBounds(104, top, 80, 16);
    value->SetAlignment(forms::TextAlignment::Right);
  };
  sizeRow(customize_.downloadSizeLabel, customize_.dnSizeLabel, "DownloadSizeLabel", "DnSizeLabel", 4);
  sizeRow(customize_.requiredSpaceLabel, customize_.rqSpaceLabel, "RequiredSpaceLabel", "RqSpaceLabel", 26);
  sizeRow(customize_.availableSpaceLabel, customize_.avSpaceLabel, "AvailableSpaceLabel", "AvSpaceLabel", 48);
  customize_.infoPanel = &customize.Add<forms::Panel>("CustomizeInfoPanel");
  customize_.infoPanel->SetBounds(24, 220, width - 48, 96);
  customize_.slCustomize = &customize_.infoPanel->Add<TStringsLabel>("slCustomize");
  customize_.slCustomize->SetBounds(4, 4, width - 56, 88);

  forms::Panel& icons = page(pgCreateIcon);
  icons_.infoLabel = &icons.Add<forms::Label>("IconInfoLabel");
  icons_.infoLabel->SetBounds(24, 4, width - 48, 32);
  icons_.eIcon = &icons.Add<forms::Edit>("eIcon");
  icons_.eIcon->SetBounds(24, 40, width - 48, 22);
  // LBS_SORT keeps the entries sorted, so AddItem in CreateIconPageShow returns the sorted
  // position of the added folder, not the last one.
  icons_.iconsList = &icons.Add<forms::ListBox>("IconsList", static_cast<DWORD>(LBS_SORT));
  icons_.iconsList->SetBounds(24, 68, width - 48, 210);
  icons_.iconsList->OnChange = [this] { IconsListClick(); };
  icons_.cbDoNotCreateIcons = &icons.Add<forms::CheckBox>("cbDoNotCreateIcons");
  icons_.cbDoNotCreateIcons->SetBounds(24, 290, width - 48, 18);
  icons_.cbDoNotCreateIcons->OnClick = [this] { cbDoNotCreateIconsClick(); };

  forms::Panel& question = page(pgQuestion1);
  forms::Label& questionLabel = question.Add<forms::Label>(
      "Question1Label",
      "K\xC3\xA9rem v\xC3\xA1lassza ki, hogy melyik k\xC3\xBCl\xC3\xB6n\xC3\xA1ll\xC3\xB3 programmodulhoz kiv\xC3\xA1n "
      "parancsikont elhelyezni az Asztalra:");
  questionLabel.SetBounds(24, 8, width - 48, 32);
  questionLabel.SetWordWrap(true);
  needMorvelIcon_ = &question.Add<forms::CheckBox>("NeedMORVELIcon", "Mor-Vel");
  needMorvelIcon_->SetBounds(24, 48, 200, 18);
  // Checked by default; Question1PageShow resets it from whether the desktop shortcut already
  // exists.
  needMorvelIcon_->SetChecked(true);
  question.Add<forms::Label>("Label3",
                             "A teljes programrendszer (k\xC3\xB6nyvel\xC3\xA9s, b\xC3\xA9rsz\xC3\xA1mfejt\xC3\xA9s, "
                             "sz\xC3\xA1ml\xC3\xA1z\xC3\xA1s stb.)")
      .SetBounds(44, 68, width - 68, 16);

  // Pages 1, 2, 3 and 11 as designed; only the page sections name them.
  auto infoAndText = [&](int index, const char* info, const char* text, const char* bottom) {
    forms::Panel& panel = page(index);
    panel.Add<forms::Label>(info).SetBounds(24, 4, width - 48, 32);
    forms::Memo& memo = panel.Add<forms::Memo>(text);
    memo.SetBounds(24, 40, width - 48, 220);
    memo.SetReadOnly(true);
    if (bottom) panel.Add<forms::Label>(bottom).SetBounds(24, 268, width - 48, 32);
    return &panel;
  };
  forms::Panel* license = infoAndText(pgLicense, "LicenseInfoLabel", "reLicense", nullptr);
  // The license page passes no bottom label and puts the accept check box and the two radio
  // buttons in that space instead.
  license->Add<forms::CheckBox>("cbAcceptLicense").SetBounds(24, 266, width - 48, 18);
  license->Add<forms::RadioButton>("rbDeclineLicense").SetBounds(24, 286, 200, 18);
  license->Add<forms::RadioButton>("rbAcceptLicense").SetBounds(240, 286, 200, 18);
  infoAndText(pgNotes, "NotesInfoLabel", "reNotes", "NotesBottomLabel");
  infoAndText(pgReadme, "ReadmeInfoLabel", "reReadme", "ReadmeBottomLabel");

  forms::Panel& serial = page(pgSerial);
  serial.Add<forms::Label>("SerialInfoLabel").SetBounds(24, 4, width - 48, 32);
  // The captions sit 3 pixels below their edits (43 against 40), which centres the 16-pixel text
  // on the 22-pixel edits: (22 - 16) / 2 = 3.
  serial.Add<forms::Label>("YourNameLabel").SetBounds(24, 43, 110, 16);
  serial.Add<forms::Label>("YourOrgLabel").SetBounds(24, 73, 110, 16);
  serial.Add<forms::Label>("YourSerialLabel").SetBounds(24, 103, 110, 16);
  eUserName_ = &serial.Add<forms::Edit>("eUserName");
  eUserName_->SetBounds(140, 40, 300, 22);
  eUserOrg_ = &serial.Add<forms::Edit>("eUserOrg");
  eUserOrg_->SetBounds(140, 70, 300, 22);
  eUserSerial_ = &serial.Add<forms::Edit>("eUserSerial");
  eUserSerial_->SetBounds(140, 100, 300, 22);

  forms::Panel& summary = page(pgSummary);
  summaryInfoLabel_ = &summary.Add<forms::Label>("SummaryInfoLabel");
  summaryInfoLabel_->SetBounds(24, 4, width - 48, 16);
  summaryMemo_ = &summary.Add<forms::Memo>("SummaryMemo");
  summaryMemo_->SetBounds(24, 24, width - 48, 250);
  summaryMemo_->SetReadOnly(true);
  summaryNextLabel_ = &summary.Add<forms::Label>("SummaryNextLabel");
  summaryNextLabel_->SetBounds(24, 284, width - 48, 16);

  // ShowBusyPanel writes its caption into this label while a page works.
  processingLabel_ = &processingPanel_->Add<forms::Label>("ProcessingLabel");
  processingLabel_->SetBounds(8, 20, 233, 16);
  processingLabel_->SetAlignment(forms::TextAlignment::Center);
}

// Lays out the copy, finished and error pages, using the same 24-pixel margins as
// BuildPageControls.
void TInstallerMainForm::BuildCopyPageControls() {
  const int width = kv::forms::Control::ClientWidth();
  forms::Panel& copy = notebook_->Page(pgCopyFiles);
  progressInfoLabel_ = &copy.Add<forms::Label>("ProgressInfoLabel");
  progressInfoLabel_->SetBounds(24, 4, width - 48, 32);
  progressStatusLabel_ = &copy.Add<forms::Label>("ProgressStatusLabel");
  progressStatusLabel_->SetBounds(24, 40, width - 48, 16);
  // This label is used here without being added and only gets its place between the status label
  // and the progress bar.
  copyLabel2_->SetBounds(24, 60, width - 48, 16);
  progressBar_ = &copy.Add<forms::ProgressBar>("ProgressBar");
  progressBar_->SetBounds(24, 80, width - 48, 18);
  copyLabel1_ = &copy.Add<forms::Label>("Label1");
  copyLabel1_->SetBounds(24, 102, 60, 16);
  copyLabel1_->SetVisible(false);
  // The statistics box starts hidden and is kept in a member so it can be shown later.
  gbDownloadStatistics_ = &copy.Add<forms::GroupBox>("gbDownloadStatistics");
  gbDownloadStatistics_->SetBounds(24, 130, width - 48, 110);
  gbDownloadStatistics_->SetVisible(false);
  // Adds a 16-pixel-high label to the statistics box and returns it so the caller can keep it.
  auto statisticsLabel = [this](const char* name, int left, int top, int labelWidth) {
    forms::Label& label = gbDownloadStatistics_->Add<forms::Label>(name);
    label.SetBounds(left, top, labelWidth, 16);
    return &label;
  };
  // The path label spans the box less 24 pixels: (width - 48) - 24 = width - 72. The three
  // captions sit at x = 12 and their values at x = 200 on the same rows.
  downloadPackagePathLabel_ = statisticsLabel("DownloadPackagePathLabel", 12, 20, width - 72);
  downloadPackageSizeLabel_ = statisticsLabel("DownloadPackageSizeLabel", 12, 40, 180);
  downloadPackageDoneLabel_ = statisticsLabel("DownloadPackageDoneLabel", 12, 60, 180);
  downloadPackageSpeedLabel_ = statisticsLabel("DownloadPackageSpeedLabel", 12, 80, 180);
  downloadPackageSizeValue_ = statisticsLabel("DownloadPackageSizeKBLabel", 200, 40, 200);
  downloadPackageDoneValue_ = statisticsLabel("DownloadPackageDoneKBLabel", 200, 60, 200);
  downloadPackageSpeedValue_ = statisticsLabel("DownloadPackageSpeedKBLabel", 200, 80, 200);

  forms::Panel& finished = notebook_->Page(pgFinished);
  finishedLabel_ = &finished.Add<forms::Label>("FinishedLabel");
  finishedLabel_->SetBounds(24, 16, width - 48, 120);
  finishedLabel_->SetWordWrap(true);
  // No pointer is kept to this panel.
  finished.Add<forms::Panel>("FinishCheckBoxPanel").SetBounds(24, 140, width - 48, 100);

  forms::Panel& error = notebook_->Page(pgErrorFinish);
  errorFinishInfoLabel_ = &error.Add<forms::Label>("ErrorFinishInfoLabel");
  errorFinishInfoLabel_->SetBounds(24, 4, width - 48, 16);
  // The memo already exists; only its bounds are set here.
  errorFinishMemo_->SetBounds(24, 24, width - 48, 240);
  webBrowserButton_ = &error.Add<forms::Button>(
      "WebBrowserButton",
      "Hiba\xC3\xBCzenetben megadott hivatkoz\xC3\xA1s megnyit\xC3\xA1sa Internet b\xC3\xB6ng\xC3\xA9sz\xC5\x91" "ben");
  webBrowserButton_->SetBounds(24, 272, width - 48, 23);
  // Hidden until shown; a click goes to WebBrowserButtonClick.
  webBrowserButton_->SetVisible(false);
  webBrowserButton_->OnClick = [this] { WebBrowserButtonClick(); };
}

}  // namespace kv::installer
