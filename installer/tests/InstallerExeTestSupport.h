// The fixtures of the Installer.exe end-to-end runs: the real engine copied
// into a package folder beside its setup.inf, started as the bootstrapper
// starts it (or walked through by a user at the wizard, or updating from the
// local web-update site), judged by its exit code and the files it leaves.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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
#include "ScratchFolder.h"
#include "StartedProgram.h"
#include "TestFiles.h"
#include "TestServer.h"
#include "TextEncoding.h"
#include "UserInput.h"
#include "WaitUntil.h"
#include "Win32Handles.h"
#include "Win32Text.h"

namespace installer_exe {

namespace fs = std::filesystem;
using kv::testkit::ReadBytes;
using kv::testkit::WriteBytes;

// A path in the file system's upper case (accented letters too).
inline std::wstring Upper(const fs::path& path) {
  std::wstring text = path.wstring();
  CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

inline fs::path ThisProgramFolder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(path).parent_path();
}

// The key of an application's uninstall entry (32-bit view).
inline std::wstring EntryKey(const std::string& application) {
  return L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + kv::win::Widen(application);
}

inline bool KeyExists(HKEY root, const std::wstring& key) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}
// An entry an earlier, broken run may have left: an existing key is not
// recorded as created.
inline void ForgetEntry(const std::string& application) {
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, EntryKey(application).c_str());
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, EntryKey(application).c_str());
}

// The entries earlier tests left whose installations went with their
// scratch folders: a log that is not found counts as one that may still
// record anything, and would keep what every later uninstall removes.
inline void ForgetEntriesOfGoneInstallations() {
  const std::wstring prefix = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
  HKEY entries = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, prefix.c_str(), 0, KEY_READ, &entries) != ERROR_SUCCESS) return;
  std::vector<std::wstring> gone;
  wchar_t name[256];
  for (DWORD i = 0;; ++i) {
    DWORD length = 256;
    if (RegEnumKeyExW(entries, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    wchar_t command[2048] = {};
    DWORD size = sizeof command;
    if (RegGetValueW(entries, name, L"UninstallString", RRF_RT_REG_SZ, nullptr, command, &size) != ERROR_SUCCESS)
      continue;
    const std::wstring text = command;
    const std::size_t at = text.find(L"/l\"");
    if (text.find(L"Brindlecor Shared") == std::wstring::npos || at == std::wstring::npos) continue;
    const std::wstring log = text.substr(at + 3, text.find(L'"', at + 3) - at - 3);
    if (GetFileAttributesW(log.c_str()) == INVALID_FILE_ATTRIBUTES) gone.push_back(name);
  }
  RegCloseKey(entries);
  for (const auto& entry : gone) {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, (prefix + L"\\" + entry).c_str());
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, (prefix + L"\\" + entry).c_str());
  }
}

// The uninstall command of an application's entry; empty when there is none.
inline std::wstring UninstallCommand(const std::string& application) {
  wchar_t command[1024] = {};
  DWORD size = sizeof command;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, EntryKey(application).c_str(), L"UninstallString", RRF_RT_REG_SZ, nullptr,
                   command, &size) != ERROR_SUCCESS)
    return {};
  return command;
}



