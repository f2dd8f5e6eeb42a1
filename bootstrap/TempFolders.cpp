/*
 * Decides the life of the years' temporary folders, leaving to ITempFolderSystem only what the
 * system must tell. Paths are compared through pathKey, so letter case, "/" against "\" and
 * trailing separators never matter. The start-up sweep lists the temporary folder's sub-folders,
 * keeps those with the bootstrapper's name pattern that this run did not list, and deletes each
 * that no running bootstrapper claimed and no running program lies in. After a run,
 * removeFoldersOfEndedEngines polls the running programs until the folders engines held are free
 * or the wait runs out.
 */
#include "TempFolders.h"

#include <algorithm>

#include "BootstrapTimings.h"
#include "TextEncoding.h"
#include "kvBaseNoDbFileFuncs.h"
#include "kvBaseNoDbStringFuncs.h"

namespace kv::bootstrap {

namespace {

constexpr std::string_view kPrefix = "kelvoraInstaller_";

// Upper-cased, "\" between levels, no trailing "\".
std::string pathKey(std::string_view path) {
  std::string key = text::AsciiUpper(kvlib::trimControls(path));
  std::replace(key.begin(), key.end(), '/', '\\');
  while (!key.empty() && key.back() == '\\') key.pop_back();
  return key;
}

bool digitsAt(std::string_view s, std::size_t from, std::size_t count) {
  // Checked first so the loop never reads past the end: from + count must not exceed the size.
  if (s.size() < from + count) return false;
  for (std::size_t i = from; i < from + count; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// Drops the listed entries that lie inside the folder, the folder included.
void unlistFolder(TBootstrapState& state, std::string_view folder) {
  auto& list = state.fTempFileNames;
  list.erase(std::remove_if(list.begin(), list.end(), [&](const std::string& n) { return pathInFolder(folder, n); }),
             list.end());
  auto& own = state.fOwnTempFolders;
  own.erase(std::remove_if(own.begin(), own.end(), [&](const std::string& n) { return pathKey(n) == pathKey(folder); }),
            own.end());
}

}  // namespace

std::string tempFolderName(std::string_view year, std::string_view stamp) {
  return std::string(kPrefix) + std::string(year) + "_" + std::string(stamp);
}

bool isTempFolderName(std::string_view name) {
  const std::size_t p = kPrefix.size();
  // The prefix is 17 characters, so only names exactly 40 long pass.
  if (name.size() != p + 4 + 1 + 8 + 1 + 9) return false;
  if (text::AsciiUpper(name.substr(0, p)) != text::AsciiUpper(kPrefix)) return false;
  return digitsAt(name, p, 4) && name[p + 4] == '_' && digitsAt(name, p + 5, 8) && name[p + 13] == '_' &&
         digitsAt(name, p + 14, 9);
}

bool pathInFolder(std::string_view folder, std::string_view path) {
  const std::string f = pathKey(folder);
  const std::string p = pathKey(path);
  // An empty folder holds nothing, rather than matching every path that starts with "\".
  if (f.empty()) return false;
  // The "\" after the folder's key keeps "C:\TEMP\AB\x.exe" out of "C:\TEMP\A", while
  // "C:\TEMP\A\x.exe" is inside.
  return p == f || (p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '\\');
}

bool folderHoldsProgram(std::string_view folder, const TStrings& programPaths) {
  // A program path equal to the folder itself does not count; only paths below it do.
  return std::any_of(programPaths.begin(), programPaths.end(),
                     [&](const std::string& p) { return pathInFolder(folder, p) && pathKey(p) != pathKey(folder); });
}

bool isOwnTempFolder(const TBootstrapState& state, std::string_view folder) {
  const std::string key = pathKey(folder);
  return std::any_of(state.fOwnTempFolders.begin(), state.fOwnTempFolders.end(),
                     [&](const std::string& own) { return pathKey(own) == key; });
}

int sweepLeftoverTempFolders(std::string_view tempFolderIn, const TStrings& currentRun, ITempFolderSystem& system,
                             IBootstrapUi& ui) {
  const std::string tempFolder = kvlib::Legyenavege("\\", kvlib::trimControls(tempFolderIn));
  // Blank input sweeps nothing, before any folder is searched.
  if (kvlib::trimControls(tempFolderIn).empty()) return 0;
  TStrings names;
  kvlib::MappaKereses(tempFolder, "*", names, true, false);
  TStrings candidates;
  for (const auto& name : names) {
    const std::string full = tempFolder + name;
    const bool current = std::any_of(currentRun.begin(), currentRun.end(),
                                     [&](const std::string& c) { return pathKey(c) == pathKey(full); });
    // The folders of the current run are left out however their paths are spelled.
    if (isTempFolderName(name) && !current) candidates.push_back(name);
  }
  if (candidates.empty()) return 0;
  TStrings programs;
  // The programs are listed only when there is something to sweep.
  if (!system.runningPrograms(programs)) {
    // Without the list a folder in use could not be told from a left one.
    ui.log("A futó programok listája nem érhető el, ezért a korábbi ideiglenes mappák megmaradnak.");
    return 0;
  }
  int removed = 0;
  for (const auto& name : candidates) {
    const std::string full = tempFolder + name;
    // The claim is checked before the programs, since a run claims its folder before making it and
    // may not yet run anything from it.
    if (system.claimedByARun(name)) {
      ui.log("Az ideiglenes mappát egy másik futó telepítő használja, ezért megmarad: " + full);
      continue;
    }
    if (folderHoldsProgram(full, programs)) {
      ui.log("Az ideiglenes mappából még fut egy program, ezért megmarad: " + full);
      continue;
    }
    std::string error;
    // A failed deletion is logged and the sweep goes on; only deleted folders are counted.
    if (kvlib::DeleteFolderTree(full, error)) {
      ui.log("Egy korábbi futás ideiglenes mappája törölve: " + full);
      ++removed;
    } else {
      ui.logError("sweepLeftoverTempFolders > " + error);
    }
  }
  return removed;
}

bool removeFoldersOfEndedEngines(TBootstrapState& state, IBootstrapUi& ui, ITempFolderSystem& system) {
  auto& held = state.fEngineHeldFolders;
  if (held.empty()) return true;
  // With erasing turned off the held folders are forgotten and stay on disk, and the call still
  // reports success.
  if (!state.fEnableEraseTempFiles) {
    held.clear();
    return true;
  }
  const auto& t = Timings();
  long long waited = 0;
  bool allRemoved = true;
  for (;;) {
    TStrings programs;
    // When the programs cannot be listed that round removes nothing, but the waiting goes on.
    if (system.runningPrograms(programs)) {
      for (auto it = held.begin(); it != held.end();) {
        if (folderHoldsProgram(*it, programs)) {
          ++it;
          continue;
        }
        const std::string folder = *it;
        // Taken off the list before deciding, so a folder the run did not make is no longer waited
        // on either.
        it = held.erase(it);
        // A folder the run did not make (the offline package beside the
        // program) is not the run's to remove.
        if (!isOwnTempFolder(state, folder)) continue;
        std::string error;
        if (kvlib::DeleteFolderTree(folder, error)) {
          unlistFolder(state, folder);
          ui.log("A telepítőprogram befejeződött, az ideiglenes mappája törölve: " + folder);
        } else {
          // A folder that could not be deleted is not retried; it only turns the result false.
          allRemoved = false;
          ui.logError("removeFoldersOfEndedEngines > " + error);
        }
      }
    }
    if (held.empty()) return allRemoved;
    // With a wait of 1000 ms and a poll of 250 ms the programs are checked at 0, 250, 500, 750 and
    // 1000 ms, then the remaining folders are logged and left.
    if (waited >= t.heldFolderWaitMs) {
      for (const auto& folder : held)
        ui.log("A telepítőprogram még fut, az ideiglenes mappája a következő indításkor törlődik: " + folder);
      return false;
    }
    system.sleepMs(t.heldFolderPollMs);
    // At least 1 ms is counted, so a poll period of zero or less still ends the loop.
    waited += std::max(1, t.heldFolderPollMs);
  }
}

}  // namespace kv::bootstrap
