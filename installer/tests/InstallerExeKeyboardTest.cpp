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
  // Whether the focus may be where it is: a control of the wizard, shown
  // and enabled with every container up to the wizard.
  static bool FocusShown(HWND wizard, HWND focus) {
    if (!focus || focus == wizard || !IsChild(wizard, focus)) return false;
    for (HWND w = focus; w && w != wizard; w = GetParent(w)) {
      if (!IsWindowVisible(w) || !IsWindowEnabled(w)) return false;
    }
    return true;
  }
  // The controls of the shown page that Tab reaches: shown, enabled tab stops.
  struct TabStops {
    HWND wizard;
    std::vector<HWND> found;
  };
  static BOOL CALLBACK CollectTabStop(HWND child, LPARAM data) {
    auto* s = reinterpret_cast<TabStops*>(data);
    if ((GetWindowLongW(child, GWL_STYLE) & WS_TABSTOP) && FocusShown(s->wizard, child)) s->found.push_back(child);
    return TRUE;
  }
  static std::vector<HWND> ShownTabStops(HWND wizard) {
    TabStops stops{wizard, {}};
    EnumChildWindows(wizard, CollectTabStop, reinterpret_cast<LPARAM>(&stops));
    return stops.found;
  }
  static std::string DescribeAll(const std::vector<HWND>& windows) {
    std::string out;
    for (HWND w : windows) out += Describe(w) + "; ";
    return out;
  }
  // Each settled page of a walk once: the focus is on its first input (else
  // on a shown button), and Tab goes round every control of the page.
  void CheckPage(HWND wizard) {
    HWND next = FindButton(wizard, L"Next");
    HWND finish = FindButton(wizard, L"Finish");
    HWND settled = next && IsWindowEnabled(next) ? next : finish && IsWindowEnabled(finish) ? finish : nullptr;
    // The copy page at work takes no input.
    if (!settled || !PostedHandled(settled)) return;
    // A page is known by its shown controls (two pages may show the same texts).
    const std::vector<HWND> stops = ShownTabStops(wizard);
    std::wstring page = ShownPageTexts(wizard);
    for (HWND stop : stops) page += L" " + std::to_wstring(reinterpret_cast<std::uintptr_t>(stop));
    if (std::find(pagesSeen_.begin(), pagesSeen_.end(), page) != pagesSeen_.end()) return;
    pagesSeen_.push_back(page);
    const std::string where = kv::win::Narrow(page.substr(0, 120));
    HWND first = FocusOf(wizard);
    if (!FocusShown(wizard, first)) {
      faults_.push_back(where + ": the focus is on " + Describe(first));
      return;
    }
    if (!stops.empty() && first != stops.front())
      faults_.push_back(where + ": the focus is on " + Describe(first) + ", not on the first input " + Describe(stops.front()));
    if (stops.empty()) CheckTabWithoutInput(wizard, where);
    if (stops.size() >= 2) CheckTabWalk(wizard, first, stops, where);
    // Last: its handshake leaves the focus on the button it pressed.
    CheckEscapeInMemos(wizard, settled, where);
  }
  void CheckTabWalk(HWND wizard, HWND first, const std::vector<HWND>& stops, const std::string& where) {
    ++tabWalks_;
    // Tab goes round every control of the page and back to the first.
    std::vector<HWND> reached;
    HWND focus = first;
    for (std::size_t i = 0; i < stops.size(); ++i) {
      const HWND before = focus;
      Key(wizard, VK_TAB);
      kv::testkit::WaitUntil([&] { return (focus = FocusOf(wizard)) != before; }, std::chrono::milliseconds(5000));
      reached.push_back(focus);
    }
    std::vector<HWND> expected = stops, got = reached;
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    if (got != expected || focus != first)
      faults_.push_back(where + ": Tab reached " + DescribeAll(reached) + " of " + DescribeAll(stops));
  }
  static BOOL CALLBACK CollectMemo(HWND child, LPARAM data) {
    if (ClassOf(child) == L"Edit" && (GetWindowLongW(child, GWL_STYLE) & ES_MULTILINE) && IsWindowVisible(child))
      reinterpret_cast<std::vector<HWND>*>(data)->push_back(child);
    return TRUE;
  }
  static BOOL CALLBACK CollectPushButton(HWND child, LPARAM data) {
    if (ClassOf(child) == L"Button" && (GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) <= BS_DEFPUSHBUTTON &&
        IsWindowVisible(child) && IsWindowEnabled(child))
      reinterpret_cast<std::vector<HWND>*>(data)->push_back(child);
    return TRUE;
  }
  // Escape with the focus in a memo of the page (a read-only text, the error
  // list) leaves the page as it was: its memo, texts and choices stay.
  void CheckEscapeInMemos(HWND wizard, HWND settled, const std::string& where) {
    std::vector<HWND> memos;
    EnumChildWindows(wizard, CollectMemo, reinterpret_cast<LPARAM>(&memos));
    for (HWND memo : memos) {
      const std::wstring before = ShownPageTexts(wizard);
      RealClick(memo);
      Key(wizard, VK_ESCAPE);
      if (!HandledUpTo(settled)) {
        faults_.push_back(where + ": after Escape in its memo the wizard no longer answers");
        continue;
      }
      ++memoEscapes_;
      if (!IsWindow(memo) || !IsWindowVisible(memo) || ShownPageTexts(wizard) != before)
        faults_.push_back(where + ": Escape in its memo changed the page to " +
                          kv::win::Narrow(ShownPageTexts(wizard).substr(0, 200)));
    }
  }
  // A page without input: Tab and Shift+Tab keep the focus on a button the
  // user can press, never on a container (a panel, the page) or the window.
  void CheckTabWithoutInput(HWND wizard, const std::string& where) {
    std::vector<HWND> pressable;
    EnumChildWindows(wizard, CollectPushButton, reinterpret_cast<LPARAM>(&pressable));
    for (const std::initializer_list<WORD> keys : {std::initializer_list<WORD>{VK_TAB}, {VK_SHIFT, VK_TAB}}) {
      const HWND before = FocusOf(wizard);
      SetForegroundWindow(wizard);
      kv::testkit::PressKeys(keys);
      HWND focus = before;
      // With one button to press the focus has nowhere to go: what it does
      // is seen when the limit ends the wait.
      kv::testkit::WaitUntil([&] { return (focus = FocusOf(wizard)) != before; },
                             std::chrono::milliseconds(pressable.size() > 1 ? 5000 : 1000));
      ++noInputTabs_;
      const bool container = focus && (GetWindowLongW(focus, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
      if (!FocusShown(wizard, focus) || container ||
          std::find(pressable.begin(), pressable.end(), focus) == pressable.end())
        faults_.push_back(where + ": Tab on a page without input left the focus on " + Describe(focus));
      else if (pressable.size() > 1 && focus == before)
        faults_.push_back(where + ": Tab did not move the focus from " + Describe(before));
    }
  }
  std::vector<std::string> faults_;
  int memoEscapes_ = 0;
  int noInputTabs_ = 0;
  std::vector<std::wstring> pagesSeen_;
  int tabWalks_ = 0;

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

TEST_F(KeyboardTest, WhileTheBusyPanelShowsTheControlsItCoversTakeNoKeys) {
  // The site takes its time to answer whether the server archive is there:
  // the Install Type page's busy panel shows meanwhile.
  std::string script = PackageScript();
  script.replace(script.find("[Install Type Page]\r\n"), 21,
                 "[Install Type Page]\r\nWebUpdateEnabled=1\r\nDefaultSelected=3\r\n");
  script.replace(script.find("[Configuration]\r\n"), 17,
                 "[Configuration]\r\nInternetUpdateSite=" + kv::testkit::TestServer::url("/busysite/") + "\r\n");
  WriteBytes(folder_ / "setup.inf", script);
  WriteBytes(folder_ / "data1.dat", "EC2");
  const std::size_t asked = kv::testkit::TestServer::requestsWith("/busysite/2025/firebird.dat").size();

  const Engine engine = StartEngine(L"\"" + (folder_ / "Installer.exe").wstring() + L"\"");
  const EndsWithTheTest end{engine.process.Get()};
  HWND wizard = ShownWizard(L"Morvel 2025 - Installer Dorvane");
  ASSERT_TRUE(wizard) << "the wizard did not show";
  HWND next = nullptr;
  ASSERT_TRUE(kv::testkit::WaitUntil([&] { return (next = FindButton(wizard, L"Next")) && IsWindowEnabled(next); }));
  ASSERT_TRUE(PostedHandled(next));
  // The user was on the proxy button when Next was pressed.
  HWND proxy = FindButton(wizard, L"Proxy-kiszolg\u00E1l\u00F3 be\u00E1ll\u00EDt\u00E1sai (csak szakembereknek!)");
  ASSERT_TRUE(proxy);
  RealClick(next);
  ASSERT_TRUE(kv::testkit::WaitUntil(
      [&] { return kv::testkit::TestServer::requestsWith("/busysite/2025/firebird.dat").size() > asked; }));
  // Space, Tab, Space and Enter while the check waits: they press nothing
  // the panel covers (the proxy button would open its dialog over the check).
  for (WORD key : {WORD(VK_SPACE), WORD(VK_TAB), WORD(VK_SPACE), WORD(VK_RETURN)}) {
    Key(wizard, key);
    const HWND focus = FocusOf(wizard);
    EXPECT_FALSE(focus == proxy || (focus && IsChild(GetParent(proxy), focus))) << Describe(focus);
  }
  // The check ends (the archive is there) and the Destination page follows,
  // with no dialog of the engine in between.
  HWND change = nullptr;
  ASSERT_TRUE(kv::testkit::WaitUntil([&] { return (change = FindShownText(wizard, L"Change")) && TakesClicks(wizard); }))
      << DescribeWindows(engine.id);
  ASSERT_TRUE(PostedHandled(change));
  EXPECT_EQ(OtherShownWindow(engine.id, wizard), nullptr) << DescribeWindows(engine.id);
}

TEST_F(KeyboardTest, TheDestinationDialogsTreeFollowsTheKeysAndOkReturnsTheFolderItShows) {
  WriteBytes(folder_ / "setup.inf", PackageScript());
  WriteBytes(folder_ / "data1.dat", "EC2");
  fs::create_directories(destination_ / L"Adatok");
  fs::create_directories(destination_ / L"Nyomtatv\u00e1nyok");

  const Engine engine = StartEngine(L"\"" + (folder_ / "Installer.exe").wstring() + L"\"");
  const EndsWithTheTest end{engine.process.Get()};
  HWND wizard = ShownWizard(L"Morvel 2025 - Installer Dorvane");
  ASSERT_TRUE(wizard) << "the wizard did not show";
  HWND next = nullptr, change = nullptr;
  ASSERT_TRUE(kv::testkit::WaitUntil([&] { return (next = FindButton(wizard, L"Next")) && IsWindowEnabled(next); }));
  ASSERT_TRUE(PostedHandled(next));
  RealClick(next);
  ASSERT_TRUE(kv::testkit::WaitUntil([&] {
    return (change = FindShownText(wizard, L"Change")) && IsWindowEnabled(change) && TakesClicks(wizard);
  })) << DescribeWindows(engine.id);
  ASSERT_TRUE(PostedHandled(change));
  RealClick(change);

  HWND dialog = nullptr, line = nullptr;
  ASSERT_TRUE(kv::testkit::WaitUntil([&] {
    return (dialog = OtherShownWindow(engine.id, wizard)) && (line = ShownOfClass(dialog, L"Edit")) != nullptr;
  })) << DescribeWindows(engine.id);
  // The folder line takes no typing: the tree is the first input.
  HWND tree = nullptr;
  ASSERT_TRUE(kv::testkit::WaitUntil([&] { return (tree = FocusOf(dialog)) && ClassOf(tree) == L"ListBox"; }))
      << Describe(FocusOf(dialog));
  const std::wstring destination = destination_.wstring();

  // Down goes through the destination's folders in order; the folder line
  // shows each one as it is highlighted, Enter opens it, and Up goes back
  // to its parent.
  struct Step {
    WORD key;
    std::wstring shown;
  } steps[] = {
      {VK_DOWN, destination + L"\\Adatok"},
      {VK_DOWN, destination + L"\\Nyomtatv\u00e1nyok"},
      {VK_RETURN, destination + L"\\Nyomtatv\u00e1nyok"},
      {VK_UP, destination},
      {VK_DOWN, destination + L"\\Nyomtatv\u00e1nyok"},
  };
  // The tree names the folders in its own letter case.
  const auto shows = [&](const std::wstring& folder) {
    return CompareStringOrdinal(EditText(line).c_str(), -1, folder.c_str(), -1, TRUE) == CSTR_EQUAL;
  };
  for (const Step& step : steps) {
    Key(dialog, step.key);
    EXPECT_TRUE(kv::testkit::WaitUntil([&] { return shows(step.shown); }))
        << "after key " << step.key << " the folder line shows " << kv::win::Narrow(EditText(line));
  }
  HWND ok = FindButton(dialog, L"OKButton");
  ASSERT_TRUE(ok) << DescribeWindows(engine.id);
  RealClick(ok);
  ASSERT_TRUE(kv::testkit::WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }))
      << DescribeWindows(engine.id);
  // The page takes the folder the dialog showed (in capitals).
  EXPECT_TRUE(kv::testkit::WaitUntil([&] { return EditShows(wizard, Upper(destination_ / L"Nyomtatv\u00e1nyok")); }))
      << DescribeEdits(wizard);
}

