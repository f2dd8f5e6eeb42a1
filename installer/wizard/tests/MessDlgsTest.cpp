// The language message dialog as a real window under Wine: buttons pressed
// by name from a timer while the dialog's modal loop runs.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Application.h"
#include "CustomControl.h"
#include "MessDlgs.h"
#include "StdControls.h"
#include "Gdi.h"
#include "Timer.h"
#include "UserInput.h"
#include "WaitUntil.h"

namespace kv::installer {
namespace {

class LangMessageDlgTest : public ::testing::Test {
 protected:
  // Runs `action` on the dialog once it is the active form.
  void WhenShown(std::function<void(TMessageForm&)> action) {
    timer_.OnTimer = [this, action] {
      auto* dialog = dynamic_cast<TMessageForm*>(forms::Application::Instance().ActiveForm());
      if (!dialog || !dialog->Visible()) return;
      timer_.Stop();
      action(*dialog);
    };
    timer_.SetInterval(10);
    timer_.Start();
  }

  static void Press(TMessageForm& dialog, std::string_view name) {
    forms::Button* button = dialog.Find<forms::Button>(name);
    ASSERT_NE(button, nullptr) << name;
    SendMessageW(button->Handle(), BM_CLICK, 0, 0);
  }

  void TearDown() override { timer_.Stop(); }

