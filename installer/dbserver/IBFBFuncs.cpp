/*
 * Binds the portable server checks to this machine: one shared ServerFiles over the real file
 * system, wrappers that run the version checks on it, and the administrator-rights probe.
 */
#include "IBFBFuncs.h"

#include "SubFolders.h"
#include "Win32Handles.h"
#include "w32Utils.h"

namespace kv::installer {
namespace {

// Holds no state; each ServerFiles question goes straight to a w32Utils or SubFolder helper.
class WindowsServerFiles : public ServerFiles {
 public:
  bool FileExists(const std::string& path) const override { return FileAttributesSayFile(path); }
  bool FolderExists(const std::string& path) const override { return FileAttributesSayFolder(path); }
  std::vector<std::string> SubFolders(const std::string& folder) const override {
    std::vector<std::string> names;
    for (win::SubFolder& entry : win::ListSubFolders(folder)) names.push_back(std::move(entry.name));
    return names;
  }
  TVersionRecord VersionOf(const std::string& path) const override { return GetVersionRecord(path); }
};

}  // namespace

const ServerFiles& SystemServerFiles() {
  // A function-local static is built once, on the first call, and lives until the program ends, so
  // every caller gets the same reference.
  static const WindowsServerFiles files;
  return files;
}

bool ServerVersionOlderThan(const std::string& folder, const std::string& required) {
  return ServerVersionOlderThan(SystemServerFiles(), folder, required);
}

bool ServerVersionDiffers(const std::string& folder, const std::string& expected, std::string& found) {
  return ServerVersionDiffers(SystemServerFiles(), folder, expected, found);
}

bool FirebirdServerOlderThan(const std::string& folder, const std::string& required) {
  return FirebirdServerOlderThan(SystemServerFiles(), folder, required);
}

bool CheckAdminRights() {
  win::RegKey key;
  // Neither call's result is looked at, and the function answers true whatever happened.
  key.Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Borland\\InterBase\\CurrentVersion", KEY_ALL_ACCESS);
  key.Close();
  key.Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Firebird Project\\Firebird Server\\Instances", KEY_ALL_ACCESS);
  return true;
}

}  // namespace kv::installer