TEST_F(KeyboardTest, EveryPageHoldsTheFocusOnAShownControlAndTabReachesEachOfItsControls) {
  WritePackage();
  std::string script = PackageScript();
  const std::string kindPage = "[Install Type Page]\r\nVisible=1\r\n";
  script.replace(script.find(kindPage), kindPage.size(),
                 "[Install Type Page]\r\nVisible=1\r\nCustom=Egyedi\r\nCustomEnabled=1\r\nDefaultSelected=3\r\n"
                 "[Welcome Page]\r\nVisible=1\r\nCount=1\r\nLine0=<b>$ApplicationName$</b>\r\n"
                 "[License Page]\r\nVisible=1\r\n[Password Page]\r\nVisible=1\r\n"
                 "[Setup Notes Page]\r\nVisible=1\r\n"
                 "[Icon Folder Page]\r\nVisible=1\r\nDefaultIconFolder=Kelvora teszt\r\n"
                 "[Setup Summary Page]\r\nVisible=1\r\n[ReadMe Notes Page]\r\nVisible=1\r\n");
  WriteBytes(folder_ / "setup.inf", script);
  fs::create_directories(destination_);

  EXPECT_EQ(WalkWizard(L"Morvel 2025 - Installer Dorvane", {}, [&](HWND wizard) { CheckPage(wizard); }), 0u);
  EXPECT_EQ(ReadBytes(YearFolder() / "olvass_el.txt"), "Morvel 2025\r\n");
  for (const std::string& fault : faults_) ADD_FAILURE() << fault;
  // Welcome, license, password, notes, install kind, destination, components,
  // icon folder, desktop icon, summary, read-me and finish; Tab goes round
  // the license, password, destination and icon folder pages.
  EXPECT_GE(pagesSeen_.size(), 12u);
  EXPECT_GE(tabWalks_, 4);
  // The license, notes, summary and read-me memos; Welcome and Finish.
  EXPECT_GE(memoEscapes_, 4);
  EXPECT_GE(noInputTabs_, 4);
}

