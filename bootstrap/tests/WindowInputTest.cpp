// The bootstrapper's window met the way a user meets it under Wine: mouse
// clicks at a control's place on the screen and keys, sent through the
// system's input queue, so a control covered by another is found out.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Application.h"
#include "BootstrapTimings.h"
#include "FakeBootstrap.h"
#include "ProxySettingsFile.h"
#include "Gdi.h"
#include "StartedProgram.h"
#include "UserInput.h"
#include "WaitUntil.h"
#include "Win32Handles.h"
#include "Win32Text.h"
#include "kvBaseNoDbFileFuncs.h"
#include "uInstallerMain.h"

namespace kv::bootstrap {
namespace {

// A web-update server whose year list is the given text.
std::unique_ptr<testing::FakeWeb> WebListing(const std::string& installersJson) {
  auto web = std::make_unique<testing::FakeWeb>();
  web->installers = {true, "http://x/projectSetup/api/installers.json", installersJson, ""};
  return web;
}

std::string TestProgramFolder() {
  wchar_t path[MAX_PATH + 1] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return kvlib::ExtractFilePath(win::Narrow(path));
}

using testkit::ClickOnScreen;
using testkit::PressKey;

// Lets the window handle what the input queue holds, until `done` (the
// limit only ends a wait that hangs).
template <class Done>
bool PumpUntil(Done done) {
  return testkit::WaitUntil([&] {
    forms::Application::Instance().ProcessMessages();
    return done();
  });
}

// The screen point at (x, y) inside a control.
POINT OnScreen(const forms::Control& c, int x, int y) {
  POINT p{x, y};
  ClientToScreen(c.Handle(), &p);
  return p;
}

// The visible top-level window of a process, once it shows.
HWND WaitForWindowOf(DWORD processId) {
  HWND found = nullptr;
  testkit::WaitUntil([&] { return (found = testkit::VisibleWindowOf(processId)) != nullptr; });
  return found;
}

TEST(WindowInputTest, AClickOnTheCloseCrossEndsTheProgram) {
  testing::TempDir dir;
  const std::string exe = dir.path() + "installKelvora.exe";
  ASSERT_TRUE(CopyFileW(win::Widen(TestProgramFolder() + "installKelvora.exe").c_str(), win::Widen(exe).c_str(),
                        FALSE));
  // The proxy screen needs no server: the window stays open until closed.
  std::wstring commandLine = L"\"" + win::Widen(exe) + L"\" /PROXYSETTINGS";
  const testkit::StartedProgram started = testkit::StartProgram(commandLine, win::Widen(dir.path()));
  ASSERT_TRUE(started.process);
  const win::UniqueHandle& process = started.process;
  HWND window = WaitForWindowOf(started.id);
  if (!window) TerminateProcess(process.Get(), 3);
  ASSERT_NE(window, nullptr);
  WaitForInputIdle(process.Get(), 10000);
  SetForegroundWindow(window);

  // The cross: 31 x 31 pixels at the right end of the title, seen there (not
  // painted over by the title) and taking the click there.
  POINT cross{709 - 15, 15};
  ClientToScreen(window, &cross);
  const COLORREF titleFill = RGB(12, 36, 66);
  COLORREF seen = titleFill;
  testkit::WaitUntil([&] {
    seen = GetPixel(forms::WindowDc().Get(), cross.x, cross.y);
    return seen != titleFill && seen != CLR_INVALID;
  });
  EXPECT_NE(seen, titleFill) << "the title is painted over the close cross";
  ClickOnScreen(cross);

  const DWORD ended = WaitForSingleObject(process.Get(), 10000);
  if (ended != WAIT_OBJECT_0) TerminateProcess(process.Get(), 3);
  EXPECT_EQ(ended, WAIT_OBJECT_0) << "the window stayed open after the click on its close cross";
  DWORD exitCode = 99;
  GetExitCodeProcess(process.Get(), &exitCode);
  EXPECT_EQ(exitCode, 0u);
}


TEST(WindowInputTest, TheYearListMovesWithArrowsAndTicksWithSpaceOrAClickOnTheBox) {
  auto web = WebListing(R"({"installerUrl":"installer.zip","installerMD5":"X","installers":[
        {"year":2023,"defaultExpiration":"2001.01.01"},{"year":2024,"defaultExpiration":"2001.01.01"},
        {"year":2025,"defaultExpiration":"2099.12.31"}]})");
  const std::string self = "D:\\Letöltések\\installKelvora.exe";
  TInstallerMainFrm frm({self}, self, std::move(web));
  ASSERT_TRUE(frm.FormCreate());
  // The caption of the ticked years sits on the year drop-down at top 325.
  EXPECT_EQ(frm.InstallSettings().YearCaption().Top(), 325);
  EXPECT_EQ(frm.InstallSettings().YearCaption().Left(), 66);
  EXPECT_EQ(frm.InstallSettings().DriveCaption().Top(), 325);
  frm.CenterOnScreen();
  frm.Show();
  SetForegroundWindow(frm.Handle());
  forms::Application::Instance().ProcessMessages();
  ASSERT_EQ(frm.InstallSettings().YearCaption().Text(), "2025");

