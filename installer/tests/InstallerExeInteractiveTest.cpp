// Installer.exe under a user at the wizard: the pages walked through with
// real clicks, the error page, the programs a finished run starts, the
// archive's error dialog and an uninstall through the engine's copy.

#include "Gdi.h"
#include "InstallerExeTestSupport.h"

namespace installer_exe {
namespace {

TEST_F(InteractiveRunTest, UserWalkingThroughTheWizardInstallsThePackage) {
  WritePackage();
  fs::create_directories(destination_);
  EXPECT_EQ(WalkWizard(L"Morvel 2025 - Installer Dorvane"), 0u);
  EXPECT_EQ(ReadBytes(YearFolder() / "olvass_el.txt"), "Morvel 2025\r\n");
  EXPECT_EQ(ReadBytes(YearFolder() / "Sablonok" / "szamla.txt"), std::string(5000, 'x'));
  // Without "installMode=" no status file is written.
  EXPECT_FALSE(fs::exists(YearFolder() / "install.dat"));
  EXPECT_TRUE(fs::exists(YearFolder() / "uninstall.log"));
}

TEST_F(InteractiveRunTest, CustomInstallThroughEveryPageIntoANewFolder) {
  WritePackage();
  std::string script = PackageScript();
  const std::string kindPage = "[Install Type Page]\r\nVisible=1\r\n";
  script.replace(script.find(kindPage), kindPage.size(),
                 "[Install Type Page]\r\nVisible=1\r\nCustom=Egyedi\r\nCustomEnabled=1\r\nDefaultSelected=3\r\n"
                 "[Welcome Page]\r\nVisible=1\r\nCount=1\r\nLine0=<b>$ApplicationName$</b>\r\n"
                 "[Icon Folder Page]\r\nVisible=1\r\nDefaultIconFolder=Kelvora teszt\r\n"
                 "[Setup Summary Page]\r\nVisible=1\r\n");
  WriteBytes(folder_ / "setup.inf", script);
  // The destination does not exist: the user is asked and agrees.
  ASSERT_FALSE(fs::exists(destination_));
  EXPECT_EQ(WalkWizard(L"Morvel 2025 - Installer Dorvane"), 0u);
  EXPECT_EQ(ReadBytes(YearFolder() / "olvass_el.txt"), "Morvel 2025\r\n");
  EXPECT_EQ(ReadBytes(YearFolder() / "Sablonok" / "szamla.txt"), std::string(5000, 'x'));
}

TEST_F(InteractiveRunTest, ErrorPageOfAFailedWebStepIsFinal) {
  // The Install Type page comes first and offers the web update, whose site
  // cannot be reached: its test and its script download fail in busy steps.
  std::string script = PackageScript();
  script.replace(script.find("[Install Type Page]\r\n"), 21,
                 "[Install Type Page]\r\nWebUpdateEnabled=1\r\nDefaultSelected=3\r\n"
                 "Description=Telepitesi tipus (2025)\r\n");
  script.replace(script.find("[Destination Page]\r\nVisible=1"), 29, "[Destination Page]\r\nVisible=0");
  script.replace(script.find("[Configuration]\r\n"), 17, "[Configuration]\r\nInternetUpdateSite=http://127.0.0.1:9/\r\n");
  const std::string uninstallLog = (folder_ / "uninstall.log").string();
  const std::string logKey = "UnInstallLogFile=$DefaultDestination$\\2025\\uninstall.log";
  script.replace(script.find(logKey), logKey.size(), "UnInstallLogFile=" + uninstallLog);
  WriteBytes(folder_ / "setup.inf", script);
  WriteBytes(folder_ / "data1.dat", "EC2");

  const std::wstring title = L"Morvel 2025 - Installer Dorvane";
  const Engine engine = StartEngine(L"\"" + (folder_ / "Installer.exe").wstring() + L"\"");
  // A failed check leaves no engine behind.
  const EndsWithTheTest end{engine.process.Get()};
  const Answerer answerer(engine.id, {L"OK", L"&Igen"});
  HWND wizard = ShownWizard(title);
  ASSERT_TRUE(wizard) << "the wizard did not show";

  // The first page names the year the list holds.
  HWND description = nullptr;
  ASSERT_TRUE(kv::testkit::WaitUntil([&] { return (description = FindShownText(wizard, L"Telepitesi tipus")); }));
  EXPECT_EQ(TextOf(description), L"Telepitesi tipus (2025)");
  // The proxy button's caption fits inside it.
  HWND proxy = FindButton(wizard, L"Proxy-kiszolg\u00E1l\u00F3 be\u00E1ll\u00EDt\u00E1sai (csak szakembereknek!)");
  ASSERT_TRUE(proxy);
  {
    const kv::forms::WindowDc dc;
    const kv::forms::UniqueFont font(
        CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"MS Sans Serif"));
    const kv::forms::SelectObjectScope select(dc.Get(), font.Get());
    const std::wstring caption = TextOf(proxy);
    SIZE size{};
    GetTextExtentPoint32W(dc.Get(), caption.c_str(), static_cast<int>(caption.size()), &size);
    RECT client{};
    GetClientRect(proxy, &client);
    EXPECT_LE(size.cx + 8, client.right) << "caption " << size.cx << " px, button " << client.right << " px";
  }

