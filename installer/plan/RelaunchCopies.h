// What the web bootstrapper leaves beside itself when it was installed as
// SETUP.EXE in a year folder (…\KELVORA.WIN\<a name with digits>\…) and is
// started from there: it runs from a time-stamped copy of itself in that
// folder ("setup_yyyymmdd_hhnnsszzz.exe") and keeps its daily logs in
// "Log\kelvoraInstaller_yyyymmdd.log" there. No log records them, so the
// uninstall that removes that SETUP.EXE removes them by these names alone.
#pragma once

#include <string>
#include <string_view>

namespace kv::installer {

// The recorded path is a SETUP.EXE in a folder the bootstrapper relaunches
// from.
bool IsRelaunchingBootstrapper(const std::string& path);
// "setup_" + 8 digits + "_" + 9 digits + ".exe", letters in any case.
bool IsRelaunchCopyName(std::string_view name);
// "kelvoraInstaller_" + 8 digits + ".log", letters in any case.
bool IsBootstrapperDailyLogName(std::string_view name);

}  // namespace kv::installer
