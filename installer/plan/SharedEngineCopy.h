// The engine copy in the shared folder that every uninstall entry starts
// ("Brindlecor Shared\setup.exe"): it goes with the last installation of any
// name, with the parameter log uninstall runs write beside it and the folder.
// A running program cannot delete its own file: the uninstall that finds
// itself the last hands the removal to a copy of itself in the temporary
// folder, which waits for it to end.
#pragma once

#include <string>
#include <vector>

namespace kv::installer {

// The switch of the copy that removes the shared engine copy:
// /removeshared <process id> <file index> "<shared copy>".
inline constexpr const char* kRemoveSharedSwitch = "/removeshared";

// When no uninstall entry of this engine is left: removes the shared engine
// copy (through a copy of this program when this program is it). The
// event log says what could not be done.
void RemoveSharedEngineCopyWhenLast();

// The copy's work, given the program's parameters: waits for the uninstall
// that started it to end, then removes the shared copy it names (only the
// very file that uninstall ran from, never one an installation placed since,
// and only while still no entry is listed), the parameter log beside it and
// the folder when empty. False when the parameters are not the copy's.
bool RemoveSharedEngineCopyFor(const std::vector<std::string>& params);

}  // namespace kv::installer
