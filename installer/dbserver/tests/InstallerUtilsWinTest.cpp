// InstallerUtils against Windows under Wine: folder trees, the screen's fonts
// and a font installed from a file, the WOW64 probe, and the database
// server's services created, reconfigured, started, stopped and disabled
// through the real service control manager, with the service stub as the
// server's programs.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "DbServerWinTestSupport.h"
#include "FBInstall.h"
#include "InstallRunLogs.h"
#include "InstallerScripts.h"
#include "FontWriter.h"
#include "InstallerUtils.h"
#include "TextEncoding.h"
#include "Win32Handles.h"
#include "Win32Text.h"

namespace kv::installer {
namespace {

using testing::Exists;
using testing::MakeServerProgram;
using testing::ReadFile;
using testing::Sandbox;
using testing::SavedRegistryValue;

// ---- Folders.

TEST(ForceFolder, CreatesEveryMissingLevel) {
  Sandbox box("kv-forcefolder");
  const std::string deep = box.Path() + "a\\b\u00e1\\c";
  EXPECT_TRUE(ForceFolder(deep + "\\"));
  EXPECT_TRUE(Exists(deep));
  EXPECT_TRUE(ForceFolder(deep));  // existing
}

TEST(ForceFolder, BlankDoesNothingAndAFailedCreationIsFalse) {
  Sandbox box("kv-forcefolder");
  EXPECT_FALSE(ForceFolder("   "));
  EXPECT_FALSE(ForceFolder(""));
  testing::WriteFile(box.Path() + "file.txt", "x");
  EXPECT_FALSE(ForceFolder(box.Path() + "file.txt\\sub"));
  EXPECT_FALSE(Exists(box.Path() + "file.txt\\sub"));
}

TEST(ForceFolder, APathWithoutSeparatorRaisesTheMessageWithThePath) {
  Sandbox box("kv-forcefolder");
  SetCurrentDirectoryW(win::Widen(box.Path()).c_str());
  try {
    ForceFolder("relative");
    ADD_FAILURE() << "no error";
  } catch (const FolderCreateError& e) {
    EXPECT_STREQ(e.what(), "Unable to create directory (relative)");
  }
  EXPECT_FALSE(Exists(box.Path() + "relative"));
  SetCurrentDirectoryW(win::Widen(ProgramDir()).c_str());
}

// ---- Process.

TEST(Wow64, TrueForThisProcessOnA64BitSystem) {
  SYSTEM_INFO info{};
  GetNativeSystemInfo(&info);
  EXPECT_EQ(IsWow64(), info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64);
}

// ---- Fonts.

TEST(Fonts, ScreenFamiliesAreListedOnceAndFoundInAnyCase) {
  std::vector<std::string> fonts;
  GetInstalledFonts(fonts);
  ASSERT_FALSE(fonts.empty());
  std::vector<std::string> unique;
  for (const std::string& f : fonts) AddUniqueFaceName(unique, f);
  EXPECT_EQ(unique, fonts);
  EXPECT_TRUE(FontInstalled(text::AsciiUpper(fonts.front())));
  EXPECT_FALSE(FontInstalled("Kv No Such Family"));
}

// A font family no system has, built in code: its regular style, and a
// bold one beside it in the same folder.
class FontInstall : public ::testing::Test {
 protected:
  static constexpr char kFace[] = "KvTest Sans Mono";
  static constexpr char kValue[] = "KvTest Sans Mono (TrueType)";
  static constexpr char kBoldValue[] = "KvTest Sans Mono Bold (TrueType)";
  void SetUp() override {
    font_ = testkit::TrueTypeFont(kFace, "Regular");
    source_ = box_.Path() + "kvtestmono.ttf";
    testing::WriteFile(source_, font_);
    testing::WriteFile(box_.Path() + "kvtestmonob.ttf", testkit::TrueTypeFont(kFace, "Bold"));
    const std::string folder =
        RegReadStringDef(RootKey::rkCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                         "Fonts", "");
    target_ = folder + "\\kvtestmono.ttf";
    boldTarget_ = folder + "\\kvtestmonob.ttf";
    TearDown();
  }
  void TearDown() override {
    for (const std::string& target : {target_, boldTarget_}) {
      while (RemoveFontResourceW(win::Widen(target).c_str())) {
      }
      DeleteFileW(win::Widen(target).c_str());
    }
    win::RegKey fonts;
    if (fonts.Open(HKEY_LOCAL_MACHINE, kFontsRegistryKey, KEY_SET_VALUE, win::RegistryView::Force64) == ERROR_SUCCESS) {
      for (const char* value : {kValue, kBoldValue, "kvtestmono.ttf (TrueType)"})
        RegDeleteValueW(fonts.Get(), win::Widen(value).c_str());
    }
  }
  // A value of the font list in the native view of the registry; none when absent.
  static std::optional<std::string> RegisteredFile(const std::string& valueName = kValue) {
    win::RegKey fonts;
    if (fonts.Open(HKEY_LOCAL_MACHINE, kFontsRegistryKey, KEY_READ, win::RegistryView::Force64) != ERROR_SUCCESS)
      return std::nullopt;
    wchar_t data[MAX_PATH] = {};
    DWORD size = sizeof(data) - sizeof(wchar_t), type = 0;
    if (RegQueryValueExW(fonts.Get(), win::Widen(valueName).c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS || type != REG_SZ)
      return std::nullopt;
    return win::Narrow(data);
  }

  Sandbox box_{"kv-fonts"};
  std::string font_, source_, target_, boldTarget_;
};

// A top-level window of this thread that counts the font-change news.
struct FontChangeListener {
  static inline int changes = 0;
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_FONTCHANGE) ++changes;
    return DefWindowProcW(window, message, w, l);
  }
  FontChangeListener() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KvFontChangeListener";
    RegisterClassW(&wc);
    window = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance,
                             nullptr);
    changes = 0;
  }
  ~FontChangeListener() { DestroyWindow(window); }
  int Pumped() const {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    return changes;
  }
  HWND window = nullptr;
};

