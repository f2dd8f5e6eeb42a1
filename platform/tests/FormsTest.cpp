// The forms layer under Wine: real windows, real message loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "Application.h"
#include "CustomControl.h"
#include "Form.h"
#include "Gdi.h"
#include "StdControls.h"
#include "Timer.h"

namespace kv::forms {
namespace {

// Exceptions that the application catches from handlers are collected in `errors`, so a test can
// assert on them instead of failing inside a message loop.
class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook captures `this`, while the Application singleton outlives every fixture, so the
    // hook must be cleared before the fixture goes away.
    app.OnException = [this](const std::exception& e) { errors.push_back(e.what()); };
  }
  void TearDown() override {
    // Cleared first, so nothing handled in the final pump can reach the hook of a fixture that is
    // about to be destroyed.
    app.OnException = nullptr;
    // Messages the test left queued are handled now, with no hook set, rather than inside the next
    // test's loop.
    app.ProcessMessages();
  }

  // Runs `action` once from a short timer inside whatever loop is pumping.
  void Soon(std::function<void()> action) {
    // Stopping before the action runs makes the timer fire only once, even when the action ends a
    // loop or runs for a long time.
    soon_.OnTimer = [this, action] {
      soon_.Stop();
      action();
    };
    // The timer fires from whichever loop is pumping, which in most tests is the ShowModal loop
    // started right after this call. There is only one such timer, so a second call to Soon
    // replaces the first action.
    soon_.SetInterval(20);
    soon_.Start();
  }

  Application& app = Application::Instance();
  std::vector<std::string> errors;

 private:
  Timer soon_{"soon"};
};

TEST_F(FormsTest, ControlsAreFoundByNameAndKeepTheirTextAndBounds) {
  Form form(nullptr, "MainForm");
  Panel& panel = form.Add<Panel>("TopPanel");
  Label& label = panel.Add<Label>("TitleLabel", "Telepítés előkészítése");
  label.SetBounds(8, 6, 200, 20);
  Button& next = form.Add<Button>("NextButton", "&Tovább >");
  Edit& edit = form.Add<Edit>("eDestination");
  edit.SetText("C:\\KELVORA.WIN\\2025\\");

  // The label was added to the panel, not to the form, so lookup by name also searches nested
  // children.
  EXPECT_EQ(form.FindControl("TitleLabel"), &label);
  EXPECT_EQ(form.Find<Button>("NextButton"), &next);
  // A name that matches a control of another type gives nullptr.
  EXPECT_EQ(form.Find<Button>("TitleLabel"), nullptr);
  EXPECT_EQ(form.FindControl("nothing"), nullptr);
  EXPECT_EQ(label.Text(), "Telepítés előkészítése");
  EXPECT_EQ(edit.Text(), "C:\\KELVORA.WIN\\2025\\");
  EXPECT_EQ(label.Left(), 8);
  EXPECT_EQ(label.Top(), 6);
  EXPECT_EQ(label.Width(), 200);
  // ParentForm walks up through the panel to the form.
  EXPECT_EQ(label.ParentForm(), &form);

  form.SetClientSize(547, 421);
  EXPECT_EQ(form.ClientWidth(), 547);
  EXPECT_EQ(form.ClientHeight(), 421);
}

TEST_F(FormsTest, FormsStartWithTheSystemMessageFontAndChildrenInheritIt) {
  Form form;
  Label& label = form.Add<Label>("l");
  // Until a child gets a font of its own, it uses the same font handle as its form.
  EXPECT_EQ(form.Font(), FontSpec::MessageFont());
  EXPECT_EQ(label.FontHandle(), form.FontHandle());

  FontSpec bold = form.Font();
  bold.Bold = true;
  label.SetFont(bold);
  // A font set on the label gives it a separate handle, and the form keeps its own.
  EXPECT_NE(label.FontHandle(), form.FontHandle());
  EXPECT_TRUE(label.Font().Bold);
}

