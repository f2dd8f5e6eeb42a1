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
  void ShowInFront(Form& form) {
    form.Show();
    SetForegroundWindow(form.Handle());
    app.ProcessMessages();
  }
  // Pumps until the focus is on `expected`; false when it never comes.
  bool FocusComes(HWND expected) {
    return testkit::WaitUntil(
        [&] {
          app.ProcessMessages();
          return GetFocus() == expected;
        },
        std::chrono::milliseconds(5000));
  }
  static std::string NameOfFocus() {
    Control* control = Control::FromHandle(GetFocus());
    return control ? control->Name() : "a window outside the form";
  }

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
  for (const Case& c : cases) {
    c.from->SetFocus();
    ASSERT_TRUE(FocusComes(c.from->Handle()));
    testkit::PressKeys(c.keys);
    EXPECT_TRUE(FocusComes(c.to->Handle())) << "from " << c.from->Name() << " the focus is on " << NameOfFocus();
  }
}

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
  next.SetTabStop(false);
  form.SetFocusFallbacks({&next});
  ShowInFront(form);

  firstButton.SetFocus();
  first.Hide();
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
  ShowWindow(hidden.Handle(), SW_HIDE);
  ASSERT_EQ(GetFocus(), proxy.Handle());
  for (WORD key : {WORD('X'), WORD(VK_SPACE), WORD(VK_RETURN)}) {
    testkit::PressKey(key);
    EXPECT_TRUE(FocusComes(edit.Handle())) << "key " << key << ": " << NameOfFocus();
    proxy.SetFocus();
  }
  EXPECT_EQ(proxyClicks, 0);
}

}  // namespace
}  // namespace kv::forms
