// Runs the real Installer.exe the way the bootstrapper does: copied into a
// package folder beside its setup.inf, started with the unattended options,
// judged by its exit code and the files it leaves.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ArchiveWriter.h"
#include "Win32Handles.h"
#include "Win32Text.h"
#include "httpfuncs2TestServer.h"

namespace {

namespace fs = std::filesystem;

fs::path ThisProgramFolder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(path).parent_path();
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A package folder with the engine in it; removed afterwards.
class InstallerExeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              (std::string("kv-engine-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::copy_file(ThisProgramFolder().parent_path() / "Installer.exe", folder_ / "Installer.exe");
    destination_ = folder_ / "dest";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  std::string Script(const std::string& extra = {}) const {
    return "[Configuration]\r\nTopBanner=Morvel 2025\r\nLanguage=11\r\nPath=" + destination_.string() +
           "\r\n[Variables]\r\n$varProgramYear$=2025\r\n"
           "[Install Type Page]\r\nVisible=1\r\n[Destination Page]\r\nVisible=1\r\n"
           "[Copy Files Page]\r\nVisible=1\r\n[Finish Page]\r\nVisible=1\r\n"
           "[Components]\r\nCount=1\r\nComponent1.PackName=data1\r\nComponent1.Size=100\r\n" +
           extra;
  }

  // A started engine: its process and its first thread, closed with it.
  struct Engine {
    kv::win::UniqueHandle process;
    kv::win::UniqueHandle thread;
    DWORD id = 0;
  };
  Engine StartEngine(std::wstring command) {
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    EXPECT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               folder_.wstring().c_str(), &si, &pi));
    return {kv::win::UniqueHandle(pi.hProcess), kv::win::UniqueHandle(pi.hThread), pi.dwProcessId};
  }
  // The exit code once the engine has ended (99, and a failure, when it has not).
  static DWORD ExitCodeOf(const Engine& engine, DWORD waitMs, const std::string& what) {
    if (WaitForSingleObject(engine.process.Get(), waitMs) != WAIT_OBJECT_0) {
      TerminateProcess(engine.process.Get(), 99);
      ADD_FAILURE() << "the engine did not end by itself: " << what;
      return 99;
    }
    DWORD code = 0;
    GetExitCodeProcess(engine.process.Get(), &code);
    return code;
  }

  // Starts the engine and waits; a run that shows a window nobody answers
  // fails the test instead of hanging it.
  DWORD RunEngine(const std::string& arguments) {
    const Engine engine =
        StartEngine(L"\"" + (folder_ / "Installer.exe").wstring() + L"\" " + kv::win::Widen(arguments));
    return ExitCodeOf(engine, 30000, arguments);
  }

  static constexpr const char* kBootstrapperArgs =
      "installDrive=C acceptEULA=true installMode=minimal createShortCut_Morvel=true "
      "skipFinishScreen=true /y2025 /silent";

  fs::path folder_;
  fs::path destination_;
};

TEST_F(InstallerExeTest, UnattendedRunWithPackagesEndsWithZeroAndLogsItsCommandLine) {
  WriteAll(folder_ / "setup.inf", Script());
  WriteAll(folder_ / "data1.dat", "EC2");
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 0u);
  const std::string params = ReadAll(folder_ / "setup-params.log");
  EXPECT_NE(params.find("installDrive=C\r\nacceptEULA=true\r\n"), std::string::npos) << params;
  EXPECT_NE(params.find("/silent\r\n"), std::string::npos);
}

TEST_F(InstallerExeTest, FinishedUnattendedRunLogsTheProgramsItWouldStart) {
  WriteAll(folder_ / "setup.inf", Script());
  WriteAll(folder_ / "data1.dat", "EC2");
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const fs::path eventLog = fs::path(temp) / "kelvora-installer.log";
  EXPECT_EQ(RunEngine(std::string(kBootstrapperArgs) + " skipFinishScreen=false"), 0u);
  const std::string log = ReadAll(eventLog);
  // The destination box shows its text in capitals.
  std::string destination = destination_.string();
  for (char& c : destination) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string hotUpdate = destination + "\\velt2025.exe HOTUPDATE";
  EXPECT_NE(log.find(" - Event: Starting application on finished installation: " + hotUpdate + "\r\n"),
            std::string::npos)
      << log;
  // Started by the bootstrapper: the main program's hot update never starts.
  EXPECT_EQ(log.find("Started application on finished installation: " + hotUpdate), std::string::npos);
}

TEST_F(InstallerExeTest, UnattendedRunBehindTheBackdropEndsLikeABareOne) {
  std::string script = Script();
  script.insert(script.find("Language=11"), "Background=0\r\n");
  WriteAll(folder_ / "setup.inf", script);
  WriteAll(folder_ / "data1.dat", "EC2");
  EXPECT_EQ(RunEngine(std::string(kBootstrapperArgs) + " /devel"), 0u);
}

TEST_F(InstallerExeTest, UnattendedRunWithoutPackagesFailsWithoutADialog) {
  WriteAll(folder_ / "setup.inf", Script());
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 1u);
  EXPECT_EQ(RunEngine("-silent"), 1u);
}

TEST_F(InstallerExeTest, UnattendedRunThatShowsNoPageFailsAndEnds) {
  // Every page hidden, or its key unreadable as a number.
  WriteAll(folder_ / "setup.inf",
           "[Configuration]\r\nLanguage=11\r\nPath=" + destination_.string() +
               "\r\n[Variables]\r\n$varProgramYear$=2025\r\n[Install Type Page]\r\nVisible=0\r\n"
               "[Destination Page]\r\nVisible=igen\r\n[Copy Files Page]\r\nVisible=0\r\n"
               "[Components]\r\nCount=1\r\nComponent1.PackName=data1\r\nComponent1.Size=100\r\n");
  WriteAll(folder_ / "data1.dat", "EC2");
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 1u);
}

TEST_F(InstallerExeTest, ScriptThatCannotBeOpenedFailsTheUnattendedRunWithoutADialog) {
  WriteAll(folder_ / "setup.inf", Script());
  WriteAll(folder_ / "data1.dat", "EC2");
  // Held open without sharing, as by another program.
  kv::win::UniqueHandle held(CreateFileW((folder_ / "setup.inf").wstring().c_str(), GENERIC_READ, 0, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held.Valid());
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 1u);
}

