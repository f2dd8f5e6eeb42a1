// The system side of InstallerUtils: the service control manager.
#include <windows.h>

#include <vector>

#include "ExtIniFiles.h"
#include "InstallRunLogs.h"
#include "InstallerScripts.h"
#include "InstallerUtils.h"
#include "Win32Handles.h"
#include "Win32Text.h"
#include "w32Utils.h"

namespace kv::installer {
namespace {

// The failed call's line in the event log, with the system's words for the
// last error; the error stays the thread's last error for the caller.
void LogServiceFailure(const std::string& serviceName, std::string_view operation) {
  const DWORD error = GetLastError();
  LogInstallerEvent(ServiceFailureLine(serviceName, operation, error, win::ErrorText(error)));
  SetLastError(error);
}

// The manager with full access, for the work on the named service.
win::ServiceHandle OpenManager(const std::string& serviceName) {
  win::ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!manager) LogServiceFailure(serviceName, "open the service control manager");
  return manager;
}

// A service that does not exist is logged only when absentIsFailure.
win::ServiceHandle OpenNamedService(const win::ServiceHandle& manager, const std::string& name, DWORD access,
                                    std::string_view purpose, bool absentIsFailure = true) {
  win::ServiceHandle service(OpenServiceW(manager.Get(), win::Widen(name).c_str(), access));
  if (!service && (absentIsFailure || !ServiceOpenErrorMeansAbsent(GetLastError()))) {
    LogServiceFailure(name, "open the service to " + std::string(purpose));
  }
  return service;
}

// The whole configuration: a first call for the size, then the read.
bool ReadServiceConfig(const win::ServiceHandle& service) {
  DWORD needed = 0;
  if (QueryServiceConfigW(service.Get(), nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return false;
  std::vector<BYTE> buffer(needed);
  return QueryServiceConfigW(service.Get(), reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data()), needed,
                             &needed) != 0;
}

// Program path and start type; SERVICE_NO_CHANGE and null leave the rest as
// the service has it (no password is given).
bool ChangeServiceProgram(const win::ServiceHandle& service, DWORD startType, const std::string& commandLine) {
  return ChangeServiceConfigW(service.Get(), SERVICE_NO_CHANGE, startType, SERVICE_NO_CHANGE,
                              commandLine.empty() ? nullptr : win::Widen(commandLine).c_str(), nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr) != 0;
}

void CreateFbService(FbService which, const std::string& folder) {
  const std::string serverFolder = folder.empty() ? ReadFirebirdDefaultInstance() : folder;
  if (serverFolder.empty()) return;
  const FbServiceDefinition& def = FbServiceDefinitionOf(which);
  const win::ServiceHandle manager = OpenManager(def.name);
  if (!manager) return;
  // An existing service stays as it is; the refusal is logged all the same.
  const win::ServiceHandle created(CreateServiceW(
      manager.Get(), win::Widen(def.name).c_str(), win::Widen(def.displayName).c_str(), SERVICE_ALL_ACCESS,
      SERVICE_WIN32_OWN_PROCESS, def.startType, SERVICE_ERROR_NORMAL,
      win::Widen(FbServiceCommandLine(serverFolder, def.program)).c_str(), nullptr, nullptr, nullptr,
      L"LocalSystem", nullptr));
  if (!created) LogServiceFailure(def.name, "create the service");
}

}  // namespace

std::string ReadFirebirdDefaultInstance() {
  return RegReadStringDef(SystemRegistry(), RootKey::rkLocalMachine, kFirebirdInstancesKey,
                          kFirebirdDefaultInstanceValue, "");
}

void CreateFbGuardianService(const std::string& folder) { CreateFbService(FbService::Guardian, folder); }
void CreateFbServerService(const std::string& folder) { CreateFbService(FbService::SuperServer, folder); }
void CreateFbInetServerService(const std::string& folder) { CreateFbService(FbService::ClassicServer, folder); }

bool StartServiceByName(const std::string& serviceName) {
  const win::ServiceHandle manager = OpenManager(serviceName);
  if (!manager) return false;
  const win::ServiceHandle service = OpenNamedService(manager, serviceName, SERVICE_START, "start it");
  if (!service) return false;
  if (StartServiceW(service.Get(), 0, nullptr)) return true;
  LogServiceFailure(serviceName, "start the service");
  return false;
}

void AlterFBWindowsService(const std::string& serviceName, const std::string& programName,
                           const std::string& folder) {
  bool missing = false;
  const std::string serverFolder = folder.empty() ? ReadFirebirdDefaultInstance() : folder;
  if (!serverFolder.empty()) {
    const win::ServiceHandle manager = OpenManager(serviceName);
    if (manager) {
      // A missing service is created below; any other refusal is logged.
      const win::ServiceHandle service =
          OpenNamedService(manager, serviceName, SERVICE_QUERY_CONFIG, "read its configuration", false);
      if (!service) {
        missing = true;
      } else if (!ReadServiceConfig(service)) {
        LogServiceFailure(serviceName, "read the configuration of the service");
      } else {
        const DWORD startType = AlteredServiceStartType(serviceName, programName).value_or(SERVICE_NO_CHANGE);
        const win::ServiceHandle changer =
            OpenNamedService(manager, serviceName, SERVICE_CHANGE_CONFIG, "change its configuration");
        if (changer && !ChangeServiceProgram(changer, startType, FbServiceCommandLine(serverFolder, programName))) {
          LogServiceFailure(serviceName, "change the configuration of the service");
        }
      }
    }
  }
  if (missing) {
    // The folder argument as given: an empty one falls back to the default
    // instance again inside the creation.
    if (const std::optional<FbService> which = ServiceToCreate(serviceName, programName)) {
      switch (*which) {
        case FbService::Guardian:
          CreateFbGuardianService(folder);
          break;
        case FbService::SuperServer:
          CreateFbServerService(folder);
          break;
        case FbService::ClassicServer:
          CreateFbInetServerService(folder);
          break;
      }
    }
  }
  StartServiceByName(serviceName);
}

bool StopAndDisableService(const std::string& serviceName) {
  const win::ServiceHandle manager = OpenManager(serviceName);
  if (!manager) return false;
  bool stopped = false;
  {
    // A service that does not exist has nothing to stop.
    const win::ServiceHandle service = OpenNamedService(manager, serviceName, SERVICE_STOP, "stop it", false);
    if (!service) {
      stopped = ServiceOpenErrorMeansAbsent(GetLastError());
    } else {
      SERVICE_STATUS status{};
      stopped = ControlService(service.Get(), SERVICE_CONTROL_STOP, &status) != 0;
      if (!stopped) LogServiceFailure(serviceName, "stop the service");
    }
  }
  if (stopped) {
    const win::ServiceHandle changer =
        OpenNamedService(manager, serviceName, SERVICE_CHANGE_CONFIG, "disable it", false);
    if (changer && !ChangeServiceProgram(changer, SERVICE_DISABLED, "")) {
      LogServiceFailure(serviceName, "disable the service");
    }
  }
  return stopped;
}

bool ServiceStopped(const std::string& serviceName) {
  const win::ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!manager) return false;
  // Looked at again and again while the old server stops: no log lines here.
  const win::ServiceHandle service(OpenServiceW(manager.Get(), win::Widen(serviceName).c_str(), SERVICE_QUERY_STATUS));
  if (!service) return ServiceOpenErrorMeansAbsent(GetLastError());
  SERVICE_STATUS status{};
  return QueryServiceStatus(service.Get(), &status) && status.dwCurrentState == SERVICE_STOPPED;
}

}  // namespace kv::installer
