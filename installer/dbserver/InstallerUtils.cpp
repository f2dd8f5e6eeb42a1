/*
 * Holds the service rules that need no system calls: how each Firebird service is created, its
 * command line, the start type and service that go with a name and program, failure wording,
 * absent-service errors and the stop-wait loop.
 */
#include "InstallerUtils.h"


namespace kv::installer {

const FbServiceDefinition& FbServiceDefinitionOf(FbService service) {
  // The guardian starts the super server itself, so that one waits on demand;
  // the classic server has no guardian and starts with the system.
  static const FbServiceDefinition kGuardian{kFbGuardianServiceName, "Firebird Guardian - DefaultInstance",
                                             kFbGuardianProgram, kServiceAutoStart};
  static const FbServiceDefinition kSuperServer{kFbServerServiceName, "Firebird Server - DefaultInstance",
                                                kFbSuperServerProgram, kServiceDemandStart};
  static const FbServiceDefinition kClassicServer{kFbServerServiceName, "Firebird Server - DefaultInstance",
                                                  kFbClassicServerProgram, kServiceAutoStart};
  switch (service) {
    case FbService::Guardian:
      return kGuardian;
    case FbService::SuperServer:
      return kSuperServer;
    case FbService::ClassicServer:
    // Any value outside the three named ones falls through to the classic server, so a valid
    // reference is always returned.
    default:
      return kClassicServer;
  }
}

std::string FbServiceCommandLine(const std::string& folder, const std::string& program) {
  // The folder is joined as given, so it must end in "\": "C:\FB\" with "fbguard.exe" gives
  // "\"C:\FB\bin\fbguard.exe\" -s DefaultInstance".
  return "\"" + folder + "bin\\" + program + "\" -s DefaultInstance";
}

std::optional<std::uint32_t> AlteredServiceStartType(const std::string& serviceName,
                                                     const std::string& programName) {
  // These start types match FbServiceDefinitionOf: the guardian is automatic whatever the program,
  // and the server is automatic only for the classic program and on demand for any other name, an
  // empty one included.
  if (serviceName == kFbGuardianServiceName) return kServiceAutoStart;
  if (serviceName == kFbServerServiceName)
    return programName == kFbClassicServerProgram ? kServiceAutoStart : kServiceDemandStart;
  return std::nullopt;
}

std::optional<FbService> ServiceToCreate(const std::string& serviceName, const std::string& programName) {
  if (serviceName == kFbGuardianServiceName) return FbService::Guardian;
  if (serviceName == kFbServerServiceName)
    return programName == kFbClassicServerProgram ? FbService::ClassicServer : FbService::SuperServer;
  return std::nullopt;
}

std::string ServiceFailureLine(const std::string& serviceName, std::string_view operation, std::uint32_t error,
                               const std::string& errorText) {
  // "InterBaseServer", "open", 1060 and the system's text give "Service InterBaseServer: could not
  // open: <text> (error 1060)".
  return "Service " + serviceName + ": could not " + std::string(operation) + ": " + errorText + " (error " +
         std::to_string(error) + ")";
}

bool ServiceOpenErrorMeansAbsent(std::uint32_t error) {
  constexpr std::uint32_t kServiceDoesNotExist = 1060;
  constexpr std::uint32_t kInvalidName = 123;
  constexpr std::uint32_t kInvalidHandle = 6;
  return error == kServiceDoesNotExist || error == kInvalidName || error == kInvalidHandle;
}

std::vector<std::string> WaitUntilServicesStopped(const std::vector<std::string>& serviceNames,
                                                  const ServiceStopWait& wait,
                                                  const std::function<bool(const std::string&)>& stopped,
                                                  const std::function<void(std::chrono::milliseconds)>& sleep) {
  std::vector<std::string> running;
  // Each pass rebuilds the list, so a service that starts again counts as running. There is always
  // at least one look; with the 30000 ms limit and 100 ms poll, the last look comes at 30000 ms,
  // after 300 sleeps.
  for (std::chrono::milliseconds waited{0};; waited += wait.poll) {
    running.clear();
    for (const std::string& name : serviceNames) {
      if (!stopped(name)) running.push_back(name);
    }
    if (running.empty() || waited >= wait.limit) return running;
    sleep(wait.poll);
  }
}

}  // namespace kv::installer