TEST_F(InstallerExeTest, ReadingTheScriptLeavesItAsItWas) {
  const std::string script = "; comment kept\r\n" + Script() + "\r\n\r\n";
  WriteAll(folder_ / "setup.inf", script);
  WriteAll(folder_ / "data1.dat", "EC2");
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 0u);
  EXPECT_EQ(ReadAll(folder_ / "setup.inf"), script);
}

TEST_F(InstallerExeTest, DriveThatIsNotFixedOrNetworkFailsTheRun) {
  WriteAll(folder_ / "setup.inf", Script());
  WriteAll(folder_ / "data1.dat", "EC2");
  EXPECT_EQ(RunEngine("installDrive=Q installMode=minimal /silent"), 1u);
}

TEST_F(InstallerExeTest, UnattendedUninstallWithoutItsLogFails) {
  WriteAll(folder_ / "setup.inf", Script());
  EXPECT_EQ(RunEngine("/u /lC:\\no\\such.log /silent installMode=minimal"), 1u);
}

TEST_F(InstallerExeTest, LoopingVariableEndsTheUnattendedRunAsAFailure) {
  WriteAll(folder_ / "setup.inf",
           "[Configuration]\r\nPath=" + destination_.string() +
               "\r\n[Variables]\r\n$varProgramYear$=2025\r\n$loop$=a$loop$\r\n[StartUp]\r\nCopyTarget=$loop$\r\n"
               "[Install Type Page]\r\nWebUpdateEnabled=1\r\nVisible=1\r\n");
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 1u);
}

// The package the bootstrapper hands over: a script that names the files of
// data1.dat and where they go.
class BootstrapperRoadTest : public InstallerExeTest {
 protected:
  std::string PackageScript() const {
    return "[Configuration]\r\nTopBanner=Morvel 2025\r\nLanguage=11\r\nPath=" + destination_.string() +
           "\r\nUnInstallLogFile=$DefaultDestination$\\2025\\uninstall.log\r\n"
           "[Variables]\r\n$varProgramYear$=2025\r\n"
           "[Install Type Page]\r\nVisible=1\r\n[Destination Page]\r\nVisible=1\r\n"
           "[Copy Files Page]\r\nVisible=1\r\n[Finish Page]\r\nVisible=1\r\n"
           "[Components]\r\nCount=1\r\nComponent1.Name=Morvel 2025\r\nComponent1.PackName=data1\r\n"
           "Component1.Size=100\r\nComponent1.Checked=1\r\n"
           "[Files]\r\nCount=2\r\n"
           "File1.CompID=1\r\nFile1.SourceFile=olvass_el.txt\r\n"
           "File1.TargetFile=$DefaultDestination$\\2025\\olvass_el.txt\r\n"
           "File2.CompID=1\r\nFile2.SourceFile=Sablonok\\szamla.txt\r\n"
           "File2.TargetFile=$DefaultDestination$\\2025\\Sablonok\\szamla.txt\r\n";
  }
  void WritePackage() {
    WriteAll(folder_ / "setup.inf", PackageScript());
    kv::testkit::ArchiveWriter archive((folder_ / "data1.dat").string());
    const int32_t time = kv::testkit::ArchiveWriter::DosTime(2025, 1, 2, 3, 4, 6);
    archive.AddFile("olvass_el.txt", "Morvel 2025\r\n", time);
    archive.AddFile("Sablonok\\szamla.txt", std::string(5000, 'x'), time);
    archive.Finish();
  }
  fs::path YearFolder() const { return destination_ / "2025"; }
};

TEST_F(BootstrapperRoadTest, UnattendedRunUnpacksThePackageIntoTheDestination) {
  WritePackage();
  ASSERT_FALSE(fs::exists(destination_));
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 0u);
  EXPECT_EQ(ReadAll(YearFolder() / "olvass_el.txt"), "Morvel 2025\r\n");
  EXPECT_EQ(ReadAll(YearFolder() / "Sablonok" / "szamla.txt"), std::string(5000, 'x'));
  // The bootstrapper follows the copy through install.dat.
  const std::string status = ReadAll(YearFolder() / "install.dat");
  EXPECT_EQ(status.rfind("progressBarMax=100\r\nprogressBarPos=", 0), 0u) << status;
  EXPECT_EQ(status.find("ERROR"), std::string::npos) << status;
  // The finish page records what was made for a later uninstall.
  const std::string uninstallLog = ReadAll(YearFolder() / "uninstall.log");
  EXPECT_NE(uninstallLog.find("olvass_el.txt"), std::string::npos) << uninstallLog;
}

TEST_F(BootstrapperRoadTest, DamagedPackageFailsTheRunWithTheErrorInInstallDat) {
  WritePackage();
  WriteAll(folder_ / "data1.dat", "EC2 not an archive");
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 1u);
  const std::string status = ReadAll(YearFolder() / "install.dat");
  EXPECT_NE(status.find("errorKind=otherError\r\ninstallStatus=ERROR\r\nerrorMessage.begin\r\n"), std::string::npos)
      << status;
  EXPECT_FALSE(fs::exists(YearFolder() / "olvass_el.txt"));
}