 private:
  forms::Timer timer_{"press"};
};

TEST_F(LangMessageDlgTest, PressingAButtonReturnsItsModalResult) {
  struct Case {
    TMsgDlgButtons buttons;
    std::string_view press;
    int result;
  };
  // Every button that ends the dialog, by its control name, gives the
  // system's value of its answer.
  for (const Case c : {Case{{mbYes, mbNo}, "No", 7}, Case{{mbYes, mbNo}, "Yes", 6}, Case{{mbOK, mbCancel}, "OK", 1},
                       Case{{mbOK, mbCancel}, "Cancel", 2}, Case{{mbAbort, mbRetry, mbIgnore}, "Abort", 3},
                       Case{{mbAbort, mbRetry, mbIgnore}, "Retry", 4}, Case{{mbAbort, mbRetry, mbIgnore}, "Ignore", 5},
                       Case{{mbAll, mbNo}, "All", 8}, Case{{mbYesToAll, mbNoToAll}, "NoToAll", 9},
                       Case{{mbYesToAll, mbNoToAll}, "YesToAll", 10}}) {
    WhenShown([&](TMessageForm& dialog) { Press(dialog, c.press); });
    EXPECT_EQ(LangMessageDlg("Kivánja folytatni?", mtConfirmation, c.buttons, 0, 11), c.result) << c.press;
  }
}

TEST_F(LangMessageDlgTest, EscapePressesTheCancelButtonAndEnterTheDefaultOne) {
  struct Case {
    TMsgDlgButtons buttons;
    UINT key;
    int result;
  };
  // The default button is OK, else Yes, else Retry, wherever it stands.
  for (const Case c : {Case{{mbYes, mbNo}, VK_ESCAPE, 7}, Case{{mbOK, mbCancel}, VK_ESCAPE, 2},
                       Case{{mbOK}, VK_ESCAPE, 1}, Case{{mbYes, mbNo}, VK_RETURN, 6},
                       Case{{mbAbort, mbRetry, mbIgnore}, VK_RETURN, 4}, Case{{mbYes, mbOK}, VK_RETURN, 1},
                       Case{{mbYes, mbNo, mbCancel}, VK_RETURN, 6}, Case{{mbNo, mbAll}, VK_RETURN, 7}}) {
    WhenShown([&](TMessageForm&) { PostMessageW(GetFocus(), WM_KEYDOWN, c.key, 1); });
    EXPECT_EQ(LangMessageDlg("?", mtConfirmation, c.buttons, 0, 11), c.result) << c.key;
  }
}

TEST_F(LangMessageDlgTest, TheHelpButtonOpensHelpAtTheContextAndDoesNotClose) {
  auto& app = forms::Application::Instance();
  int helpContext = -1;
  app.OnHelp = [&](int context) { helpContext = context; };
  bool stillOpen = false;
  WhenShown([&](TMessageForm& dialog) {
    Press(dialog, "Help");
    app.ProcessMessages();
    stillOpen = dialog.Visible();
    Press(dialog, "OK");
  });
  EXPECT_EQ(LangMessageDlg("Segítség kell?", mtInformation, {mbOK, mbHelp}, 42, 11), 1);
  app.OnHelp = nullptr;
  EXPECT_EQ(helpContext, 42);
  EXPECT_TRUE(stillOpen);
}

TEST_F(LangMessageDlgTest, ThePositionGivenReplacesTheCentredOne) {
  int left = -1, top = -1, centredTop = -1;
  WhenShown([&](TMessageForm& dialog) {
    left = dialog.Left();
    top = dialog.Top();
    Press(dialog, "OK");
  });
  LangMessageDlgPos("x", mtWarning, {mbOK}, 0, 33, -1, 1);
  {
    auto centred = CreateLangMessageDialog("x", mtWarning, {mbOK}, 1);
    centredTop = centred->Top();
  }
  EXPECT_EQ(left, 33);
  EXPECT_EQ(top, centredTop);
}

TEST(CreateLangMessageDialog, BuildsTheNamedControlsWithTheLanguageTexts) {
  auto dialog = CreateLangMessageDialog("A célmappa nem létezik. Létrehozza?", mtConfirmation, {mbYes, mbNo}, 11);
  EXPECT_EQ(dialog->Caption(), "Jóváhagyás");
  EXPECT_FALSE(dialog->Visible());
  ASSERT_NE(dialog->Find<forms::Image>("Image"), nullptr);
  EXPECT_NE(dialog->Find<forms::Image>("Image")->GetIcon(), nullptr);
  EXPECT_EQ(dialog->Find<forms::Image>("Image")->Width(), 32);
  ASSERT_NE(dialog->Find<forms::Label>("Message"), nullptr);
  EXPECT_EQ(dialog->Find<forms::Label>("Message")->Text(), "A célmappa nem létezik. Létrehozza?");
  forms::Button* yes = dialog->Find<forms::Button>("Yes");
  forms::Button* no = dialog->Find<forms::Button>("No");
  ASSERT_TRUE(yes && no);
  EXPECT_EQ(yes->Text(), "&Igen");
  EXPECT_EQ(no->Text(), "&Nem");
  EXPECT_TRUE(yes->Default());
  EXPECT_TRUE(no->Cancel());
  EXPECT_LT(yes->Left(), no->Left());
  EXPECT_EQ(dialog->Find<forms::Button>("OK"), nullptr);

  // Centred on the work area, half the outer size either way.
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(dialog->Left(), work.left + (work.right - work.left) / 2 - dialog->Width() / 2);
  EXPECT_EQ(dialog->Top(), work.top + (work.bottom - work.top) / 2 - dialog->Height() / 2);
}

TEST(CreateLangMessageDialog, CustomTypeShowsTheApplicationTitleAndNoIcon) {
  auto& app = forms::Application::Instance();
  const std::string title = app.Title();
  app.SetTitle("Kelvora Telepítő");
  auto dialog = CreateLangMessageDialog("x", mtCustom, {mbOK}, 11);
  app.SetTitle(title);
  EXPECT_EQ(dialog->Caption(), "Kelvora Telepítő");
  EXPECT_EQ(dialog->FindControl("Image"), nullptr);
}

}  // namespace
}  // namespace kv::installer

