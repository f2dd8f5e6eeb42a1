/*
 * Runs the installer engine for one year and decides whether that run succeeded. installByFolder
 * builds the Installer.exe path and the engine parameters, then passes them to
 * runInstallerWithProgress. That function erases the previous status files and event log, starts
 * the process through IEngineProcess, and then polls it. Each round it sleeps, reads the year
 * folder's progress, updates the progress bar, and counts polls whose readings are unchanged,
 * unusable or identical. The wait ends when the exit code is no longer kStillActive, when the user
 * aborts, when an unattended run stays quiet too long, or when a stalled engine is no longer among
 * the running processes. A failure records its reason in state.fYearFailureReason, and a folder
 * the engine may still hold is added to state.fEngineHeldFolders.
 */
#include "EngineRunner.h"

#include <exception>
#include <fstream>
#include <iterator>
#include <optional>

#include "BootstrapTimings.h"
#include "kvBaseNoDbFileFuncs.h"
#include "kvBaseNoDbStringFuncs.h"

namespace kv::bootstrap {

namespace {

// Used only for the progress-bar caption, so the folder is shown without its trailing separators.
std::string withoutTrailingBackslashes(std::string_view folder) {
  return kvlib::neLegyenAVege("\\", kvlib::trimControls(folder));
}

const char* boolText(bool b) { return b ? "true" : "false"; }

// The year's reason from an error block: the engine's message, else the
// locked files.
std::string errorBlockReason(const TProgressReading& r) {
  // The engine's message wins, the locked files are used only when the message is blank, and the
  // last fallback names errorKind, so the reason is never empty.
  const std::string message = kvlib::trimControls(r.errorMessage);
  if (!message.empty()) return message;
  const std::string locked = kvlib::trimControls(r.lockedFiles);
  if (!locked.empty()) return "zárolt fájlok: " + locked;
  return "a telepítőprogram hibát jelzett ( " + r.errorKind + " )";
}

// The reason is stored first and the full block is always logged. The box appears only when
// dialogs are enabled and engineErrorBoxText finds something to show; a block with only an
// errorKind is logged but shows no box.
void reportEngineError(TBootstrapState& state, IBootstrapUi& ui, const TProgressReading& r) {
  state.fYearFailureReason = errorBlockReason(r);
  ui.logError("A telepítőprogram hibát jelzett, az alábbi adatokkal:\r\n\r\n  A hiba kódja: " + r.errorKind +
                  "\r\n\r\n  Zárolt fájlok: \r\n" + r.lockedFiles + "\r\n\r\n  Hibaüzenet:\r\n" + r.errorMessage,
              true);
  if (!state.fGuiSettings.enableMessageDialogs) return;
  const std::string box = engineErrorBoxText(r.lockedFiles, r.errorMessage);
  if (box.empty()) return;
  ui.logError("A képernyőn az alábbi hibaüzenet jelenik meg:\r\n\r\n" + box);
  ui.showErrorBox(box);
}

// `n` tells the log which rule fired: 1 is the unusable-reading path and 2 is the
// unchanged-progress path.
void logStall(IBootstrapUi& ui, int n, const std::string& exe, const std::string& processList,
              const TProgressReading& last) {
  ui.log("Úgy érzékeljük, hogy a telepítőprogram már nem fut (" + exe + ") ... a futó folyamatok listája:\r\n" +
         processList + "\r\n\r\n");
  ui.log("    runInstallerWithProgress." + std::to_string(n) + " (" + exe +
             ") > A telepítőprogramot bezárták / bezáródott  >  progressPos = " + std::to_string(last.progressPos) +
             "     progressMax = " + std::to_string(last.progressMax) + "     installerExeFnWithoutQuote = " + exe,
         true);
}

// The engine's event log as it stands after the run; empty when there is
// none (or no folder is known).
TStrings readEngineEvents(const std::string& eventLog) {
  // The path is empty when process.tempFolder() gave nothing.
  if (eventLog.empty()) return {};
  try {
    // Any failure while checking or reading gives an empty list, so the failure report itself does
    // not throw.
    if (!kvlib::FileExists(eventLog)) return {};
    std::ifstream in(kvlib::fsPath(eventLog), std::ios::binary);
    // The whole file is read as raw bytes, and engineEvents turns them into lines.
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    return engineEvents(bytes);
  } catch (...) {
    return {};
  }
}

// A run that failed without an error block in install.dat: its reason is the
// engine's event log (read now, before the next run clears it). The error
// line says what failed and why; the whole log follows for the details.
void reportFailureWithoutErrorBlock(TBootstrapState& state, IBootstrapUi& ui, const std::string& what,
                                    const std::string& eventLog) {
  const TStrings events = readEngineEvents(eventLog);
  // A fixed fallback text means a failed year always has a reason for doAllInstallAndUpdateProcess
  // to log.
  std::string reason = engineFailureFromEvents(events);
  if (reason.empty())
    reason = "a telepítőprogram nem írta le az okát (install.dat-ban sem, eseménynaplóban sem)";
  state.fYearFailureReason = reason;
  ui.logError(what + " > " + reason, true);
  // The event lines are logged only when the log had any.
  if (events.empty()) return;
  std::string text = "    a telepítőprogram eseménynaplója ( " + eventLog + " ):";
  for (const auto& e : events) text += "\r\n      " + e;
  ui.log(text);
}

}  // namespace

// The drive is inserted as given. For example, ("C:", 2024) gives "installDrive=C: acceptEULA=true
// installMode=minimal createShortCut_Morvel=true skipFinishScreen=true /y2024 /silent".
std::string engineParameters(std::string_view drive, int year) {
  return "installDrive=" + std::string(drive) +
         " acceptEULA=true installMode=minimal createShortCut_Morvel=true skipFinishScreen=true /y" +
         std::to_string(year) + " /silent";
}

std::string engineErrorBoxText(std::string_view lockedFiles, std::string_view errorMessage) {
  std::string text;
  const std::string message = kvlib::trimControls(errorMessage);
  const std::string locked = kvlib::trimControls(lockedFiles);
  // The message section comes first and the locked-files section second, separated by a blank
  // line. A locked list containing '\r' (more than one line) gets the plural wording. When both
  // inputs are blank the result is "".
  if (!message.empty())
    text = "A telepítés során az alábbi hiba történt, ezért a telepítés nem folytatható:\r\n\r\n" + message;
  if (!locked.empty()) {
    if (!text.empty()) text += "\r\n\r\n";
    text += locked.find('\r') != std::string::npos ? "Az alábbi fájlokat egy másik program zárolja"
                                                   : "Az alábbi fájlt egy másik program zárolja";
    text += ", ezért a telepítés nem folytatható:\r\n\r\n" + locked;
  }
  return text;
}

bool installByFolder(TBootstrapState& state, IBootstrapUi& ui, IEngineProcess& process,
                     std::string_view installerFolder, std::string_view actYearFolder, int yearInt) {
  // With /SKIPINSTALL the year returns false and so is counted as not installed.
  if (state.fSkipInstallation) {
    ui.log("A letöltések befejeződtek ... a frissítőprogramot nem indítjuk el a /SKIPINSTALL indítási paraméter "
           "miatt.");
    return false;
  }
  const std::string exe = kvlib::Legyenavege("\\", kvlib::trimControls(installerFolder)) + "Installer.exe";
  // A missing executable fails the year before any status file is erased or any process is
  // started.
  if (!kvlib::FileExists(exe)) {
    ui.logError("InstallByFolder > nincs meg az elindítandó file > " + exe);
    return false;
  }
  return runInstallerWithProgress(state, ui, process, exe, engineParameters(state.fKelvoraWinDrive, yearInt),
                                  actYearFolder);
}

bool runInstallerWithProgress(TBootstrapState& state, IBootstrapUi& ui, IEngineProcess& process,
                              std::string_view installerExeFn, std::string_view runParameters,
                              std::string_view actYearFolder) {
  // An abort set before the call skips the run entirely, and no final line is logged.
  if (state.fAllInstallationAborted) return false;
  const std::string finalLine = "    runInstallerWithProgress > a program futása befejeződött ( result = ";
  bool result = false;
  try {
    const std::string folderText = withoutTrailingBackslashes(actYearFolder);
    ui.adjustProgressBarGuiItems("Fájlok frissítése ( " + folderText + " )", 0);
    ui.displayProgressBarGuiItems(true);

    std::string quoted = kvlib::trimControls(installerExeFn);
    // The path is wrapped in quotes unless it already starts with one. For example,
    // C:\K\Installer.exe becomes "C:\K\Installer.exe". `exe` then drops every quote, giving the
    // bare path used for version info, the process-list test and the held folder.
    if (quoted.empty() || quoted[0] != '"') quoted = "\"" + quoted + "\"";
    std::string exe;
    for (char c : quoted)
      if (c != '"') exe.push_back(c);
    logFileVersionInfo(ui, "   runInstallerWithProgress.fileVersion >>> ", exe);

    const std::string runStr = quoted + " " + std::string(runParameters);
    ui.log("    runInstallerWithProgress > A következő alkalmazás indítása: \r\n    " + runStr);

    std::string datFn, pbFn;
    getProgressInfoFiles(actYearFolder, datFn, pbFn);
    // The engine's event log too: what it holds after the run is this run's.
    const std::string engineTemp = process.tempFolder();
    const std::string eventLog = engineTemp.empty() ? std::string() : engineEventLogPath(engineTemp);
    // Erasing these before the start means a reading taken afterwards comes from this run. Empty
    // names, such as an unknown temp folder, are skipped, and erase errors are ignored.
    for (const std::string& fn : {datFn, pbFn, eventLog}) {
      try {
        if (!fn.empty() && kvlib::FileExists(fn)) kvlib::EraseFile(fn);
      } catch (...) {
      }
    }

    // A failed start returns here with its own final line, before any polling.
    if (!process.start(runStr)) {
      // Nothing was started, so nothing was installed.
      ui.logError("runInstallerWithProgress > nem sikerült elindítani: " + runStr, true);
      ui.log(finalLine + "false ) > " + std::string(actYearFolder), true);
      return false;
    }

    const auto& t = Timings();
    auto sleep = [&](int ms) { process.sleepMs(ms); };
    std::uint32_t exitCode = kStillActive;
    // A code that cannot be read counts as still running, so the loop keeps waiting instead of
    // judging the process.
    if (!process.queryExitCode(exitCode)) exitCode = kStillActive;
    // lastMax and lastPos at 0/0 mean no baseline yet. `unchanged` counts usable readings equal to
    // the baseline. `absent` counts unusable readings over the whole run and is never reset.
    std::int32_t lastMax = 0, lastPos = 0;
    int unchanged = 0, absent = 0;
    int quiet = 0;  // polls in a row with the same reading
    std::string lastStatusText;
    TProgressReading last;
    std::optional<TProgressReading> seenError;

    for (;;) {
      // An abort is checked before the exit code, so it wins even over an engine that has just
      // ended.
      if (state.fAllInstallationAborted) {
        // The engine runs on unwatched: its outcome is unknown, so the year
        // is not reported as installed.
        ui.log("    runInstallerWithProgress > a telepítést megszakították, a telepítőprogram tovább fut > " +
                   std::string(actYearFolder),
               true);
        // The engine's folder is marked held unless its exit code shows it has ended.
        // eraseFilesOrFolders and reportRemainingTempFiles then leave that folder's entries alone.
        if (!process.queryExitCode(exitCode) || exitCode == kStillActive)
          state.fEngineHeldFolders.push_back(kvlib::ExtractFilePath(exe));
        result = false;
        break;
      }
      if (exitCode != kStillActive) {
        // The engine has ended. Its last words in the status file decide
        // together with the code: an error block written just before a 0
        // exit still fails the year.
        const TProgressReading final = getProgressInfoFromYearFolder(actYearFolder, sleep);
        if (final.isErrorOnInstall) {
          reportEngineError(state, ui, final);
          result = false;
        } else {
          // An exit code of 0 succeeds only when there is no error block. A non-zero code without
          // a block takes its reason from the event log.
          result = exitCode == 0;
          if (!result)
            reportFailureWithoutErrorBlock(
                state, ui,
                "runInstallerWithProgress > a telepítőprogram hibakóddal fejeződött be ( exitCode = " +
                    std::to_string(exitCode) + " ) > " + std::string(actYearFolder),
                eventLog);
        }
        break;
      }

      sleep(t.enginePollMs);
      const TProgressReading r = getProgressInfoFromYearFolder(actYearFolder, sleep);
      // For example, "1 250 40 0" means usable, max 250, position 40, no error. `quiet` grows
      // while this text repeats and drops to 0 on any change, unusable readings included.
      const std::string statusText = std::to_string(r.usable) + " " + std::to_string(r.progressMax) + " " +
                                     std::to_string(r.progressPos) + " " + std::to_string(r.isErrorOnInstall);
      quiet = statusText == lastStatusText ? quiet + 1 : 0;
      lastStatusText = statusText;
      // This applies only to unattended runs. The engine is let go but keeps running, its folder
      // is marked held, and the return skips the final log line.
      if (state.fAutomatikusInditas && quiet > t.unattendedHangPollLimit) {
        ui.logError("runInstallerWithProgress > a telepítőprogram régóta nem halad, a várakozás véget ér > " +
                        std::string(actYearFolder),
                    true);
        state.fEngineHeldFolders.push_back(kvlib::ExtractFilePath(exe));
        process.close();
        return false;
      }
      if (r.usable) {
        last = r;
        ui.adjustProgressBarGuiItems("Fájlok frissítése  ( " + folderText + " )", percentOf(r.progressPos, r.progressMax));
        // A usable 0/0 reading leaves the baseline unset, so an engine that keeps reporting 0/0
        // never trips the unchanged rule (only the quiet rule can catch it).
        if (lastMax == 0 && lastPos == 0) {
          lastMax = r.progressMax;
          lastPos = r.progressPos;
        } else if (r.progressMax == lastMax && r.progressPos == lastPos) {
          ++unchanged;
          std::string list;
          // The process list is consulted only after the limit. A failed snapshot counts as
          // running, so the wait goes on.
          if (unchanged > t.unchangedPollLimit && !process.isProcessRunning(exe, list)) {
            // Gone between the exit-code query and this test: its exit code decides.
            if (process.queryExitCode(exitCode) && exitCode != kStillActive) continue;
            logStall(ui, 2, exe, list, r);
            process.close();
            // The run counts as complete only when the position is positive and equals the
            // maximum. For example, 250/250 is true, while 120/250 or 0/0 is false.
            const bool complete = r.progressPos > 0 && r.progressPos == r.progressMax;
            if (!complete)
              reportFailureWithoutErrorBlock(state, ui, "runInstallerWithProgress > a telepítőprogram befejezetlenül állt le > " +
                                                            std::string(actYearFolder),
                                             eventLog);
            return complete;
          }
        } else {
          unchanged = 0;
          lastMax = r.progressMax;
          lastPos = r.progressPos;
        }
      } else {
        // `absent` is never reset, so unusable readings add up even when usable ones come between
        // them.
        ++absent;
        // An error block while the engine still runs is not its last word:
        // it goes on after some errors (too little free space) and replaces
        // the block with progress, and a year must not be judged, nor its
        // files erased, under a running engine. Its end decides.
        if (r.isErrorOnInstall) seenError = r;
        std::string list;
        if (absent > t.absentPollLimit && !process.isProcessRunning(exe, list)) {
          if (process.queryExitCode(exitCode) && exitCode != kStillActive) continue;
          if (seenError) {
            reportEngineError(state, ui, *seenError);
          } else {
            // `last` is the last usable reading, or a default one if no usable reading ever came.
            logStall(ui, 1, exe, list, last);
            reportFailureWithoutErrorBlock(
                state, ui, "runInstallerWithProgress > a telepítőprogram befejezetlenül állt le > " + std::string(actYearFolder),
                eventLog);
          }
          process.close();
          return false;
        }
      }
      ui.processMessages();
      // The code is re-read after pumping messages, so the next round's first checks see a fresh
      // exit state.
      if (!process.queryExitCode(exitCode)) exitCode = kStillActive;
    }
  } catch (const std::exception& e) {
    ui.logError("runInstallerWithProgress > " + kvlib::utf8OrSystemAnsiToUtf8(e.what()), true);
    result = false;
  }
  // Closing lets go of the process; the engine itself runs on.
  process.close();
  ui.log(finalLine + boolText(result) + " ) > " + std::string(actYearFolder), true);
  return result;
}

}  // namespace kv::bootstrap