  // A click on the drop-down's button opens the list, which takes the keys.
  ClickOnScreen(OnScreen(frm.InstallSettings().YearListButton(), 15, 15));
  ASSERT_TRUE(PumpUntil([&] { return frm.InstallSettings().YearList().Visible(); }));
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == frm.InstallSettings().YearList().Handle(); }));

  // Arrows move the selection and tick nothing.
  PressKey(VK_DOWN);
  PressKey(VK_DOWN);
  EXPECT_TRUE(PumpUntil([&] { return frm.InstallSettings().YearList().ItemIndex() == 1; })) << frm.InstallSettings().YearList().ItemIndex();
  PressKey(VK_UP);
  PressKey(VK_DOWN);
  PressKey(VK_DOWN);
  EXPECT_TRUE(PumpUntil([&] { return frm.InstallSettings().YearList().ItemIndex() == 2; })) << frm.InstallSettings().YearList().ItemIndex();
  EXPECT_EQ(frm.InstallSettings().YearCaption().Text(), "2025");
  EXPECT_TRUE(frm.InstallSettings().YearList().Checked(0));
  EXPECT_FALSE(frm.InstallSettings().YearList().Checked(1));
  EXPECT_FALSE(frm.InstallSettings().YearList().Checked(2));

  // The space bar ticks the selected year (2023).
  PressKey(VK_SPACE);
  EXPECT_TRUE(PumpUntil([&] { return frm.InstallSettings().YearCaption().Text() == "2023, 2025"; })) << frm.InstallSettings().YearCaption().Text();
  EXPECT_TRUE(frm.State().years.at(2).checked);

  // A click on the box of 2025 unticks it; a click on the text of 2024 only
  // selects it.
  RECT first{}, second{};
  SendMessageW(frm.InstallSettings().YearList().Handle(), LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  SendMessageW(frm.InstallSettings().YearList().Handle(), LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
  ClickOnScreen(OnScreen(frm.InstallSettings().YearList(), first.left + 7, (first.top + first.bottom) / 2));
  EXPECT_TRUE(PumpUntil([&] { return frm.InstallSettings().YearCaption().Text() == "2023"; })) << frm.InstallSettings().YearCaption().Text();
  EXPECT_FALSE(frm.State().years.at(0).checked);
  ClickOnScreen(OnScreen(frm.InstallSettings().YearList(), second.left + forms::CheckListBox::kBoxSpace + 30,
                         (second.top + second.bottom) / 2));
  EXPECT_TRUE(PumpUntil([&] { return frm.InstallSettings().YearList().ItemIndex() == 1; }));
  EXPECT_EQ(frm.InstallSettings().YearCaption().Text(), "2023");
  EXPECT_FALSE(frm.State().years.at(1).checked);
  frm.Hide();
}

// Right after Start the cancel picture stands at Start's place greyed: a
// click there in its grace takes nothing and the user sees why; once it
// shows as usual, a click is the cancel.
TEST(WindowInputTest, TheCancelPictureShowsDisabledForItsGraceAfterStartThenTakesTheClick) {
  auto web = WebListing(R"({"installerUrl":"installer.zip","installerMD5":"X","installers":[{"year":2024}]})");
  const std::string self = "D:\\Letöltések\\installKelvora.exe";
  TInstallerMainFrm frm({self}, self, std::move(web));
  ASSERT_TRUE(frm.FormCreate());
  frm.placeOnScreen();
  frm.Show();
  SetForegroundWindow(frm.Handle());
  forms::Application::Instance().ProcessMessages();
  frm.State().fElindultATelepites = true;
  // A grace long enough that the first click always falls in it.
  const int grace = Timings().cancelGraceMs;
  Timings().cancelGraceMs = 60000;
  frm.setProgressGui("A letöltés és telepítés folyamatban van...", 0);
  Timings().cancelGraceMs = grace;
  const TPicture& cancel = frm.Buttons().Cancel();
  ASSERT_TRUE(cancel.Visible());
  ASSERT_FALSE(cancel.Enabled());
  // Greyed where the user looks.
  {
    const forms::WindowDc dc(cancel.Handle());
    EXPECT_EQ(GetPixel(dc.Get(), 3, 3), RGB(160, 160, 160));
  }
  ClickOnScreen(OnScreen(cancel, 55, 17));
  // The click is handled before the grace ends: the list of pending input
  // is empty once the window has taken it.
  PumpUntil([&] {
    MSG msg;
    return !PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE) && GetQueueStatus(QS_MOUSE) == 0;
  });
  EXPECT_FALSE(frm.State().fAllInstallationAborted);
  // The grace's end, as its timer brings it.
  frm.tmrCancelGrace.OnTimer();
  ASSERT_TRUE(cancel.Enabled());
  ClickOnScreen(OnScreen(cancel, 55, 17));
  EXPECT_TRUE(PumpUntil([&] { return frm.State().fAllInstallationAborted; }));
  frm.Hide();
}

