// Version records of files the engine compares by their file version (the
// database server's programs, the engine's own build label).
#pragma once

#include <string>

#include "w32Utils.h"

namespace kv::installer {

// Windows: as GetVersionRecord, but VersionText is "%d.%.2d" of the file
// version's major and release numbers (3.0.1.299 gives "3.01").
TVersionRecord GetFileVersionRecord(const std::string& path);

}  // namespace kv::installer
