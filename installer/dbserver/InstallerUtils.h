// Work on the operating system that the install steps share: folder trees
// with a readable error, the screen's fonts, the 32-bit-on-64-bit test, and
// the Windows services of the database server, which the copy page points at
// the installed server as its last step. The service rules (names, program
// paths, start types) are portable (InstallerUtils.cpp); everything marked
// "Windows" calls the system (InstallerUtilsWin.cpp).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kv::installer {

// ---- Text of paths, as the runtime's path functions take them apart.

// The folder part with its closing separator ("C:\a\" of "C:\a\b"); a drive
// colon counts as a separator. Empty when there is none.
std::string FolderPartOf(const std::string& path);

// ---- Folders.

// The folder-tree creation could not even start (a path without any folder
// separator): the runtime's message followed by " (<path>)".
class FolderCreateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Windows: creates the path and every missing parent folder. A path that is
// blank after trimming does nothing and returns false; a creation that
// merely fails returns false (callers test the folder afterwards). Raises
// FolderCreateError when the path names no folder to create from.
bool ForceFolder(const std::string& path);

// ---- Fonts.

// Adds the face name unless the list already holds it (ASCII case folded).
void AddUniqueFaceName(std::vector<std::string>& list, const std::string& faceName);
// Windows: the face names of the screen's font families, each once.
void GetInstalledFonts(std::vector<std::string>& list);
// Windows: a font family of that face name is installed (any case).
bool FontInstalled(const std::string& faceName);
// The folder fonts are installed into, with its closing "\": the shell's
// Fonts folder, or the Windows folder's "Fonts\" when the shell names none.
std::string FontsFolder(const std::string& shellFontsFolder, const std::string& windowsDir);
// Where Windows keeps the installed fonts, so they stay after a restart: the
// key under HKEY_LOCAL_MACHINE, one value per font file (FontNames.h).
inline constexpr const char* kFontsRegistryKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
// Windows: copies the font into the Fonts folder unless a file of that name
// is there already, then adds it to the system's font table; a font added
// is also entered in the registry (the file's full name + " (TrueType)" ->
// its file name, the native view, so each style of a family has its own
// entry) and announced to every window. Returns the number
// of fonts added (0: nothing done or not added). With onlyIfMissing an
// installed face name does nothing.
int InstallFont(const std::string& fontFile, const std::string& faceName, bool onlyIfMissing);

// ---- Process.

// Windows: a 32-bit process on 64-bit Windows; false in a 64-bit process,
// on 32-bit Windows and where the system cannot tell.
bool IsWow64();

// ---- The database server's services.

inline constexpr char kFbGuardianServiceName[] = "FirebirdGuardianDefaultInstance";
inline constexpr char kFbServerServiceName[] = "FirebirdServerDefaultInstance";
inline constexpr char kInterBaseServiceName[] = "InterBaseServer";
inline constexpr char kFbGuardianProgram[] = "fbguard.exe";
inline constexpr char kFbSuperServerProgram[] = "fbserver.exe";
inline constexpr char kFbClassicServerProgram[] = "fb_inet_server.exe";

// Service start types as the service control manager numbers them.
inline constexpr std::uint32_t kServiceAutoStart = 2;
inline constexpr std::uint32_t kServiceDemandStart = 3;
inline constexpr std::uint32_t kServiceDisabled = 4;

// HKEY_LOCAL_MACHINE key and value of the default server folder (ends in "\").
inline constexpr char kFirebirdInstancesKey[] = "SOFTWARE\\Firebird Project\\Firebird Server\\Instances";
inline constexpr char kFirebirdDefaultInstanceValue[] = "DefaultInstance";

enum class FbService { Guardian, SuperServer, ClassicServer };

struct FbServiceDefinition {
  const char* name;
  const char* displayName;
  const char* program;
  std::uint32_t startType;  // when created
};
const FbServiceDefinition& FbServiceDefinitionOf(FbService service);

// "\"<folder>bin\<program>\" -s DefaultInstance"; the folder ends in "\".
std::string FbServiceCommandLine(const std::string& folder, const std::string& program);

// The start type AlterFBWindowsService gives the named service for that
// program; none: the start type stays (names compare exactly).
std::optional<std::uint32_t> AlteredServiceStartType(const std::string& serviceName,
                                                     const std::string& programName);
// The service AlterFBWindowsService creates when the named one is missing;
// none for a name that is not the server's.
std::optional<FbService> ServiceToCreate(const std::string& serviceName, const std::string& programName);

// Opening a service failed because there is no such service to deal with
// (does not exist, invalid name, invalid handle).
bool ServiceOpenErrorMeansAbsent(std::uint32_t error);

// The event-log line of a service operation that failed: "Service <name>:
// could not <operation>: <the system's words> (error <code>)".
std::string ServiceFailureLine(const std::string& serviceName, std::string_view operation, std::uint32_t error,
                               const std::string& errorText);

// Windows: the "DefaultInstance" value (32-bit view, read-only); empty when
// the key or the value is missing.
std::string ReadFirebirdDefaultInstance();

// Windows. Each service function swallows failures of the service control
// manager and never waits for a service to reach a state; every failed
// call (the manager, opening, creating, changing, starting, stopping or
// disabling a service) leaves its ServiceFailureLine in the event log. A
// service that does not exist is no failure where it means nothing to do.
// An empty folder means the default server folder; without one the
// services are left alone.
void CreateFbGuardianService(const std::string& folder);
void CreateFbServerService(const std::string& folder);
void CreateFbInetServerService(const std::string& folder);
bool StartServiceByName(const std::string& serviceName);
// Points the service at folder's program (start type by the rules above;
// account, display name, dependencies and the rest stay), creates it when it
// does not exist, then starts it.
void AlterFBWindowsService(const std::string& serviceName, const std::string& programName,
                           const std::string& folder);
// Sends the stop control and, when it was accepted or the service does not
// exist, sets the start type to disabled. True in those two cases.
bool StopAndDisableService(const std::string& serviceName);

// How long an old server's services are waited for before its folder may
// go, and how often they are looked at: the one place of these periods.
struct ServiceStopWait {
  std::chrono::milliseconds limit{30000};
  std::chrono::milliseconds poll{100};
};
// Looks at the services until every one is stopped or the wait's limit has
// passed, sleeping a poll period between looks. The names of the services
// still not stopped (empty: all stopped).
std::vector<std::string> WaitUntilServicesStopped(const std::vector<std::string>& serviceNames,
                                                  const ServiceStopWait& wait,
                                                  const std::function<bool(const std::string&)>& stopped,
                                                  const std::function<void(std::chrono::milliseconds)>& sleep);
// Windows: the service has reached STOPPED; one that does not exist counts
// as stopped.
bool ServiceStopped(const std::string& serviceName);

}  // namespace kv::installer