// On a 640 × 480 screen the window, wider than it, keeps its close cross and
// Start on the screen, and a click on the cross ends the program.
TEST(WindowInputTest, OnASmallScreenTheCloseCrossAndStartStayOnItAndTheCrossTakesAClick) {
  RECT saved{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &saved, 0);
  RECT small{0, 0, 640, 480};
  ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &small, 0));
  struct PutBack {
    RECT r;
    ~PutBack() { SystemParametersInfoW(SPI_SETWORKAREA, 0, &r, 0); }
  } putBack{saved};
  auto web = WebListing(R"({"installerUrl":"installer.zip","installerMD5":"X","installers":[{"year":2024}]})");
  const std::string self = "D:\\Letöltések\\installKelvora.exe";
  TInstallerMainFrm frm({self}, self, std::move(web));
  ASSERT_TRUE(frm.FormCreate());
  frm.placeOnScreen();
  frm.Show();
  SetForegroundWindow(frm.Handle());
  forms::Application::Instance().ProcessMessages();
  const forms::Control* onScreen[] = {frm.FindControl("imgCloseButtonInTitle"), &frm.Buttons().Start()};
  for (const forms::Control* c : onScreen) {
    ASSERT_NE(c, nullptr);
    RECT r{};
    GetWindowRect(c->Handle(), &r);
    EXPECT_GE(r.left, 0) << c->Name();
    EXPECT_LE(r.right, 640) << c->Name();
    EXPECT_GE(r.top, 0) << c->Name();
    EXPECT_LE(r.bottom, 480) << c->Name();
  }
  const forms::Control& cross = *frm.FindControl("imgCloseButtonInTitle");
  ClickOnScreen(OnScreen(cross, cross.Width() / 2, cross.Height() / 2));
  EXPECT_TRUE(PumpUntil([&] { return frm.State().fAllInstallationAborted; }));
  frm.Hide();
}

// A click on the cancel picture while a long year list loads is a cancel:
// it never reaches Start, which takes the cancel's place once the list is
// there. The click is made while the list is asked for, so it waits in the
// queue through the reading and the filling of 20,000 years.
TEST(WindowInputTest, ACancelClickedWhileALongYearListLoadsEndsTheProgramInsteadOfStartingAYear) {
  std::string json = R"({"installerUrl":"installer.zip","installerMD5":"X","installers":[)";
  for (int year = 1; year <= 20000; ++year)
    json += std::string(year > 1 ? "," : "") + R"({"year":)" + std::to_string(year) +
            R"(,"defaultExpiration":"2099.12.31","files":"a.dat"})";
  json += "]}";
  auto web = WebListing(json);
  testing::FakeWeb& fake = *web;
  const std::string self = "D:\\Letöltések\\installKelvora.exe";
  TInstallerMainFrm frm({self}, self, std::move(web));
  bool cancelAlone = false;
  fake.duringGetInstallers = [&] {
    const TPicture& cancel = frm.Buttons().Cancel();
    cancelAlone = cancel.Visible() && !frm.Buttons().Start().Visible() &&
                  cancel.Left() == frm.Buttons().Start().Left();
    SetForegroundWindow(frm.Handle());
    ClickOnScreen(OnScreen(cancel, 55, 17));
  };
  EXPECT_FALSE(frm.FormCreate()) << "the click went past the cancel picture";
  EXPECT_TRUE(cancelAlone) << "the cancel picture did not stand alone at Start's place while the list loaded";
  EXPECT_TRUE(frm.State().fAllInstallationAborted);
  EXPECT_FALSE(frm.State().fElindultATelepites) << "a year was started";
  EXPECT_TRUE(fake.requested.empty());
  // Nothing of the click is left for a later screen.
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE));
  frm.Hide();
}

