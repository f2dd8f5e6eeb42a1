// The backdrop as a real window under Wine: it covers the screen, shows the
// wizard modally in front of itself, paints its gradient and closes when the
// wizard is gone.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "Application.h"
#include "Gdi.h"
#include "ScratchFolder.h"
#include "StdControls.h"
#include "ShownForms.h"
#include "background.h"

namespace kv::installer {
namespace {

namespace fs = std::filesystem;

// COLORREF keeps red in the low byte, so kRed is 255 and kBlue is 16711680, the same numbers the
// settings below use.
constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0);

// A form of the wizard's name with one button that closes it.
class FakeWizard : public forms::Form {
 public:
  FakeWizard() : forms::Form(nullptr, "InstallerMainForm", forms::BorderStyle::Single) {
    SetClientSize(300, 200);
    CenterOnScreen();
    auto& finish = Add<forms::Button>("FinishButton", "Befejezés");
    finish.SetBounds(110, 160, 80, 25);
    // Pressing this button gives the wizard mrOk and ends its modal showing.
    finish.SetModalResult(forms::mrOk);
  }
};

class BackdropTest : public ::testing::Test, protected ShownForms {
 protected:
  void SetUp() override {
    dir_ = scratch_.Path();
    path_ = (dir_ / "setup.inf").string();
    // The application is one shared instance, so exceptions raised while forms run are gathered
    // here and a test can require none or exactly one.
    app_.OnException = [this](const std::exception& e) { errors_.push_back(e.what()); };
  }
  void TearDown() override {
    StopWaiting();
    // Cleared because the handler captures this fixture, which is destroyed after each test while
    // the application instance lives on.
    app_.OnException = nullptr;
  }
  // Binary mode keeps the CR LF pairs as written; the temporary stream closes at the end of the
  // statement, so the file is complete before a form reads it.
  void Write(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }

  // The backdrop's painting, as its WM_PAINT draws it, into a bitmap.
  static COLORREF PaintedPixel(TInstallerBackForm& backdrop, int x, int y) {
    forms::WindowDc screen;
    forms::MemoryDc memory(screen.Get());
    // Sized to the client area, so every coordinate the tests pass, up to ClientHeight() - 1, lies
    // inside the bitmap.
    forms::UniqueBitmap bitmap(CreateCompatibleBitmap(screen.Get(), backdrop.ClientWidth(), backdrop.ClientHeight()));
    forms::SelectObjectScope selected(memory.Get(), bitmap.Get());
    backdrop.FormPaint(memory.Get());
    return GetPixel(memory.Get(), x, y);
  }

