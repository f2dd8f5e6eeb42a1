// The markup label as a real control: the height it takes after painting.
#include <gtest/gtest.h>

#include "Application.h"
#include "Form.h"
#include "Gdi.h"
#include "StringsLabel.h"

namespace kv::installer {
namespace {

// The height of one line in the label's own font, measured with "Ag" on a screen DC, so the
// expected heights follow the real font.
int LineHeight(const TStringsLabel& label) {
  forms::WindowDc dc;
  forms::SelectObjectScope font(dc.Get(), label.FontHandle());
  SIZE size{};
  GetTextExtentPoint32W(dc.Get(), L"Ag", 2, &size);
  return size.cy;
}

class StringsLabelTest : public ::testing::Test {
 protected:
  StringsLabelTest() {
    form.SetClientSize(400, 300);
    // Shown so that Paint really paints the label; the heights checked below are the ones it has
    // after painting.
    form.Show();
  }
  void Paint() {
    label.Repaint();
    forms::Application::Instance().ProcessMessages();
  }
  forms::Form form;
  TStringsLabel& label = form.Add<TStringsLabel>("slWelcome");
};

TEST_F(StringsLabelTest, StartsWithTheSampleTextAndItsDefaults) {
  EXPECT_EQ(label.Lines().size(), 4u);
  EXPECT_EQ(label.Lines()[3], "Usage: Add lines to <b>Lines</b> property, set <u>WordWrap</u>, and use it!");
  EXPECT_TRUE(label.AutoHeight());
  EXPECT_TRUE(label.WordWrap());
  EXPECT_EQ(label.BackgroundColor(), clBtnFace);
  EXPECT_EQ(label.Width(), 200);
}

TEST_F(StringsLabelTest, AutoHeightFitsTheLinesPlusOneEmptyLine) {
  const int lh = LineHeight(label);
  // Empty lines give the top margin 2 plus one line; one line gives 2 plus that line and the empty
  // one below it.
  label.SetLines({});
  Paint();
  EXPECT_EQ(label.Height(), 2 + lh);
  label.SetLines({"A"});
  Paint();
  EXPECT_EQ(label.Height(), 2 + 2 * lh);
  // SetLinesText splits at CRLF into two lines, and each <li> starts a line of its own when
  // painted.
  label.SetLinesText("<b>Üdvözöljük</b>\r\na Kelvora telepítőjében<li>első<li>második");
  EXPECT_EQ(label.Lines().size(), 2u);
  Paint();
  // four lines of text (each bullet starts one), then the empty one
  EXPECT_EQ(label.Height(), 2 + 5 * lh);
}

TEST_F(StringsLabelTest, FillingTheClientAreaOrTurningAutoHeightOffKeepsTheHeight) {
  label.SetAutoHeight(false);
  label.SetHeight(150);
  label.SetLines({"A"});
  Paint();
  EXPECT_EQ(label.Height(), 150);

  label.SetAutoHeight(true);
  // Client alignment makes the height follow the form's 300-pixel client area, even with auto
  // height on.
  label.SetAlign(forms::Align::Client);
  Paint();
  EXPECT_EQ(label.Height(), 300);
}

TEST_F(StringsLabelTest, AColourTagWithBadDigitsPaintsWithoutAnError) {
  std::vector<std::string> errors;
  auto& app = forms::Application::Instance();
  // Errors thrown while painting reach OnException; they are collected so that an empty list shows
  // there were none.
  app.OnException = [&](const std::exception& e) { errors.push_back(e.what()); };
  label.SetLines({"<c#zz>nem szín</c> <cpink>rózsaszín"});
  Paint();
  // Reset before the check, so the handler never outlives `errors`.
  app.OnException = nullptr;
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace kv::installer