TEST_F(BootstrapperRoadTest, LockedFileFailsTheRunAndIsListedInInstallDat) {
  WritePackage();
  WriteAll(YearFolder() / "olvass_el.txt", "old");
  kv::win::UniqueHandle held(CreateFileW((YearFolder() / "olvass_el.txt").wstring().c_str(), GENERIC_READ, 0, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_NE(held.Get(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 1u);
  const std::string status = ReadAll(YearFolder() / "install.dat");
  EXPECT_EQ(status.rfind("errorKind=lockedFiles\r\ninstallStatus=ERROR\r\nlockedFiles.begin\r\n", 0), 0u) << status;
  EXPECT_NE(status.find("olvass_el.txt\r\nlockedFiles.end\r\n"), std::string::npos) << status;
  // Nothing is written while a file is locked.
  EXPECT_FALSE(fs::exists(YearFolder() / "Sablonok"));
}

// The local time as the logs write it.
std::string LocalTimeText(const SYSTEMTIME& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04u.%02u.%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  return text;
}

TEST_F(BootstrapperRoadTest, TimesFollowTheSystemClockWhateverTheEnvironmentsTimeZoneSays) {
  WritePackage();
  // A zone eleven hours (or five) away from the system's, as the C runtime
  // reads it from the environment.
  TIME_ZONE_INFORMATION zone{};
  GetTimeZoneInformation(&zone);
  ASSERT_TRUE(SetEnvironmentVariableW(L"TZ", zone.Bias == -660 ? L"KVT+05" : L"KVT-11"));
  SYSTEMTIME before{}, after{};
  GetLocalTime(&before);
  const DWORD code = RunEngine(kBootstrapperArgs);
  GetLocalTime(&after);
  SetEnvironmentVariableW(L"TZ", nullptr);
  ASSERT_EQ(code, 0u);
  const std::string log = ReadAll(YearFolder() / "uninstall.log");
  const std::size_t at = log.find("Installation Started: ");
  ASSERT_NE(at, std::string::npos) << log;
  const std::string started = log.substr(at + 22, 19);
  EXPECT_LE(LocalTimeText(before), started);
  EXPECT_GE(LocalTimeText(after), started);
}

// A user at the wizard: every enabled Next is pressed until the finish page's
// button shows, which is pressed then.
class InteractiveRunTest : public BootstrapperRoadTest {
 protected:
  // A control by its text: the whole text, or (shown controls only) its beginning.
  struct ChildSearch {
    const std::wstring* text;
    bool shownPrefix = false;
    HWND found = nullptr;
  };
  static BOOL CALLBACK MatchChild(HWND child, LPARAM data) {
    auto* search = reinterpret_cast<ChildSearch*>(data);
    wchar_t text[256] = {};
    GetWindowTextW(child, text, 256);
    const bool match = search->shownPrefix ? IsWindowVisible(child) && std::wstring(text).rfind(*search->text, 0) == 0
                                           : *search->text == text;
    if (!match) return TRUE;
    search->found = child;
    return FALSE;
  }
  static HWND FindButton(HWND parent, const std::wstring& caption) {
    ChildSearch search{&caption};
    EnumChildWindows(parent, MatchChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
  }
  // A shown control of the wizard whose text begins with prefix.
  static HWND FindShownText(HWND wizard, const std::wstring& prefix) {
    ChildSearch search{&prefix, true};
    EnumChildWindows(wizard, MatchChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  struct DialogSearch {
    DWORD process;
    const std::wstring* caption;
    HWND found = nullptr;
  };
  static BOOL CALLBACK MatchDialog(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<DialogSearch*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != search->process || !IsWindowVisible(window)) return TRUE;
    search->found = FindButton(window, *search->caption);
    return search->found ? FALSE : TRUE;
  }
  // A button of a shown window of the process.
  static HWND FindProcessButton(DWORD process, const std::wstring& caption) {
    DialogSearch search{process, &caption};
    EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  static std::wstring TextOf(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
  }
  // A user's click: the mouse goes to the middle of the control and its left
  // button goes down and up there, through the system's input queue. A
  // disabled control does not take it.
  static void RealClick(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    SetForegroundWindow(GetAncestor(control, GA_ROOT));
    SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    INPUT input[2] = {};
    input[0].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].type = INPUT_MOUSE;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, input, sizeof(INPUT));
  }
  // Waits until the engine has handled what came before (its window answers).
  static void Settle(HWND wizard) {
    for (int i = 0; i < 4; ++i) {
      Sleep(100);
      SendMessageTimeoutW(wizard, WM_NULL, 0, 0, SMTO_NORMAL, 5000, nullptr);
    }
  }

  // Presses the given buttons of the engine's other shown windows (its
  // message boxes) as they come up, while it exists.
  class Answerer {
   public:
    // The wizard itself has none of these buttons; a message box may carry
    // its title.
    Answerer(DWORD process, std::vector<std::wstring> captions)
        : thread_([this, process, captions] {
            while (running_) {
              for (const std::wstring& caption : captions) {
                if (HWND button = FindProcessButton(process, caption)) {
                  PostMessageW(button, BM_CLICK, 0, 0);
                }
              }
              Sleep(50);
            }
          }) {}
    ~Answerer() {
      running_ = false;
      thread_.join();
    }

   private:
    std::atomic<bool> running_{true};
    std::thread thread_;
  };

  // The shown windows of the process and their controls' texts, for a
  // failure's message.
  struct Description {
    DWORD process;
    std::wstring text;
  };
  static BOOL CALLBACK DescribeChild(HWND child, LPARAM data) {
    if (IsWindowVisible(child)) reinterpret_cast<Description*>(data)->text += L" <" + TextOf(child) + L">";
    return TRUE;
  }
  static BOOL CALLBACK DescribeWindow(HWND window, LPARAM data) {
    auto* out = reinterpret_cast<Description*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != out->process || !IsWindowVisible(window)) return TRUE;
    out->text += L"[" + TextOf(window) + L"]";
    EnumChildWindows(window, DescribeChild, data);
    out->text += L"\n";
    return TRUE;
  }
  static std::string DescribeWindows(DWORD process) {
    Description out{process};
    EnumWindows(DescribeWindow, reinterpret_cast<LPARAM>(&out));
    return kv::win::Narrow(out.text);
  }

  // Starts the engine (this package's, without options, by default) and
  // walks its wizard to the end.
  // `onPage` sees the shown wizard before each click (a user filling in a page).
  DWORD WalkWizard(const std::wstring& title, std::wstring command = {},
                   const std::function<void(HWND wizard)>& onPage = {}) {
    if (command.empty()) command = L"\"" + (folder_ / "Installer.exe").wstring() + L"\"";
    const Engine engine = StartEngine(command);
    // The engine's own questions are answered Yes as they come up, its
    // error dialogs with OK (and counted).
    std::atomic<bool> walking{true};
    errorsAnswered_ = 0;
    std::thread answering([&] {
      while (walking) {
        // The engine's message boxes carry the wizard's title too.
        HWND wizard = FindWindowW(L"KvForm", title.c_str());
        if (HWND yes = wizard ? FindProcessButton(engine.id, L"&Igen") : nullptr) {
          PostMessageW(yes, BM_CLICK, 0, 0);
        } else if (HWND ok = wizard ? FindProcessButton(engine.id, L"OK") : nullptr) {
          SendMessageTimeoutW(ok, BM_CLICK, 0, 0, SMTO_NORMAL, 15000, nullptr);
          ++errorsAnswered_;
        }
        Sleep(50);
      }
    });
    int finishSeen = 0;
    for (int tick = 0; tick < 400; ++tick) {
      if (WaitForSingleObject(engine.process.Get(), 50) == WAIT_OBJECT_0) break;
      // Only a shown wizard takes clicks: the window exists (hidden) while it
      // is still being created.
      HWND wizard = FindWindowW(nullptr, title.c_str());
      if (!wizard || !IsWindowVisible(wizard) || !IsWindowEnabled(wizard)) continue;
      if (onPage) onPage(wizard);
      // A user clicks once the wizard has done what the last click started:
      // the click is sent and waited for.
      HWND finish = FindButton(wizard, L"Finish");
      HWND next = FindButton(wizard, L"Next");
      HWND button = finish && IsWindowEnabled(finish) ? finish : next && IsWindowEnabled(next) ? next : nullptr;
      // The finish page may give way to the error page at once: the last
      // click waits until the wizard has stayed on its page for a moment.
      finishSeen = button && button == finish ? finishSeen + 1 : 0;
      if (finishSeen > 0 && finishSeen < 5) continue;
      if (button) SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, 15000, nullptr);
    }
    walking = false;
    answering.join();
    return ExitCodeOf(engine, 0, "the wizard did not reach its end");
  }

  std::atomic<int> errorsAnswered_{0};
};

TEST_F(InteractiveRunTest, UserWalkingThroughTheWizardInstallsThePackage) {
  WritePackage();
  fs::create_directories(destination_);
  EXPECT_EQ(WalkWizard(L"Morvel 2025 - Installer Dorvane"), 0u);
  EXPECT_EQ(ReadAll(YearFolder() / "olvass_el.txt"), "Morvel 2025\r\n");
  EXPECT_EQ(ReadAll(YearFolder() / "Sablonok" / "szamla.txt"), std::string(5000, 'x'));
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
  WriteAll(folder_ / "setup.inf", script);
  // The destination does not exist: the user is asked and agrees.
  ASSERT_FALSE(fs::exists(destination_));
  EXPECT_EQ(WalkWizard(L"Morvel 2025 - Installer Dorvane"), 0u);
  EXPECT_EQ(ReadAll(YearFolder() / "olvass_el.txt"), "Morvel 2025\r\n");
  EXPECT_EQ(ReadAll(YearFolder() / "Sablonok" / "szamla.txt"), std::string(5000, 'x'));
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
  WriteAll(folder_ / "setup.inf", script);
  WriteAll(folder_ / "data1.dat", "EC2");

  const std::wstring title = L"Morvel 2025 - Installer Dorvane";
  const Engine engine = StartEngine(L"\"" + (folder_ / "Installer.exe").wstring() + L"\"");
  // A failed check leaves no engine behind.
  struct EndEngine {
    HANDLE process;
    ~EndEngine() { TerminateProcess(process, 99); }
  } end{engine.process.Get()};
  const Answerer answerer(engine.id, {L"OK", L"&Igen"});
  HWND wizard = nullptr;
  for (int tick = 0; tick < 200 && !(wizard && IsWindowVisible(wizard) && IsWindowEnabled(wizard)); ++tick) {
    Sleep(50);
    wizard = FindWindowW(nullptr, title.c_str());
  }
  ASSERT_TRUE(wizard) << "the wizard did not show";
  Settle(wizard);

  // The first page names the year the list holds.
  HWND description = FindShownText(wizard, L"Telepitesi tipus");
  ASSERT_TRUE(description);
  EXPECT_EQ(TextOf(description), L"Telepitesi tipus (2025)");
  // The proxy button's caption fits inside it.
  HWND proxy = FindButton(wizard, L"Proxy-kiszolg\u00E1l\u00F3 be\u00E1ll\u00EDt\u00E1sai (csak szakembereknek!)");
  ASSERT_TRUE(proxy);
  {
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"MS Sans Serif");
    HGDIOBJ previous = SelectObject(dc, font);
    const std::wstring caption = TextOf(proxy);
    SIZE size{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
    SelectObject(dc, previous);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    RECT client{};
    GetClientRect(proxy, &client);
    EXPECT_LE(size.cx + 8, client.right) << "caption " << size.cx << " px, button " << client.right << " px";
  }

  // Next, clicked as a user does; the failures are answered with OK.
  HWND next = FindButton(wizard, L"Next");
  ASSERT_TRUE(next && IsWindowEnabled(next));
  RealClick(next);
  HWND finish = nullptr;
  for (int tick = 0; tick < 400 && !finish; ++tick) {
    Sleep(50);
    finish = FindButton(wizard, L"Finish");
  }
  ASSERT_TRUE(finish) << "the error page did not show:\n" << DescribeWindows(engine.id);
  Settle(wizard);
  HWND back = FindButton(wizard, L"Back");
  ASSERT_TRUE(back);
  EXPECT_FALSE(IsWindowEnabled(back));
  EXPECT_FALSE(IsWindowEnabled(next));
  EXPECT_TRUE(IsWindowEnabled(finish));

  // A click on Back changes nothing: the finish page never shows.
  RealClick(back);
  Settle(wizard);
  EXPECT_FALSE(fs::exists(uninstallLog));
  EXPECT_EQ(FindButton(wizard, L"Finish"), finish);

  RealClick(finish);
  EXPECT_EQ(ExitCodeOf(engine, 15000, "the error page's Finish"), 0u);
  EXPECT_FALSE(fs::exists(uninstallLog));
}

TEST_F(InteractiveRunTest, FinishedRunStartsProgramsUnderAFolderWithABlankQuoted) {
  destination_ = folder_ / "KV TEST";
  WritePackage();
  std::string script = PackageScript();
  script.replace(script.find("[Finish Page]"), 13, "[ReadMe Notes Page]\r\nVisible=1\r\nTitle=Olvass el\r\n[Finish Page]");
  WriteAll(folder_ / "setup.inf", script);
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
  const auto recorded = [](const fs::path& path) { return ReadAll(path); };
  for (int tick = 0; tick < 200 && recorded(destination_ / "velt2025.args.log").empty(); ++tick) Sleep(50);
  EXPECT_EQ(recorded(destination_ / "velt2025.args.log"), "velt2025.exe\tHOTUPDATE\r\n");
  for (int tick = 0; tick < 200 && recorded(destination_ / "firebird" / "installer" / "FirebirdSettings.args.log").empty();
       ++tick)
    Sleep(50);
  EXPECT_EQ(recorded(destination_ / "firebird" / "installer" / "FirebirdSettings.args.log"),
            "FirebirdSettings.exe\tfuncname=install fbver=\"fb40\" prgdestpath=\"" + dest + "\\\"\r\n");
  EXPECT_FALSE(fs::exists(folder_ / "KV.args.log"));
  // The event log names the command line that was started.
  const std::string log = ReadAll(eventLog);
  EXPECT_NE(log.find("Started application on finished installation: \"" + dest + "\\velt2025.exe\" HOTUPDATE\r\n"),
            std::string::npos)
      << log;
}

TEST_F(InteractiveRunTest, UninstallThroughTheEngineCopyRemovesWhatTheInstallationMade) {
  WritePackage();
  // The application's name decides where the engine keeps its script copy.
  std::string script = PackageScript();
  script.replace(script.find("Language=11"), 11, "Language=11\r\nApplication=MorvelUninstallTest");
  WriteAll(folder_ / "setup.inf", script);
  ASSERT_EQ(RunEngine(kBootstrapperArgs), 0u);
  ASSERT_TRUE(fs::exists(YearFolder() / "olvass_el.txt"));

  wchar_t common[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, common, CSIDL_PROGRAM_FILES_COMMON, FALSE));
  const fs::path shared = fs::path(common) / "Brindlecor Shared";
  ASSERT_TRUE(fs::exists(shared / "setup.exe"));
  ASSERT_TRUE(fs::exists(shared / "MorvelUninstallTest" / "setup.inf"));

  const std::wstring command = L"\"" + (shared / "setup.exe").wstring() + L"\" /u /l" +
                               (YearFolder() / "uninstall.log").wstring();
  EXPECT_EQ(WalkWizard(L"Morvel 2025 - Installer Dorvane", command), 0u);
  EXPECT_FALSE(fs::exists(YearFolder() / "olvass_el.txt"));
  EXPECT_FALSE(fs::exists(YearFolder() / "Sablonok" / "szamla.txt"));
}

TEST_F(BootstrapperRoadTest, FileThatCannotBeWrittenFailsTheRun) {
  WritePackage();
  // A folder stands where the file goes.
  fs::create_directories(YearFolder() / "olvass_el.txt");
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 1u);
  const std::string status = ReadAll(YearFolder() / "install.dat");
  EXPECT_NE(status.find("errorKind=otherError\r\ninstallStatus=ERROR\r\nerrorMessage.begin\r\n"), std::string::npos)
      << status;
  // The run went to the error page, not through the Finish page.
  EXPECT_FALSE(fs::exists(YearFolder() / "uninstall.log"));
}

