// The life of the years' temporary folders beyond one year: their name, the
// test whether a running program still holds one, the removal of a folder
// whose engine was left running once that engine has ended, and the sweep of
// folders that earlier runs left behind, at start-up. What the system has to
// say (running programs, folders claimed by other runs of the bootstrapper)
// comes through ITempFolderSystem; the deciding stays here.
#pragma once

#include <string>
#include <string_view>

#include "BootstrapState.h"
#include "BootstrapUi.h"

namespace kv::bootstrap {

// "kelvoraInstaller_<year>_<yyyymmdd_hhnnsszzz>", the name of a year's folder
// under the user's temporary folder.
std::string tempFolderName(std::string_view year, std::string_view stamp);

// Whether a folder name is one the bootstrapper makes: the prefix (any letter
// case, as Windows names compare), four digits, "_", eight digits, "_", nine
// digits, nothing more.
bool isTempFolderName(std::string_view name);

// Whether one of the program paths lies inside the folder (letter case not
// counted, "/" taken as "\").
bool folderHoldsProgram(std::string_view folder, const TStrings& programPaths);

class ITempFolderSystem {
 public:
  virtual ~ITempFolderSystem() = default;
  // Full paths of the programs now running; false when they cannot be listed.
  virtual bool runningPrograms(TStrings& paths) = 0;
  // Marks a folder as this run's for as long as the process lives, before
  // the folder is made, so another run of the bootstrapper leaves it alone.
  virtual void claim(std::string_view folderName) = 0;
  // Whether a running bootstrapper has claimed the folder (this one included).
  virtual bool claimedByARun(std::string_view folderName) = 0;
  virtual void sleepMs(int ms) = 0;
};

// At start-up: removes the sub-folders of `tempFolder` that carry the
// bootstrapper's name pattern, unless a running program lies inside one, a
// running bootstrapper claimed it, or it is one of `currentRun`. Nothing is
// removed when the running programs cannot be listed. Returns the number
// of folders removed.
int sweepLeftoverTempFolders(std::string_view tempFolder, const TStrings& currentRun, ITempFolderSystem& system,
                             IBootstrapUi& ui);

// Whether `path` is the folder itself or lies inside it (letter case not
// counted, "/" taken as "\").
bool pathInFolder(std::string_view folder, std::string_view path);

// Whether the folder is one of the years' folders this run made.
bool isOwnTempFolder(const TBootstrapState& state, std::string_view folder);

// After the run: waits (at most the period of Timings) until no running
// program lies inside the folders that engines left running still held, and
// removes those of them this run made, with their listed entries. True when
// none stays behind.
bool removeFoldersOfEndedEngines(TBootstrapState& state, IBootstrapUi& ui, ITempFolderSystem& system);

}  // namespace kv::bootstrap
