// The engine's system helpers against the real Windows API (run under Wine).
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "DriveInfo.h"
#include "FileVersionRecord.h"
#include "OSVersion.h"
#include "ScratchFolder.h"
#include "SystemWinTestSupport.h"
#include "Win32Text.h"
#include "w32Utils.h"

namespace kv::installer {
namespace {

// The suite fills the folder globals from the system once. Beside builds paths in ProgramDir,
// where the helper programs kv_exit_child.exe and kv_version_fixture.exe are expected.
class SystemHelpers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitFolderGlobals(); }
  static std::string Beside(const char* name) { return ProgramDir() + name; }
};

TEST_F(SystemHelpers, FolderVariablesNameExistingFoldersWithATrailingBackslash) {
  for (const std::string* dir : {&WindowsDir(), &SystemDir(), &TempDir(), &ProgramDir()}) {
    ASSERT_FALSE(dir->empty());
    EXPECT_EQ(dir->back(), '\\') << *dir;
    EXPECT_NE(GetFileAttributesW(win::Widen(*dir).c_str()), INVALID_FILE_ATTRIBUTES) << *dir;
  }
  // A missing file gives INVALID_FILE_ATTRIBUTES, which has the directory bit set, so this check
  // also fails when the child program is absent.
  EXPECT_EQ(GetFileAttributesW(win::Widen(Beside("kv_exit_child.exe")).c_str()) &
                FILE_ATTRIBUTE_DIRECTORY,
            0u);
}

TEST_F(SystemHelpers, ProcessParametersStartWithTheProgramPath) {
  const std::vector<std::string> params = ProcessParams();
  ASSERT_FALSE(params.empty());
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  EXPECT_EQ(params[0], win::Narrow(self));
  // rfind at position 0 equal to 0 means the program path begins with ProgramDir.
  EXPECT_EQ(params[0].rfind(ProgramDir(), 0), 0u);
}

TEST_F(SystemHelpers, RunAndWaitReturnsTheExitCode) {
  // 259 is the "still active" value: the wait must end on the process itself.
  for (int code : {0, 1, 7, 259, 3010, 32767}) {
    // The code travels to the child as text. 3010 and 32767 show the result is not cut to one
    // byte.
    EXPECT_EQ(RunAndWait(Beside("kv_exit_child.exe"), std::to_string(code)), code) << code;
  }
}

TEST_F(SystemHelpers, RunAndWaitGivesMinusOneWhenNothingCanBeStarted) {
  // Both a missing program and an empty path give −1 instead of waiting.
  EXPECT_EQ(RunAndWait(Beside("no_such_program.exe"), "/silent"), -1);
  EXPECT_EQ(RunAndWait("", ""), -1);
}

// A message-only window that lets the child go when it receives WM_APP.
LRESULT CALLBACK ReleaseChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // lParam carries the event handle; setting it releases the child waiting on the named event.
  if (msg == WM_APP) {
    SetEvent(reinterpret_cast<HANDLE>(lParam));
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class PumpingWindow {
 public:
  PumpingWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &ReleaseChildProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KvRunAndWaitTest";
    RegisterClassW(&wc);
    // An HWND_MESSAGE parent makes a message-only window. It gets only messages sent or posted to
    // it, which is all the test needs.
    hwnd_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            wc.hInstance, nullptr);
  }
  ~PumpingWindow() { DestroyWindow(hwnd_); }
  HWND Get() const { return hwnd_; }

 private:
  HWND hwnd_ = nullptr;
};