TEST_F(InteractiveRunTest, ArchiveErrorShowsItsDialogAndEndsOnTheErrorPage) {
  WritePackage();
  fs::create_directories(destination_);
  // A folder stands where the archive's first file goes.
  fs::create_directories(YearFolder() / "olvass_el.txt");
  EXPECT_EQ(WalkWizard(L"Morvel 2025 - Installer Dorvane"), 0u);
  EXPECT_GE(errorsAnswered_, 1);  // the archive error's dialog came up and was answered
  // The rest of the archive was never written, and the run is not recorded
  // as an installation: the Finish page never came.
  EXPECT_FALSE(fs::exists(YearFolder() / "Sablonok" / "szamla.txt"));
  EXPECT_FALSE(fs::exists(YearFolder() / "uninstall.log"));
}

TEST_F(BootstrapperRoadTest, DestinationThatCannotBeCreatedFailsTheRun) {
  WritePackage();
  WriteAll(folder_ / "blocker", "a file, not a folder");
  destination_ = folder_ / "blocker" / "dest";
  WriteAll(folder_ / "setup.inf", PackageScript());
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 1u);
}

TEST_F(BootstrapperRoadTest, WebUpdateThatCannotReachItsSiteFailsInsteadOfFindingNothingToDo) {
  std::string script = PackageScript();
  script.replace(script.find("[Install Type Page]\r\n"), 21, "[Install Type Page]\r\nWebUpdateEnabled=1\r\n");
  script.replace(script.find("[Configuration]\r\n"), 17, "[Configuration]\r\nInternetUpdateSite=http://127.0.0.1:9/\r\n");
  WriteAll(folder_ / "setup.inf", script);
  EXPECT_EQ(RunEngine("installDrive=C installMode=wwwupdate skipFinishScreen=true /y2025 /silent"), 1u);
}

