// What an installing run changed on the machine, action by action, in the
// order the install steps did it: the unpacking step records folders and
// files, the shortcut and registry steps what they created. The Finish page
// writes the list into the uninstall log, from which an uninstall undoes it.
#pragma once

#include <cstdint>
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

}  // namespace kv::installer