// A click on the cancel picture while the year list fills (many thousand
// years take seconds) is taken at once: the filling stops and the program
// ends. The click is made once the list holds its first years.
TEST(WindowInputTest, ACancelClickedWhileTheYearListFillsEndsTheFilling) {
  constexpr int kYears = 20000;
  std::string json = R"({"installerUrl":"installer.zip","installerMD5":"X","installers":[)";
  for (int year = 1; year <= kYears; ++year)
    json += std::string(year > 1 ? "," : "") + R"({"year":)" + std::to_string(year) + "}";
  json += "]}";
  auto web = WebListing(json);
  const std::string self = "D:\\Letöltések\\installKelvora.exe";
  TInstallerMainFrm frm({self}, self, std::move(web));
  TInstallSettingsPanel& settings = frm.InstallSettings();
  const std::function<bool()> serve = settings.OnFilling;
  bool clicked = false;
  settings.OnFilling = [&] {
    if (!clicked && settings.YearList().ItemCount() > 0) {
      clicked = true;
      SetForegroundWindow(frm.Handle());
      ClickOnScreen(OnScreen(frm.Buttons().Cancel(), 55, 17));
    }
    return serve();
  };
  EXPECT_FALSE(frm.FormCreate()) << "the program went on after the cancel";
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(frm.State().fAllInstallationAborted);
  EXPECT_LT(settings.YearList().ItemCount(), kYears) << "the filling went on after the cancel";
  EXPECT_FALSE(frm.State().fElindultATelepites);
  frm.Hide();
}

// The proxy screen as a user fills it: a click on a tick picture and on the
// caption beside the other box, the server typed, and Tovább; the retry that
// succeeds stores what was entered and brings the main screen.
TEST(WindowInputTest, TheProxyScreenTakesTicksTypingAndTheRetryButton) {
  testing::TempDir dir;
  const std::string exe = dir.path() + "installKelvora.exe";
  auto web = WebListing(R"({"installerUrl":"installer.zip","installerMD5":"X","installers":[{"year":2024}]})");
  TInstallerMainFrm frm({exe, "/PROXYSETTINGS"}, exe, std::move(web));
  ASSERT_TRUE(frm.FormCreate());
  frm.CenterOnScreen();
  frm.Show();
  SetForegroundWindow(frm.Handle());
  forms::Application::Instance().ProcessMessages();
  const TProxyPanel& proxy = frm.Proxy();
  ASSERT_TRUE(proxy.AuthenticationUnticked().Visible());
  ASSERT_TRUE(proxy.ServerEnableUnticked().Visible());

  ClickOnScreen(OnScreen(proxy.AuthenticationUnticked(), 9, 9));
  EXPECT_TRUE(PumpUntil([&] { return proxy.AuthenticationTicked().Visible(); }));
  EXPECT_FALSE(proxy.AuthenticationUnticked().Visible());
  const forms::Label& caption = proxy.ServerEnableCaption();
  ClickOnScreen(OnScreen(caption, 20, caption.Height() / 2));
  EXPECT_TRUE(PumpUntil([&] { return proxy.ServerEnableTicked().Visible(); }));

  ClickOnScreen(OnScreen(proxy.ServerName(), 10, proxy.ServerName().Height() / 2));
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == proxy.ServerName().Handle(); }));
  for (WORD key : {'P', 'R', 'O', 'X', 'Y'}) PressKey(key);
  EXPECT_TRUE(PumpUntil([&] { return proxy.ServerName().Text() == "proxy"; })) << proxy.ServerName().Text();

  ClickOnScreen(OnScreen(frm.Buttons().Retry(), 55, 17));
  ASSERT_TRUE(PumpUntil([&] { return frm.Buttons().Start().Visible(); }));
  EXPECT_TRUE(frm.State().fInternetOk);
  EXPECT_FALSE(proxy.ServerName().Visible());
  kvlib::THttpCommonSettings typed;
  typed.proxyServerEnable = true;
  typed.basicAuthentication = true;
  typed.proxyServerAddress = "proxy";
  typed.proxyPort = 8080;
  EXPECT_EQ(testing::readFile(frm.getProxySettingsFn()), proxySettingsFileText(typed));
  frm.Hide();
}