TEST_F(KeyboardTest, EnterOnTheWelcomePagePressesNext) {
  std::string script = PackageScript();
  const std::string kindPage = "[Install Type Page]\r\nVisible=1\r\n";
  script.replace(script.find(kindPage), kindPage.size(),
                 kindPage + "[Welcome Page]\r\nVisible=1\r\nCount=1\r\nLine0=<b>$ApplicationName$</b>\r\n"
                            "[License Page]\r\nVisible=1\r\n");
  WriteBytes(folder_ / "setup.inf", script);
  WriteBytes(folder_ / "data1.dat", "EC2");
  const Engine engine = StartEngine(L"\"" + (folder_ / "Installer.exe").wstring() + L"\"");
  const EndsWithTheTest end{engine.process.Get()};
  HWND wizard = ShownWizard(L"Morvel 2025 - Installer Dorvane");
  ASSERT_TRUE(wizard) << "the wizard did not show";
  HWND next = nullptr;
  ASSERT_TRUE(kv::testkit::WaitUntil([&] { return (next = FindButton(wizard, L"Next")) && IsWindowEnabled(next); }));
  ASSERT_TRUE(PostedHandled(next));
  ASSERT_TRUE(ShownTabStops(wizard).empty()) << "the welcome page shows an input";
  // Round the buttons and back: Enter presses the one the focus is on.
  Key(wizard, VK_TAB);
  Key(wizard, VK_TAB);
  Key(wizard, VK_RETURN);
  // The license page with its memo follows.
  EXPECT_TRUE(kv::testkit::WaitUntil([&] { return !ShownTabStops(wizard).empty(); })) << DescribeWindows(engine.id);
}