TEST_F(FormsTest, ADesignGrowsWithTheFormsFontAndAWindowIsPlacedInsideTheWorkArea) {
  Form form(nullptr, "form");
  FontSpec design;  // the design font itself: the design stands as drawn
  form.SetFont(design);
  // With the design font itself, the scale is one to one, so 231 stays 231.
  EXPECT_EQ(form.FontDesignScale().X(231), 231);
  EXPECT_EQ(form.FontDesignScale().Y(316), 316);
  // The message font at 144 DPI is about half as large again.
  FontSpec large = FontSpec::MessageFont();
  // A negative LOGFONT height gives the character height in pixels. A scale of at least 1.3 is
  // required, so 200 design units become 260 or more.
  large.Height = -17;
  form.SetFont(large);
  const layout::DesignScale scale = form.FontDesignScale();
  EXPECT_GE(scale.X(200), 260);
  EXPECT_GE(scale.Y(200), 260);
  // A label of the design's width still holds a text that filled it.
  Label& label = form.Add<Label>("label", "Sz\xC3\xBCks\xC3\xA9ges ter\xC3\xBClet:");
  // Of scales the whole rectangle, position and size, so the label's width grows along with the
  // font.
  label.SetBounds(scale.Of(8, 264, 120, 15));
  WindowDc dc(label.Handle());
  // The text is measured in the label's own DC with the label's font, the same way the label will
  // draw it.
  SelectObjectScope font(dc.Get(), label.FontHandle());
  const std::wstring text = L"Sz\u00fcks\u00e9ges ter\u00fclet:";
  SIZE size{};
  GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &size);
  EXPECT_LE(size.cx, label.Width());
  // The scaled height may fall up to two pixels short of the text height.
  EXPECT_LE(size.cy, label.Height() + 2);

  // Wider than the work area: the left edge, caption and close box stay on it.
  const layout::Rect work = Form::WorkArea();
  // The form is wider than the work area and starts off screen, so a correct result can only come
  // from CenterOnScreen.
  form.SetBounds(-500, -500, work.width + 60, 300);
  form.CenterOnScreen();
  // A form too wide to centre is pinned to the work area's left edge instead of getting a negative
  // x.
  EXPECT_EQ(form.Left(), work.left);
  EXPECT_GE(form.Top(), work.top);
}

TEST_F(FormsTest, ShowModalReturnsTheResultSetFromATimerAndDisablesTheOtherWindows) {
  Form owner(nullptr, "owner");
  owner.Show();
  Form dialog(&owner, "dialog", BorderStyle::Dialog);
  bool ownerDisabledMeanwhile = false;
  Soon([&] {
    // This is read from inside the modal loop, which is the only time the owner should be
    // disabled.
    ownerDisabledMeanwhile = !IsWindowEnabled(owner.Handle());
    dialog.SetModalResult(mrRetry);
  });

  // SetModalResult ends the modal loop, and ShowModal returns that value.
  EXPECT_EQ(dialog.ShowModal(), mrRetry);
  EXPECT_TRUE(ownerDisabledMeanwhile);
  // Once the loop has ended, the owner is enabled again and the dialog is hidden and no longer
  // modal.
  EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
  EXPECT_FALSE(dialog.Visible());
  EXPECT_FALSE(dialog.Modal());
}

TEST_F(FormsTest, ClickingAButtonWithAModalResultClosesTheModalForm) {
  Form dialog(nullptr, "dialog", BorderStyle::Dialog);
  Button& no = dialog.Add<Button>("No", "&Nem");
  no.SetModalResult(mrNo);
  int clicks = 0;
  no.OnClick = [&] { ++clicks; };
  // BM_CLICK makes the button send its click notification as a real click would, so the modal
  // result reaches the form through that path.
  Soon([&] { SendMessageW(dialog.Find<Button>("No")->Handle(), BM_CLICK, 0, 0); });

  EXPECT_EQ(dialog.ShowModal(), mrNo);
  EXPECT_EQ(clicks, 1);
}