TEST_F(SystemHelpers, RunAndWaitHandlesWindowMessagesWhileTheProgramRuns) {
  // The process id in the event name keeps concurrent test runs from sharing events. Both events
  // are manual-reset and start unsignalled.
  const std::string eventName = "kv-runandwait-" + std::to_string(GetCurrentProcessId());
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
  ASSERT_NE(event, nullptr);
  PumpingWindow window;
  ASSERT_NE(window.Get(), nullptr);

  // The message arrives while RunAndWait is already waiting (the child has
  // said it runs); the child ends (with 7) only when the message has been
  // handled, else it gives 99.
  HANDLE started = CreateEventA(nullptr, TRUE, FALSE, (eventName + ".started").c_str());
  ASSERT_NE(started, nullptr);
  // The poster waits up to 30 s for the child's "started" signal, then posts to a window owned by
  // this thread. The message runs only if RunAndWait dispatches this thread's messages while
  // waiting. If the signal never comes, nothing is posted and the child gives 99.
  std::thread poster([&] {
    if (WaitForSingleObject(started, 30000) == WAIT_OBJECT_0)
      PostMessageW(window.Get(), WM_APP, 0, reinterpret_cast<LPARAM>(event));
  });
  const int code = RunAndWait(Beside("kv_exit_child.exe"), "7 " + eventName);
  // Joined before the checks so the thread never outlives the handles and window it captures.
  poster.join();
  EXPECT_EQ(code, 7);
  CloseHandle(started);
  CloseHandle(event);
}

TEST_F(SystemHelpers, RunAndWaitUsesTheGivenPump) {
  const std::string eventName = "kv-runandwait-pump-" + std::to_string(GetCurrentProcessId());
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
  PumpingWindow window;
  std::atomic<int> pumped{0};
  // Posted before RunAndWait starts, so the message is already queued. Only the pump passed as the
  // third argument dispatches it and releases the child.
  PostMessageW(window.Get(), WM_APP, 0, reinterpret_cast<LPARAM>(event));
  const int code = RunAndWait(Beside("kv_exit_child.exe"), "3 " + eventName, [&] {
    ++pumped;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  });
  EXPECT_EQ(code, 3);
  EXPECT_GE(pumped.load(), 1);
  CloseHandle(event);
}

class TimeStamps : public SystemHelpers {
 protected:
  // Each test gets a fresh scratch folder; Slashed gives its path with a trailing backslash.
  void SetUp() override { dir_ = scratch_.Slashed(); }

  // Writes a file whose last-write time is the given local time.
  void MakeFile(const std::string& name, WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s,
                DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    const std::wstring path = win::Widen(dir_ + name);
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    SYSTEMTIME st{};
    st.wYear = y, st.wMonth = mo, st.wDay = d, st.wHour = h, st.wMinute = mi, st.wSecond = s;
    FILETIME local{}, utc{};
    // The given fields are taken as local time and converted to UTC before storing, so reading
    // them back as local time should return the same fields.
    SystemTimeToFileTime(&st, &local);
    LocalFileTimeToFileTime(&local, &utc);
    SetFileTime(f, nullptr, nullptr, &utc);
    CloseHandle(f);
    // Attributes are applied last, after the time is set and the handle is closed.
    SetFileAttributesW(path.c_str(), attributes);
  }

  // The DOS date takes the high 16 bits: (year − 1980) << 9 | month << 5 | day. The time takes the
  // low 16 bits: hour << 11 | minute << 5 | seconds / 2. For 2024-03-07 14:05:08: 44 × 512 + 96 +
  // 7 = 22631 and 28672 + 160 + 4 = 28836. Seconds have two-second steps, hence the even 58 used
  // below.
  static int Dos(int y, int mo, int d, int h, int mi, int s) {
    return static_cast<int>((static_cast<unsigned>((y - 1980) << 9 | mo << 5 | d) << 16) |
                            static_cast<unsigned>(h << 11 | mi << 5 | s / 2));
  }

  testkit::ScratchFolder scratch_{"kv-timestamp"};
  std::string dir_;
};