// A web update from one of the test site's years: the engine's own folder
// holds no real package, everything comes from the site (download.inf, the
// database server's archive, data1.dat with its size and digest in the
// script). The web update of the Windows system installs into
// <drive>:\\kelvora.win, where the bootstrapper reads install.dat.
class WebUpdateRunTest : public BootstrapperRoadTest {
 protected:
  void SetUp() override {
    BootstrapperRoadTest::SetUp();
    ASSERT_GT(kv::kvlib::testing::TestServer::sitePort(), 0)
        << "no port file in " << kv::kvlib::testing::TestServer::stateFolder();
    fs::remove_all(year_);
  }
  void TearDown() override {
    fs::remove_all(year_);
    BootstrapperRoadTest::TearDown();
  }
  DWORD RunWebUpdate(const std::string& site) {
    std::string script = PackageScript();
    script.replace(script.find("[Install Type Page]\r\n"), 21, "[Install Type Page]\r\nWebUpdateEnabled=1\r\n");
    script.replace(script.find("[Configuration]\r\n"), 17,
                   "[Configuration]\r\nInternetUpdateSite=" + site + "\r\n");
    WriteAll(folder_ / "setup.inf", script);
    WriteAll(folder_ / "data1.dat", "EC2");  // the engine starts only beside a package
    return RunEngine("installDrive=C installMode=wwwupdate skipFinishScreen=true /y2025 /silent");
  }
  static std::string Site(const std::string& path) { return kv::kvlib::testing::TestServer::url(path); }

  const fs::path year_ = fs::path("C:\\KELVORA.WIN") / "2025";
};

TEST_F(WebUpdateRunTest, WebUpdateDownloadsTheYearsScriptAndPackageAndInstallsThem) {
  EXPECT_EQ(RunWebUpdate(Site("/webupdate3/")), 0u);
  EXPECT_EQ(ReadAll(year_ / "olvass_el.txt"), "Morvel 2025 web\r\n");
  EXPECT_EQ(ReadAll(year_ / "Sablonok" / "szamla.txt"), std::string(3000, 'y'));
  // The bootstrapper follows the run through install.dat in the year folder.
  const std::string status = ReadAll(year_ / "install.dat");
  EXPECT_EQ(status.rfind("progressBarMax=", 0), 0u) << status;
  EXPECT_EQ(status.find("ERROR"), std::string::npos) << status;
  // The downloaded package took the place of the one beside the engine.
  EXPECT_EQ(ReadAll(folder_ / "data1.dat").size(), 203u);
}