// A fresh dialog is built for each key. The key goes to the focused edit, so the form must act on
// a key that is aimed at its child.
TEST_F(FormsTest, EscapePressesTheCancelButtonAndEnterTheDefaultOne) {
  struct Case {
    UINT key;
    int expected;
  };
  for (const Case c : {Case{VK_ESCAPE, mrCancel}, Case{VK_RETURN, mrOk}}) {
    Form dialog(nullptr, "dialog", BorderStyle::Dialog);
    Edit& edit = dialog.Add<Edit>("edit");
    Button& ok = dialog.Add<Button>("OK", "OK");
    ok.SetModalResult(mrOk);
    ok.SetDefault(true);
    Button& cancel = dialog.Add<Button>("Cancel", "Mégsem");
    cancel.SetModalResult(mrCancel);
    cancel.SetCancel(true);
    Soon([&] {
      edit.SetFocus();
      // The key is posted rather than sent, so it travels through the modal loop like a real
      // keystroke instead of going straight to the edit's window procedure.
      PostMessageW(edit.Handle(), WM_KEYDOWN, c.key, 1);
    });
    EXPECT_EQ(dialog.ShowModal(), c.expected) << "key " << c.key;
  }
}

TEST_F(FormsTest, CloseQueryCanKeepAModalFormOpen) {
  Form dialog(nullptr, "dialog", BorderStyle::Dialog);
  int queries = 0;
  int closes = 0;
  // The first query returns false, because 1 > 1 fails, and the form stays open. The second
  // returns true, so the form closes. OnClose runs only for the close that went ahead.
  dialog.OnCloseQuery = [&] { return ++queries > 1; };
  dialog.OnClose = [&](CloseAction&) { ++closes; };
  // The timer keeps firing every 20 ms and calls Close on each tick until a close succeeds.
  Timer again("again", 20);
  again.OnTimer = [&] { dialog.Close(); };
  again.Start();

  // No modal result was set, so closing the form gives mrCancel.
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  // The timer is stopped before `dialog` leaves scope, because its callback refers to it.
  again.Stop();
  EXPECT_EQ(queries, 2);
  EXPECT_EQ(closes, 1);
}

TEST_F(FormsTest, AnUpperCaseEditTurnsSetAndTypedTextIntoCapitals) {
  Form form(nullptr, "MainForm");
  Edit& edit = form.Add<Edit>("eDestination");
  edit.SetText("c:\\kelvora.win");
  // Turning the option on converts the text already in the edit, and later SetText calls are
  // converted as well. Multi-byte sequences change too, not only ASCII.
  edit.SetUpperCase(true);
  EXPECT_EQ(edit.Text(), "C:\\KELVORA.WIN");
  edit.SetText("d:\\\xC3\xA1rv\xC3\xADzt\xC5\xB1r\xC5\x91");
  EXPECT_EQ(edit.Text(), "D:\\\xC3\x81RV\xC3\x8DZT\xC5\xB0R\xC5\x90");
  // Selecting everything (0 to -1) makes the typed character replace the whole text, so "e" leaves
  // just "E".
  SendMessageW(edit.Handle(), EM_SETSEL, 0, -1);
  SendMessageW(edit.Handle(), WM_CHAR, L'e', 1);
  EXPECT_EQ(edit.Text(), "E");
}

TEST_F(FormsTest, CheckingARadioButtonClearsTheOtherOfItsGroup) {
  Form form(nullptr, "MainForm");
  Panel& page = form.Add<Panel>("LicensePage");
  // Both buttons sit on the same panel, which makes them one group.
  RadioButton& decline = page.Add<RadioButton>("rbDeclineLicense", "Nem fogadom el");
  RadioButton& accept = page.Add<RadioButton>("rbAcceptLicense", "Elfogadom");
  decline.SetChecked(true);
  EXPECT_TRUE(decline.Checked());
  SendMessageW(accept.Handle(), BM_CLICK, 0, 0);
  EXPECT_TRUE(accept.Checked());
  EXPECT_FALSE(decline.Checked());
}

TEST_F(FormsTest, ProgrammaticClickRunsTheHandlerOfADisabledButtonAndSetsTheModalResult) {
  Form form;
  // The button sits in a panel, so its modal result has to travel up to the form.
  Panel& bar = form.Add<Panel>("BottomPanel");
  Button& next = bar.Add<Button>("NextButton");
  next.SetModalResult(mrYes);
  int clicks = 0;
  next.OnClick = [&] { ++clicks; };
  next.SetEnabled(false);

  // Click runs the handler even though the button is disabled and the form is not showing modally.
  next.Click();

  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(form.GetModalResult(), mrYes);
}