// The borderless window moves with its title dragged, also when the pointer
// runs far ahead of it: the title holds the mouse while its button is down,
// so no move is lost and the window never jumps when the pointer comes back.
TEST(WindowInputTest, DraggingTheTitleMovesTheWindowWhereverThePointerGoes) {
  auto web = WebListing(R"({"installerUrl":"installer.zip","installerMD5":"X","installers":[{"year":2024}]})");
  const std::string self = "D:\\Letöltések\\installKelvora.exe";
  TInstallerMainFrm frm({self}, self, std::move(web));
  ASSERT_TRUE(frm.FormCreate());
  frm.CenterOnScreen();
  frm.Show();
  SetForegroundWindow(frm.Handle());
  forms::Application::Instance().ProcessMessages();
  RECT before{};
  GetWindowRect(frm.Handle(), &before);

  POINT from{200, 10};
  ClientToScreen(frm.Handle(), &from);
  testkit::LeftButtonOnScreen(from, true);
  ASSERT_TRUE(PumpUntil([&] { return GetCapture() != nullptr; })) << "the title does not hold the mouse";
  // Far beyond the title in one move, then back near the start.
  for (const POINT offset : {POINT{300, 200}, POINT{-150, 90}, POINT{15, 4}}) {
    testkit::MoveMouseOnScreen({from.x + offset.x, from.y + offset.y});
    RECT after{};
    EXPECT_TRUE(PumpUntil([&] {
      GetWindowRect(frm.Handle(), &after);
      return after.left == before.left + offset.x && after.top == before.top + offset.y;
    })) << "the pointer moved by " << offset.x << "," << offset.y << ", the window by " << after.left - before.left
        << "," << after.top - before.top;
  }
  testkit::LeftButtonOnScreen({from.x + 15, from.y + 4}, false);
  EXPECT_TRUE(PumpUntil([&] { return GetCapture() == nullptr; }));
  frm.Hide();
}

// With every year of a long list ticked, the year caption is longer than its
// box: it ends with an ellipsis, three dots on the baseline, instead of a
// digit cut in half.
TEST(WindowInputTest, AYearCaptionLongerThanItsBoxEndsWithAnEllipsis) {
  std::string years;
  for (int year = 2012; year <= 2025; ++year)
    years += (years.empty() ? "" : ",") + std::string(R"({"year":)") + std::to_string(year) +
             R"(,"defaultExpiration":"2099.12.31"})";
  auto web = WebListing(R"({"installerUrl":"installer.zip","installerMD5":"X","installers":[)" + years + "]}");
  const std::string self = "D:\\Letöltések\\installKelvora.exe";
  TInstallerMainFrm frm({self}, self, std::move(web));
  ASSERT_TRUE(frm.FormCreate());
  frm.CenterOnScreen();
  frm.Show();
  SetForegroundWindow(frm.Handle());
  forms::Application::Instance().ProcessMessages();
  const forms::Label& caption = frm.InstallSettings().YearCaption();
  ASSERT_GT(caption.Text().size(), 60u) << caption.Text();
  RECT r{};
  GetWindowRect(caption.Handle(), &r);
  // The rightmost inked column, and the rows inked in the last 8 columns
  // up to it: dots fill two or three rows, digits most of the line.
  const forms::WindowDc screen;
  const COLORREF background = GetPixel(screen.Get(), r.right - 1, r.top);
  int lastInked = -1;
  for (int x = r.right - 1; x >= r.left && lastInked < 0; --x)
    for (int y = r.top; y < r.bottom; ++y)
      if (GetPixel(screen.Get(), x, y) != background) {
        lastInked = x;
        break;
      }
  ASSERT_GE(lastInked, 0) << "no text drawn";
  int top = r.bottom, bottom = r.top;
  for (int x = lastInked - 7; x <= lastInked; ++x)
    for (int y = r.top; y < r.bottom; ++y)
      if (GetPixel(screen.Get(), x, y) != background) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  EXPECT_LE(bottom - top + 1, 3) << "the caption ends in a glyph " << bottom - top + 1 << " pixels high";
  frm.Hide();
}

}  // namespace
}  // namespace kv::bootstrap