TEST_F(FontInstall, CopiesIntoTheFontsFolderAddsTheFamilyAndRegistersItForTheNextStart) {
  ASSERT_FALSE(FontInstalled(kFace));
  const FontChangeListener listener;
  ASSERT_NE(listener.window, nullptr);
  EXPECT_GT(InstallFont(source_, kFace, true), 0);
  EXPECT_EQ(ReadFile(target_), font_);
  EXPECT_TRUE(FontInstalled(kFace));
  EXPECT_TRUE(FontInstalled("kvtest sans mono"));
  EXPECT_EQ(RegisteredFile(), "kvtestmono.ttf");
  EXPECT_EQ(listener.Pumped(), 1);
  // Installed already: nothing to do when only a missing font is wanted.
  EXPECT_EQ(InstallFont(source_, kFace, true), 0);
}

TEST_F(FontInstall, EveryStyleOfTheFamilyIsRegisteredUnderItsOwnFullName) {
  EXPECT_GT(InstallFont(source_, kFace, false), 0);
  EXPECT_GT(InstallFont(box_.Path() + "kvtestmonob.ttf", kFace, false), 0);
  EXPECT_EQ(RegisteredFile(kValue), "kvtestmono.ttf");
  EXPECT_EQ(RegisteredFile(kBoldValue), "kvtestmonob.ttf");
}

TEST_F(FontInstall, AFilePresentInTheFontsFolderIsNotCopiedAgainButStillAdded) {
  testing::WriteFile(target_, font_);
  std::string changed = font_;
  changed.back() ^= 1;
  testing::WriteFile(source_, changed);
  EXPECT_GT(InstallFont(source_, kFace, false), 0);
  EXPECT_EQ(ReadFile(target_), font_);
  EXPECT_TRUE(FontInstalled(kFace));
}

