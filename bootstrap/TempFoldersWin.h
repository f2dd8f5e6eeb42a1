// The system's side of the temporary folders' life on Windows: the running
// programs from a process snapshot, and a run's claim on a folder as a named
// mutex that lives as long as the process holds it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "TempFolders.h"
#include "Win32Handles.h"

namespace kv::bootstrap {

class TTempFolderSystemWin : public ITempFolderSystem {
 public:
  bool runningPrograms(TStrings& paths) override;
  void claim(std::string_view folderName) override;
  bool claimedByARun(std::string_view folderName) override;
  void sleepMs(int ms) override;

 private:
  std::vector<win::UniqueHandle> claims_;
};

}  // namespace kv::bootstrap