namespace kv::installer {
namespace {

// An exit question with a word longer than any line: the dialog stays within
// the screen, its text wraps and the long word breaks across lines, and
// Enter, pressed as a user does, answers it.
TEST(LangMessageDlgOnScreen, AWordLongerThanTheLineBreaksAndTheDialogStaysOnTheScreen) {
  const std::string word(400, 'W');
  const std::string question = "Biztosan ki akar l\xC3\xA9pni? " + word + " Minden v\xC3\xA1ltoz\xC3\xA1s elv\xC3\xA9sz.";
  forms::Timer look{"look"};
  RECT shown{};
  RECT message{};
  int lineHeight = 0;
  look.OnTimer = [&] {
    auto* dialog = dynamic_cast<TMessageForm*>(forms::Application::Instance().ActiveForm());
    if (!dialog || !dialog->Visible()) return;
    look.Stop();
    GetWindowRect(dialog->Handle(), &shown);
    forms::Control* text = dialog->FindControl("Message");
    GetWindowRect(text->Handle(), &message);
    forms::WindowDc dc(text->Handle());
    forms::SelectObjectScope font(dc.Get(), text->FontHandle());
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.Get(), &metrics);
    lineHeight = metrics.tmHeight;
    SetForegroundWindow(dialog->Handle());
    testkit::PressKey(VK_RETURN);
  };
  look.SetInterval(10);
  look.Start();
  EXPECT_EQ(LangMessageDlg(question, mtConfirmation, {mbYes, mbNo}, 0, 11), forms::mrYes);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_GE(shown.left, work.left);
  EXPECT_GE(shown.top, work.top);
  EXPECT_LE(shown.right, work.right);
  EXPECT_LE(shown.bottom, work.bottom);
  // The long word alone takes several lines of half the work area's width.
  EXPECT_LE(message.right - message.left, (work.right - work.left) / 2);
  EXPECT_GE(message.bottom - message.top, 3 * lineHeight) << "the text does not wrap";
}

// The work area of the primary monitor set for one test: a taskbar on the
// left and one on top of the screen; the one before is put back after.
class TaskbarsOnTheLeftAndTop {
 public:
  TaskbarsOnTheLeftAndTop() {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &saved_, 0);
    RECT work{saved_.left + 120, saved_.top + 90, saved_.right, saved_.bottom};
    set_ = SystemParametersInfoW(SPI_SETWORKAREA, 0, &work, 0) != FALSE;
  }
  ~TaskbarsOnTheLeftAndTop() {
    if (set_) SystemParametersInfoW(SPI_SETWORKAREA, 0, &saved_, 0);
  }
  bool Set() const { return set_; }

 private:
  RECT saved_{};
  bool set_ = false;
};

// The owner stands at the screen's bottom left corner, partly under the
// left taskbar and off the screen; the dialog takes the middle of the work
// area, not of the owner, and Enter, pressed as a user does, answers it.
TEST(LangMessageDlgOnScreen, OverTaskbarsTheDialogStandsInTheMiddleOfTheWorkArea) {
  const TaskbarsOnTheLeftAndTop taskbars;
  ASSERT_TRUE(taskbars.Set()) << "the work area could not be set, error " << GetLastError();
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  ASSERT_EQ(work.left, 120);
  ASSERT_EQ(work.top, 90);

  forms::Form owner(nullptr, "Owner", forms::BorderStyle::Single);
  owner.SetClientSize(300, 200);
  owner.SetBounds(0, GetSystemMetrics(SM_CYSCREEN) - 120, owner.Width(), owner.Height());
  owner.Show();
  SetForegroundWindow(owner.Handle());

  forms::Timer look{"look"};
  RECT shown{};
  HWND ownerOfShown = nullptr;
  look.OnTimer = [&] {
    auto* dialog = dynamic_cast<TMessageForm*>(forms::Application::Instance().ActiveForm());
    if (!dialog || !dialog->Visible()) return;
    look.Stop();
    GetWindowRect(dialog->Handle(), &shown);
    ownerOfShown = GetWindow(dialog->Handle(), GW_OWNER);
    SetForegroundWindow(dialog->Handle());
    testkit::PressKey(VK_RETURN);
  };
  look.SetInterval(10);
  look.Start();
  EXPECT_EQ(LangMessageDlg("A telepítés befejeződött.", mtInformation, {mbOK}, 0, 11), forms::mrOk);
  owner.Hide();
  EXPECT_EQ(ownerOfShown, owner.Handle());
  EXPECT_GE(shown.left, work.left);
  EXPECT_GE(shown.top, work.top);
  EXPECT_LE(shown.right, work.right);
  EXPECT_LE(shown.bottom, work.bottom);
  const int width = shown.right - shown.left, height = shown.bottom - shown.top;
  EXPECT_EQ(shown.left, work.left + (work.right - work.left) / 2 - width / 2);
  EXPECT_EQ(shown.top, work.top + (work.bottom - work.top) / 2 - height / 2);
}