TEST_F(TimeStamps, LastWriteTimeAsLocalDosDateAndTime) {
  MakeFile("plain.txt", 2024, 3, 7, 14, 5, 8);
  EXPECT_EQ(GetFileTimeStamp(dir_ + "plain.txt"), Dos(2024, 3, 7, 14, 5, 8));
  // Hidden, system and read-only attributes do not stop the time being read.
  MakeFile("hidden.dat", 2025, 12, 31, 23, 59, 58,
           FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(GetFileTimeStamp(dir_ + "hidden.dat"), Dos(2025, 12, 31, 23, 59, 58));
}

TEST_F(TimeStamps, MissingFilesAndFoldersGiveZero) {
  EXPECT_EQ(GetFileTimeStamp(dir_ + "missing.txt"), 0);
  CreateDirectoryW(win::Widen(dir_ + "sub").c_str(), nullptr);
  // A folder gives 0 just like a missing file.
  EXPECT_EQ(GetFileTimeStamp(dir_ + "sub"), 0);
  MakeFile("plain.txt", 2024, 3, 7, 14, 5, 8);
  // A search pattern takes the first file it finds, passing the folder.
  EXPECT_EQ(GetFileTimeStamp(dir_ + "*"), Dos(2024, 3, 7, 14, 5, 8));
}

TEST_F(SystemHelpers, VersionRecordsReadTheVersionResource) {
  const std::string fixture = Beside("kv_version_fixture.exe");
  const TVersionRecord product = GetVersionRecord(fixture);
  ASSERT_TRUE(product.Valid);
  EXPECT_EQ(product.VersionText, "2.04");
  EXPECT_EQ(product.ProductBuild, 26856);
  EXPECT_EQ(product.FileBuild, 299);
  const TVersionRecord file = GetFileVersionRecord(fixture);
  ASSERT_TRUE(file.Valid);
  EXPECT_EQ(file.VersionText, "3.01");
  EXPECT_EQ(file.FileMajor, 3);
  EXPECT_EQ(file.FileMinor, 0);
  EXPECT_EQ(file.FileRelease, 1);
  EXPECT_EQ(file.ProductMajor, 2);
}

TEST_F(SystemHelpers, FilesWithoutAVersionResourceHaveNoRecord) {
  // One file has no version resource and the other does not exist; both give an invalid record
  // with zeros and empty text.
  for (const std::string& path : {Beside("kv_exit_child.exe"), Beside("missing.exe")}) {
    const TVersionRecord r = GetFileVersionRecord(path);
    EXPECT_FALSE(r.Valid) << path;
    EXPECT_EQ(r.VersionText, "");
    EXPECT_EQ(r.FileMajor, 0);
    EXPECT_FALSE(GetVersionRecord(path).Valid);
  }
}

TEST_F(SystemHelpers, OSVersionOfTheTestBed) {
  // The Wine prefix of the tests is pinned to Windows 7.
  EXPECT_EQ(GetOSVersion(), osWin7);
}

// A letter no drive answers to: Wine's list of drives misses a letter mapped
// after its start (the tests' full disk), so the root is looked at as well.
char MissingDriveLetter() {
  // Bit 0 of the mask stands for A. The search runs from Y down to D, and a letter is chosen only
  // when the mask lacks it and its root cannot be read either. '\0' means every letter is taken.
  const DWORD drives = GetLogicalDrives();
  for (char c = 'Y'; c > 'C'; --c) {
    const wchar_t root[] = {static_cast<wchar_t>(c), L':', L'\\', 0};
    if (!(drives & (1u << (c - 'A'))) && GetFileAttributesW(root) == INVALID_FILE_ATTRIBUTES) return c;
  }
  return '\0';
}

TEST_F(SystemHelpers, DiskSpaceOfARealDrive) {
  const char drive = WindowsDir()[0];
  const DriveSpace s = GetDriveSpace(drive);
  EXPECT_GT(s.Total, 0);
  EXPECT_GE(s.Free, 0);
  EXPECT_LE(s.Free, s.Total);
  EXPECT_GT(GetDiskSpace(drive, false), 0);
  // The drive's root path must report the same total as the drive letter.
  EXPECT_EQ(GetPathDiskSpace(std::string(1, drive) + ":\\").Total, s.Total);
}

TEST_F(SystemHelpers, DiskSpaceOfAMissingDriveIsMinusOne) {
  const char missing = MissingDriveLetter();
  ASSERT_NE(missing, '\0');
  const DriveSpace s = GetDriveSpace(missing);
  EXPECT_EQ(s.Total, -1);
  EXPECT_EQ(s.Free, -1);
  // The −1 values match a default DriveSpace; the label of a missing root is empty.
  EXPECT_EQ(GetDiskSpace(missing, true), -1);
  EXPECT_EQ(GetVolumeLabel(std::string(1, missing) + ":\\"), "");
}

// The injected lookup stands in for the system. Letter case decides the result's case, and a
// lookup with no answer falls back to the volume label. The overload without a lookup gives the
// same label for a local drive, because SystemRemoteName finds no connection there.
TEST_F(SystemHelpers, RemoteNamesComeThroughTheLookup) {
  const auto share = [](char) { return std::optional<std::string>("\\\\Server\\Kelvora"); };
  EXPECT_EQ(GetDriveRemoteName('K', share), "\\\\SERVER\\KELVORA");
  EXPECT_EQ(GetDriveRemoteName('k', share), "\\\\server\\kelvora");
  const char drive = WindowsDir()[0];
  const auto none = [](char) { return std::optional<std::string>(); };
  EXPECT_EQ(GetDriveRemoteName(drive, none), GetVolumeLabel(std::string(1, drive) + ":\\"));
  // A local drive is no network connection for the system either.
  EXPECT_FALSE(SystemRemoteName(drive).has_value());
  EXPECT_EQ(GetDriveRemoteName(drive), GetVolumeLabel(std::string(1, drive) + ":\\"));
}

// Folder trees made in a sandbox below the engine's temporary folder.
class FolderTrees : public SystemHelpers {};

TEST_F(FolderTrees, CreatesEveryMissingLevel) {
  testing::Sandbox box("kv-forcefolder");
  // Several missing levels, one holding a non-ASCII name. A trailing backslash is accepted, and a
  // second call on an existing folder is true.
  const std::string deep = box.Path() + "a\\b\u00e1\\c";
  EXPECT_TRUE(ForceFolder(deep + "\\"));
  EXPECT_TRUE(testing::Exists(deep));
  EXPECT_TRUE(ForceFolder(deep));  // existing
}

TEST_F(FolderTrees, BlankDoesNothingAndAFailedCreationIsFalse) {
  testing::Sandbox box("kv-forcefolder");
  EXPECT_FALSE(ForceFolder("   "));
  EXPECT_FALSE(ForceFolder(""));
  testing::WriteFile(box.Path() + "file.txt", "x");
  // A file standing where a folder must go makes creation fail; the result is false and nothing is
  // made.
  EXPECT_FALSE(ForceFolder(box.Path() + "file.txt\\sub"));
  EXPECT_FALSE(testing::Exists(box.Path() + "file.txt\\sub"));
}

TEST_F(FolderTrees, APathWithoutSeparatorRaisesTheMessageWithThePath) {
  testing::Sandbox box("kv-forcefolder");
  // The current folder is the sandbox, so any folder made from the relative name would appear
  // there and be caught by the check below. The current folder is set back to ProgramDir at the
  // end.
  SetCurrentDirectoryW(win::Widen(box.Path()).c_str());
  try {
    ForceFolder("relative");
    // Reached only if ForceFolder returned instead of throwing.
    ADD_FAILURE() << "no error";
  } catch (const FolderCreateError& e) {
    EXPECT_STREQ(e.what(), "A mappa nem hozhat\xC3\xB3 l\xC3\xA9tre (relative)");
  }
  EXPECT_FALSE(testing::Exists(box.Path() + "relative"));
  SetCurrentDirectoryW(win::Widen(ProgramDir()).c_str());
}

TEST(Wow64, TrueForThisProcessOnA64BitSystem) {
  SYSTEM_INFO info{};
  GetNativeSystemInfo(&info);
  // IsWow64 is expected to be true exactly when the native processor architecture is AMD64.
  EXPECT_EQ(IsWow64(), info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64);
}

}  // namespace
}  // namespace kv::installer
