// The web update's verdict on one component: whether a file the update
// script lists for it is missing or older on this machine, with the report
// the component list shows and whether the component must be forced.
// Portable: the files on the machine are reached through a probe.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "InstallModules.h"
#include "w32Utils.h"

namespace kv::installer {

// What the verdict asks of the installed files.
class ComponentFileProbe {
 public:
  virtual ~ComponentFileProbe() = default;
  virtual bool FileExists(const std::string& path) const = 0;
  // The file's MD5 digest, 32 upper-case hexadecimal digits.
  virtual std::string Md5Text(const std::string& path) const = 0;
  // Last-write time (local) as a DOS date and time; 0 when missing.
  virtual std::int32_t FileTimeStamp(const std::string& path) const = 0;
  // GetFileVersionRecord of the file; not Valid without version information.
  virtual TVersionRecord VersionRecord(const std::string& path) const = 0;
};

// Windows: the real files.
const ComponentFileProbe& SystemComponentFileProbe();

// The file numbers of the bare [Files] section by their CompID, ascending:
// read once for all the components of a script.
class ComponentFiles {
 public:
  explicit ComponentFiles(const TExtIniFile& script);
  const std::vector<int>& Of(int number) const;

 private:
  std::unordered_map<int, std::vector<int>> files_;
};

// The files are the entries of the bare [Files] section whose CompID is
// `number`; the first file that needs an update ends the search, and the
// report names it only when it is an ".exe" or ".dll".
ComponentUpdateAnswer ComponentNeedsUpdate(const TExtIniFile& script, const ComponentFiles& files, int number,
                                           const ComponentFileProbe& probe);
// The same for one component, the script read from its file.
ComponentUpdateAnswer ComponentNeedsUpdate(const std::string& scriptPath, int number, const ComponentFileProbe& probe);
// The checks of one pass over a script's components (PlanSettings).
ComponentUpdateChecks ComponentUpdateChecksWith(const ComponentFileProbe& probe);

}  // namespace kv::installer