TEST_F(FormsTest, AnExceptionThrownInAHandlerReachesTheApplicationHook) {
  Form form;
  form.Show();
  Button& button = form.Add<Button>("b");
  button.OnClick = [] { throw std::runtime_error("A célmappa nem hozható létre"); };
  // The timer is stopped before it throws, so it throws only once.
  Timer timer("t", 10);
  timer.OnTimer = [&] {
    timer.Stop();
    throw std::logic_error("timer failed");
  };
  timer.Start();

  // A sent message runs the click handler inside the send, so its error is recorded before the
  // timer's error.
  SendMessageW(button.Handle(), BM_CLICK, 0, 0);
  // Messages are pumped one at a time, up to 100, until both errors are in. If an error is lost,
  // the assertion fails instead of the test hanging.
  for (int i = 0; i < 100 && errors.size() < 2; ++i) app.HandleMessage();

  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "A célmappa nem hozható létre");
  EXPECT_EQ(errors[1], "timer failed");
}

TEST_F(FormsTest, OnActivateFiresOncePerActivation) {
  Form first(nullptr, "first");
  Form second(nullptr, "second");
  int firstActivations = 0;
  int secondActivations = 0;
  first.OnActivate = [&] { ++firstActivations; };
  second.OnActivate = [&] { ++secondActivations; };

  first.Show();
  app.ProcessMessages();
  // Show has already activated `first`, so activating it again must not count a second time.
  SetActiveWindow(first.Handle());
  app.ProcessMessages();
  EXPECT_EQ(firstActivations, 1);

  second.Show();
  app.ProcessMessages();
  EXPECT_EQ(secondActivations, 1);
  // ActiveForm follows the form that was activated most recently.
  EXPECT_EQ(app.ActiveForm(), &second);

  SetActiveWindow(first.Handle());
  app.ProcessMessages();
  EXPECT_EQ(firstActivations, 2);
  EXPECT_EQ(secondActivations, 1);
}

TEST_F(FormsTest, AModalFormCanStartMinimisedAndStillActivates) {
  Form form(nullptr, "wizard");
  bool minimisedWhenActive = false;
  int activations = 0;
  // OnCreate minimises the form before it is shown. The modal form must still be activated, and
  // its OnActivate ends the loop with mrOk.
  form.OnCreate = [&] { form.SetWindowState(WindowState::Minimized); };
  form.OnActivate = [&] {
    ++activations;
    minimisedWhenActive = form.Minimized();
    form.SetModalResult(mrOk);
  };
  Soon([&] { form.SetModalResult(mrAbort); });  // only when no activation came
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_EQ(activations, 1);
  EXPECT_TRUE(minimisedWhenActive);
}

TEST_F(FormsTest, CloseDuringTheFirstActivationOfAModalFormRunsItsCloseHandling) {
  Form form(nullptr, "wizard");
  int closes = 0;
  // Close is called during the first activation, while ShowModal is still starting up, and it must
  // not be lost.
  form.OnActivate = [&] { form.Close(); };
  form.OnClose = [&](CloseAction& action) {
    ++closes;
    // Hide lets the close go ahead. No result was set, so ShowModal returns mrCancel.
    action = CloseAction::Hide;
  };
  Soon([&] { form.SetModalResult(mrAbort); });  // only when the close was lost
  EXPECT_EQ(form.ShowModal(), mrCancel);
  EXPECT_EQ(closes, 1);
}

TEST_F(FormsTest, ClosingAModalDialogActivatesItsOwnerAgain) {
  Form owner(nullptr, "owner");
  int ownerActivations = 0;
  owner.OnActivate = [&] { ++ownerActivations; };
  owner.Show();
  app.ProcessMessages();
  ASSERT_EQ(ownerActivations, 1);

  Form dialog(&owner, "dialog", BorderStyle::Dialog);
  Soon([&] { dialog.SetModalResult(mrOk); });
  dialog.ShowModal();
  // The owner is activated again through messages that arrive after ShowModal returns, so they
  // must be pumped before counting.
  app.ProcessMessages();
  EXPECT_EQ(ownerActivations, 2);
}

// A form that handles one private message itself and passes every other message on to Form.
class CountingForm : public Form {
 public:
  // Values from WM_APP upward are free for the program's own use, so this does not clash with
  // system messages.
  static constexpr UINT kPing = WM_APP + 7;
  int pings = 0;

