// The copy page's bar and value labels follow the unpacking at most once per
// period and only where a value changed; a pump "now" shows the latest values.
// The window's messages are handled at a pace of their own.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>

#include "CopyPageView.h"
#include "Form.h"
#include "StdControls.h"

namespace kv::installer {
namespace {

class CopyPageViewTest : public ::testing::Test {
 protected:
  forms::Form form;
  forms::ProgressBar& bar = form.Add<forms::ProgressBar>("ProgressBar");
  forms::Label& percent = form.Add<forms::Label>("Label1", "Label1");
  forms::Label& file = form.Add<forms::Label>("Label2");
  forms::Label& done = form.Add<forms::Label>("DownloadPackageDoneKBLabel");
  int BarMax() const { return static_cast<int>(SendMessageW(bar.Handle(), PBM_GETRANGE, FALSE, 0)); }
};

TEST_F(CopyPageViewTest, WithinOnePeriodOnlyTheFirstPumpShowsAndANowPumpShowsTheLatest) {
  CopyPageView view(bar, percent, file, &done, std::chrono::hours(1));
  view.SetRange(200);
  view.SetPosition(25);
  view.SetPercent("25%");
  view.SetFile("C:\\KELVORA.WIN\\2025\\a.exe");
  EXPECT_EQ(percent.Text(), "Label1");  // nothing reaches the controls before a pump
  view.Pump();
  EXPECT_EQ(BarMax(), 200);
  EXPECT_EQ(bar.Position(), 25);
  EXPECT_EQ(percent.Text(), "25%");
  EXPECT_EQ(file.Text(), "C:\\KELVORA.WIN\\2025\\a.exe");

  view.SetPosition(60);
  view.SetPercent("60%");
  view.SetFile("C:\\KELVORA.WIN\\2025\\b.dll");
  view.SetDone("12,00 KB");
  view.Pump();  // the period has not passed
  EXPECT_EQ(bar.Position(), 25);
  EXPECT_EQ(percent.Text(), "25%");
  EXPECT_EQ(done.Text(), "");

  view.PumpNow();
  EXPECT_EQ(bar.Position(), 60);
  EXPECT_EQ(percent.Text(), "60%");
  EXPECT_EQ(file.Text(), "C:\\KELVORA.WIN\\2025\\b.dll");
  EXPECT_EQ(done.Text(), "12,00 KB");
}

TEST_F(CopyPageViewTest, EveryPumpShowsWhenThePeriodIsOver) {
  CopyPageView view(bar, percent, file, nullptr, std::chrono::milliseconds(0));
  view.SetRange(10);
  for (int i = 1; i <= 10; ++i) {
    view.SetPosition(i);
    view.Pump();
    EXPECT_EQ(bar.Position(), i);
  }
  view.SetRange(50);  // a new range starts at 0
  view.Show();
  EXPECT_EQ(BarMax(), 50);
  EXPECT_EQ(bar.Position(), 0);
}

TEST_F(CopyPageViewTest, TheWindowsMessagesAreHandledAtTheirOwnPaceWhileTheControlsWaitForTheirs) {
  constexpr UINT kPosted = WM_APP + 7;
  CopyPageView view(bar, percent, file, nullptr, std::chrono::hours(1), std::chrono::milliseconds(0));
  view.SetRange(10);
  view.Pump();  // the first pump shows
  view.SetPosition(5);
  PostMessageW(form.Handle(), kPosted, 0, 0);
  view.Pump();
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, form.Handle(), kPosted, kPosted, PM_NOREMOVE));  // handled
  EXPECT_EQ(bar.Position(), 0);  // the controls wait for their period

  CopyPageView slow(bar, percent, file, nullptr, std::chrono::hours(1), std::chrono::hours(1));
  slow.Pump();
  PostMessageW(form.Handle(), kPosted, 0, 0);
  slow.Pump();
  EXPECT_TRUE(PeekMessageW(&msg, form.Handle(), kPosted, kPosted, PM_REMOVE));  // still waiting
}

TEST_F(CopyPageViewTest, CountsBeyondTheBarsRangeAreScaledDownToIt) {
  CopyPageView view(bar, percent, file, nullptr, std::chrono::milliseconds(0));
  const std::int64_t size = (std::int64_t{1} << 32) + 10000;  // a package past 4 GB
  view.SetRange(size);
  view.SetPosition(size / 2);
  view.Show();
  EXPECT_GT(BarMax(), 0x3FFFFFFF);  // the bar keeps its resolution
  EXPECT_NEAR(static_cast<double>(bar.Position()) / BarMax(), 0.5, 1e-6);
  view.SetPosition(size);
  view.Show();
  EXPECT_EQ(bar.Position(), BarMax());
}

}  // namespace
}  // namespace kv::installer