// The uninstall's leftovers box for forty files on a screen 600 pixels high:
// the dialog stays inside the work area, its text scrolls in a box of its
// own (End goes to its last line) and a user's click on OK answers it.
TEST(LangMessageDlgOnScreen, ATextTallerThanTheScreenScrollsAndOkStaysWhereAUserClicksIt) {
  RECT saved{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &saved, 0);
  RECT small{saved.left, saved.top, saved.left + 800, saved.top + 600};
  ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &small, 0));
  struct PutBack {
    RECT r;
    ~PutBack() { SystemParametersInfoW(SPI_SETWORKAREA, 0, &r, 0); }
  } putBack{saved};

  std::string text = "A k\xC3\xB6vetkez\xC5\x91 f\xC3\xA1jlok nem t\xC3\xB6r\xC3\xB6lhet\xC5\x91k:\r\n";
  for (int i = 0; i < 40; ++i) text += "C:\\KELVORA.WIN\\2025\\Adatok\\ceg" + std::to_string(i) + "\\torzs.fdb\r\n";
  text += "Utols\xC3\xB3 sor";
  forms::Timer look{"look"};
  RECT shown{}, ok{};
  bool scrolls = false;
  int firstLineAfterEnd = 0;
  bool lastLineShown = false;
  look.OnTimer = [&] {
    auto* dialog = dynamic_cast<TMessageForm*>(forms::Application::Instance().ActiveForm());
    if (!dialog || !dialog->Visible()) return;
    look.Stop();
    GetWindowRect(dialog->Handle(), &shown);
    auto* message = dynamic_cast<forms::Memo*>(dialog->FindControl("Message"));
    scrolls = message != nullptr;
    forms::Control* button = dialog->FindControl("OK");
    GetWindowRect(button->Handle(), &ok);
    if (message) {
      SetForegroundWindow(dialog->Handle());
      message->SetFocus();
      testkit::PressKeys({VK_CONTROL, VK_END});
      // Scrolled down until the last line stands inside the box.
      testkit::WaitUntil([&] {
        forms::Application::Instance().ProcessMessages();
        firstLineAfterEnd = static_cast<int>(SendMessageW(message->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0));
        const int length = GetWindowTextLengthW(message->Handle());
        const LRESULT at = SendMessageW(message->Handle(), EM_POSFROMCHAR, static_cast<WPARAM>(length - 1), 0);
        const int y = static_cast<short>(HIWORD(at));
        lastLineShown = at != -1 && y >= 0 && y < message->ClientHeight();
        return firstLineAfterEnd > 0 && lastLineShown;
      });
    }
    testkit::ClickOnShown(button->Handle(), POINT{(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2});
  };
  look.SetInterval(10);
  look.Start();
  EXPECT_EQ(LangMessageDlg(text, mtWarning, {mbOK}, 0, 11), forms::mrOk);
  EXPECT_TRUE(scrolls) << "the text is not in a box that scrolls";
  EXPECT_GE(shown.top, small.top);
  EXPECT_LE(shown.bottom, small.bottom);
  EXPECT_GE(ok.top, small.top);
  EXPECT_LE(ok.bottom, small.bottom);
  EXPECT_GT(firstLineAfterEnd, 0) << "the text did not scroll";
  EXPECT_TRUE(lastLineShown) << "the text did not scroll to its end";
}

}  // namespace
}  // namespace kv::installer
