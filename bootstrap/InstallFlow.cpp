/*
 * Runs the install flow started by the Start button and cleans up after it. startInstallFlow
 * checks that some year is ticked or was requested and asks before installing on a network drive.
 * doAllInstallAndUpdateProcess then walks the year list, installs each ticked four-digit year
 * either locally or by download, and appends a "MORVEL <year>=SUCCESS" or "=FAIL" line to
 * fInstallResults. unattendedExitCode and finishedLayout read those lines later. After each year
 * eraseTempFiles removes the listed files and then the folders, skipping entries under
 * fEngineHeldFolders and keeping only the names it could not remove. reportRemainingTempFiles logs
 * whatever is still left at the end.
 */
#include "InstallFlow.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <vector>

#include "Drives.h"
#include "TempFolders.h"
#include "TextEncoding.h"
#include "YearDownload.h"
#include "kvBaseNoDbFileFuncs.h"
#include "kvBaseNoDbFileSystem.h"
#include "kvBaseNoDbStringFuncs.h"

namespace kv::bootstrap {

std::string networkDriveQuestion(std::string_view driveCaption) {
  const std::string d(driveCaption);
  return "Hálózati meghajtót választott ki a program telepítésére ( " + d +
         " ). \r\nHálózati meghajtóról csak kliensként használható a Morvel program, \r\n ekkor az "
         "adatbázis-szerver feladatait egy másik számítógépnek kell ellátnia.\r\n\r\nBiztosan a " +
         d + " meghajtóra telepíti a programot?";
}

bool startInstallFlow(TBootstrapContext& ctx, std::string_view driveCaptionIn,
                      const std::function<bool(std::string_view)>& confirm) {
  auto& state = ctx.state;
  // Cleared so that an abort from an earlier run does not stop this one.
  state.fAllInstallationAborted = false;
  // Requested years the server does not offer still count as work, so each reaches the loop and
  // gets its FAIL line.
  if (state.years.checkedCount() == 0 && state.fYearsNotOffered.empty()) {
    displayErrorDialogIfEnabled(state, ctx.ui, kNoYearSelected);
    return false;
  }
  const std::string caption = kvlib::trimControls(driveCaptionIn);
  // The question is asked only when dialogs are enabled, the upper-cased first letter of the
  // caption is among the network drive letters (for example "z:\" gives "Z"), and the run is
  // neither skipped nor unattended.
  if (state.fGuiSettings.enableMessageDialogs && !caption.empty() && !state.fNetworkDriveLetters.empty() &&
      kvlib::getListIndex_caseInSensitive(state.fNetworkDriveLetters, kvlib::uppercaseTrim(caption).substr(0, 1)) >=
          0 &&
      !state.fSkipInstallation && !state.fAutomatikusInditas) {
    // A missing `confirm` counts as No.
    if (!confirm || !confirm(networkDriveQuestion(caption))) return false;
  }
  try {
    // The year loop was reached, so the flow returns true even when the loop throws.
    doAllInstallAndUpdateProcess(ctx);
  } catch (const std::exception& e) {
    ctx.ui.logError("btnStartClick > " + kvlib::utf8OrSystemAnsiToUtf8(e.what()));
  }
  return true;
}

// The status is the text after the last '=', compared exactly. {"MORVEL 2023=SUCCESS", "MORVEL
// 2024=FAIL"} gives 1, and so does an empty list.
int unattendedExitCode(const TStrings& installResults) {
  if (installResults.empty()) return 1;
  for (const auto& line : installResults) {
    const std::size_t equals = line.rfind('=');
    if (equals == std::string::npos || line.substr(equals + 1) != "SUCCESS") return 1;
  }
  return 0;
}

namespace {
// Declared here because it is defined further down, after reportRemainingTempFiles uses it.
bool heldByAnEngine(const TBootstrapState& state, std::string_view name);
}  // namespace

void reportRemainingTempFiles(TBootstrapContext& ctx) {
  auto& state = ctx.state;
  try {
    // Erase errors are ignored; the lines below judge only from the file system.
    eraseTempFiles(state, ctx.ui);
  } catch (...) {
  }
  // A last look before anything is named as left behind: an entry gone
  // meanwhile is none, and a folder an engine still holds is removed when
  // that engine ends (whose own lines say how that went).
  std::erase_if(state.fTempFileNames,
                [](const std::string& name) { return !kvlib::FileExists(name) && !kvlib::DirectoryExists(name); });
  std::vector<std::string> left;
  for (const auto& name : state.fTempFileNames)
    if (!heldByAnEngine(state, name)) left.push_back(name);
  if (left.empty()) return;
  std::string text =
      "Az összes telepítési művelet befejeződött, de nem sikerült minden ideiglenes fájlt törölni.\r\nA megmaradt "
      "ideiglenes fájlok / mappák:\r\n";
  for (const auto& name : left) text += name + "\r\n";
  ctx.ui.logError(text);
}

void doAllInstallAndUpdateProcess(TBootstrapContext& ctx) {
  auto& state = ctx.state;
  auto& ui = ctx.ui;
  state.fElindultATelepites = true;
  // A year the caller asked for and cannot have is a failed year, named as
  // such: a calling script must not take its absence for an installation.
  for (const auto& year : state.fYearsNotOffered) {
    ui.logError("A parancssorban kért \"" + year +
                    "\" év nem szerepel a telepíthető évek listáján (a kiszolgáló nem kínálja), ezért nem telepíthető.",
                true);
    // The year is trimmed in the result line but logged as given.
    state.fInstallResults.push_back("MORVEL " + kvlib::trimControls(year) + "=FAIL");
  }
  // Cleared so that a second Start does not report these years again.
  state.fYearsNotOffered.clear();
  // The progress screen is set for the first item and after each year that
  // ran; for an unticked year it would show what it already shows, and a
  // list of many thousand years would repaint it as often.
  bool screenShown = false;
  // The list is walked from its last item to its first.
  for (int i = state.years.count() - 1; i >= 0; --i) {
    std::string yearStr;
    try {
      if (!screenShown) ui.setProgressGui("A letöltés és telepítés folyamatban van...", 0);
      screenShown = true;
      // Years after an abort get no result line at all.
      if (state.fAllInstallationAborted) break;
      if (!state.years.at(i).checked) continue;
      // Reset only when a ticked year is taken, so the screen is set again for the next item.
      screenShown = false;
      yearStr = kvlib::trimControls(state.years.at(i).text);
      ui.log("A következő év feldolgozása: " + yearStr, true);
      ui.processMessages();
      // An entry that fails the four-character, four-digit test is skipped without a result line.
      if (yearStr.size() != 4 || kvlib::OnlyNumbers(yearStr).size() != 4) continue;

      const std::string resultName = "MORVEL " + yearStr;
      std::string status = "FAIL";
      // Cleared so that a reason left by an earlier year is not logged for this one.
      state.fYearFailureReason.clear();
      const std::string actYearFolder = kvlib::Legyenavege("\\", state.fKelvoraWinFolder) + yearStr + "\\";
      try {
        bool ok = false;
        // The local installation year is matched as text. A match installs from fLocalInstallPath,
        // and any other year is downloaded.
        if (std::to_string(state.fLocalInstallYear) == yearStr)
          ok = installByFolder(state, ui, ctx.engine, state.fLocalInstallPath, actYearFolder, state.fLocalInstallYear);
        else
          ok = downloadAndInstall(ctx, yearStr, actYearFolder);
        if (ok) status = "SUCCESS";
      } catch (...) {
        // The result line is still written as FAIL before cleaning up and rethrowing. A
        // std::exception is then logged by the catch below, and the loop goes on with the next
        // year.
        state.fInstallResults.push_back(resultName + "=" + status);
        removeCancelledUnpacking(ctx);
        eraseTempFiles(state, ui);
        throw;
      }
      state.fInstallResults.push_back(resultName + "=" + status);
      // A year that failed because of an abort is logged as cancelled rather than as an error.
      if (status != "SUCCESS" && state.fAllInstallationAborted)
        ui.log(resultName + " > a telepítést a felhasználó megszakította", true);
      else if (status != "SUCCESS" && !state.fYearFailureReason.empty())
        ui.logError(resultName + "=" + status + " > " + state.fYearFailureReason, true);
      // The year has ended as cancelled before what its unpacking made goes.
      removeCancelledUnpacking(ctx);
      eraseTempFiles(state, ui);
      if (status == "SUCCESS") ctx.storeLastInstallDrive(state.fKelvoraWinFolder);
    } catch (const std::exception& e) {
      ui.logError("doAllInstallAndUpdateProcess > " + yearStr + " > " + kvlib::utf8OrSystemAnsiToUtf8(e.what()));
    }
  }
}

namespace {

// True when pathInFolder places the name inside any folder an engine may still be using.
bool heldByAnEngine(const TBootstrapState& state, std::string_view name) {
  for (const auto& folder : state.fEngineHeldFolders)
    if (pathInFolder(folder, name)) return true;
  return false;
}

void eraseFilesOrFolders(TBootstrapState& state, IBootstrapUi& ui, bool eraseFolderMode) {
  // With erasing disabled, the list stays as it is.
  if (!state.fEnableEraseTempFiles) {
    ui.log("Az ideiglenes fájlok törlése le van tiltva.");
    return;
  }
  if (!state.fEngineHeldFolders.empty())
    ui.log("Az ideiglenes fájlokat a még futó telepítőprogram használhatja, ezért megmaradnak.");
  auto listText = [&state] {
    std::string t;
    for (const auto& n : state.fTempFileNames) t += n + "\r\n";
    return t;
  };
  try {
    ui.log("Az ideiglenes fájlok törlése .");
    // Entries that stay are moved together in one pass: erasing a package of
    // many thousand files takes each name out without shifting the rest.
    TStrings& list = state.fTempFileNames;
    // Two equal names in a row stop the pass; the Compact destructor still keeps the unvisited
    // rest.
    std::string lastFn;
    std::size_t kept = 0;
    std::size_t index = 0;
    // On every exit (end, return or exception) the destructor erases the range from kept to index,
    // which holds the slots left by removed entries. For example, with A removed and B kept from
    // A, B, C, a stop at index 2 leaves B, C.
    struct Compact {
      TStrings& list;
      std::size_t& kept;
      std::size_t& index;
      // The entries not visited (a pass ended early) stay after the kept ones.
      ~Compact() {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.begin() + static_cast<std::ptrdiff_t>(index));
      }
    } compact{list, kept, index};
    for (; index < list.size(); ++index) {
      const std::string actFn = list[index];
      if (actFn == lastFn) {
        ui.logError("eraseTempFiles > lastFn = actFn = " + actFn);
        return;
      }
      lastFn = actFn;
      bool gone = false;
      // A held entry keeps gone false, so it stays listed.
      if (!heldByAnEngine(state, actFn)) {  // else removed whole once that engine has ended
        try {
          if (!eraseFolderMode) {
            // In the file pass, a name that is not an existing file (such as a folder or something
            // already gone) stays listed. The folder pass or reportRemainingTempFiles deals with
            // it.
            if (kvlib::FileExists(actFn)) {
              kvlib::EraseFile(actFn);
              gone = !kvlib::FileExists(actFn);
            }
          } else if (kvlib::DirectoryExists(actFn)) {
            // Only the year's own temp folder is removed as a whole tree. Any other folder goes
            // only if removeOneFolder succeeds, and it returns non-empty text when it fails.
            if (isOwnTempFolder(state, actFn)) {
              // The year's own folder goes whole, sub-folders of the package
              // included; its engine has ended by now.
              std::string error;
              if (!kvlib::DeleteFolderTree(actFn, error)) throw std::runtime_error(error);
            } else if (const std::string why =
                           kvlib::detail::removeOneFolder(kvlib::neLegyenAVege("\\", actFn), kvlib::SystemFileCalls());
                       !why.empty()) {
              // An empty folder only; the system's words say why one stays.
              throw std::runtime_error(why);
            }
            // Whether the entry is gone is checked on disk, so a failed delete keeps it listed.
            gone = !kvlib::DirectoryExists(actFn);
          }
        } catch (const std::exception& e) {
          ui.logError("eraseFilesOrFolders > actFn = \"" + actFn + "\"   > " + kvlib::utf8OrSystemAnsiToUtf8(e.what()));
        }
      }
      if (!gone) {
        // Kept entries slide down over the removed ones, in their original order.
        if (kept != index) list[kept] = std::move(list[index]);
        ++kept;
      }
    }
  } catch (const std::exception& e) {
    // The Compact destructor has already run before this handler, so the list here is already
    // compacted.
    ui.logError("eraseFilesOrFolders > fTempFileNames: \r\n\r\n" + listText() + "\r\n\r\n  >>> " +
                kvlib::utf8OrSystemAnsiToUtf8(e.what()));
  }
}

}  // namespace