// A package folder with the engine in it; removed afterwards.
class InstallerExeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = scratch_.Path();
    fs::copy_file(ThisProgramFolder().parent_path() / "Installer.exe", folder_ / "Installer.exe");
    destination_ = folder_ / "dest";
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
  // Only a shown wizard takes clicks: the window exists (hidden) while it is
  // still being created.
  static bool TakesClicks(HWND wizard) { return wizard && IsWindowVisible(wizard) && IsWindowEnabled(wizard); }
  // The wizard of `title` once it takes clicks; null when it never does.
  static HWND ShownWizard(const std::wstring& title) {
    HWND wizard = nullptr;
    kv::testkit::WaitUntil([&] {
      wizard = FindWindowW(nullptr, title.c_str());
      return TakesClicks(wizard);
    });
    return TakesClicks(wizard) ? wizard : nullptr;
  }

  using Engine = kv::testkit::StartedProgram;
  // Ends the engine when the test leaves, also after a failed check.
  struct EndsWithTheTest {
    HANDLE process;
    ~EndsWithTheTest() { TerminateProcess(process, 99); }
  };
  Engine StartEngine(std::wstring command) {
    Engine engine = kv::testkit::StartProgram(std::move(command), folder_.wstring());
    EXPECT_TRUE(engine.process);
    return engine;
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
    // The last uninstall of the machine leaves the shared engine copy to a
    // copy of itself in the temporary folder, which goes once it has done.
    kv::testkit::WaitUntil([] {
      wchar_t temp[MAX_PATH];
      GetTempPathW(MAX_PATH, temp);
      WIN32_FIND_DATAW found;
      const kv::win::UniqueFindHandle search(
          FindFirstFileW((std::wstring(temp) + L"kv-remove-shared-*.exe").c_str(), &found));
      return !search.Valid();
    });
    return code;
  }

  // Starts the engine and waits; a run that shows a window nobody answers
  // fails the test instead of hanging it.
  DWORD RunEngine(const std::string& arguments) {
    const Engine engine =
        StartEngine(L"\"" + (folder_ / "Installer.exe").wstring() + L"\" " + kv::win::Widen(arguments));
    return ExitCodeOf(engine, 30000, arguments);
  }

  // The event log of the engine's runs (TEMP), which a run starts afresh.
  static fs::path EventLog() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return fs::path(temp) / "kelvora-installer.log";
  }

  static constexpr const char* kBootstrapperArgs =
      "installDrive=C acceptEULA=true installMode=minimal createShortCut_Morvel=true "
      "skipFinishScreen=true /y2025 /silent";

  kv::testkit::ScratchFolder scratch_{"kv-engine"};
  fs::path folder_;
  fs::path destination_;
};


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
    WriteBytes(folder_ / "setup.inf", PackageScript());
    kv::testkit::ArchiveWriter archive((folder_ / "data1.dat").string());
    const int32_t time = kv::testkit::ArchiveWriter::DosTime(2025, 1, 2, 3, 4, 6);
    archive.AddFile("olvass_el.txt", "Morvel 2025\r\n", time);
    archive.AddFile("Sablonok\\szamla.txt", std::string(5000, 'x'), time);
    archive.Finish();
  }
  fs::path YearFolder() const { return destination_ / "2025"; }
  // The shared folder of the engine copy that uninstalls.
  static fs::path SharedFolder() {
    wchar_t common[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, common, CSIDL_PROGRAM_FILES_COMMON, FALSE);
    return fs::path(common) / "Brindlecor Shared";
  }
  // Installs the package unattended under the application's name (which
  // decides where the engine keeps its script copy).
  void InstallAs(const std::string& application) {
    WritePackage();
    std::string script = PackageScript();
    script.replace(script.find("Language=11"), 11, "Language=11\r\nApplication=" + application);
    WriteBytes(folder_ / "setup.inf", script);
    ASSERT_EQ(RunEngine(kBootstrapperArgs), 0u);
  }
};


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
    HWND except = nullptr;
    HWND found = nullptr;
  };
  static BOOL CALLBACK MatchDialog(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<DialogSearch*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != search->process || window == search->except || !IsWindowVisible(window)) return TRUE;
    search->found = FindButton(window, *search->caption);
    return search->found ? FALSE : TRUE;
  }
  // A button of a shown window of the process (other than `except`).
  static HWND FindProcessButton(DWORD process, const std::wstring& caption, HWND except = nullptr) {
    DialogSearch search{process, &caption, except};
    EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  static std::wstring TextOf(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
  }
  static std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
  }
  // A window in a failure's words: its class, text and state.
  static std::string Describe(HWND window) {
    if (!window) return "no window";
    return kv::win::Narrow(ClassOf(window) + L" <" + TextOf(window) + L">") +
           (IsWindowVisible(window) ? " shown" : " hidden") + (IsWindowEnabled(window) ? "" : " disabled");
  }

  // A user's click: the mouse goes to the middle of the control and its left
  // button goes down and up there, through the system's input queue. A
  // disabled control does not take it.
  static void RealClick(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    if (!kv::testkit::ClickOnShown(control, centre))
      ADD_FAILURE() << "another window lies over the control to click: " << Describe(WindowFromPoint(centre));
  }
  // A handshake with the wizard's window thread through its input queue,
  // for a test that must know the input and the messages given before have
  // been handled (an effect that does not come, too): the mouse goes down on
  // an enabled button, which takes the capture only once the thread has got
  // that far (posted messages come before input), and is dragged off the
  // button and let go there, which presses nothing.
  static bool HandledUpTo(HWND button) {
    const DWORD thread = GetWindowThreadProcessId(button, nullptr);
    RECT r{};
    GetWindowRect(button, &r);
    const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    if (!kv::testkit::ComesToFrontAt(button, centre)) return false;
    kv::testkit::LeftButtonOnScreen(centre, true);
    const bool pressed = kv::testkit::WaitUntil([&] { return kv::testkit::CaptureOf(thread) == button; });
    kv::testkit::LeftButtonOnScreen({r.left - 40, r.bottom + 40}, false);
    return pressed && kv::testkit::WaitUntil([&] { return kv::testkit::CaptureOf(thread) == nullptr; });
  }
  // The same for what was posted to the wizard's thread only (its own
  // requests, a click sent as a message): a mark posted to the button after
  // them, its pushed look, shows once the thread has come to it, and is
  // taken back at once.
  static bool PostedHandled(HWND button) {
    PostMessageW(button, BM_SETSTATE, TRUE, 0);
    const bool reached = kv::testkit::WaitUntil([&] {
      DWORD_PTR state = 0;
      return !IsWindow(button) ||
             (SendMessageTimeoutW(button, BM_GETSTATE, 0, 0, SMTO_NORMAL, 5000, &state) && (state & BST_PUSHED));
    });
    SendMessageTimeoutW(button, BM_SETSTATE, FALSE, 0, SMTO_NORMAL, 5000, nullptr);
    return reached && IsWindow(button);
  }
  // A real click on the window's close box, handled: the box is tracked
  // while the button is down (the capture), and the close that follows its
  // release runs at once; a message sent afterwards is answered when the
  // close handling is done or waits in a dialog of its own.
  static bool CloseBoxClicked(HWND window, POINT box) {
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    if (!kv::testkit::ComesToFrontAt(window, box)) return false;
    kv::testkit::LeftButtonOnScreen(box, true);
    const bool tracked = kv::testkit::WaitUntil([&] { return kv::testkit::CaptureOf(thread) == window; });
    kv::testkit::LeftButtonOnScreen(box, false);
    if (!tracked || !kv::testkit::WaitUntil([&] { return kv::testkit::CaptureOf(thread) == nullptr; })) return false;
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, nullptr);
    return true;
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
  // The texts of the wizard's shown controls: a page change changes them.
  static std::wstring ShownPageTexts(HWND wizard) {
    Description out{0, {}};
    EnumChildWindows(wizard, DescribeChild, reinterpret_cast<LPARAM>(&out));
    return out.text;
  }
  static std::string DescribeWindows(DWORD process) {
    Description out{process, {}};
    EnumWindows(DescribeWindow, reinterpret_cast<LPARAM>(&out));
    return kv::win::Narrow(out.text);
  }

  // Starts the engine (this package's, without options, by default) and
  // walks its wizard to the end.
  // `onPage` sees the shown wizard before each click (a user filling in a page).
  DWORD WalkWizard(const std::wstring& title, std::wstring command = {},
                   const std::function<void(HWND wizard)>& onPage = {}) {
    if (command.empty()) command = L"\"" + (folder_ / "Installer.exe").wstring() + L"\"";
    return WalkStartedWizard(StartEngine(command), title, onPage);
  }
  // The same for an engine another one started: the process of the wizard
  // of `title` that shows up, other than `except`.
  DWORD WalkNextWizard(const std::wstring& title, DWORD except) {
    Engine engine;
    kv::testkit::WaitUntil([&] {
      HWND wizard = FindWindowW(nullptr, title.c_str());
      DWORD process = 0;
      if (wizard) GetWindowThreadProcessId(wizard, &process);
      if (!wizard || process == except) return false;
      engine.process.Reset(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, process));
      engine.id = process;
      return engine.process.Valid();
    });
    if (!engine.process.Valid()) {
      ADD_FAILURE() << "no further engine showed its wizard";
      return 99;
    }
    return WalkStartedWizard(std::move(engine), title, {});
  }
  DWORD WalkStartedWizard(const Engine& engine, const std::wstring& title,
                          const std::function<void(HWND wizard)>& onPage) {
    // The engine's own questions are answered Yes as they come up, its
    // error dialogs with OK (and counted).
    std::atomic<bool> walking{true};
    errorsAnswered_ = 0;
    dialogsAnswered_.clear();
    std::thread answering([&] {
      HWND lastBox = nullptr;
      while (walking) {
        // The engine's message boxes carry the wizard's title too.
        HWND wizard = FindWindowW(L"KvForm", title.c_str());
        HWND first = wizard && !answerFirst_.empty() ? FindProcessButton(engine.id, answerFirst_, wizard) : nullptr;
        if (first) {
          SendMessageTimeoutW(first, BM_CLICK, 0, 0, SMTO_NORMAL, 15000, nullptr);
          ++firstAnswered_;
        } else if (HWND yes = wizard ? FindProcessButton(engine.id, L"&Igen") : nullptr) {
          PostMessageW(yes, BM_CLICK, 0, 0);
        } else if (HWND ok = wizard ? FindProcessButton(engine.id, L"OK") : nullptr) {
          // Each box counts once, however many clicks it takes.
          const HWND box = GetAncestor(ok, GA_ROOT);
          const bool newBox = box != lastBox;
          if (newBox) dialogsAnswered_.push_back(DescribeWindows(engine.id));
          lastBox = box;
          if (realClicks_) {
            // A user's click, and another one if the box still shows (it may
            // have settled its place on the screen after the first).
            RealClick(ok);
            kv::testkit::WaitUntil([&] { return !IsWindow(ok) || !IsWindowVisible(ok); }, std::chrono::seconds(2));
          } else {
            SendMessageTimeoutW(ok, BM_CLICK, 0, 0, SMTO_NORMAL, 15000, nullptr);
          }
          if (newBox) ++errorsAnswered_;
        }
        Sleep(50);
      }
    });
    // The limit only ends a walk that hangs.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < end) {
      if (WaitForSingleObject(engine.process.Get(), 50) == WAIT_OBJECT_0) break;
      HWND wizard = FindWindowW(nullptr, title.c_str());
      if (!TakesClicks(wizard)) continue;
      if (onPage) {
        onPage(wizard);
        // What the user did on the page may still hold the wizard (a dialog).
        if (!TakesClicks(wizard)) continue;
      }
      // A user clicks once the wizard has done what the last click started:
      // the click is sent and waited for.
      HWND finish = FindButton(wizard, L"Finish");
      HWND next = FindButton(wizard, L"Next");
      HWND button = finish && IsWindowEnabled(finish) ? finish : next && IsWindowEnabled(next) ? next : nullptr;
      // The finish page may give way to the error page at once: the last
      // click comes once the wizard has handled all that was pending, and
      // only while it still shows the page it was meant for.
      if (button && button == finish) {
        // The Finish button can show before the rest of its page: the page's
        // callback looks again once the wizard has handled all that was
        // pending, so it never misses the page the click then ends.
        if (!PostedHandled(finish)) continue;
        if (onPage) {
          onPage(wizard);
          if (!TakesClicks(wizard) || !IsWindowEnabled(finish)) continue;
        }
        const std::wstring page = ShownPageTexts(wizard);
        if (!PostedHandled(finish) || ShownPageTexts(wizard) != page || !TakesClicks(wizard) ||
            !IsWindowEnabled(finish))
          continue;
      }
      if (button) SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, 15000, nullptr);
    }
    walking = false;
    answering.join();
    return ExitCodeOf(engine, 0, "the wizard did not reach its end");
  }

  std::atomic<int> errorsAnswered_{0};
  // What the boxes answered with OK showed (their windows' texts), and
  // whether they are answered by a click of the mouse instead of a message.
  std::vector<std::string> dialogsAnswered_;
  bool realClicks_ = false;
  // A button the user presses, where a dialog offers it, before Yes or OK
  // (the disk prompt's Cancel); how often it was pressed.
  std::wstring answerFirst_;
  std::atomic<int> firstAnswered_{0};

  // The middle of the window's close box, found as the window itself answers
  // where a point lies; none when the window has no close box.
  static std::optional<POINT> CloseBoxPoint(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    for (int y = r.top + 1; y < r.top + 40; ++y) {
      int first = -1, last = -1;
      for (int x = r.right - 1; x > r.right - 120; --x) {
        DWORD_PTR hit = 0;
        SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_NORMAL, 5000, &hit);
        if (hit == HTCLOSE) {
          if (last < 0) last = x;
          first = x;
        } else if (last >= 0) {
          break;
        }
      }
      if (last >= 0) return POINT{(first + last) / 2, y + 6};
    }
    return std::nullopt;
  }
  // Whether a shown edit box of the wizard (the error page's memo) holds
  // `part`. Another process's edit text is read by asking the box itself.
  struct EditSearch {
    const std::wstring* part;
    bool found = false;
  };
  static BOOL CALLBACK MatchEdit(HWND child, LPARAM data) {
    auto* search = reinterpret_cast<EditSearch*>(data);
    wchar_t cls[16] = {};
    GetClassNameW(child, cls, 16);
    if (std::wstring(cls) != L"Edit" || !IsWindowVisible(child)) return TRUE;
    wchar_t text[2048] = {};
    SendMessageTimeoutW(child, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, nullptr);
    search->found = std::wstring(text).find(*search->part) != std::wstring::npos;
    return search->found ? FALSE : TRUE;
  }
  static BOOL CALLBACK DescribeEdit(HWND child, LPARAM data) {
    wchar_t cls[16] = {};
    GetClassNameW(child, cls, 16);
    if (std::wstring(cls) != L"Edit") return TRUE;
    wchar_t text[2048] = {};
    SendMessageTimeoutW(child, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, nullptr);
    *reinterpret_cast<std::wstring*>(data) += (IsWindowVisible(child) ? L"shown <" : L"hidden <") + std::wstring(text) + L">\n";
    return TRUE;
  }
  static std::string DescribeEdits(HWND wizard) {
    std::wstring out;
    EnumChildWindows(wizard, DescribeEdit, reinterpret_cast<LPARAM>(&out));
    return kv::win::Narrow(out);
  }
  static bool EditShows(HWND wizard, const std::wstring& part) {
    EditSearch search{&part};
    EnumChildWindows(wizard, MatchEdit, reinterpret_cast<LPARAM>(&search));
    return search.found;
  }
};