 protected:
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    if (message == kPing) {
      ++pings;
      // Returning true marks the message as handled, so Form::OnMessage is not called for it.
      return true;
    }
    return Form::OnMessage(message, wParam, lParam, result);
  }
};

TEST_F(FormsTest, ProcessMessagesHandlesAPostedMessage) {
  CountingForm form;
  PostMessageW(form.Handle(), CountingForm::kPing, 0, 0);
  PostMessageW(form.Handle(), CountingForm::kPing, 0, 0);
  // Posted messages wait in the queue until something pumps it.
  EXPECT_EQ(form.pings, 0);
  app.ProcessMessages();
  EXPECT_EQ(form.pings, 2);
}

TEST_F(FormsTest, NotebookRunsPageChangedOnlyWhenTheIndexChanges) {
  Form form;
  Notebook& book = form.Add<Notebook>("Notebook");
  book.SetBounds(0, 0, 300, 200);
  // Pages get indexes 0 to 2 in the order they are added, and page 0 starts out active and
  // visible.
  for (const char* name : {"Welcome", "License", "Finish"}) book.AddPage(name);
  std::vector<int> seen;
  book.OnPageChanged = [&] {
    seen.push_back(book.ActivePage());
    if (book.ActivePage() == 1) book.SetActivePage(2);  // a page may move on by itself
  };

  EXPECT_EQ(book.ActivePage(), 0);
  EXPECT_TRUE(book.Page(0).Visible());
  EXPECT_FALSE(book.Page(1).Visible());
  // Setting the page that is already active, or an index out of range such as 7, changes nothing
  // and raises no event.
  book.SetActivePage(0);
  book.SetActivePage(7);
  EXPECT_TRUE(seen.empty());

  book.SetActivePage(1);
  // The handler for page 1 moves on to page 2 from inside itself, so the event runs again, nested,
  // and both indexes are recorded.
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  EXPECT_EQ(book.ActivePage(), 2);
  EXPECT_TRUE(book.Page(2).Visible());
  EXPECT_FALSE(book.Page(0).Visible());
  EXPECT_EQ(book.PageIndexOf("License"), 1);
  // Pages take the notebook's size, here a width of 300.
  EXPECT_EQ(book.Page(2).Width(), 300);
}

TEST_F(FormsTest, SettingACheckBoxRunsItsClickHandlerOnlyOnAChange) {
  Form form;
  CheckBox& box = form.Add<CheckBox>("cbDoNotCreateIcons");
  int clicks = 0;
  box.OnClick = [&] { ++clicks; };
  // Setting the state it already has (false to false) is not a change, so no click is counted.
  box.SetChecked(false);
  EXPECT_EQ(clicks, 0);
  box.SetChecked(true);
  EXPECT_TRUE(box.Checked());
  EXPECT_EQ(clicks, 1);
}

TEST_F(FormsTest, MemoAppendsLinesAndListsThem) {
  Form form;
  Memo& memo = form.Add<Memo>("ErrorMemo");
  memo.AddLine("Első hiba");
  memo.AddLine("Második");
  EXPECT_EQ(memo.Lines(), (std::vector<std::string>{"Első hiba", "Második"}));
  // Every line, the last one included, ends with CRLF.
  EXPECT_EQ(memo.Text(), "Első hiba\r\nMásodik\r\n");
}

TEST_F(FormsTest, ComboAndListBoxesKeepItemsAndSelection) {
  Form form;
  ComboBox& combo = form.Add<ComboBox>("cxProgramYear");
  combo.SetItems({"2025", "2024"});
  combo.SetItemIndex(1);
  EXPECT_EQ(combo.ItemIndex(), 1);
  EXPECT_EQ(combo.Item(1), "2024");
  EXPECT_EQ(combo.IndexOf("2025"), 0);
  // With LBS_SORT the box keeps its items sorted, whatever order they are added in.
  ListBox& list = form.Add<ListBox>("IconsList", LBS_SORT);
  list.AddItem("Zárt");
  list.AddItem("Asztal");
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"Asztal", "Zárt"}));
  // Adding items selects nothing.
  EXPECT_EQ(list.ItemIndex(), -1);
}

