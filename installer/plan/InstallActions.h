// What an installing run changed on the machine, action by action, in the
// order the install steps did it: the unpacking step records folders and
// files, the shortcut and registry steps what they created. The Finish page
// writes the list into the uninstall log, from which an uninstall undoes it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// windows.h maps CopyFile to CopyFileW; the engine calls W functions by
// their own names, so the log's action keeps its name in every unit.
#ifdef CopyFile
#undef CopyFile
#endif

namespace kv::installer {

// The kinds as the install steps record them.
enum class InstallActionKind : std::uint8_t {
  MakeDir = 0,
  CopyFile = 1,
  CloneFile = 2,  // part of the log format; this engine records none
  CreateIcon = 3,
  CreateRegKey = 4,
  WriteRegValue = 5,
};

struct TInstallLogRecord {
  InstallActionKind Kind = InstallActionKind::MakeDir;
  // The folder, file or shortcut path; "<root name>;<key>" for a created key,
  // "<root name>;<key>;<value name>" for a written value.
  std::string Text;

  bool operator==(const TInstallLogRecord&) const = default;
};

using InstallActionList = std::vector<TInstallLogRecord>;

// The folders that making `folder` with all its parents creates: each part of
// its path that does not exist yet, outermost first (the drive root or share
// never). An uninstall removes each one that is empty, so a chain of new
// folders goes whole, and a folder that was there before stays.
std::vector<std::string> MissingFolders(const std::string& folder,
                                        const std::function<bool(const std::string&)>& folderExists);

// Records a Make Dir for each of those folders that exists now.
void RecordMadeFolders(const std::vector<std::string>& missing,
                       const std::function<bool(const std::string&)>& folderExists, InstallActionList& actions);

}  // namespace kv::installer
