// Installer.exe under a user's keyboard: where the focus is after a page
// change, a busy panel and a message box, and the keys pressed then.

#include "InstallerExeTestSupport.h"

namespace installer_exe {
namespace {

class KeyboardTest : public InteractiveRunTest {
 protected:
  // The control that holds the keyboard focus in the wizard's thread.
  static HWND FocusOf(HWND wizard) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return GetGUIThreadInfo(GetWindowThreadProcessId(wizard, nullptr), &info) ? info.hwndFocus : nullptr;
  }
  static std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
  }
  static std::string Describe(HWND window) {
    if (!window) return "no window";
    return kv::win::Narrow(ClassOf(window) + L" <" + TextOf(window) + L">") +
           (IsWindowVisible(window) ? " shown" : " hidden") + (IsWindowEnabled(window) ? "" : " disabled");
  }
  // A shown window of the process other than the wizard (a message box, a dialog).
  struct OtherSearch {
    DWORD process;
    HWND wizard;
    HWND found = nullptr;
  };
  static BOOL CALLBACK MatchOther(HWND window, LPARAM data) {
    auto* s = reinterpret_cast<OtherSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != s->process || window == s->wizard || !IsWindowVisible(window)) return TRUE;
    s->found = window;
    return FALSE;
  }
  static HWND OtherShownWindow(DWORD process, HWND wizard) {
    OtherSearch search{process, wizard};
    EnumWindows(MatchOther, reinterpret_cast<LPARAM>(&search));
    return search.found;
  }
  // The first shown control of a window class inside the wizard.
  struct ClassSearch {
    const wchar_t* name;
    HWND found = nullptr;
  };
  static BOOL CALLBACK MatchClass(HWND child, LPARAM data) {
    auto* s = reinterpret_cast<ClassSearch*>(data);
    if (ClassOf(child) != s->name || !IsWindowVisible(child)) return TRUE;
    s->found = child;
    return FALSE;
  }
  static HWND ShownOfClass(HWND wizard, const wchar_t* name) {
    ClassSearch search{name};
    EnumChildWindows(wizard, MatchClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
  }
  // An edit box's text, asked of the box itself (another process's window).
  static std::wstring EditText(HWND edit) {
    wchar_t text[1024] = {};
    SendMessageTimeoutW(edit, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, nullptr);
    return text;
  }
  // A key pressed as a user presses it, on the window in front.
  static void Key(HWND window, WORD key) {
    SetForegroundWindow(window);
    kv::testkit::PressKey(key);
  }
};

TEST_F(KeyboardTest, AfterTheServerCheckBoxTheNextPageHoldsTheFocusAndItsKeysHangNothing) {
  // The web update's site has no database-server archive: leaving the
  // Install Type page says so in a box, closed with Enter, and the
  // Destination page follows.
  std::string script = PackageScript();
  script.replace(script.find("[Install Type Page]\r\n"), 21,
                 "[Install Type Page]\r\nWebUpdateEnabled=1\r\nDefaultSelected=3\r\n");
  script.replace(script.find("[Configuration]\r\n"), 17,
                 "[Configuration]\r\nInternetUpdateSite=" + kv::testkit::TestServer::url("/nofirebird/") + "\r\n");
  WriteBytes(folder_ / "setup.inf", script);
  WriteBytes(folder_ / "data1.dat", "EC2");

  const Engine engine = StartEngine(L"\"" + (folder_ / "Installer.exe").wstring() + L"\"");
  const EndsWithTheTest end{engine.process.Get()};
  HWND wizard = ShownWizard(L"Morvel 2025 - Installer Dorvane");
  ASSERT_TRUE(wizard) << "the wizard did not show";
  HWND next = nullptr;
  ASSERT_TRUE(kv::testkit::WaitUntil([&] { return (next = FindButton(wizard, L"Next")) && IsWindowEnabled(next); }));
  ASSERT_TRUE(PostedHandled(next));
  RealClick(next);

  HWND box = nullptr;
  ASSERT_TRUE(kv::testkit::WaitUntil([&] { return (box = OtherShownWindow(engine.id, wizard)) != nullptr; }))
      << DescribeWindows(engine.id);
  const std::string boxText = DescribeWindows(engine.id);
  EXPECT_NE(boxText.find("firebird.dat"), std::string::npos) << boxText;
  Key(box, VK_RETURN);

  HWND destination = nullptr;
  ASSERT_TRUE(kv::testkit::WaitUntil(
      [&] { return (destination = ShownOfClass(wizard, L"Edit")) && TakesClicks(wizard); }))
      << DescribeWindows(engine.id);
  ASSERT_TRUE(PostedHandled(next));
  // The page's first input holds the focus: the destination's edit box.
  EXPECT_EQ(FocusOf(wizard), destination) << Describe(FocusOf(wizard));

  // Space, a letter and Enter go to the (read-only) edit box: the wizard
  // takes the click that follows them at once, and no dialog opened.
  Key(wizard, VK_SPACE);
  Key(wizard, 'X');
  Key(wizard, VK_RETURN);
  EXPECT_TRUE(HandledUpTo(next)) << "the wizard no longer answers";
  EXPECT_EQ(OtherShownWindow(engine.id, wizard), nullptr) << DescribeWindows(engine.id);
}

}  // namespace
}  // namespace installer_exe