TEST_F(FormsTest, AlignedChildrenFillTheirParentInDelphiOrder) {
  Form form;
  form.SetClientSize(400, 300);
  Panel& top = form.Add<Panel>("top");
  top.SetHeight(57);
  top.SetAlign(Align::Top);
  Panel& bottom = form.Add<Panel>("bottom");
  bottom.SetHeight(42);
  bottom.SetAlign(Align::Bottom);
  Panel& centre = form.Add<Panel>("centre");
  centre.SetAlign(Align::Client);

  // Top and Bottom panels span the full width. The Client panel fills whatever space the other two
  // leave.
  EXPECT_EQ(top.BoundsRect().bottom, 57);
  EXPECT_EQ(top.Width(), 400);
  // The bottom panel sits at 300 - 42 = 258.
  EXPECT_EQ(bottom.Top(), 258);
  EXPECT_EQ(centre.Top(), 57);
  EXPECT_EQ(centre.Height(), 300 - 57 - 42);
}

TEST_F(FormsTest, ProgressBarKeepsRangeAndPosition) {
  Form form;
  ProgressBar& bar = form.Add<ProgressBar>("pb");
  bar.SetRange(0, 1000);
  bar.SetPosition(250);
  EXPECT_EQ(bar.Position(), 250);
  EXPECT_EQ(bar.Max(), 1000);
}

}  // namespace
}  // namespace kv::forms

namespace kv::forms {
namespace {

// A label with room for two lines: a text of two lines' length is drawn on
// both, wrapped at a blank; a longer one ends the second line with an
// ellipsis (dots on the baseline), read off the screen.
TEST(LabelFitLines, TwoLinesWrapAndTheRestEndsWithAnEllipsis) {
  Form form(nullptr, "FitForm");
  form.SetClientSize(360, 80);
  // A white form gives a plain background, so any ink stands out when pixels are read back.
  form.SetColor(clWhite);
  Label& label = form.Add<Label>("InstallDescriptionLabel");
  label.SetBounds(8, 8, 300, 28);
  label.SetFitLines(true);
  form.Show();
  // The pixels are read from the screen, so the form must be on top.
  SetForegroundWindow(form.Handle());
  Application& app = Application::Instance();
  const std::string sentence = "A program a kiv\xC3\xA1lasztott mapp\xC3\xA1" "ba ker\xC3\xBCl, a h\xC3\xA1l\xC3\xB3zaton is el\xC3\xA9rhet\xC5\x91";
  struct Case {
    std::string text;
    bool ellipsis;
  } cases[] = {{sentence, false}, {sentence + " " + sentence + " " + sentence, true}};
  for (const Case& c : cases) {
    label.SetText(c.text);
    app.ProcessMessages();
    // Repaint draws at once, before the pixels are read.
    label.Repaint();
    RECT r{};
    GetWindowRect(label.Handle(), &r);
    const WindowDc screen;
    // The label's top-right pixel is taken as the background colour.
    const COLORREF background = GetPixel(screen.Get(), r.right - 1, r.top);
    const auto inked = [&](int x, int y) { return GetPixel(screen.Get(), x, y) != background; };
    // Rows above `half` belong to the first line and the rest to the second.
    const int half = (r.top + r.bottom) / 2;
    bool upper = false, lower = false;
    int lastInked = -1;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (inked(x, y)) {
          (y < half ? upper : lower) = true;
          // The rightmost ink on the second line marks where that line ends.
          if (y >= half) lastInked = std::max(lastInked, x);
        }
    EXPECT_TRUE(upper && lower) << "not drawn on two lines: " << c.text;
    ASSERT_GE(lastInked, 0);
    int top = r.bottom, bottom = r.top;
    // Only the last 8 columns of the second line are checked, for the height of the ink there.
    for (int x = lastInked - 7; x <= lastInked; ++x)
      for (int y = half; y < r.bottom; ++y)
        if (inked(x, y)) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    // Dots on the baseline are at most 3 pixels high, while a letter is taller. For example, ink
    // from rows 20 to 21 gives a height of 2 and means an ellipsis.
    EXPECT_EQ(bottom - top + 1 <= 3, c.ellipsis) << "the second line ends in a glyph " << bottom - top + 1
                                                 << " pixels high: " << c.text;
  }
  // The label's text stays the whole text.
  EXPECT_EQ(label.Text(), cases[1].text);
}

}  // namespace
}  // namespace kv::forms