// A web update from one of the test site's years: the engine's own folder
// holds no real package, everything comes from the site (download.inf, the
// database server's archive, data1.dat with its size and digest in the
// script). The web update of the Windows system installs into
// <drive>:\\kelvora.win, where the bootstrapper reads install.dat.
class WebUpdateRunTest : public BootstrapperRoadTest {
 protected:
  void SetUp() override {
    BootstrapperRoadTest::SetUp();
    ASSERT_GT(kv::testkit::TestServer::sitePort(), 0)
        << "no port file in " << kv::testkit::TestServer::stateFolder();
    fs::remove_all(year_);
  }
  void TearDown() override {
    fs::remove_all(year_);
    BootstrapperRoadTest::TearDown();
  }
  // `extra`: sections added to the package's script.
  DWORD RunWebUpdate(const std::string& site, const std::string& extra = {}) {
    std::string script = PackageScript() + extra;
    script.replace(script.find("[Install Type Page]\r\n"), 21, "[Install Type Page]\r\nWebUpdateEnabled=1\r\n");
    script.replace(script.find("[Configuration]\r\n"), 17,
                   "[Configuration]\r\nInternetUpdateSite=" + site + "\r\n");
    WriteBytes(folder_ / "setup.inf", script);
    WriteBytes(folder_ / "data1.dat", "EC2");  // the engine starts only beside a package
    return RunEngine("installDrive=C installMode=wwwupdate skipFinishScreen=true /y2025 /silent");
  }
  static std::string Site(const std::string& path) { return kv::testkit::TestServer::url(path); }

