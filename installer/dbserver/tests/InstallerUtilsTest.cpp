// The service rules of InstallerUtils (portable).
#include <gtest/gtest.h>

#include "InstallerUtils.h"

namespace kv::installer {
namespace {

// The program path is quoted, as the folder holds spaces, bin is put between folder and program,
// and -s DefaultInstance follows the closing quote.
TEST(ServiceRules, ProgramPathQuotesTheProgramAndNamesTheDefaultInstance) {
  EXPECT_EQ(FbServiceCommandLine("C:\\Program Files (x86)\\Firebird\\Firebird_2_5\\", "fbguard.exe"),
            "\"C:\\Program Files (x86)\\Firebird\\Firebird_2_5\\bin\\fbguard.exe\" -s DefaultInstance");
}

// The numbers 2 and 3 are the Windows start types for automatic and on-demand start. Super and
// classic server share one service name and display name, so only one of them can be installed as
// a service at a time.
TEST(ServiceRules, CreatedServicesFollowTheServerTable) {
  struct Row {
    FbService service;
    const char* name;
    const char* display;
    const char* program;
    std::uint32_t start;
  };
  const Row rows[] = {
      {FbService::Guardian, "FirebirdGuardianDefaultInstance", "Firebird Guardian - DefaultInstance", "fbguard.exe",
       2},
      {FbService::SuperServer, "FirebirdServerDefaultInstance", "Firebird Server - DefaultInstance", "fbserver.exe",
       3},
      {FbService::ClassicServer, "FirebirdServerDefaultInstance", "Firebird Server - DefaultInstance",
       "fb_inet_server.exe", 2},
  };
  for (const Row& row : rows) {
    const FbServiceDefinition& def = FbServiceDefinitionOf(row.service);
    EXPECT_STREQ(def.name, row.name);
    EXPECT_STREQ(def.displayName, row.display);
    EXPECT_STREQ(def.program, row.program);
    EXPECT_EQ(def.startType, row.start) << row.program;
  }
}

// Row four: FB_INET_SERVER.EXE in capitals does not equal fb_inet_server.exe, so it counts as the
// super server, gets start type 3 and would be created as SuperServer.
TEST(ServiceRules, ReconfigurationPicksStartTypeAndMissingServiceByExactNames) {
  struct Row {
    const char* service;
    const char* program;
    std::optional<std::uint32_t> start;
    std::optional<FbService> create;
  };
  const Row rows[] = {
      {"FirebirdGuardianDefaultInstance", "fbguard.exe", 2, FbService::Guardian},
      {"FirebirdServerDefaultInstance", "fbserver.exe", 3, FbService::SuperServer},
      {"FirebirdServerDefaultInstance", "fb_inet_server.exe", 2, FbService::ClassicServer},
      // Any program other than the classic server counts as the super server.
      {"FirebirdServerDefaultInstance", "FB_INET_SERVER.EXE", 3, FbService::SuperServer},
      // Names compare exactly; other services keep their start type and are never created.
      {"firebirdguardiandefaultinstance", "fbguard.exe", std::nullopt, std::nullopt},
      {"InterBaseServer", "ibserver.exe", std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(AlteredServiceStartType(row.service, row.program), row.start) << row.service << " " << row.program;
    EXPECT_EQ(ServiceToCreate(row.service, row.program), row.create) << row.service << " " << row.program;
  }
}

TEST(ServiceRules, OnlyAMissingOrUnnamableServiceMeansNothingToStop) {
  // 1060 is the Windows code for a service that does not exist; the other two codes in this list
  // count as absent the same way.
  for (std::uint32_t absent : {1060u, 123u, 6u}) EXPECT_TRUE(ServiceOpenErrorMeansAbsent(absent)) << absent;
  // Access denied, a locked database, a service marked for deletion: real failures.
  for (std::uint32_t failure : {0u, 5u, 1055u, 1072u}) EXPECT_FALSE(ServiceOpenErrorMeansAbsent(failure)) << failure;
}

// A 1000 ms limit and a 100 ms period allow at most ten sleeps. Both stopped already: no sleep, so
// each service is looked at before the first sleep. The server stopping after three looks takes
// three sleeps. A guardian that never stops uses all ten and is returned as still running.
TEST(ServiceRules, StoppedServicesAreWaitedForWithinTheLimit) {
  using std::chrono::milliseconds;
  const ServiceStopWait wait{milliseconds(1000), milliseconds(100)};
  struct Case {
    const char* what;
    int guardianStopsAfterLooks;  // -1: never
    int serverStopsAfterLooks;
    std::vector<std::string> running;
    int sleeps;
  } cases[] = {
      {"both stopped already", 0, 0, {}, 0},
      {"the server stops on the fourth look", 0, 3, {}, 3},
      {"the guardian never stops", -1, 2, {"guardian"}, 10},
  };
  for (const Case& c : cases) {
    int looks = 0;
    int sleeps = 0;
    milliseconds slept{0};
    // looks advances only in the sleep callback, so a service reads as stopped once that many
    // sleeps have passed.
    auto stopped = [&](const std::string& name) {
      const int after = name == "guardian" ? c.guardianStopsAfterLooks : c.serverStopsAfterLooks;
      return after >= 0 && looks >= after;
    };
    const std::vector<std::string> running = WaitUntilServicesStopped(
        {"guardian", "server"}, wait, stopped, [&](milliseconds period) {
          ++sleeps;
          ++looks;
          slept += period;
        });
    EXPECT_EQ(running, c.running) << c.what;
    EXPECT_EQ(sleeps, c.sleeps) << c.what;
    // However many sleeps are taken, their total stays within the limit.
    EXPECT_LE(slept, wait.limit) << c.what;
  }
}

}  // namespace
}  // namespace kv::installer
