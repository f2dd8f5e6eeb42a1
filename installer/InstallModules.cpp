/*
 * Walks the script's numbered [Components] entries and reports whether any sized component has its
 * package file in the program directory.
 */
#include "InstallModules.h"

#include <filesystem>

#include "ExtIniFiles.h"
#include "RunState.h"
#include "w32Utils.h"

namespace kv::installer {
namespace {

// Builds the path from the UTF-8 bytes, so non-ASCII names resolve; errors count as absent.
bool FileExists(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p(std::u8string(path.begin(), path.end()));
  return std::filesystem::is_regular_file(p, ec);
}

}  // namespace

bool PackagesPresent(const std::string& scriptPath, const std::string& programDir) {
  TExtIniFile script(scriptPath, true);
  const int count = script.ReadInteger("Components", "Count", 0);
  for (int i = 1; i <= count; ++i) {
    const std::string prefix = "Component" + std::to_string(i);
    // Entries are numbered from 1, and a size of 0 or below is skipped.
    if (script.ReadInteger("Components", prefix + ".Size", 0) <= 0) continue;
    // No separator is added, so programDir must end with its own.
    if (FileExists(programDir + script.ReadString("Components", prefix + ".PackName", "") + ".dat")) return true;
  }
  return false;
}

bool PackagesPresent() { return PackagesPresent(Run().SetupInfPath, ProgramDir()); }

}  // namespace kv::installer
