// The forms' focus rule under a user's keys: Tab through read-only memos,
// the focus handed on when its control is hidden or disabled, placed on a
// page's first input after a page change, and keys for a hidden control.
#include <gtest/gtest.h>

#include "Application.h"
#include "CustomControl.h"
#include "Form.h"
#include "StdControls.h"
#include "UserInput.h"
#include "WaitUntil.h"

namespace kv::forms {
namespace {

class FocusRuleTest : public ::testing::Test {
 protected:
  // Brings the form to the front so the pressed keys and GetFocus below act on it, and pumps the
  // messages from showing it before a test begins.
  void ShowInFront(Form& form) {
    form.Show();
    SetForegroundWindow(form.Handle());
    app.ProcessMessages();
  }
  // Pumps until the focus is on `expected`; false when it never comes.
  bool FocusComes(HWND expected) {
    // WaitUntil's result is the predicate's last answer. Each try pumps messages first, so a
    // pressed key is handled before the focus is read.
    return testkit::WaitUntil(
        [&] {
          app.ProcessMessages();
          return GetFocus() == expected;
        },
        std::chrono::milliseconds(5000));
  }
  // Used only in failure messages. A focused window that Control::FromHandle does not know (null)
  // is reported as lying outside the form.
  static std::string NameOfFocus() {
    Control* control = Control::FromHandle(GetFocus());
    return control ? control->Name() : "a window outside the form";
  }

