// The integer spin edit under Wine: its value, its limits and its arrows.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "Application.h"
#include "Form.h"
#include "SpinEdit.h"
#include "UserInput.h"
#include "WaitUntil.h"

namespace kv::forms {
namespace {

TEST(SpinEdit, WithoutLimitsTakesAnyIntegerAndReadsOtherTextAsTheMinimum) {
  Form form(nullptr, "SpinForm");
  SpinEdit& spin = form.Add<SpinEdit>("ProxyPort");
  EXPECT_EQ(spin.Value(), 0);
  EXPECT_EQ(spin.Text(), "0");
  struct Case {
    const char* text;
    int value;
  };
  for (const Case c : {Case{"8080", 8080}, Case{" 3128 ", 3128}, Case{"70000", 70000}, Case{"-5", -5},
                       Case{"+21", 21}, Case{"", 0}, Case{"80a", 0}, Case{"proxy", 0},
                       Case{"2147483647", 2147483647}, Case{"99999999999", 2147483647},
                       Case{"99999999999999999999999", 2147483647}}) {
    spin.SetText(c.text);
    EXPECT_EQ(spin.Value(), c.value) << c.text;
  }
  spin.SetValue(-2147483647 - 1);
  EXPECT_EQ(spin.Value(), -2147483647 - 1);
}

TEST(SpinEdit, ATextPastTheRangeReadsHeldAtItsEnd) {
  struct Case {
    const char* text;
    int min, max;
    int value;
    bool held;
  } cases[] = {
      {"8080", -2147483647 - 1, 2147483647, 8080, false},
      {"2147483648", -2147483647 - 1, 2147483647, 2147483647, true},
      {"-2147483649", -2147483647 - 1, 2147483647, -2147483647 - 1, true},
      {"99999999999999999999999", -2147483647 - 1, 2147483647, 2147483647, true},
      {"-99999999999999999999999", -2147483647 - 1, 2147483647, -2147483647 - 1, true},
      {"11", 1, 10, 10, true},
      {"0", 1, 10, 1, true},
      {"port", 1, 10, 7, false},
      {"", 1, 10, 7, false},
  };
  for (const Case& c : cases) {
    const SpinEdit::Reading r = SpinEdit::Read(c.text, c.min, c.max, 7);
    EXPECT_EQ(r.value, c.value) << c.text;
    EXPECT_EQ(r.held, c.held) << c.text;
  }
}

TEST(SpinEdit, LimitsClampTheValueAndTheTextOutsideThemReadsClamped) {
  Form form(nullptr, "SpinForm");
  SpinEdit& spin = form.Add<SpinEdit>("Count");
  spin.SetLimits(1, 10);
  spin.SetValue(50);
  EXPECT_EQ(spin.Value(), 10);
  spin.SetText("-3");
  EXPECT_EQ(spin.Value(), 1);
  spin.SetText("nonsense");
  EXPECT_EQ(spin.Value(), 1);
}

TEST(SpinEdit, TheArrowsStepTheNumberInTheBox) {
  Form form(nullptr, "SpinForm");
  SpinEdit& spin = form.Add<SpinEdit>("ProxyPort");
  spin.SetBounds(10, 10, 80, 21);
  spin.SetValue(8080);
  ASSERT_NE(spin.ArrowsHandle(), nullptr);
  // The arrows sit at the right of the box, inside the bounds given.
  RECT arrows{};
  GetWindowRect(spin.ArrowsHandle(), &arrows);
  MapWindowPoints(nullptr, form.Handle(), reinterpret_cast<POINT*>(&arrows), 2);
  EXPECT_LE(arrows.right, 90);
  EXPECT_GT(arrows.left, 10);

  // The arrow keys in the box press the arrows.
  SendMessageW(spin.Handle(), WM_KEYDOWN, VK_UP, 1);
  SendMessageW(spin.Handle(), WM_KEYUP, VK_UP, 1);
  EXPECT_EQ(spin.Value(), 8081);
  SendMessageW(spin.Handle(), WM_KEYDOWN, VK_DOWN, 1);
  SendMessageW(spin.Handle(), WM_KEYDOWN, VK_DOWN, 1);
  EXPECT_EQ(spin.Value(), 8079);
}

}  // namespace
}  // namespace kv::forms

namespace kv::forms {
namespace {

// A number field under a user's keys: letters are refused, and a pasted
// text gives its digits only. The engine's port (a spin edit) and the
// bootstrapper's port (a plain box) are both such fields.
TEST(NumberField, TypedAndPastedTextGivesDigitsOnly) {
  Form form(nullptr, "NumberForm");
  form.SetClientSize(200, 100);
  SpinEdit& spin = form.Add<SpinEdit>("ProxyPort");
  spin.SetBounds(10, 10, 80, 21);
  Edit& plain = form.Add<Edit>("nbProxyPort");
  plain.SetBounds(10, 40, 80, 21);
  plain.SetDigitsOnly(true);
  form.Show();
  SetForegroundWindow(form.Handle());
  Application& app = Application::Instance();
  app.ProcessMessages();
  for (Edit* field : {static_cast<Edit*>(&spin), &plain}) {
    field->SetText("");
    field->SetFocus();
    for (WORD key : {WORD('1'), WORD('2'), WORD('X'), WORD(VK_SPACE)}) testkit::PressKey(key);
    // The clipboard's text, pasted with Ctrl+V.
    ASSERT_TRUE(OpenClipboard(form.Handle()));
    EmptyClipboard();
    const wchar_t pasted[] = L"3a 4";
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof(pasted));
    memcpy(GlobalLock(memory), pasted, sizeof(pasted));
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
    testkit::PressKeys({VK_CONTROL, 'V'});
    EXPECT_TRUE(testkit::WaitUntil(
        [&] {
          app.ProcessMessages();
          return field->Text().size() >= 4;
        },
        std::chrono::milliseconds(5000)));
    EXPECT_EQ(field->Text(), "1234") << field->Name();
  }
  EXPECT_EQ(spin.Value(), 1234);
}

// Typed past an int's range, the number stops at its end and the field says
// so once; the up arrow then stays there instead of turning negative.
TEST(NumberField, ANumberTypedPastTheRangeIsHeldAtItsEndAndSaidSo) {
  Form form(nullptr, "NumberForm");
  form.SetClientSize(200, 100);
  SpinEdit& spin = form.Add<SpinEdit>("ProxyPort");
  spin.SetBounds(10, 10, 120, 21);
  std::vector<int> told;
  spin.OnOutOfRange = [&](int heldAt) { told.push_back(heldAt); };
  form.Show();
  SetForegroundWindow(form.Handle());
  Application& app = Application::Instance();
  app.ProcessMessages();
  spin.SetText("");
  spin.SetFocus();
  for (char digit : std::string("99999999999")) testkit::PressKey(static_cast<WORD>(digit));
  EXPECT_TRUE(testkit::WaitUntil(
      [&] {
        app.ProcessMessages();
        return !told.empty();
      },
      std::chrono::milliseconds(5000)));
  // The keys typed after the text was held give nothing more past the end.
  app.ProcessMessages();
  EXPECT_EQ(spin.Text(), "2147483647");
  EXPECT_EQ(spin.Value(), 2147483647);
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.front(), 2147483647);
  testkit::PressKey(VK_UP);
  testkit::WaitUntil([&] {
    app.ProcessMessages();
    return spin.Text() != "2147483647";
  }, std::chrono::milliseconds(500));
  EXPECT_EQ(spin.Value(), 2147483647) << spin.Text();
}

}  // namespace
}  // namespace kv::forms