TEST_F(KeyboardTest, TheUninstallsPagesHoldTheFocusOnAShownControlUpToItsFinishPage) {
  InstallAs("MorvelKeyboardTest");
  const fs::path shared = SharedFolder();
  const std::wstring command = L"\"" + (shared / "setup.exe").wstring() + L"\" /u /l" +
                               (YearFolder() / "uninstall.log").wstring();
  // On the finish page, which takes no input, Enter presses Finish.
  int finishedByEnter = 0;
  EXPECT_EQ(WalkWizard(L"Morvel 2025 - Installer Dorvane", command,
                       [&](HWND wizard) {
                         CheckPage(wizard);
                         HWND finish = FindButton(wizard, L"Finish");
                         if (!finish || !IsWindowEnabled(finish) || !ShownTabStops(wizard).empty()) return;
                         Key(wizard, VK_RETURN);
                         if (kv::testkit::WaitUntil([&] { return !IsWindow(wizard) || !IsWindowVisible(wizard); }))
                           ++finishedByEnter;
                       }),
            0u);
  EXPECT_EQ(finishedByEnter, 1);
  EXPECT_FALSE(fs::exists(YearFolder() / "olvass_el.txt"));
  for (const std::string& fault : faults_) ADD_FAILURE() << fault;
  // The uninstall kind and its finish page at least.
  EXPECT_GE(pagesSeen_.size(), 2u);
  EXPECT_GE(noInputTabs_, 2);
}

}  // namespace
}  // namespace installer_exe
