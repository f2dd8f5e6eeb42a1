// The Windows services of the database server, which the copy page points at
// the installed server as its last step. The service rules (names, program
// paths, start types) are portable (InstallerUtils.cpp); everything marked
// "Windows" calls the system (InstallerUtilsWin.cpp).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::installer {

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