TEST_F(WebUpdateRunTest, LowerCaseDigestAndAnOlderRequiredEngineByNumberInstall) {
  // The site's script asks for engine 5.9.0.0 (this one is 5.10.0.0, older
  // only as text) and writes the package's digest in lower case.
  EXPECT_EQ(RunWebUpdate(Site("/webupdate5/")), 0u);
  EXPECT_EQ(ReadAll(year_ / "olvass_el.txt"), "Morvel 2025 web\r\n");
  const std::string status = ReadAll(year_ / "install.dat");
  EXPECT_EQ(status.rfind("progressBarMax=", 0), 0u) << status;
  EXPECT_EQ(ReadAll(folder_ / "data1.dat").size(), 203u);
}

TEST_F(WebUpdateRunTest, PackageNameLeavingItsFolderIsRefusedAndTheRunFails) {
  // Component1.PackName=..\\..\\..\\victim: from the temporary folder that is C:\\victim.dat.
  const fs::path victim = "C:\\victim.dat";
  WriteAll(victim, "not the server's");
  const std::size_t asked = kv::kvlib::testing::TestServer::requestsWith("victim").size();
  EXPECT_EQ(RunWebUpdate(Site("/webupdate4/")), 1u);
  EXPECT_EQ(ReadAll(victim), "not the server's");
  EXPECT_FALSE(fs::exists(folder_ / "victim.dat"));
  EXPECT_EQ(kv::kvlib::testing::TestServer::requestsWith("victim").size(), asked);
  EXPECT_FALSE(fs::exists(year_ / "olvass_el.txt"));
  // The error page's text reaches the bootstrapper.
  const std::string status = ReadAll(year_ / "install.dat");
  EXPECT_EQ(status.rfind("errorKind=otherError\r\ninstallStatus=ERROR\r\nerrorMessage.begin\r\n", 0), 0u) << status;
  EXPECT_NE(status.find("\"..\\..\\..\\victim\" csomagn"), std::string::npos) << status;
  fs::remove(victim);
}

TEST_F(WebUpdateRunTest, UnreachableSiteFailsTheRunWithItsErrorInInstallDat) {
  EXPECT_EQ(RunWebUpdate("http://127.0.0.1:9/"), 1u);
  const std::string status = ReadAll(year_ / "install.dat");
  EXPECT_EQ(status.rfind("errorKind=otherError\r\ninstallStatus=ERROR\r\nerrorMessage.begin\r\n", 0), 0u) << status;
  EXPECT_NE(status.find("errorMessage.end\r\n"), std::string::npos) << status;
}

// A string value of HKLM as the engine's 32-bit process sees it, put back
// as it was afterwards.
class MachineValue {
 public:
  MachineValue(std::string key, std::wstring name) : key_(std::move(key)), name_(std::move(name)), saved_(Read()) {}
  ~MachineValue() {
    if (saved_) {
      Set(*saved_);
    } else {
      Delete();
    }
  }
  std::optional<std::wstring> Read() const {
    kv::win::RegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, key_, KEY_QUERY_VALUE) != ERROR_SUCCESS) return std::nullopt;
    wchar_t data[1024] = {};
    DWORD size = sizeof(data) - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key.Get(), name_.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
      return std::nullopt;
    return std::wstring(data);
  }
  void Set(const std::wstring& value) const {
    kv::win::RegKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, key_, KEY_SET_VALUE), ERROR_SUCCESS) << key_;
    RegSetValueExW(key.Get(), name_.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  void Delete() const {
    kv::win::RegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, key_, KEY_SET_VALUE) == ERROR_SUCCESS) RegDeleteValueW(key.Get(), name_.c_str());
  }

 private:
  std::string key_;
  std::wstring name_;
  std::optional<std::wstring> saved_;
};

TEST_F(BootstrapperRoadTest, CopyPageSeeksThe25ServerItselfAndLeavesAnotherServersEntriesAlone) {
  WritePackage();
  // Another server's default instance and its guardian's start at logon.
  const MachineValue instance("SOFTWARE\\Firebird Project\\Firebird Server\\Instances", L"DefaultInstance");
  const MachineValue startUp("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", L"Firebird");
  const std::wstring other = L"D:\\Other Firebird\\";
  instance.Set(other);
  startUp.Set(L"\"D:\\Other Firebird\\bin\\fbguard.exe\" -a");
  // Under both program folders' FireBird folder only an empty leftover: the
  // Install Type page takes it, the 2.5 server's search finds nothing.
  std::vector<fs::path> made;
  for (const char* base : {"C:\\Program Files\\FireBird", "C:\\Program Files (x86)\\FireBird"}) {
    const fs::path folder = fs::path(base) / "Leftover";
    if (fs::exists(base)) {
      ASSERT_FALSE(fs::exists(folder)) << folder;
      made.push_back(folder);
    } else {
      made.push_back(base);
    }
    fs::create_directories(folder);
  }
  const DWORD code = RunEngine(kBootstrapperArgs);
  for (const fs::path& path : made) fs::remove_all(path);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(instance.Read(), std::optional<std::wstring>(other));
  EXPECT_EQ(startUp.Read(), std::optional<std::wstring>(L"\"D:\\Other Firebird\\bin\\fbguard.exe\" -a"));
  EXPECT_EQ(ReadAll(YearFolder() / "olvass_el.txt"), "Morvel 2025\r\n");
}

TEST_F(BootstrapperRoadTest, DebugSwitchIsNotTakenForADrive) {
  WritePackage();
  EXPECT_EQ(RunEngine(std::string(kBootstrapperArgs) + " /debuginfo"), 0u);
  EXPECT_EQ(ReadAll(YearFolder() / "olvass_el.txt"), "Morvel 2025\r\n");
}

TEST_F(BootstrapperRoadTest, CustomModeInstallsTheComponentsTheScriptChecks) {
  WritePackage();
  std::string script = PackageScript();
  const std::string kindPage = "[Install Type Page]\r\nVisible=1\r\n";
  script.replace(script.find(kindPage), kindPage.size(), kindPage + "CustomEnabled=1\r\n");
  WriteAll(folder_ / "setup.inf", script);
  EXPECT_EQ(RunEngine("installDrive=C installMode=custom skipFinishScreen=true /y2025 /silent"), 0u);
  EXPECT_EQ(ReadAll(YearFolder() / "Sablonok" / "szamla.txt"), std::string(5000, 'x'));
}

