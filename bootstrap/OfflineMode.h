// Two start-up decisions that depend on where the bootstrapper's own file
// lies: offline mode (a complete package folder of one year beside it) and
// the self-relaunch from an installation's year folder under the name
// SETUP.EXE, so that the file itself is not in use during the run.
#pragma once

#include <string>
#include <string_view>

#include "DelphiFormat.h"
#include "kvBaseNoDbStringFuncs.h"

namespace kv::bootstrap {

// The year of the package in `programFolder` (ending in "\"): setup.inf with
// a "$varProgramYear$" line above 2000 and at least one "*.dat" file; -1
// otherwise. Throws on a setup.inf that cannot be read.
int offlineInstallYear(std::string_view programFolder);

// Whether the program at `programPath` is SETUP.EXE in a folder right after
// "\KELVORA.WIN\" whose name holds digits.
bool needsRelaunch(std::string_view programPath);

// The copy's name: the program path with "_yyyymmdd_hhnnsszzz.exe" in place of
// its extension.
std::string relaunchExeName(std::string_view programPath, delphi::DateTime now);

// The arguments after the program, joined by blanks; an argument holding a
// blank is quoted so that it reaches the copy whole.
std::string relaunchParameters(const kvlib::TStrings& args);

// Erases earlier copies ("setup_*.exe") in the folder; a copy still running
// simply stays.
void eraseOlderRelaunchCopies(std::string_view programFolder);

}  // namespace kv::bootstrap
