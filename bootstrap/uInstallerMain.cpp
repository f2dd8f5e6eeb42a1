#include "uInstallerMain.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

#include "Application.h"
#include "CommandLine.h"
#include "Drives.h"
#include "DrivesWin.h"
#include "GccRestrictWarning.h"
#include "Gdi.h"
#include "InstallFlow.h"
#include "BootstrapTimings.h"
#include "InstallerList.h"
#include "OfflineMode.h"
#include "TempFolders.h"
#include "Win32Text.h"
#include "kvBaseNoDbFileFuncs.h"
#include "kvBaseNoDbStringFuncs.h"
#include "kvWindowsUtils.h"
#include "kvBaseNoDbSystemFuncs.h"

namespace kv::bootstrap {

TInstallerMainFrm* InstallerMainFrm = nullptr;

namespace {

constexpr int kClientWidth = 709;
constexpr int kClientHeight = 472;
constexpr int kTitleHeight = 31;
constexpr const char* kYearListLoadingText = "A telepíthető évek listájának letöltése...";
constexpr const char* kYearListCancelledText =
    "A telepíthető évek listájának letöltését a felhasználó megszakította.";
const forms::Color kBackground = RGB(24, 58, 98);
const forms::Color kPieceFill = RGB(255, 255, 255);
const forms::Color kButtonFill = RGB(52, 152, 70);
const forms::Color kTrackFill = RGB(200, 205, 215);
const forms::Color kBarFill = RGB(52, 152, 70);

forms::UniqueBitmap ResourceBitmap(const wchar_t* name) {
  return forms::UniqueBitmap(static_cast<HBITMAP>(
      LoadImageW(GetModuleHandleW(nullptr), name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
}

// The size of a control's one-line caption in its own font.
SIZE captionSize(const forms::Control& c) {
  forms::WindowDc dc(c.Handle());
  forms::SelectObjectScope font(dc.Get(), c.FontHandle());
  const std::wstring text = win::Widen(c.Text());
  RECT r{};
  DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

forms::FontSpec SegoeUi(int points, bool bold = false, forms::Color color = forms::clWhite) {
  forms::FontSpec f;
  f.Name = "Segoe UI";
  f.Height = -MulDiv(points, 96, 72);
  f.Bold = bold;
  f.TextColor = color;
  return f;
}

}  // namespace

// The window as the flow's services: log lines also go to the memo, and every
// log call keeps the window live.
class TInstallerMainFrm::TWindowUi : public TBootstrapUiBase {
 public:
  TWindowUi(TInstallerMainFrm& frm) : TBootstrapUiBase(frm.state_.fLogFn), frm_(frm) {}
  void processMessages() override { forms::Application::Instance().ProcessMessages(); }
  void adjustProgressBarGuiItems(std::string_view t, int p) override { frm_.adjustProgressBarGuiItems(t, p); }
  void displayProgressBarGuiItems(bool v) override { frm_.displayProgressBarGuiItems(v); }
  void setProgressGui(std::string_view t, int p) override { frm_.setProgressGui(t, p); }
  void showErrorBox(std::string_view text) override {
    MessageBoxW(frm_.Handle(), win::Widen(text).c_str(), win::Widen(frm_.Caption()).c_str(), MB_OK | MB_ICONERROR);
  }
  std::string fileVersion4Digits(std::string_view fn) override { return kvlib::GetFileVersion4Digits(fn); }

 protected:
  void addMemoLine(std::string_view s) override {
    if (frm_.sProgressMemo) frm_.sProgressMemo->AddLine(s);
  }

 private:
  TInstallerMainFrm& frm_;
};

TInstallerMainFrm::TInstallerMainFrm(TStrings args, std::string selfPath, std::unique_ptr<IWebUpdateClient> web)
    : forms::Form(nullptr, "InstallerMainFrm", forms::BorderStyle::None),
      args_(std::move(args)),
      selfPath_(std::move(selfPath)),
      ui_(std::make_unique<TWindowUi>(*this)),
      web_(std::move(web)) {
  InstallerMainFrm = this;
  SetCaption("Morvel telepítő");
  SetFont(SegoeUi(9, false, forms::clBlack));
  SetClientSize(kClientWidth, kClientHeight);
  ctx_ = std::make_unique<TBootstrapContext>(TBootstrapContext{
      state_, *ui_, *web_, engine_, kvlib::GetWindowsUserLocalAppDataTempFolder(), delphi::NowLocal,
      std::string(kvlib::kWebUpdate2ServerHost), [this](std::string_view folder) { storeLastInstallDrive(*ui_, folder); }});
  ctx_->tempFolders = &tempFolders_;
  BuildControls();
  BuildProxyControls();
  tmrAutoStart.OnTimer = [this] { tmrAutoStartTimer(); };
  OnClose = [this](forms::CloseAction&) { FormDestroy(); };
}

TInstallerMainFrm::~TInstallerMainFrm() {
  if (InstallerMainFrm == this) InstallerMainFrm = nullptr;
}

void TInstallerMainFrm::log(std::string_view s, bool addToCombo) { ui_->log(s, addToCombo); }
void TInstallerMainFrm::logError(std::string_view s, bool addToCombo) { ui_->logError(s, addToCombo); }

void TInstallerMainFrm::BuildControls() {
  imgBackground = &Add<TPicture>("imgBackground");
  imgBackground->SetBounds(0, 0, kClientWidth, kClientHeight);
  imgBackground->SetFill(kBackground);
  imgBackground->OnClick = [this] { hideDropDowns(); };
  auto& bg = *imgBackground;

  // Sibling controls created earlier lie above the later ones: the close
  // cross comes before the title picture, which would otherwise cover it and
  // take its clicks.
  imgCloseButtonInTitle = &bg.Add<TPicture>("imgCloseButtonInTitle");
  imgCloseButtonInTitle->SetBitmap(ResourceBitmap(L"CLOSEX"));
  imgCloseButtonInTitle->SetFill(RGB(190, 40, 40));
  imgCloseButtonInTitle->SetHandCursor(true);
  imgCloseButtonInTitle->OnClick = [this] { imgCloseButtonInTitleClick(); };

  imgWindowTitle = &bg.Add<TPicture>("imgWindowTitle");
  imgWindowTitle->SetBounds(0, 0, kClientWidth, kTitleHeight);
  imgWindowTitle->SetClipSiblings(true);
  imgWindowTitle->SetFill(RGB(12, 36, 66));
  imgWindowTitle->SetFont(SegoeUi(10, true));
  imgWindowTitle->SetCaption("Morvel telepítő");
  imgWindowTitle->OnClick = [this] { hideDropDowns(); };
  imgWindowTitle->OnMouseDown = [this](int button, int x, int y) {
    if (button == 0) {
      fMouseDown = true;
      fMouseStartX = x;
      fMouseStartY = y;
    }
    hideDropDowns();
  };
  imgWindowTitle->OnMouseMove = [this](bool leftHeld, int x, int y) {
    if (!fMouseDown || !leftHeld) return;
    RECT r{};
    GetWindowRect(Handle(), &r);
    SetWindowPos(Handle(), nullptr, r.left + x - fMouseStartX, r.top + y - fMouseStartY, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  };

  auto label = [&](const char* name, std::string_view text, forms::FontSpec font) {
    auto& l = bg.Add<forms::Label>(name, text);
    l.SetFont(font);
    l.SetTransparent(true);
    return &l;
  };
  lDesc = label("lDesc", "", SegoeUi(11, true));
  lDesc->SetWordWrap(true);
  lDesc->SetBounds(30, 230, 660, 44);
  lComboTitle = label("lComboTitle", "Az itt kiválasztott év(ek) programjait telepíti / frissíti:", SegoeUi(9));
  lInstallDrive = label("lInstallDrive", "Erre a meghajtóra: ", SegoeUi(9));

  auto piece = [&](const char* name, int width, bool button) {
    auto& p = bg.Add<TPicture>(name);
    p.SetBounds(0, 0, width, 30);
    p.SetFill(button ? RGB(220, 225, 235) : kPieceFill, RGB(150, 160, 175));
    if (button) {
      p.SetFont(SegoeUi(9, true, forms::clBlack));
      p.SetCaption("▼");
    }
    p.SetHandCursor(true);
    return &p;
  };
  imgComboLeft = piece("imgComboLeft", 12, false);
  imgComboMiddle = piece("imgComboMiddle", 200, false);
  imgComboButton = piece("imgComboButton", 30, true);
  imgComboLeft2 = piece("imgComboLeft2", 12, false);
  imgComboMiddle2 = piece("imgComboMiddle2", 170, false);
  imgComboButton2 = piece("imgComboButton2", 30, true);
  for (auto* p : {imgComboLeft, imgComboMiddle, imgComboButton}) p->OnClick = [this] { imgComboButtonClick(); };
  for (auto* p : {imgComboLeft2, imgComboMiddle2, imgComboButton2}) p->OnClick = [this] { imgComboButton2Click(); };
  lComboLabel = label("lComboLabel", "", SegoeUi(9, true, forms::clBlack));
  lDriveComboText = label("lDriveComboText", "", SegoeUi(9, true, forms::clBlack));

  // The year list: arrow keys move through it, the space bar and a click on
  // an item's box tick it.
  clbCombo = &bg.Add<forms::CheckListBox>("clbCombo");
  clbCombo->OnClickCheck = [this] { clbComboClickCheck(); };
  ldDrive = &bg.Add<forms::ListBox>("ldDrive");
  ldDrive->OnChange = [this] { ldDriveClick(); };

  auto button = [&](const char* name, const char* caption) {
    auto& b = bg.Add<TPicture>(name);
    b.SetBounds(573, 405, 110, 34);
    b.SetFill(kButtonFill, RGB(30, 110, 50));
    b.SetFont(SegoeUi(10, true));
    b.SetCaption(caption);
    b.SetHandCursor(true);
    return &b;
  };
  btnStart = button("btnStart", "Start");
  btnMegsem = button("btnMegsem", "Mégsem");
  btnBefejezes = button("btnBefejezes", "Befejezés");
  btnTovabb = button("btnTovabb", "Tovább");
  btnStart->OnClick = [this] { btnStartClick(); };
  btnMegsem->OnClick = [this] { btnMegsemClick(); };
  btnBefejezes->OnClick = [this] { btnBefejezesClick(); };

  lProgressTitle = label("lProgressTitle", "", SegoeUi(10, true));
  lProgressTitle->SetAlignment(forms::TextAlignment::Center);
  lProgressValue = label("lProgressValue", "", SegoeUi(10, true));
  lProgressValue->SetAlignment(forms::TextAlignment::Center);
  imgProgressBackground = &bg.Add<TPicture>("imgProgressBackground");
  imgProgressBackground->SetBounds(0, 320, 420, 14);
  imgProgressBackground->SetFill(kTrackFill);
  imgProgressActive = &bg.Add<TPicture>("imgProgressActive");
  imgProgressActive->SetFill(kBarFill);
  lINstallationFinishedTitle =
      label("lINstallationFinishedTitle", "A telepítés befejeződött az alábbi részletekkel: ", SegoeUi(11, true));
  lINstallationFinishedTitle->SetAlignment(forms::TextAlignment::Center);

  sProgressMemo = &bg.Add<forms::Memo>("sProgressMemo");
  btnNext = &bg.Add<forms::Button>("btnNext", "Start >");
  btnNext->SetBounds(480, 420, 100, 28);
  btnCancel = &bg.Add<forms::Button>("btnCancel", "Mégsem");
  btnCancel->SetBounds(590, 420, 100, 28);
  btnCancel->OnClick = [this] { btnCancelClick(); };
  for (forms::Control* c : std::initializer_list<forms::Control*>{
           lProgressTitle, lProgressValue, imgProgressBackground, imgProgressActive, lINstallationFinishedTitle,
           sProgressMemo, btnNext, btnCancel, clbCombo, ldDrive})
    c->Hide();
}

bool TInstallerMainFrm::FormCreate() {
  const std::string folder = kvlib::programFolder();
  // 1-3
  state_.fTeszt = kvlib::FileExists(folder + std::string(kTestMarkerFile));
  state_.fLogFn = dailyLogFileName(folder, delphi::FormatDateTime("yyyymmdd", delphi::NowLocal(),
                                                                  delphi::DefaultFormatSettings()));
  // 4
  resetButtons();
  // 5
  state_.fGuiSettings.clear();
  KV_GCC_RESTRICT_FALSE_POSITIVE_BEGIN  // the settings file's name put after the folder
  readDebugSettings(folder + std::string(kSettingsFile), state_, *ui_);
  KV_GCC_RESTRICT_FALSE_POSITIVE_END
  state_.fAutomatikusInditas = false;
  // 6-7
  if (applySwitches(args_, state_)) listDrives(*ui_);
  state_.fDatFilesSourceFolder = kvlib::getAppParamValue(args_, "/SOURCEFOLDER", "");
  // 8
  if (!state_.fProxySettings && needsRelaunch(selfPath_) && startMyselfAnotherExename())
    return false;
  // What earlier runs could not erase, because their engine still ran, goes
  // now; kept on purpose when erasing is off.
  if (state_.fEnableEraseTempFiles)
    sweepLeftoverTempFolders(ctx_->localAppDataTempFolder, state_.fOwnTempFolders, tempFolders_, *ui_);
  // 9
  listFixedOrNetworkDriveLetters(state_, *ui_, selfPath_);
  FillDriveList();
  // 10
  state_.fWebSettingsDictionary.clear();
  state_.fAllInstallationAborted = false;
  state_.fInstallerSettings.clear();
  if (!state_.fWebUpdateServer.empty()) {
    ctx_->host = state_.fWebUpdateServer;
    web_->setServerHost(state_.fWebUpdateServer);
  }
  state_.fKelvoraProjectSetupUrl = projectSetupUrl(ctx_->host);
  // 11
  imgCloseButtonInTitle->SetBounds(kClientWidth - kTitleHeight, 0, kTitleHeight, kTitleHeight);
  sProgressMemo->Hide();
  // 12
  state_.fWebUpdate2ApiCommonSettings.clear();
  state_.fWebUpdate2ApiCommonSettings.isTest = true;
  state_.fWebUpdate2ApiCommonSettings.proxyServerEnable = false;
  state_.fWebUpdate2ApiCommonSettings.basicAuthentication = true;
  // 13
  imgComboLeft->SetBounds(50, 315, imgComboLeft->Width(), imgComboLeft->Height());
  imgComboMiddle->SetBounds(imgComboLeft->Left() + imgComboLeft->Width(), 315, imgComboMiddle->Width(), 30);
  imgComboButton->SetBounds(imgComboMiddle->Left() + imgComboMiddle->Width(), 315, imgComboButton->Width(), 30);
  const int yearWidth = imgComboLeft->Width() + imgComboMiddle->Width() + imgComboButton->Width();
  clbCombo->SetBounds(50, 315 + 30 - 1, yearWidth, 95);
  lComboLabel->SetBounds(50 + 16, 315 + 10, imgComboMiddle->Width() - 8, 18);
  lComboTitle->SetBounds(50, 315 - 2 - 18, 330, 18);
  lInstallDrive->SetBounds(432, lComboTitle->Top(), 200, 18);
  imgComboLeft2->SetBounds(432, 315, imgComboLeft2->Width(), 30);
  imgComboMiddle2->SetBounds(432 + imgComboLeft2->Width(), 315, imgComboMiddle2->Width(), 30);
  imgComboButton2->SetBounds(imgComboMiddle2->Left() + imgComboMiddle2->Width(), 315, imgComboButton2->Width(), 30);
  ldDrive->SetBounds(432, 315 + 30 - 1, imgComboLeft2->Width() + imgComboMiddle2->Width() + imgComboButton2->Width(), 50);
  lDriveComboText->SetBounds(432 + 16, lComboLabel->Top(), imgComboMiddle2->Width() - 8, 18);
  // 14
  checkLocalOfflineInstall();
  loadProxySettings();
  // 15
  if (!state_.fProxySettings) {
    if (state_.fDownloadInstallersJson) {
      // An interactive start shows the window while the list loads: its
      // cancel picture and close cross end the wait, and the program.
      const bool shown = !state_.fAutomatikusInditas && !isAdministratorMode(args_);
      if (shown) showWhileYearListLoads();
      state_.fInternetOk = getInstallersFromServer(*ctx_);
      if (shown && state_.fAllInstallationAborted) {
        log(kYearListCancelledText);
        return false;
      }
      if (!state_.fInternetOk) showInternetErrorMessage();
      if (isAdministratorMode(args_)) {
        doUpdateInstallersJson();
        return false;
      }
    } else {
      state_.years.clear();
      state_.years.add(std::to_string(state_.fLocalInstallYear), true);
      state_.fInstallerSettings.installerUrl = "installer.zip";
    }
  }
  FillYearList();
  // 16
  refreshComboText();
  refreshDriveComboText();
  displayProgressBarGuiItems(false);
  displayInstallSettingsGuiItems(true);
  lINstallationFinishedTitle->Hide();
  btnStart->SetBounds(573, 405, 110, 34);
  btnMegsem->SetBounds(455, 405, 110, 34);
  btnStart->Show();
  btnMegsem->Show();
  // 17
  if (applyYearAndDriveArguments(args_, state_)) {
    FillDriveList();
    refreshDriveComboText();
  }
  FillYearList();
  refreshComboText();
  // 18
  const bool unattended = state_.fAutomatikusInditas;
  const TStartMode mode = decideStartMode(state_);
  if (unattended && mode.showProxyScreen && unattendedRunCannotStart()) return false;
  if (mode.showProxyScreen) displayProxySettings();
  tmrAutoStart.SetInterval(static_cast<unsigned>(Timings().autoStartMs));
  tmrAutoStart.SetEnabled(mode.enableAutoStart);
  return true;
}

void TInstallerMainFrm::FormDestroy() {
  tmrAutoStart.Stop();
  // Closed before any year started (while the year list loads): the wait
  // for the list ends as cancelled.
  if (!state_.fElindultATelepites) state_.fAllInstallationAborted = true;
}

void TInstallerMainFrm::showWhileYearListLoads() {
  CenterOnScreen();
  setProgressGui(kYearListLoadingText, 0);
  Show();
  forms::Application::Instance().ProcessMessages();
}

void TInstallerMainFrm::removeFoldersOfEndedEngines() {
  if (state_.fEngineHeldFolders.empty()) return;
  // Nothing is left to show; the wait happens without a window.
  Hide();
  bootstrap::removeFoldersOfEndedEngines(state_, *ui_, tempFolders_);
}

void TInstallerMainFrm::FillYearList() {
  const int selected = clbCombo->ItemIndex();
  clbCombo->ClearItems();
  for (int i = 0; i < state_.years.count(); ++i) {
    clbCombo->AddItem(state_.years.at(i).text);
    clbCombo->SetChecked(i, state_.years.at(i).checked);
  }
  if (selected >= 0 && selected < clbCombo->ItemCount()) clbCombo->SetItemIndex(selected);
}

void TInstallerMainFrm::FillDriveList() {
  ldDrive->ClearItems();
  for (int i = 0; i < state_.drives.count(); ++i) ldDrive->AddItem(state_.drives.at(i));
  ldDrive->SetItemIndex(state_.drives.selected());
}

void TInstallerMainFrm::hideDropDowns() {
  clbCombo->Hide();
  ldDrive->Hide();
}

void TInstallerMainFrm::refreshComboText() { lComboLabel->SetTextAndRepaint(state_.years.caption()); }

void TInstallerMainFrm::refreshDriveComboText() {
  const TDriveCaptions captions = bootstrap::refreshDriveComboText(state_);
  lDriveComboText->SetTextAndRepaint(captions.driveComboText);
  lDesc->SetTextAndRepaint(captions.desc);
}

void TInstallerMainFrm::hideAllButtons() {
  for (auto* b : {btnMegsem, btnBefejezes, btnStart, btnTovabb}) b->Hide();
}

void TInstallerMainFrm::resetButtons() {
  hideAllButtons();
  btnMegsem->SetBounds(455, 405, 110, 34);
  for (auto* b : {btnBefejezes, btnStart, btnTovabb}) b->SetBounds(573, 405, 110, 34);
}

void TInstallerMainFrm::imgComboButtonClick() {
  clbCombo->SetVisible(!clbCombo->Visible());
  // The dropped list takes the keys, so the arrows move through the years.
  if (clbCombo->Visible()) clbCombo->SetFocus();
  ldDrive->Hide();
  refreshComboText();
}

void TInstallerMainFrm::imgComboButton2Click() {
  clbCombo->Hide();
  ldDrive->SetVisible(!ldDrive->Visible());
  refreshDriveComboText();
}

void TInstallerMainFrm::ldDriveClick() {
  if (ldDrive->ItemIndex() >= 0) state_.drives.select(ldDrive->ItemIndex());
  ldDrive->Hide();
  refreshDriveComboText();
}

void TInstallerMainFrm::clbComboClickCheck() {
  for (int i = 0; i < state_.years.count() && i < clbCombo->ItemCount(); ++i)
    state_.years.at(i).checked = clbCombo->Checked(i);
  refreshComboText();
}

void TInstallerMainFrm::tmrAutoStartTimer() {
  tmrAutoStart.Stop();
  if (state_.fAutomatikusInditas && state_.fInternetOk) btnStartClick();
}

void TInstallerMainFrm::btnStartClick() {
  // The run pumps messages: neither a second click nor the auto-start may
  // start another one inside it.
  tmrAutoStart.Stop();
  if (installRunning_) return;
  installRunning_ = true;
  struct RunningFlag {
    bool& flag;
    ~RunningFlag() { flag = false; }
  } running{installRunning_};
  const bool ran = startInstallFlow(*ctx_, lDriveComboText->Text(), [this](std::string_view question) {
    return MessageBoxW(Handle(), win::Widen(question).c_str(), win::Widen(Caption()).c_str(),
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
  });
  if (ran) {
    setFinishedGui();
    reportRemainingTempFiles(*ctx_);
  }
  // An unattended run ends here, also when it had nothing to install.
  if (state_.fAutomatikusInditas) {
    runExitCode_ = unattendedExitCode(state_.fInstallResults);
    forms::Application::Instance().Terminate();
  }
}

void TInstallerMainFrm::btnMegsemClick() {
  // The cancel picture appears where Start was: the second half of a double
  // click meant for Start is not a cancel.
  constexpr std::uint32_t kCancelGraceMs = 500;
  if (state_.fElindultATelepites && TickCount() - cancelShownAt_ < kCancelGraceMs) return;
  state_.fAllInstallationAborted = true;
  if (!state_.fElindultATelepites) Close();
}

void TInstallerMainFrm::btnBefejezesClick() { Close(); }

void TInstallerMainFrm::btnCancelClick() {
  try {
    refreshComboText();
  } catch (...) {
  }
  Close();
}

void TInstallerMainFrm::imgCloseButtonInTitleClick() { Close(); }

void TInstallerMainFrm::displayProgressBarGuiItems(bool value) {
  for (forms::Control* c : std::initializer_list<forms::Control*>{lProgressTitle, lProgressValue,
                                                                   imgProgressBackground, imgProgressActive})
    c->SetVisible(value);
}

void TInstallerMainFrm::displayInstallSettingsGuiItems(bool value) {
  for (forms::Control* c : std::initializer_list<forms::Control*>{
           lComboTitle, imgComboLeft, imgComboMiddle, imgComboButton, lComboLabel, lInstallDrive, imgComboLeft2,
           imgComboMiddle2, imgComboButton2, lDriveComboText})
    c->SetVisible(value);
  clbCombo->Hide();
  ldDrive->Hide();
}

void TInstallerMainFrm::adjustProgressBarGuiItems(std::string_view titleText, int percentage) {
  percentage = std::clamp(percentage, 0, 100);
  const int width = ClientWidth();
  lProgressTitle->SetBounds(0, 288, width, 22);
  // Only a text that changes is set; the labels are transparent, so the
  // window behind them paints again, once for the whole display below.
  bool repaint = false;
  if (lProgressTitle->Text() != titleText) {
    lProgressTitle->SetText(titleText);
    repaint = true;
  }
  lProgressValue->SetBounds(0, 338, width, 22);
  const std::string value = std::to_string(percentage) + "%";
  if (lProgressValue->Text() != value) {
    lProgressValue->SetText(value);
    repaint = true;
  }
  const int trackWidth = imgProgressBackground->Width();
  imgProgressBackground->SetBounds(width / 2 - trackWidth / 2, 320, trackWidth, imgProgressBackground->Height());
  const int fill = std::min(trackWidth, static_cast<int>(std::ceil(percentage / 100.0 * trackWidth)));
  imgProgressActive->SetBounds(imgProgressBackground->Left(), 319, fill, imgProgressBackground->Height() + 2);
  if (repaint && lProgressTitle->Parent()) {
    RECT band = lProgressTitle->BoundsRect();
    const RECT valueRect = lProgressValue->BoundsRect();
    UnionRect(&band, &band, &valueRect);
    RedrawWindow(lProgressTitle->Parent()->Handle(), &band, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
}

void TInstallerMainFrm::setProgressGui(std::string_view titleText, int percentage) {
  // On the main screen the cancel picture sits beside Start; here it takes
  // Start's place.
  const bool cancelInPlace = btnMegsem->Visible() && btnMegsem->Left() == 573;
  hideAllButtons();
  displayInstallSettingsGuiItems(false);
  btnMegsem->SetBounds(573, 405, 110, 34);
  btnMegsem->Show();
  if (!cancelInPlace) cancelShownAt_ = TickCount();
  adjustProgressBarGuiItems(titleText, percentage);
  displayProgressBarGuiItems(true);
  forms::Application::Instance().ProcessMessages();
}

void TInstallerMainFrm::setFinishedGui() {
  hideAllButtons();
  btnBefejezes->SetBounds(573, 405, 110, 34);
  btnBefejezes->Show();
  displayProgressBarGuiItems(false);
  const int titleHeight = 22;
  lINstallationFinishedTitle->SetBounds(0, 284, ClientWidth(), titleHeight);
  lINstallationFinishedTitle->Show();
  const TFinishedLayout layout =
      finishedLayout(state_.fInstallResults, 284, titleHeight, btnBefejezes->Top(), ClientWidth());
  if (!layout.titleText.empty()) lINstallationFinishedTitle->SetTextAndRepaint(layout.titleText);
  forms::FontSpec font = lINstallationFinishedTitle->Font();
  font.Height = -MulDiv(11 - layout.fontSizeReducer, 96, 72);
  font.Bold = true;
  for (const auto& item : layout.items) {
    auto& l = imgBackground->Add<forms::Label>("lResult" + std::to_string(resultControls_.size()), item.caption);
    l.SetFont(font);
    l.SetTransparent(true);
    const SIZE text = captionSize(l);
    l.SetBounds(item.left, item.top, text.cx, text.cy);
    resultControls_.push_back(&l);
    auto& icon = imgBackground->Add<TPicture>("imgResult" + std::to_string(resultControls_.size()));
    icon.SetBitmap(ResourceBitmap(item.success ? L"KELVORA_PIPA" : L"CLOSEX"));
    icon.SetFill(item.success ? RGB(52, 152, 70) : RGB(190, 40, 40));
    icon.SetBounds(l.Left() + l.Width(), l.Top() - 1, l.Height() + 2, l.Height() + 2);
    resultControls_.push_back(&icon);
  }
  forms::Application::Instance().ProcessMessages();
}

}  // namespace kv::bootstrap
