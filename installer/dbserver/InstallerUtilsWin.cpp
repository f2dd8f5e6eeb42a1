// The system side of InstallerUtils: folder creation, GDI fonts, the WOW64
// probe and the service control manager.
#include <windows.h>

#include <vector>

#include "ExtIniFiles.h"
#include "FontNames.h"
#include "Gdi.h"
#include "InstallRunLogs.h"
#include "InstallerScripts.h"
#include "InstallerUtils.h"
#include "TextEncoding.h"
#include "Win32Handles.h"
#include "Win32Text.h"
#include "w32Utils.h"

namespace kv::installer {
namespace {

// The runtime's folder-tree creation: walks up to a folder that exists (or a
// drive), then creates each level. Running out of path before reaching one
// (a path without any separator) is an error rather than a folder relative to
// wherever the process happens to stand.
bool ForceDirectories(const std::string& path) {
  if (path.empty()) throw FolderCreateError("Unable to create directory");
  const std::string dir = ExcludeTrailingChar(path, '\\');
  if (dir.size() < 3 || FileAttributesSayFolder(dir) || FolderPartOf(dir) == dir) return true;
  return ForceDirectories(FolderPartOf(dir)) && CreateDirectoryW(win::Widen(dir).c_str(), nullptr) != 0;
}

int CALLBACK FontEnumProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM list) {
  AddUniqueFaceName(*reinterpret_cast<std::vector<std::string>*>(list), win::Narrow(font->lfFaceName));
  return 1;  // always the next family
}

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

bool ForceFolder(const std::string& path) {
  if (text::IsBlank(path)) return false;
  try {
    return ForceDirectories(path);
  } catch (const FolderCreateError& e) {
    throw FolderCreateError(std::string(e.what()) + " (" + path + ")");
  }
}

void GetInstalledFonts(std::vector<std::string>& list) {
  const forms::WindowDc screen;
  if (!screen.Get()) return;
  EnumFontFamiliesW(screen.Get(), nullptr, &FontEnumProc, reinterpret_cast<LPARAM>(&list));
}

bool FontInstalled(const std::string& faceName) {
  std::vector<std::string> fonts;
  GetInstalledFonts(fonts);
  const std::size_t before = fonts.size();
  AddUniqueFaceName(fonts, faceName);
  return fonts.size() == before;
}

int InstallFont(const std::string& fontFile, const std::string& faceName, bool onlyIfMissing) {
  if (onlyIfMissing && FontInstalled(faceName)) return 0;
  const std::string fontsFolder = FontsFolder(
      RegReadStringDef(SystemRegistry(), RootKey::rkCurrentUser,
                       "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Fonts", ""),
      WindowsDir());
  // Before start-up there is no Windows folder either: the target would be a
  // bare file name, copied wherever the process stands.
  if (text::IsBlank(fontsFolder)) return 0;
  const std::string fileName(FileNameOf(fontFile));
  const std::string target = fontsFolder + fileName;
  if (!FileAttributesSayFile(target)) CopyFileW(win::Widen(fontFile).c_str(), win::Widen(target).c_str(), FALSE);
  const int added = AddFontResourceW(win::Widen(target).c_str());
  if (added > 0) {
    // The font table forgets the font at the next restart; the registry
    // entry is what Windows loads it from then. The native view is the one
    // the system reads (the flag is ignored on 32-bit Windows).
    // Each file is entered under its own full name: entered under the face
    // name, the styles of one family would take each other's place.
    std::string bytes;
    try {
      ReadFileBytes(target, bytes);
    } catch (const std::exception&) {
      bytes.clear();  // unreadable: entered under its file name
    }
    win::RegKey fonts;
    if (fonts.Create(HKEY_LOCAL_MACHINE, kFontsRegistryKey, KEY_SET_VALUE, win::RegistryView::Force64) ==
        ERROR_SUCCESS)
      win::WriteStringValue(fonts, FontRegistryValueName(bytes, fileName), fileName);
    // Running programs learn of the new font; nobody is waited for.
    PostMessageW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
  }
  return added;
}

bool IsWow64() {
  using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
  const HMODULE kernel = LoadLibraryW(L"kernel32.dll");
  if (!kernel) return false;
  bool result = false;
  const auto isWow64Process =
      reinterpret_cast<IsWow64ProcessFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process")));
  BOOL wow64 = FALSE;
  if (isWow64Process && isWow64Process(GetCurrentProcess(), &wow64)) result = wow64 != FALSE;
  FreeLibrary(kernel);
  return result;
}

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