TEST_F(BootstrapperRoadTest, YearTheListLacksStopsTheRunBeforeCopying) {
  WritePackage();
  EXPECT_EQ(RunEngine("installDrive=C installMode=minimal skipFinishScreen=true /y1999 /silent"), 1u);
  EXPECT_FALSE(fs::exists(YearFolder() / "olvass_el.txt"));
}

TEST_F(BootstrapperRoadTest, DriveSwitchNamingNoDriveInstallsNothing) {
  WritePackage();
  EXPECT_EQ(RunEngine("installMode=minimal skipFinishScreen=true /y2025 /dQ /silent"), 1u);
  EXPECT_FALSE(fs::exists(YearFolder() / "olvass_el.txt"));
}

TEST_F(BootstrapperRoadTest, FirstInstallationGetsItsUninstallShortcutAndRecordsIt) {
  wchar_t common[MAX_PATH] = {}, programs[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, common, CSIDL_PROGRAM_FILES_COMMON, FALSE));
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, programs, CSIDL_PROGRAMS, FALSE));
  // No engine copy in the shared folder yet: the Finish page places it,
  // after the shortcuts were made.
  std::error_code ec;
  fs::remove(fs::path(common) / "Brindlecor Shared" / "setup.exe", ec);
  WritePackage();
  std::string script = PackageScript();
  // The script is in code page 1250; the title's other "%" stays as typed.
  script.replace(script.find("Language=11"), 11,
                 "Language=11\r\nApplication=MorvelShortcutTest\r\n"
                 "UnInstallIconTitle=Elt\xE1vol\xEDt\xE1s - %s (100%)");
  WriteAll(folder_ / "setup.inf", script);
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 0u);

  const fs::path link = fs::path(programs) / L"Elt\u00E1vol\u00EDt\u00E1s - MorvelShortcutTest (100%).lnk";
  EXPECT_TRUE(fs::exists(link));
  const std::string log = ReadAll(YearFolder() / "uninstall.log");
  const std::string recorded = "\\Elt\xE1vol\xEDt\xE1s - MorvelShortcutTest (100%).lnk\r\n";
  const std::size_t line = log.find("Create Icon: ");
  ASSERT_NE(line, std::string::npos) << log;
  EXPECT_EQ(log.substr(log.find("\r\n", line) + 2 - recorded.size(), recorded.size()), recorded) << log;
  fs::remove(link, ec);
}

// An installation on another drive than the script's, with files beside the
// destination's year folder and in the system's shared folders; a second
// installation that shares one of them.
class UninstallEverywhereTest : public InteractiveRunTest {
 protected:
  static fs::path Special(int csidl) {
    wchar_t path[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE);
    return fs::path(path);
  }
  void SetUp() override {
    InteractiveRunTest::SetUp();
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    system_ = Special(CSIDL_SYSTEM) / ("kv-" + name + ".dll");
    common_ = Special(CSIDL_PROGRAM_FILES_COMMON) / ("kv-" + name);
    programs_ = Special(CSIDL_PROGRAM_FILES) / ("kv-" + name);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove(system_, ec);
    fs::remove_all(common_, ec);
    fs::remove_all(programs_, ec);
    InteractiveRunTest::TearDown();
  }
  // The package script of an application: the year folder's two files, and
  // with `everywhere` also files in the destination's root, the system
  // folder and the program-files folder; always the common-files file.
  std::string Script(const std::string& application, const fs::path& destination, bool everywhere) const {
    std::string script = PackageScript();
    script.replace(script.find("Language=11"), 11, "Language=11\r\nApplication=" + application);
    script.replace(script.find(destination_.string()), destination_.string().size(), destination.string());
    std::string files =
        "File3.CompID=1\r\nFile3.SourceFile=shared.dll\r\nFile3.TargetFile=" + (common_ / "shared.dll").string() + "\r\n";
    if (everywhere) {
      files +=
          "File4.CompID=1\r\nFile4.SourceFile=velt2025.exe\r\nFile4.TargetFile=$DefaultDestination$\\velt2025.exe\r\n"
          "File5.CompID=1\r\nFile5.SourceFile=kvsys.dll\r\nFile5.TargetFile=" + system_.string() + "\r\n"
          "File6.CompID=1\r\nFile6.SourceFile=prog.dat\r\nFile6.TargetFile=" + (programs_ / "Data" / "prog.dat").string() + "\r\n";
    }
    script.replace(script.find("[Files]\r\nCount=2\r\n"), 18,
                   "[Files]\r\nCount=" + std::string(everywhere ? "6" : "3") + "\r\n" + files);
    return script;
  }
  void WritePackageFor(const std::string& application, const fs::path& destination, bool everywhere) {
    WriteAll(folder_ / "setup.inf", Script(application, destination, everywhere));
    kv::testkit::ArchiveWriter archive((folder_ / "data1.dat").string());
    const int32_t time = kv::testkit::ArchiveWriter::DosTime(2025, 1, 2, 3, 4, 6);
    archive.AddFile("olvass_el.txt", "Morvel 2025\r\n", time);
    archive.AddFile("Sablonok\\szamla.txt", std::string(5000, 'x'), time);
    archive.AddFile("velt2025.exe", "not a program", time);
    archive.AddFile("kvsys.dll", "system", time);
    archive.AddFile("shared.dll", "shared", time);
    archive.AddFile("prog.dat", "program data", time);
    archive.Finish();
  }
  // The paths a log records: files and shortcuts, and folders made.
  static std::string Lower(const fs::path& path) {
    std::string text = path.string();
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }
  static bool Recorded(const std::vector<fs::path>& paths, const fs::path& path) {
    return std::any_of(paths.begin(), paths.end(), [&](const fs::path& p) { return Lower(p) == Lower(path); });
  }
  static void RecordedPaths(const std::string& log, std::vector<fs::path>& files, std::vector<fs::path>& folders) {
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      for (const char* prefix : {"Copy File: ", "Create Icon: "}) {
        if (line.rfind(prefix, 0) == 0) files.push_back(fs::path(line.substr(std::strlen(prefix))));
      }
      if (line.rfind("Make Dir: ", 0) == 0) folders.push_back(fs::path(line.substr(10)));
    }
  }
  // Uninstalls through the engine copy in the shared folder with the
  // command line of the uninstall entry.
  DWORD Uninstall(const fs::path& log) {
    const fs::path shared = Special(CSIDL_PROGRAM_FILES_COMMON) / "Brindlecor Shared" / "setup.exe";
    return WalkWizard(L"Morvel 2025 - Installer Dorvane",
                      L"\"" + shared.wstring() + L"\" /u /l\"" + log.wstring() + L"\"");
  }

  fs::path system_, common_, programs_;
};