TEST_F(FontInstall, WithoutTheShellsFontsFolderTheWindowsFoldersFontsIsUsed) {
  ASSERT_EQ(text::AsciiLower(target_), text::AsciiLower(WindowsDir() + "Fonts\\kvtestmono.ttf"));
  const char* shellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  win::RegKey key;
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, shellFolders, KEY_ALL_ACCESS), ERROR_SUCCESS);
  const std::string saved = RegReadStringDef(RootKey::rkCurrentUser, shellFolders, "Fonts", "");
  ASSERT_EQ(win::WriteStringValue(key, "Fonts", ""), ERROR_SUCCESS);
  const int added = InstallFont(source_, kFace, false);
  win::WriteStringValue(key, "Fonts", saved);
  EXPECT_GT(added, 0);
  EXPECT_EQ(ReadFile(target_), font_);
  EXPECT_EQ(RegisteredFile(), "kvtestmono.ttf");
}

TEST_F(FontInstall, AFileThatIsNoFontAddsNothing) {
  testing::WriteFile(source_, "not a font");
  EXPECT_EQ(InstallFont(source_, kFace, false), 0);
  EXPECT_FALSE(FontInstalled(kFace));
  EXPECT_EQ(RegisteredFile(), std::nullopt);
  EXPECT_EQ(RegisteredFile("kvtestmono.ttf (TrueType)"), std::nullopt);
}

// ---- Services.

struct ServiceConfig {
  bool exists = false;
  DWORD type = 0, start = 0, errorControl = 0;
  std::string path, account, display, group;
};

ServiceConfig QueryConfig(const std::string& name) {
  ServiceConfig c;
  const win::ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  const win::ServiceHandle service(OpenServiceW(manager.Get(), win::Widen(name).c_str(), SERVICE_QUERY_CONFIG));
  if (!service) return c;
  DWORD needed = 0;
  QueryServiceConfigW(service.Get(), nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
  if (!QueryServiceConfigW(service.Get(), config, needed, &needed)) return c;
  auto text = [](const wchar_t* s) { return s ? win::Narrow(s) : std::string(); };
  c.exists = true;
  c.type = config->dwServiceType;
  c.start = config->dwStartType;
  c.errorControl = config->dwErrorControl;
  c.path = text(config->lpBinaryPathName);
  c.account = text(config->lpServiceStartName);
  c.display = text(config->lpDisplayName);
  c.group = text(config->lpLoadOrderGroup);
  return c;
}

DWORD ServiceState(const std::string& name) {
  const win::ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  const win::ServiceHandle service(OpenServiceW(manager.Get(), win::Widen(name).c_str(), SERVICE_QUERY_STATUS));
  SERVICE_STATUS status{};
  if (!service || !QueryServiceStatus(service.Get(), &status)) return 0;
  return status.dwCurrentState;
}

// Test-side removal: stop, wait, delete, wait until the name is free.
void RemoveService(const std::string& name) {
  const win::ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  {
    const win::ServiceHandle service(OpenServiceW(manager.Get(), win::Widen(name).c_str(), SERVICE_ALL_ACCESS));
    if (!service) return;
    SERVICE_STATUS status{};
    ControlService(service.Get(), SERVICE_CONTROL_STOP, &status);
    testkit::WaitUntil([&] { return ServiceState(name) == SERVICE_STOPPED || ServiceState(name) == 0; });
    DeleteService(service.Get());
  }
  testkit::WaitUntil([&] { return !QueryConfig(name).exists; });
}

void CreateTestService(const std::string& name, const std::string& display, DWORD start, const std::string& path,
                       const wchar_t* group, const wchar_t* account) {
  const win::ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  const win::ServiceHandle service(CreateServiceW(manager.Get(), win::Widen(name).c_str(),
                                                  win::Widen(display).c_str(), SERVICE_ALL_ACCESS,
                                                  SERVICE_WIN32_OWN_PROCESS, start, SERVICE_ERROR_IGNORE,
                                                  win::Widen(path).c_str(), group, nullptr, nullptr, account, nullptr));
  ASSERT_TRUE(service) << name << " " << GetLastError();
}

class Services : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {kFbGuardianServiceName, kFbServerServiceName}) RemoveService(name);
    defaultInstance_.Delete();
    DeleteFileW(win::Widen(eventLog_).c_str());
    for (const char* program : {kFbGuardianProgram, kFbSuperServerProgram, kFbClassicServerProgram})
      MakeServerProgram(folder_ + "bin\\" + program);
  }
  void TearDown() override {
    for (const char* name : {kFbGuardianServiceName, kFbServerServiceName}) RemoveService(name);
  }
  std::string Recorded(const char* program) const {
    return ReadFile(folder_ + "bin\\" + std::string(program, std::strlen(program) - 4) + ".args.log");
  }
  std::string CommandLine(const char* program) const { return FbServiceCommandLine(folder_, program); }
  // The event log's line of a failed service call, with the system's words.
  static std::string FailureLine(const std::string& service, const char* operation, DWORD error) {
    // The event log is written in code page 1250.
    return text::Utf8ToCp1250(" - Event: " + ServiceFailureLine(service, operation, error, win::ErrorText(error)) + "\r\n");
  }
  std::string EventLog() const { return ReadFile(eventLog_); }
  bool Logged(const std::string& line) const { return EventLog().find(line) != std::string::npos; }

  const std::string eventLog_ = EventLogPath(TempDir());

  Sandbox box_{"kv-services"};
  const std::string folder_ = box_.Path() + "Firebird_2_5\\";
  SavedRegistryValue defaultInstance_{HKEY_LOCAL_MACHINE, kFirebirdInstancesKey, kFirebirdDefaultInstanceValue};
};