void eraseTempFiles(TBootstrapState& state, IBootstrapUi& ui) {
  // Files go first, so folders may be empty by the time the second pass tries them.
  for (bool folders : {false, true}) {
    try {
      eraseFilesOrFolders(state, ui, folders);
    } catch (const std::exception& e) {
      std::string t;
      for (const auto& n : state.fTempFileNames) t += n + "\r\n";
      ui.logError("eraseTempFiles > fTempFileNames: \r\n\r\n" + t + "\r\n\r\n  >>> " +
                  kvlib::utf8OrSystemAnsiToUtf8(e.what()));
    }
  }
}

TFinishedLayout finishedLayout(TStrings& results, int titleTop, int titleHeight, int finishButtonTop,
                               int clientWidth) {
  // The sort is by ASCII upper-case text, and equal keys keep their order.
  std::stable_sort(results.begin(), results.end(), [](const std::string& a, const std::string& b) {
    return text::AsciiUpper(a) < text::AsciiUpper(b);
  });
  TFinishedLayout layout;
  const int n = static_cast<int>(results.size());
  layout.itemHeight = titleHeight;
  // More than 12 results get gap 4. More than 16 reduce the font by 2, the item height by 3 and
  // the width to 120. More than 20 reduce the font by 3, the height by 6, the width to 100 and the
  // gap to 2.
  if (n > 12) layout.gap = 4;
  if (n > 16) {
    layout.fontSizeReducer = 2;
    layout.itemHeight = titleHeight - 3;
    layout.itemWidth = 120;
  }
  if (n > 20) {
    layout.fontSizeReducer = 3;
    layout.itemWidth = 100;
    layout.itemHeight = titleHeight - 6;
    layout.gap = 2;
  }
  const int step = std::max(1, layout.itemHeight + layout.gap);
  // Rows is how many item steps fit between the bottom of the title and the finish button, at
  // least 1. For example, titleTop 20, height 30 and button 300 with gap 8 give (300-50-8)/38 = 6.
  layout.rows = std::max(1, (finishButtonTop - (titleTop + layout.itemHeight) - layout.gap) / step);
  if (n == 0) {
    // With no results the title is replaced and no items are placed.
    layout.titleText = std::string(kNothingInstalled);
    return layout;
  }
  // Columns round up. For example, 14 results with 7 rows give 2 columns, each clientWidth/2 wide.
  const int columns = std::max(1, (n + layout.rows - 1) / layout.rows);
  const int columnWidth = clientWidth / columns;
  for (int i = 0; i < n; ++i) {
    const std::string& line = results[static_cast<std::size_t>(i)];
    TFinishedItem item;
    const auto eq = line.find('=');
    // The caption is the text before the first '=' plus two spaces, or the whole line when there
    // is no '='.
    item.caption = line.substr(0, eq) + "  ";
    const std::string status = eq == std::string::npos ? std::string() : kvlib::uppercaseTrim(line.substr(eq + 1));
    // Success means the status starts with 'S' after upper-casing; a line without '=' counts as
    // failure.
    item.success = !status.empty() && status[0] == 'S';
    item.colIndex = 1 + i / layout.rows;
    // This centres the item in its column, counting columns from 1. For example, width 600, 2
    // columns and item width 150 put column 1 at 300-150-75 = 75.
    item.left = item.colIndex * columnWidth - columnWidth / 2 - layout.itemWidth / 2;
    // Items start below the full title height, even when the item height has been reduced.
    item.top = titleTop + titleHeight + 2 * layout.gap + (i % layout.rows) * (layout.itemHeight + layout.gap);
    layout.items.push_back(item);
  }
  return layout;
}

}  // namespace kv::bootstrap