  const fs::path year_ = fs::path("C:\\KELVORA.WIN") / "2025";
};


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
    ForgetEntriesOfGoneInstallations();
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
    // The engine reads its script in code page 1250.
    const std::string ansi = kv::text::Utf8ToCp1250(kv::win::Narrow(destination.wstring()));
    script.replace(script.find(destination_.string()), destination_.string().size(), ansi);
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
    WriteBytes(folder_ / "setup.inf", Script(application, destination, everywhere));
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
  // A package of the script's three files and the COM registration batch,
  // which starts `program` (a held stub, an outside program that waits).
  void WritePackageStartingFromItsComBatch(std::string script, const fs::path& program) {
    script.replace(script.find("[Files]\r\nCount=3\r\n"), 18,
                   "[Files]\r\nCount=4\r\nFile4.CompID=1\r\nFile4.SourceFile=register_com_servers.bat\r\n"
                   "File4.TargetFile=$DefaultDestination$\\2025\\register_com_servers.bat\r\n");
    WriteBytes(folder_ / "setup.inf", script);
    kv::testkit::ArchiveWriter archive((folder_ / "data1.dat").string());
    const int32_t time = kv::testkit::ArchiveWriter::DosTime(2025, 1, 2, 3, 4, 6);
    archive.AddFile("olvass_el.txt", "Morvel 2025\r\n", time);
    archive.AddFile("Sablonok\\szamla.txt", std::string(5000, 'x'), time);
    archive.AddFile("shared.dll", "shared", time);
    archive.AddFile("register_com_servers.bat", "@\"" + program.string() + "\"\r\n", time);
    archive.Finish();
  }
  // The application's package (its script's three files) split into volumes
  // of 600 bytes, the last one needed only at the end of the unpacking; the
  // volumes' paths in order.
  std::vector<std::string> WriteSplitPackageFor(const std::string& application) {
    WriteBytes(folder_ / "setup.inf", Script(application, destination_, false));
    kv::testkit::ArchiveOptions split;
    split.volumeSize = 600;
    kv::testkit::ArchiveWriter archive((folder_ / "data1.dat").string(), split);
    const int32_t time = kv::testkit::ArchiveWriter::DosTime(2025, 1, 2, 3, 4, 6);
    archive.AddFile("olvass_el.txt", "Morvel 2025\r\n", time);
    archive.AddFile("Sablonok\\szamla.txt", std::string(1500, 'x'), time,
                    kv::testkit::FileOptions{kv::testkit::BlockKind::Stored, 300});
    archive.AddFile("shared.dll", "shared", time);
    return archive.Finish();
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
      // The log is in code page 1250.
      auto path = [&](std::size_t from) { return fs::path(kv::win::Widen(kv::text::Cp1250ToUtf8(line.substr(from)))); };
      for (const char* prefix : {"Copy File: ", "Create Icon: "}) {
        if (line.rfind(prefix, 0) == 0) files.push_back(path(std::strlen(prefix)));
      }
      if (line.rfind("Make Dir: ", 0) == 0) folders.push_back(path(10));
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


}  // namespace installer_exe
