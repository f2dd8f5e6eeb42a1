// The plan of a run: which installation modules and components the script
// offers and which packages of them lie beside the engine.
#pragma once

#include <string>

namespace kv::installer {

// True when at least one component of the script's bare [Components]
// section declares a size above 0 and its "<PackName>.dat" lies in
// `programDir`.
bool PackagesPresent(const std::string& scriptPath, const std::string& programDir);
// The same for the run's script beside the running engine.
bool PackagesPresent();

}  // namespace kv::installer
