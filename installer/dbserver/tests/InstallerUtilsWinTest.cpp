// InstallerUtils against Windows under Wine: the database server's services
// created, reconfigured, started, stopped and disabled through the real
// service control manager, with the service stub as the server's programs.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "DbServerWinTestSupport.h"
#include "FBInstall.h"
#include "InstallRunLogs.h"
#include "InstallerScripts.h"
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

// ---- Services.

struct ServiceConfig {
  bool exists = false;
  DWORD type = 0, start = 0, errorControl = 0;
  std::string path, account, display, group;
};

// The first QueryServiceConfigW call has no buffer and only learns the size needed; the second
// fills it. A missing service or a failed query returns exists false with all fields zero or
// empty, and null strings in the configuration become empty strings.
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

// Returns 0 when the service cannot be opened or queried; no service state has that value, so
// callers read 0 as absent.
DWORD ServiceState(const std::string& name) {
  const win::ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  const win::ServiceHandle service(OpenServiceW(manager.Get(), win::Widen(name).c_str(), SERVICE_QUERY_STATUS));
  SERVICE_STATUS status{};
  if (!service || !QueryServiceStatus(service.Get(), &status)) return 0;
  return status.dwCurrentState;
}

// Test-side removal: stop, wait, delete, wait until the name is free.
void RemoveService(const std::string& name) {
  // Waits until the service is stopped or gone before deleting it, then until its name can no
  // longer be opened, since a deleted service lingers while handles are open and a new service of
  // that name cannot be created until it is gone.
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

// The service is created with SERVICE_ERROR_IGNORE and the given group and account, so a test can
// see which settings AlterFBWindowsService leaves untouched.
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
  // Service names are machine-wide, so services from an earlier run are removed first. The event
  // log is deleted so Logged sees only this test's lines, and all three server programs are made
  // so any service pointed at folder_ can start.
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
  // The log is named after the program without its last four characters: fbserver.exe gives
  // fbserver.args.log.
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

  // The installer's event log in the temporary folder, where the failure lines of service calls
  // appear.
  const std::string eventLog_ = EventLogPath(TempDir());

  Sandbox box_{"kv-services"};
  const std::string folder_ = box_.Path() + "Firebird_2_5\\";
  SavedRegistryValue defaultInstance_{HKEY_LOCAL_MACHINE, kFirebirdInstancesKey, kFirebirdDefaultInstanceValue};
};

// Every setting the service manager reports is checked, down to the empty group and the
// LocalSystem account.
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
  // Polled, because the service may not be running yet when AlterFBWindowsService returns.
  EXPECT_TRUE(testkit::WaitUntil([] { return ServiceState(kFbServerServiceName) == SERVICE_RUNNING; }));
  // The running server program was given -s DefaultInstance, the arguments that follow the quoted
  // program in FbServiceCommandLine.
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

// Only the program and the start type change: the disabled start becomes automatic, while display
// name, account, group and error control keep what CreateTestService gave.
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

// With an empty folder the program path is built from the default instance's folder.
TEST_F(Services, AnEmptyFolderMeansTheDefaultInstance) {
  defaultInstance_.Set(folder_);
  AlterFBWindowsService(kFbGuardianServiceName, kFbGuardianProgram, "");
  EXPECT_EQ(QueryConfig(kFbGuardianServiceName).path, CommandLine(kFbGuardianProgram));
}

// No folder and no default instance: a missing service is not created, and an existing one keeps
// its classic program and demand start, yet is still started.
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

  // Creation does not start the service; it stays stopped.
  CreateFbGuardianService(folder_);
  ServiceConfig c = QueryConfig(kFbGuardianServiceName);
  EXPECT_EQ(c.display, "Firebird Guardian - DefaultInstance");
  EXPECT_EQ(c.start, kServiceAutoStart);
  EXPECT_EQ(ServiceState(kFbGuardianServiceName), static_cast<DWORD>(SERVICE_STOPPED));  // created, not started

  // A second creation with another folder fails with ERROR_SERVICE_EXISTS, which is logged, and
  // the first path stays.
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

// Stopping a service that is not running fails with ERROR_SERVICE_NOT_ACTIVE, and the start type
// then stays automatic: disabling is skipped when the stop fails.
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
  // A running service is not stopped, while a service name that does not exist counts as stopped.
  EXPECT_FALSE(ServiceStopped(kFbServerServiceName));
  EXPECT_TRUE(ServiceStopped("KvNoSuchService"));

  // The server is slow to stop: after a short wait its folder is still there.
  const std::string hold = old + "bin\\fbserver.holdstop";
  testing::WriteFile(hold, "");
  // 300 ms with 20 ms between looks: the wait ends while the service is still stop-pending, and
  // the folder is kept.
  const ServiceStopWait shortWait{std::chrono::milliseconds(300), std::chrono::milliseconds(20)};
  EXPECT_FALSE(RemoveOldFirebirdServer(old, "2.5.4.26856", shortWait));
  EXPECT_TRUE(Exists(old + "firebird.conf"));
  EXPECT_EQ(ServiceState(kFbServerServiceName), static_cast<DWORD>(SERVICE_STOP_PENDING));

  // It stops while the next removal waits (released from the wait's first
  // look), and the folder goes once it has.
  int looks = 0;
  const ServiceStopWait wait{std::chrono::milliseconds(15000), std::chrono::milliseconds(20)};
  // The callback runs at each look of the wait; at the first it checks the folder is still there,
  // showing nothing was deleted before the stop, then deletes the hold file so the service can
  // stop.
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

// A service that does not exist, and here the InterBase service, count as already stopped and
// disabled, and no failure line is written.
TEST_F(Services, AMissingServiceCountsAsStoppedButCannotBeStarted) {
  EXPECT_TRUE(StopAndDisableService("KvNoSuchService"));
  EXPECT_TRUE(StopAndDisableService(kInterBaseServiceName));
  EXPECT_FALSE(QueryConfig("KvNoSuchService").exists);
  // Nothing to stop is no failure; a service that cannot be started is.
  EXPECT_EQ(EventLog().find("could not"), std::string::npos) << EventLog();
  // Starting differs: opening the missing service fails with ERROR_SERVICE_DOES_NOT_EXIST, and
  // that failure is logged.
  EXPECT_FALSE(StartServiceByName("KvNoSuchService"));
  EXPECT_TRUE(Logged(FailureLine("KvNoSuchService", "open the service to start it", ERROR_SERVICE_DOES_NOT_EXIST)))
      << EventLog();
}

}  // namespace
}  // namespace kv::installer