  forms::Application& app_ = forms::Application::Instance();
  std::vector<std::string> errors_;
  testkit::ScratchFolder scratch_{"kv-backdrop-win"};
  fs::path dir_;
  std::string path_;
};

TEST_F(BackdropTest, CoversTheScreenShowsTheWizardOwnedByItselfAndClosesWhenTheWizardIsGone) {
  // Background=1 selects the gradient, running from kRed to kBlue.
  Write("[Configuration]\r\nBackground=1\r\nGrad Start=255\r\nGrad End=16711680\r\n");
  TInstallerBackForm* backdrop = nullptr;
  bool backdropVisible = false;
  HWND wizardOwner = nullptr;
  RECT backdropRect{};
  COLORREF top = 0, bottom = 0;
  int wizardsMade = 0;
  // The checks run in the handler because they need the backdrop while the wizard is showing; the
  // final Press is what ends both modal loops.
  WhenShown<FakeWizard>([&](FakeWizard& wizard) {
    // The backdrop is reached only through the wizard's owner window, so a null cast means the
    // wizard was not owned by a TInstallerBackForm.
    backdrop = dynamic_cast<TInstallerBackForm*>(forms::Control::FromHandle(GetWindow(wizard.Handle(), GW_OWNER)));
    if (backdrop) {
      wizardOwner = backdrop->Handle();
      backdropVisible = backdrop->Visible();
      GetWindowRect(backdrop->Handle(), &backdropRect);
      top = PaintedPixel(*backdrop, 5, 0);
      bottom = PaintedPixel(*backdrop, 5, backdrop->ClientHeight() - 1);
    }
    Press(wizard, "FinishButton");
  });
  TInstallerBackForm form(path_, [&] {
    ++wizardsMade;
    return std::make_unique<FakeWizard>();
  });
  EXPECT_EQ(form.ShowModal(), forms::mrCancel);  // ended by its own close message
  EXPECT_EQ(wizardsMade, 1);
  EXPECT_EQ(backdrop, &form);
  EXPECT_EQ(wizardOwner, form.Handle());
  EXPECT_TRUE(backdropVisible);
  // The window rectangle must span the whole primary screen, from (0,0) to the screen metrics.
  EXPECT_EQ(backdropRect.left, 0);
  EXPECT_EQ(backdropRect.top, 0);
  EXPECT_EQ(backdropRect.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(backdropRect.bottom, GetSystemMetrics(SM_CYSCREEN));
  // The top and bottom rows at x = 5 hold the two ends, so the gradient runs top to bottom.
  EXPECT_EQ(top, kRed);
  EXPECT_EQ(bottom, kBlue);
  EXPECT_FALSE(form.Visible());
  EXPECT_TRUE(errors_.empty());
}

TEST_F(BackdropTest, AnyOtherBackgroundPaintsTheOneColourAndTheTextsWhereTheirAlignmentSays) {
  // Background=2 is not the gradient value, so One Color, 65280 (kGreen), fills the form even
  // though gradient colours are also given.
  Write(
      "[Configuration]\r\nBackground=2\r\nGrad Start=255\r\nGrad End=16711680\r\nOne Color=65280\r\n"
      "TopBanner=WWWWWWWW\r\nBanner Alignment=2\r\nBannerFont=0;0;Arial;20;1;0;0;0\r\n"
      "CopyrightText=WWWWWWWW\r\nCopyright Alignment=3\r\nCopyrightFont=16777215;0;Arial;20;1;0;0;0\r\n");
  // A factory returning null is enough, because only DoCreate runs and the form is never shown.
  TInstallerBackForm form(path_, [] { return std::unique_ptr<forms::Form>(); });
  form.DoCreate();
  const int w = form.ClientWidth(), h = form.ClientHeight();
  EXPECT_EQ(form.Settings().Banner.Alignment, BannerAlign::Right);
  EXPECT_EQ(form.Settings().Copyright.Alignment, BannerAlign::Left);
  EXPECT_EQ(PaintedPixel(form, w / 2, h / 2), kGreen);
  EXPECT_EQ(PaintedPixel(form, w / 2, 0), kGreen);

  // The banner's black text sits at the top right, the footer's white text at
  // the bottom left: scan the corners for text pixels.
  auto countColour = [&](COLORREF colour, int left, int top, int right, int bottom) {
    forms::WindowDc screen;
    forms::MemoryDc memory(screen.Get());
    forms::UniqueBitmap bitmap(CreateCompatibleBitmap(screen.Get(), w, h));
    forms::SelectObjectScope selected(memory.Get(), bitmap.Get());
    form.FormPaint(memory.Get());
    int count = 0;
    // Every second row and column in the half-open region is sampled, a quarter of its pixels.
    for (int y = top; y < bottom; y += 2)
      for (int x = left; x < right; x += 2)
        if (GetPixel(memory.Get(), x, y) == colour) ++count;
    return count;
  };
  // Each text must show in its own 200 by 40 corner and not in the opposite corner on the same
  // edge.
  EXPECT_GT(countColour(RGB(0, 0, 0), w - 200, 0, w, 40), 0);
  EXPECT_EQ(countColour(RGB(0, 0, 0), 0, 0, 200, 40), 0);
  EXPECT_GT(countColour(RGB(255, 255, 255), 0, h - 40, 200, h), 0);
  EXPECT_EQ(countColour(RGB(255, 255, 255), w - 200, h - 40, w, h), 0);
  // Bottom layout: nothing of the footer near the top of its label.
  EXPECT_EQ(countColour(RGB(255, 255, 255), 0, h - 197, 200, h - 120), 0);
}

TEST_F(BackdropTest, AWizardThatFailsToShowStillEndsTheBackdrop) {
  TInstallerBackForm form(path_, []() -> std::unique_ptr<forms::Form> { throw std::runtime_error("nincs varázsló"); });
  // Even with the factory throwing, the backdrop ends with mrCancel and the message reaches
  // OnException exactly once.
  EXPECT_EQ(form.ShowModal(), forms::mrCancel);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0], "nincs varázsló");
}

TEST(FillGradient, DrawsLeftToRightInVerticalLinesAndRefusesOneColour) {
  forms::WindowDc screen;
  forms::MemoryDc memory(screen.Get());
  forms::UniqueBitmap bitmap(CreateCompatibleBitmap(screen.Get(), 50, 10));
  forms::SelectObjectScope selected(memory.Get(), bitmap.Get());
  // With the flag true the colour changes along x: column 0 is the first colour, red, and column
  // 49 the last, blue, at any row.
  FillGradient(memory.Get(), RECT{0, 0, 50, 10}, true, {0x0000FF, 0xFF0000});
  EXPECT_EQ(GetPixel(memory.Get(), 0, 9), kRed);
  EXPECT_EQ(GetPixel(memory.Get(), 49, 0), kBlue);
  // A system colour is resolved to its current value.
  FillGradient(memory.Get(), RECT{0, 0, 50, 1}, false, {forms::clBtnFace, 0xFF0000});
  EXPECT_EQ(GetPixel(memory.Get(), 20, 0), GetSysColor(COLOR_BTNFACE));
  // A single colour cannot make a gradient and raises MathError.
  EXPECT_THROW(FillGradient(memory.Get(), RECT{0, 0, 50, 10}, false, {0x0000FF}), MathError);
}

}  // namespace
}  // namespace kv::installer