TEST_F(Services, AMissingSuperServerIsCreatedOnDemandAndStarted) {
  AlterFBWindowsService(kFbServerServiceName, kFbSuperServerProgram, folder_);
  const ServiceConfig c = QueryConfig(kFbServerServiceName);
  ASSERT_TRUE(c.exists);
  EXPECT_EQ(c.type, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
  EXPECT_EQ(c.start, kServiceDemandStart);
  EXPECT_EQ(c.errorControl, static_cast<DWORD>(SERVICE_ERROR_NORMAL));
  EXPECT_EQ(c.path, "\"" + folder_ + "bin\\fbserver.exe\" -s DefaultInstance");
  EXPECT_EQ(c.account, "LocalSystem");
  EXPECT_EQ(c.display, "Firebird Server - DefaultInstance");
  EXPECT_EQ(c.group, "");
  EXPECT_TRUE(testkit::WaitUntil([] { return ServiceState(kFbServerServiceName) == SERVICE_RUNNING; }));
  EXPECT_TRUE(testkit::WaitUntil([&] { return Recorded("fbserver.exe") == "fbserver.exe\t-s DefaultInstance\r\n"; }))
      << Recorded("fbserver.exe");
  // Nothing failed, nothing to tell.
  EXPECT_EQ(EventLog().find("could not"), std::string::npos) << EventLog();
}

TEST_F(Services, AMissingClassicServerStartsAutomatically) {
  AlterFBWindowsService(kFbServerServiceName, kFbClassicServerProgram, folder_);
  const ServiceConfig c = QueryConfig(kFbServerServiceName);
  EXPECT_EQ(c.start, kServiceAutoStart);
  EXPECT_EQ(c.path, CommandLine(kFbClassicServerProgram));
  EXPECT_TRUE(testkit::WaitUntil([] { return ServiceState(kFbServerServiceName) == SERVICE_RUNNING; }));
}

TEST_F(Services, AnExistingGuardianGetsOnlyItsProgramAndStartTypeChanged) {
  CreateTestService(kFbGuardianServiceName, "Old Guardian", SERVICE_DISABLED, "C:\\Old\\fbguard.exe", L"KvGroup",
                    L"NT AUTHORITY\\LocalService");
  AlterFBWindowsService(kFbGuardianServiceName, kFbGuardianProgram, folder_);
  const ServiceConfig c = QueryConfig(kFbGuardianServiceName);
  EXPECT_EQ(c.path, CommandLine(kFbGuardianProgram));
  EXPECT_EQ(c.start, kServiceAutoStart);
  EXPECT_EQ(c.display, "Old Guardian");
  EXPECT_EQ(c.account, "NT AUTHORITY\\LocalService");
  EXPECT_EQ(c.group, "KvGroup");
  EXPECT_EQ(c.errorControl, static_cast<DWORD>(SERVICE_ERROR_IGNORE));
  EXPECT_TRUE(testkit::WaitUntil([] { return ServiceState(kFbGuardianServiceName) == SERVICE_RUNNING; }));
}

TEST_F(Services, AnEmptyFolderMeansTheDefaultInstance) {
  defaultInstance_.Set(folder_);
  AlterFBWindowsService(kFbGuardianServiceName, kFbGuardianProgram, "");
  EXPECT_EQ(QueryConfig(kFbGuardianServiceName).path, CommandLine(kFbGuardianProgram));
}

TEST_F(Services, WithoutAnyFolderNothingIsCreatedOrChangedButTheServiceIsStillStarted) {
  AlterFBWindowsService(kFbServerServiceName, kFbSuperServerProgram, "");
  EXPECT_FALSE(QueryConfig(kFbServerServiceName).exists);

  CreateTestService(kFbServerServiceName, "Firebird Server - DefaultInstance", SERVICE_DEMAND_START,
                    CommandLine(kFbClassicServerProgram), nullptr, L"LocalSystem");
  AlterFBWindowsService(kFbServerServiceName, kFbSuperServerProgram, "");
  const ServiceConfig c = QueryConfig(kFbServerServiceName);
  EXPECT_EQ(c.path, CommandLine(kFbClassicServerProgram));
  EXPECT_EQ(c.start, kServiceDemandStart);
  EXPECT_TRUE(testkit::WaitUntil([] { return ServiceState(kFbServerServiceName) == SERVICE_RUNNING; }));
}

TEST_F(Services, CreationNeedsAFolderAndLeavesAnExistingServiceAlone) {
  CreateFbGuardianService("");
  EXPECT_FALSE(QueryConfig(kFbGuardianServiceName).exists);

  CreateFbGuardianService(folder_);
  ServiceConfig c = QueryConfig(kFbGuardianServiceName);
  EXPECT_EQ(c.display, "Firebird Guardian - DefaultInstance");
  EXPECT_EQ(c.start, kServiceAutoStart);
  EXPECT_EQ(ServiceState(kFbGuardianServiceName), static_cast<DWORD>(SERVICE_STOPPED));  // created, not started

  CreateFbGuardianService("C:\\Elsewhere\\");
  EXPECT_EQ(QueryConfig(kFbGuardianServiceName).path, CommandLine(kFbGuardianProgram));
  EXPECT_TRUE(Logged(FailureLine(kFbGuardianServiceName, "create the service", ERROR_SERVICE_EXISTS))) << EventLog();
}

TEST_F(Services, StopAndDisableStopsARunningServiceAndDisablesIt) {
  CreateFbServerService(folder_);
  ASSERT_TRUE(StartServiceByName(kFbServerServiceName));
  ASSERT_TRUE(testkit::WaitUntil([] { return ServiceState(kFbServerServiceName) == SERVICE_RUNNING; }));
  EXPECT_TRUE(StopAndDisableService(kFbServerServiceName));
  EXPECT_EQ(QueryConfig(kFbServerServiceName).start, kServiceDisabled);
  EXPECT_TRUE(testkit::WaitUntil([] { return ServiceState(kFbServerServiceName) == SERVICE_STOPPED; }));
  // Disabled services refuse to start, and the refusal is in the event log.
  EXPECT_FALSE(Logged(FailureLine(kFbServerServiceName, "start the service", ERROR_SERVICE_DISABLED)));
  EXPECT_FALSE(StartServiceByName(kFbServerServiceName));
  EXPECT_TRUE(Logged(FailureLine(kFbServerServiceName, "start the service", ERROR_SERVICE_DISABLED))) << EventLog();
}

TEST_F(Services, AServiceThatIsNotRunningIsNeitherStoppedNorDisabled) {
  CreateFbGuardianService(folder_);
  EXPECT_FALSE(StopAndDisableService(kFbGuardianServiceName));
  EXPECT_EQ(QueryConfig(kFbGuardianServiceName).start, kServiceAutoStart);
  EXPECT_TRUE(Logged(FailureLine(kFbGuardianServiceName, "stop the service", ERROR_SERVICE_NOT_ACTIVE)))
      << EventLog();
}

TEST_F(Services, AnOldServersFolderGoesOnlyOnceItsServiceHasStopped) {
  const std::string old = box_.Path() + "Firebird_2_1\\";
  MakeServerProgram(old + "bin\\fbserver.exe", "2.1.5.18497");
  testing::WriteFile(old + "firebird.conf", "x");
  defaultInstance_.Set(old);
  CreateFbServerService(old);
  ASSERT_TRUE(StartServiceByName(kFbServerServiceName));
  ASSERT_TRUE(testkit::WaitUntil([] { return ServiceState(kFbServerServiceName) == SERVICE_RUNNING; }));
  EXPECT_FALSE(ServiceStopped(kFbServerServiceName));
  EXPECT_TRUE(ServiceStopped("KvNoSuchService"));

  // The server is slow to stop: after a short wait its folder is still there.
  const std::string hold = old + "bin\\fbserver.holdstop";
  testing::WriteFile(hold, "");
  const ServiceStopWait shortWait{std::chrono::milliseconds(300), std::chrono::milliseconds(20)};
  EXPECT_FALSE(RemoveOldFirebirdServer(old, "2.5.4.26856", shortWait));
  EXPECT_TRUE(Exists(old + "firebird.conf"));
  EXPECT_EQ(ServiceState(kFbServerServiceName), static_cast<DWORD>(SERVICE_STOP_PENDING));

  // It stops while the next removal waits (released from the wait's first
  // look), and the folder goes once it has.
  int looks = 0;
  const ServiceStopWait wait{std::chrono::milliseconds(15000), std::chrono::milliseconds(20)};
  const bool removed = RemoveOldFirebirdServer(old, "2.5.4.26856", wait, [&] {
    if (++looks == 1) {
      EXPECT_TRUE(Exists(old + "firebird.conf"));
      DeleteFileW(win::Widen(hold).c_str());
    }
  });
  EXPECT_GE(looks, 1);
  EXPECT_TRUE(removed);
  EXPECT_EQ(ServiceState(kFbServerServiceName), static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_FALSE(Exists(old + "firebird.conf"));
}

TEST_F(Services, AMissingServiceCountsAsStoppedButCannotBeStarted) {
  EXPECT_TRUE(StopAndDisableService("KvNoSuchService"));
  EXPECT_TRUE(StopAndDisableService(kInterBaseServiceName));
  EXPECT_FALSE(QueryConfig("KvNoSuchService").exists);
  // Nothing to stop is no failure; a service that cannot be started is.
  EXPECT_EQ(EventLog().find("could not"), std::string::npos) << EventLog();
  EXPECT_FALSE(StartServiceByName("KvNoSuchService"));
  EXPECT_TRUE(Logged(FailureLine("KvNoSuchService", "open the service to start it", ERROR_SERVICE_DOES_NOT_EXIST)))
      << EventLog();
}

}  // namespace
}  // namespace kv::installer