  // The one application object, shared by every test in this fixture.
  Application& app = Application::Instance();
};

TEST_F(FocusRuleTest, ReadOnlyMemosPassTabOnAndCtrlTabLeavesAnyMemo) {
  Form form(nullptr, "form");
  form.SetClientSize(300, 300);
  Edit& before = form.Add<Edit>("before");
  before.SetBounds(8, 8, 200, 22);
  Memo& readOnly = form.Add<Memo>("readOnly");
  readOnly.SetBounds(8, 40, 200, 60);
  readOnly.SetReadOnly(true);
  readOnly.SetLines({"Licenc", "sz\xC3\xB6vege"});
  Memo& writable = form.Add<Memo>("writable");
  writable.SetBounds(8, 110, 200, 60);
  CheckBox& after = form.Add<CheckBox>("after", "Elfogadom");
  after.SetBounds(8, 180, 200, 18);
  ShowInFront(form);

  // keys holds one chord with its modifiers listed first. `from` is where the focus is put before
  // the chord, and `to` is where it must land.
  struct Case {
    Control* from;
    std::initializer_list<WORD> keys;
    Control* to;
  } cases[] = {
      {&readOnly, {VK_TAB}, &writable},
      {&readOnly, {VK_SHIFT, VK_TAB}, &before},
      {&readOnly, {VK_CONTROL, VK_TAB}, &writable},
      {&writable, {VK_CONTROL, VK_TAB}, &after},
      {&writable, {VK_CONTROL, VK_SHIFT, VK_TAB}, &readOnly},
  };
  // The focus is placed and awaited first, so a slow focus change is not taken for the effect of
  // the key.
  for (const Case& c : cases) {
    c.from->SetFocus();
    ASSERT_TRUE(FocusComes(c.from->Handle()));
    testkit::PressKeys(c.keys);
    EXPECT_TRUE(FocusComes(c.to->Handle())) << "from " << c.from->Name() << " the focus is on " << NameOfFocus();
  }
}

// The focus moves in three steps: to the next input in order when its panel is hidden, then to the
// fallback button when that input is disabled, then to the form itself when the fallback is
// disabled too. Re-enabling a control does not take the focus back until FocusFirstInput runs.
TEST_F(FocusRuleTest, AHiddenOrDisabledHolderHandsTheFocusToTheFirstInputElseTheFallback) {
  Form form(nullptr, "form");
  form.SetClientSize(300, 200);
  Panel& first = form.Add<Panel>("first");
  first.SetBounds(0, 0, 300, 60);
  Button& firstButton = first.Add<Button>("firstButton", "Proxy");
  firstButton.SetBounds(8, 8, 100, 23);
  Panel& second = form.Add<Panel>("second");
  second.SetBounds(0, 60, 300, 60);
  Edit& secondEdit = second.Add<Edit>("secondEdit");
  secondEdit.SetBounds(8, 8, 100, 22);
  Button& next = form.Add<Button>("next", "Next");
  next.SetBounds(200, 150, 75, 23);
  // Without a tab stop, next is never the first input; it can get the focus only as a fallback.
  next.SetTabStop(false);
  form.SetFocusFallbacks({&next});
  ShowInFront(form);

  firstButton.SetFocus();
  first.Hide();
  // The check runs without pumping messages, so the focus must already have moved inside Hide. The
  // same holds after each SetEnabled below.
  EXPECT_EQ(GetFocus(), secondEdit.Handle()) << NameOfFocus();
  secondEdit.SetEnabled(false);
  EXPECT_EQ(GetFocus(), next.Handle()) << NameOfFocus();
  next.SetEnabled(false);
  EXPECT_EQ(GetFocus(), form.Handle()) << NameOfFocus();
  // What comes back takes the focus once the form places it again.
  secondEdit.SetEnabled(true);
  form.FocusFirstInput();
  EXPECT_EQ(GetFocus(), secondEdit.Handle()) << NameOfFocus();
}

// Page 1 holds only a label, so the focus goes to the fallback finish button. On the way back to
// page 0, the label is passed over and edit gets the focus.
TEST_F(FocusRuleTest, APageChangePlacesTheFocusOnThePagesFirstInputElseTheFallback) {
  Form form(nullptr, "form");
  form.SetClientSize(300, 200);
  Notebook& notebook = form.Add<Notebook>("notebook");
  notebook.SetBounds(0, 0, 300, 140);
  Panel& inputs = notebook.AddPage("inputs");
  Label& caption = inputs.Add<Label>("caption", "C\xC3\xA9lmappa:");
  caption.SetBounds(8, 8, 100, 16);
  Edit& edit = inputs.Add<Edit>("edit");
  edit.SetBounds(8, 28, 200, 22);
  Panel& none = notebook.AddPage("none");
  none.Add<Label>("text", "Befejez\xC5\x91" "d\xC3\xB6tt").SetBounds(8, 8, 200, 16);
  Button& finish = form.Add<Button>("finish", "Befejez\xC3\xA9s");
  finish.SetBounds(200, 150, 75, 23);
  finish.SetTabStop(false);
  form.SetFocusFallbacks({&finish});
  ShowInFront(form);

  edit.SetFocus();
  notebook.SetActivePage(1);
  EXPECT_EQ(GetFocus(), finish.Handle()) << NameOfFocus();
  notebook.SetActivePage(0);
  EXPECT_EQ(GetFocus(), edit.Handle()) << NameOfFocus();
}

// The tab stops stay at their defaults here. No fallback is set, so edit is the only visible input
// left to take the focus.
TEST_F(FocusRuleTest, AKeyForAControlOnAHiddenPanelIsDroppedAndTheFocusPlacedAgain) {
  Form form(nullptr, "form");
  form.SetClientSize(300, 200);
  Panel& hidden = form.Add<Panel>("hidden");
  hidden.SetBounds(0, 0, 300, 60);
  Button& proxy = hidden.Add<Button>("proxy", "&Proxy");
  proxy.SetBounds(8, 8, 100, 23);
  int proxyClicks = 0;
  proxy.OnClick = [&] { ++proxyClicks; };
  Edit& edit = form.Add<Edit>("edit");
  edit.SetBounds(8, 80, 200, 22);
  ShowInFront(form);

  // The panel goes behind the forms layer's back, leaving the focus where
  // no one sees it; the keys that follow hang nothing and press nothing.
  proxy.SetFocus();
  // The panel is hidden with a raw ShowWindow instead of Hide, so the forms layer does not move
  // the focus. The assert below shows that the focus is still on the hidden button when the keys
  // arrive.
  ShowWindow(hidden.Handle(), SW_HIDE);
  ASSERT_EQ(GetFocus(), proxy.Handle());
  for (WORD key : {WORD('X'), WORD(VK_SPACE), WORD(VK_RETURN)}) {
    testkit::PressKey(key);
    EXPECT_TRUE(FocusComes(edit.Handle())) << "key " << key << ": " << NameOfFocus();
    // The focus is put back on the hidden button so each key starts from the same state.
    // proxyClicks must stay 0 for Space and Enter too.
    proxy.SetFocus();
  }
  EXPECT_EQ(proxyClicks, 0);
}

TEST_F(FocusRuleTest, EscapeAndEnterInAMemoLeaveItsPageWholeAndPressTheWindowsButtons) {
  Form form(nullptr, "form");
  form.SetClientSize(300, 200);
  Panel& page = form.Add<Panel>("page");
  page.SetBounds(0, 0, 300, 140);
  Memo& readOnly = page.Add<Memo>("readOnly");
  readOnly.SetBounds(8, 8, 200, 50);
  readOnly.SetReadOnly(true);
  readOnly.SetLines({"Hiba sz\xC3\xB6vege"});
  Memo& writable = page.Add<Memo>("writable");
  writable.SetBounds(8, 64, 200, 50);
  Button& ok = form.Add<Button>("ok", "OK");
  ok.SetBounds(120, 160, 75, 23);
  ok.SetDefault(true);
  Button& cancel = form.Add<Button>("cancel", "M\xC3\xA9gsem");
  cancel.SetBounds(200, 160, 75, 23);
  cancel.SetCancel(true);
  int okClicks = 0, cancelClicks = 0;
  ok.OnClick = [&] { ++okClicks; };
  cancel.OnClick = [&] { ++cancelClicks; };
  ShowInFront(form);

  // ok and cancel are the expected click counts. Enter in the read-only memo presses the default
  // button, and Escape in either memo presses the cancel button. The writable case comes last:
  // once its Enter has added "\r\n", the wait below would end at once for any case that came after
  // it.
  struct Case {
    Memo* memo;
    WORD key;
    int ok, cancel;
  } cases[] = {
      {&readOnly, VK_ESCAPE, 0, 1},
      {&readOnly, VK_RETURN, 1, 0},
      {&writable, VK_ESCAPE, 0, 1},
      {&writable, VK_RETURN, 0, 0},  // a new line of its text
  };
  for (const Case& c : cases) {
    // Counters are reset so each case is judged only by its own key.
    okClicks = cancelClicks = 0;
    c.memo->SetFocus();
    ASSERT_TRUE(FocusComes(c.memo->Handle()));
    testkit::PressKey(c.key);
    // The key is taken once the button shows it or, for Enter in the
    // writable box, once the box holds its new line.
    testkit::WaitUntil(
        [&] {
          app.ProcessMessages();
          return okClicks + cancelClicks > 0 || writable.Text().find("\r\n") != std::string::npos;
        },
        std::chrono::milliseconds(3000));
    app.ProcessMessages();
    // Neither key may close, hide or destroy the page or the memo; IsWindow catches a destroyed
    // handle.
    EXPECT_TRUE(IsWindow(page.Handle()) && IsWindowVisible(page.Handle())) << c.memo->Name() << " key " << c.key;
    EXPECT_TRUE(IsWindow(c.memo->Handle())) << c.memo->Name() << " key " << c.key;
    EXPECT_EQ(okClicks, c.ok) << c.memo->Name() << " key " << c.key;
    EXPECT_EQ(cancelClicks, c.cancel) << c.memo->Name() << " key " << c.key;
  }
  // A close sent to the page itself leaves it too.
  SendMessageW(page.Handle(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(page.Handle()));
}

// The page holds only a label, so the fallbacks take the focus. The focus lands on next when the
// form is shown, and Tab and Shift+Tab alternate between next and cancel. The disabled back button
// and the two panels are never reached.
TEST_F(FocusRuleTest, TabOnAPageWithoutInputGoesRoundThePressableButtonsNeverAContainer) {
  Form form(nullptr, "form");
  form.SetClientSize(300, 200);
  Panel& page = form.Add<Panel>("page");
  page.SetBounds(0, 0, 300, 140);
  page.Add<Label>("text", "\xC3\x9C" "dv\xC3\xB6zl\xC3\xBCnk").SetBounds(8, 8, 200, 16);
  Panel& bar = form.Add<Panel>("bar");
  bar.SetBounds(0, 150, 300, 50);
  Button& back = bar.Add<Button>("back", "Vissza");
  back.SetBounds(40, 14, 75, 23);
  Button& next = bar.Add<Button>("next", "Tov\xC3\xA1" "bb");
  next.SetBounds(120, 14, 75, 23);
  Button& cancel = bar.Add<Button>("cancel", "M\xC3\xA9gsem");
  cancel.SetBounds(200, 14, 75, 23);
  // With the tab stops cleared, the buttons are reached only through the fallback list given
  // below.
  for (Button* b : {&back, &next, &cancel}) b->SetTabStop(false);
  back.SetEnabled(false);
  form.SetFocusFallbacks({&next, &cancel, &back});
  int nextClicks = 0;
  next.OnClick = [&] { ++nextClicks; };
  ShowInFront(form);
  ASSERT_TRUE(FocusComes(next.Handle())) << NameOfFocus();

  struct Case {
    std::initializer_list<WORD> keys;
    Button* to;
  } cases[] = {
      {{VK_TAB}, &cancel},
      {{VK_TAB}, &next},
      {{VK_SHIFT, VK_TAB}, &cancel},
      {{VK_SHIFT, VK_TAB}, &next},
  };
  for (const Case& c : cases) {
    testkit::PressKeys(c.keys);
    EXPECT_TRUE(FocusComes(c.to->Handle())) << "the focus is on " << NameOfFocus();
  }
  // Enter presses the button the focus is on: the page's main button.
  testkit::PressKey(VK_RETURN);
  EXPECT_TRUE(testkit::WaitUntil([&] {
    app.ProcessMessages();
    return nextClicks == 1;
  }));
}

}  // namespace
}  // namespace kv::forms