// A shown window of the process other than `except` that holds an edit box.
struct DialogWithEdit {
  DWORD process;
  HWND except;
  HWND found = nullptr;
  HWND edit = nullptr;
};
BOOL CALLBACK FindEditChild(HWND child, LPARAM data) {
  wchar_t cls[16] = {};
  GetClassNameW(child, cls, 16);
  if (std::wstring(cls) != L"Edit" || !IsWindowVisible(child)) return TRUE;
  *reinterpret_cast<HWND*>(data) = child;
  return FALSE;
}
BOOL CALLBACK FindDialogWithEdit(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<DialogWithEdit*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != search->process || window == search->except || !IsWindowVisible(window)) return TRUE;
  HWND edit = nullptr;
  EnumChildWindows(window, FindEditChild, reinterpret_cast<LPARAM>(&edit));
  if (!edit) return TRUE;
  search->found = window;
  search->edit = edit;
  return FALSE;
}

TEST_F(UninstallEverywhereTest, InstallationIntoAFolderChosenOnTheDestinationPageIsRemovedWhole) {
  std::string script = Script("MorvelChosenTest", destination_, false);
  // The destination dialog's OK is named apart from the message boxes' OK.
  script += "[Destination Dialog]\r\nOKButton=Rendben\r\n";
  WritePackageFor("MorvelChosenTest", destination_, false);
  WriteAll(folder_ / "setup.inf", script);
  const fs::path chosen = folder_ / "Sajat mappa";
  bool typed = false;
  ASSERT_EQ(WalkWizard(L"Morvel 2025 - Installer Dorvane", {},
                       [&](HWND wizard) {
                         // The user presses Change, types another folder than the script's and
                         // confirms it.
                         HWND change = FindButton(wizard, L"Change");
                         if (typed || !change || !IsWindowVisible(change)) return;
                         DWORD process = 0;
                         GetWindowThreadProcessId(wizard, &process);
                         PostMessageW(change, BM_CLICK, 0, 0);
                         for (int tick = 0; tick < 100 && !typed; ++tick) {
                           Sleep(50);
                           DialogWithEdit dialog{process, wizard};
                           EnumWindows(FindDialogWithEdit, reinterpret_cast<LPARAM>(&dialog));
                           HWND ok = dialog.found ? FindButton(dialog.found, L"Rendben") : nullptr;
                           if (!ok) continue;
                           SendMessageW(dialog.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(chosen.wstring().c_str()));
                           SendMessageTimeoutW(ok, BM_CLICK, 0, 0, SMTO_NORMAL, 15000, nullptr);
                           typed = true;
                         }
                       }),
            0u);
  ASSERT_TRUE(typed);
  const fs::path log = chosen / "2025" / "uninstall.log";
  ASSERT_TRUE(fs::exists(chosen / "2025" / "olvass_el.txt"));
  std::vector<fs::path> files, folders;
  RecordedPaths(ReadAll(log), files, folders);
  ASSERT_TRUE(Recorded(files, chosen / "2025" / "Sablonok" / "szamla.txt"));

  EXPECT_EQ(Uninstall(log), 0u);
  for (const fs::path& file : files) EXPECT_FALSE(fs::exists(file)) << file;
  for (const fs::path& made : folders) EXPECT_FALSE(fs::exists(made)) << made;
  EXPECT_FALSE(fs::exists(log));
  EXPECT_FALSE(fs::exists(common_ / "shared.dll"));
}

TEST_F(UninstallEverywhereTest, InstallationOnAnotherDriveIsRemovedWholeButASharedFileStays) {
  // The second installation, on the script's drive, shares the file in the
  // common-files folder.
  const fs::path second = folder_ / "second";
  WritePackageFor("MorvelSecondTest", second, false);
  ASSERT_EQ(RunEngine(kBootstrapperArgs), 0u);
  const fs::path secondLog = second / "2025" / "uninstall.log";
  ASSERT_TRUE(fs::exists(secondLog));

  // The installation on D:, while the script's Path is on C:.
  ASSERT_EQ(destination_.string().substr(0, 2), "C:");
  const fs::path onD = "D" + destination_.string().substr(1);
  WritePackageFor("MorvelDriveTest", destination_, true);
  ASSERT_EQ(RunEngine(std::string(kBootstrapperArgs).replace(0, 14, "installDrive=D")), 0u);
  const fs::path log = onD / "2025" / "uninstall.log";
  const std::string recorded = ReadAll(log);
  std::vector<fs::path> files, folders;
  RecordedPaths(recorded, files, folders);
  for (const fs::path& expected : {onD / "velt2025.exe", onD / "2025" / "olvass_el.txt", system_,
                                   common_ / "shared.dll", programs_ / "Data" / "prog.dat"}) {
    EXPECT_TRUE(Recorded(files, expected)) << expected << "\n" << recorded;
    EXPECT_TRUE(fs::exists(expected)) << expected;
  }
  // The status file belongs to the bootstrapper, not to the installation.
  fs::remove(onD / "2025" / "install.dat");

  EXPECT_EQ(Uninstall(log), 0u);
  for (const fs::path& file : files) {
    if (Lower(file) == Lower(common_ / "shared.dll")) continue;
    EXPECT_FALSE(fs::exists(file)) << file;
  }
  for (const fs::path& made : folders) {
    if (Lower(made) == Lower(common_)) continue;
    EXPECT_FALSE(fs::exists(made)) << made;
  }
  EXPECT_FALSE(fs::exists(log));
  EXPECT_FALSE(fs::exists(onD / "velt2025.exe"));
  EXPECT_FALSE(fs::exists(programs_ / "Data"));
  // Still recorded by the second installation's log.
  EXPECT_EQ(ReadAll(common_ / "shared.dll"), "shared");

  EXPECT_EQ(Uninstall(secondLog), 0u);
  EXPECT_FALSE(fs::exists(common_ / "shared.dll"));
  EXPECT_FALSE(fs::exists(second / "2025" / "olvass_el.txt"));
  std::error_code ec;
  fs::remove_all(onD, ec);
}

}  // namespace