  // Next, clicked as a user does; the failures are answered with OK.
  HWND next = FindButton(wizard, L"Next");
  ASSERT_TRUE(next && IsWindowEnabled(next));
  RealClick(next);
  HWND finish = nullptr;
  ASSERT_TRUE(kv::testkit::WaitUntil([&] { return (finish = FindButton(wizard, L"Finish")) && IsWindowEnabled(finish); }))
      << "the error page did not show:\n" << DescribeWindows(engine.id);
  // Whatever the page change still had pending is done once the wizard's
  // thread has come to a press of the Finish button.
  ASSERT_TRUE(HandledUpTo(finish));
  HWND back = FindButton(wizard, L"Back");
  ASSERT_TRUE(back);
  EXPECT_FALSE(IsWindowEnabled(back));
  EXPECT_FALSE(IsWindowEnabled(next));
  EXPECT_TRUE(IsWindowEnabled(finish));

  // A click on Back changes nothing: the finish page never shows.
  RealClick(back);
  ASSERT_TRUE(HandledUpTo(finish));
  EXPECT_FALSE(fs::exists(uninstallLog));
  EXPECT_EQ(FindButton(wizard, L"Finish"), finish);

  RealClick(finish);
  EXPECT_EQ(ExitCodeOf(engine, 15000, "the error page's Finish"), 0u);
  EXPECT_FALSE(fs::exists(uninstallLog));
}

TEST_F(InteractiveRunTest, TheCloseBoxDuringASilentScriptDownloadEndsItAtOnceAsCancelled) {
  // The web update's site answers the year's script with a few bytes and
  // then nothing; the user clicks the wizard's close box meanwhile.
  std::string script = PackageScript();
  script.replace(script.find("[Install Type Page]\r\n"), 21,
                 "[Install Type Page]\r\nWebUpdateEnabled=1\r\nDefaultSelected=3\r\n");
  script.replace(script.find("[Destination Page]\r\nVisible=1"), 29, "[Destination Page]\r\nVisible=0");
  script.replace(script.find("[Configuration]\r\n"), 17,
                 "[Configuration]\r\nInternetUpdateSite=" + kv::testkit::TestServer::url("/silentsite/") + "\r\n");
  WriteBytes(folder_ / "setup.inf", script);
  WriteBytes(folder_ / "data1.dat", "EC2");
  const std::size_t asked = kv::testkit::TestServer::requestsWith("/silentsite/2025/download.inf").size();

  const std::wstring title = L"Morvel 2025 - Installer Dorvane";
  const Engine engine = StartEngine(L"\"" + (folder_ / "Installer.exe").wstring() + L"\"");
  const EndsWithTheTest end{engine.process.Get()};
  // The exit question after the close is answered Yes.
  const Answerer answerer(engine.id, {L"&Igen"});
  HWND wizard = ShownWizard(title);
  ASSERT_TRUE(wizard) << "the wizard did not show";
  HWND next = nullptr;
  ASSERT_TRUE(kv::testkit::WaitUntil([&] { return (next = FindButton(wizard, L"Next")) && IsWindowEnabled(next); }));
  // The first page has done all it had pending before the user clicks.
  ASSERT_TRUE(PostedHandled(next));
  RealClick(next);
  // The handshake: the site has the script's request, which it leaves silent.
  kv::testkit::WaitUntil(
      [&] { return kv::testkit::TestServer::requestsWith("/silentsite/2025/download.inf").size() > asked; });
  ASSERT_GT(kv::testkit::TestServer::requestsWith("/silentsite/2025/download.inf").size(), asked);

  // The close box: where the wizard's frame answers that it is there.
  RECT frame{};
  GetWindowRect(wizard, &frame);
  POINT box{-1, -1};
  const int y = frame.top + GetSystemMetrics(SM_CYFIXEDFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
  for (int x = frame.right - 1; x > frame.right - 80; --x) {
    if (SendMessageW(wizard, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE) {
      box = {x - 4, y};
      break;
    }
  }
  ASSERT_GE(box.x, 0) << "no close box on the wizard's frame";
  ASSERT_TRUE(kv::testkit::ClickOnShown(wizard, box)) << "another window lies over the close box: "
                                                     << Describe(WindowFromPoint(box));

  // The question (answered Yes) ends the download at once as cancelled, and
  // the run on the error page, as after any other close, while a silent
  // server would hold the download for 60 s; its Finish ends the engine.
  HWND finish = nullptr;
  ASSERT_TRUE(kv::testkit::WaitUntil([&] { return (finish = FindButton(wizard, L"Finish")) && IsWindowEnabled(finish); }))
      << DescribeWindows(engine.id);
  ASSERT_TRUE(PostedHandled(finish));
  RealClick(finish);
  EXPECT_EQ(ExitCodeOf(engine, 20000, "the close during the script download"), 0u);
  const std::string log = ReadBytes(EventLog());
  EXPECT_NE(log.find("Download cancelled: "), std::string::npos) << log;
  // The log is in the system's code page: its words about the user, in
  // their ASCII part.
  EXPECT_NE(log.find(" felhaszn"), std::string::npos) << log;
}

TEST_F(InteractiveRunTest, TheCloseBoxDuringADownloadAsksTheExitQuestionAndNoLetsTheDownloadGoOn) {
  std::string script = PackageScript();
  script.replace(script.find("[Install Type Page]\r\n"), 21,
                 "[Install Type Page]\r\nWebUpdateEnabled=1\r\nDefaultSelected=3\r\n");
  script.replace(script.find("[Destination Page]\r\nVisible=1"), 29, "[Destination Page]\r\nVisible=0");
  script.replace(script.find("[Configuration]\r\n"), 17,
                 "[Configuration]\r\nInternetUpdateSite=" + kv::testkit::TestServer::url("/silentsite/") + "\r\n");
  WriteBytes(folder_ / "setup.inf", script);
  WriteBytes(folder_ / "data1.dat", "EC2");
  const std::size_t asked = kv::testkit::TestServer::requestsWith("/silentsite/2025/download.inf").size();

  const Engine engine = StartEngine(L"\"" + (folder_ / "Installer.exe").wstring() + L"\"");
  const EndsWithTheTest end{engine.process.Get()};
  HWND wizard = ShownWizard(L"Morvel 2025 - Installer Dorvane");
  ASSERT_TRUE(wizard) << "the wizard did not show";
  HWND next = nullptr;
  ASSERT_TRUE(kv::testkit::WaitUntil([&] { return (next = FindButton(wizard, L"Next")) && IsWindowEnabled(next); }));
  ASSERT_TRUE(PostedHandled(next));
  RealClick(next);
  kv::testkit::WaitUntil(
      [&] { return kv::testkit::TestServer::requestsWith("/silentsite/2025/download.inf").size() > asked; });
  ASSERT_GT(kv::testkit::TestServer::requestsWith("/silentsite/2025/download.inf").size(), asked);

  RECT frame{};
  GetWindowRect(wizard, &frame);
  POINT box{-1, -1};
  const int y = frame.top + GetSystemMetrics(SM_CYFIXEDFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
  for (int x = frame.right - 1; x > frame.right - 80; --x) {
    if (SendMessageW(wizard, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE) {
      box = {x - 4, y};
      break;
    }
  }
  ASSERT_GE(box.x, 0) << "no close box on the wizard's frame";
  // The question comes while the download still waits; No lets it go on.
  for (const wchar_t* answer : {L"&Nem", L"&Igen"}) {
    ASSERT_TRUE(kv::testkit::ClickOnShown(wizard, box)) << Describe(WindowFromPoint(box));
    HWND button = nullptr;
    // The box is clicked once it shows where it stands.
    ASSERT_TRUE(kv::testkit::WaitUntil([&] {
      return (button = FindProcessButton(engine.id, answer)) != nullptr && IsWindowVisible(GetAncestor(button, GA_ROOT));
    })) << "no exit question: " << DescribeWindows(engine.id);
    // No by a click, Yes (the default button) by Enter.
    if (std::wstring(answer) == L"&Nem") {
      RealClick(button);
    } else {
      SetForegroundWindow(GetAncestor(button, GA_ROOT));
      kv::testkit::PressKey(VK_RETURN);
    }
    ASSERT_TRUE(kv::testkit::WaitUntil([&] { return !IsWindow(button) || !IsWindowVisible(button); }))
        << DescribeWindows(engine.id);
    if (std::wstring(answer) == L"&Nem") {
      // The wizard answers again, the engine runs on and no error page shows.
      ASSERT_TRUE(kv::testkit::WaitUntil([&] { return TakesClicks(wizard); })) << DescribeWindows(engine.id);
      EXPECT_EQ(WaitForSingleObject(engine.process.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
      EXPECT_EQ(FindButton(wizard, L"Finish"), nullptr) << DescribeWindows(engine.id);
    }
  }
  // Yes: the download ends as cancelled at once, and so does the run, on the
  // error page (its question is not asked twice).
  HWND finish = nullptr;
  ASSERT_TRUE(kv::testkit::WaitUntil([&] { return (finish = FindButton(wizard, L"Finish")) && IsWindowEnabled(finish); }))
      << DescribeWindows(engine.id);
  EXPECT_EQ(FindProcessButton(engine.id, L"&Igen"), nullptr) << DescribeWindows(engine.id);
  const std::string log = ReadBytes(EventLog());
  EXPECT_NE(log.find("Download cancelled: "), std::string::npos) << log;
  RealClick(finish);
  EXPECT_EQ(ExitCodeOf(engine, 15000, "the error page's Finish"), 0u);
}

TEST_F(InteractiveRunTest, FinishedRunStartsProgramsUnderAFolderWithABlankQuoted) {
  destination_ = folder_ / "KV TEST";
  WritePackage();
  std::string script = PackageScript();
  script.replace(script.find("[Finish Page]"), 13, "[ReadMe Notes Page]\r\nVisible=1\r\nTitle=Olvass el\r\n[Finish Page]");
  WriteBytes(folder_ / "setup.inf", script);
  // The recording stub stands for the main program, the settings tool and a
  // program an unquoted command line would start instead.
  const fs::path stub = ThisProgramFolder() / "kv_recording_stub.exe";
  ASSERT_TRUE(fs::exists(stub)) << stub;
  fs::create_directories(destination_ / "firebird" / "installer");
  fs::copy_file(stub, destination_ / "velt2025.exe");
  fs::copy_file(stub, destination_ / "firebird" / "installer" / "FirebirdSettings.exe");
  fs::copy_file(stub, folder_ / "KV.exe");
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const fs::path eventLog = fs::path(temp) / "kelvora-installer.log";

  // On the read-me page, after the copy page, Back is disabled.
  int readmeSeen = 0;
  bool backEnabledThere = false;
  EXPECT_EQ(WalkWizard(L"Morvel 2025 - Installer Dorvane", {},
                       [&](HWND wizard) {
                         if (!FindShownText(wizard, L"Olvass el")) return;
                         ++readmeSeen;
                         HWND back = FindButton(wizard, L"Back");
                         backEnabledThere = backEnabledThere || (back && IsWindowEnabled(back));
                       }),
            0u);
  EXPECT_GT(readmeSeen, 0);
  EXPECT_FALSE(backEnabledThere);

  std::string dest = destination_.string();
  for (char& c : dest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto recorded = [](const fs::path& path) { return ReadBytes(path); };
  kv::testkit::WaitUntil([&] { return !recorded(destination_ / "velt2025.args.log").empty(); });
  EXPECT_EQ(recorded(destination_ / "velt2025.args.log"), "velt2025.exe\tHOTUPDATE\r\n");
  kv::testkit::WaitUntil(
      [&] { return !recorded(destination_ / "firebird" / "installer" / "FirebirdSettings.args.log").empty(); });
  EXPECT_EQ(recorded(destination_ / "firebird" / "installer" / "FirebirdSettings.args.log"),
            "FirebirdSettings.exe\tfuncname=install fbver=\"fb40\" prgdestpath=\"" + dest + "\\\"\r\n");
  EXPECT_FALSE(fs::exists(folder_ / "KV.args.log"));
  // The event log names the command line that was started.
  const std::string log = ReadBytes(eventLog);
  EXPECT_NE(log.find("Started application on finished installation: \"" + dest + "\\velt2025.exe\" HOTUPDATE\r\n"),
            std::string::npos)
      << log;
}

TEST_F(InteractiveRunTest, UninstallThroughTheEngineCopyRemovesWhatTheInstallationMade) {
  InstallAs("MorvelUninstallTest");
  ASSERT_TRUE(fs::exists(YearFolder() / "olvass_el.txt"));

  const fs::path shared = SharedFolder();
  ASSERT_TRUE(fs::exists(shared / "setup.exe"));
  ASSERT_TRUE(fs::exists(shared / "MorvelUninstallTest" / "setup.inf"));

  const std::wstring command = L"\"" + (shared / "setup.exe").wstring() + L"\" /u /l" +
                               (YearFolder() / "uninstall.log").wstring();
  EXPECT_EQ(WalkWizard(L"Morvel 2025 - Installer Dorvane", command), 0u);
  EXPECT_FALSE(fs::exists(YearFolder() / "olvass_el.txt"));
  EXPECT_FALSE(fs::exists(YearFolder() / "Sablonok" / "szamla.txt"));
}

TEST_F(InteractiveRunTest, ArchiveErrorEndsOnTheErrorPageThatNamesIt) {
  WritePackage();
  fs::create_directories(destination_);
  // A folder stands where the archive's first file goes.
  fs::create_directories(YearFolder() / "olvass_el.txt");
  bool named = false;
  EXPECT_EQ(WalkWizard(L"Morvel 2025 - Installer Dorvane", {},
                       [&](HWND wizard) { named = named || EditShows(wizard, L"olvass_el.txt"); }),
            0u);
  // No dialog of the step's own: the error page names the archive error.
  EXPECT_EQ(errorsAnswered_, 0);
  EXPECT_TRUE(named) << "the error page does not name the file";
  // The rest of the archive was never written; the failed run still leaves
  // its uninstall log block, so whatever it did write can be removed.
  EXPECT_FALSE(fs::exists(YearFolder() / "Sablonok" / "szamla.txt"));
  EXPECT_TRUE(fs::exists(YearFolder() / "uninstall.log"));
}

}  // namespace
}  // namespace installer_exe
