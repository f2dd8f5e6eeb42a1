/*
 * Names the daily log, writes log and error entries to it with or without a window, and shows the
 * error box only when allowed. It also logs a file's date and version and turns part and whole
 * into a bounded percentage. The window's log and logError both end by processing messages, so
 * long work keeps the window answering.
 */
#include "BootstrapUi.h"

#include <cfenv>
#include <cmath>
#include <exception>

#include "DelphiFormat.h"
#include "kvBaseNoDbFileFuncs.h"
#include "kvBaseNoDbStringFuncs.h"
#include "kvLogger.h"

namespace kv::bootstrap {

std::string dailyLogFileName(std::string_view programFolder, std::string_view yyyymmdd) {
  return std::string(programFolder) + "Log\\kelvoraInstaller_" + std::string(yyyymmdd) + ".log";
}

void logErrorOutsideWindow(const std::string& logFn, std::string_view s) {
  try {
    kvlib::kvDump(kvlib::getActTs() + "\t" + std::string(kErrorPrefix) + std::string(s), logFn);
  } catch (...) {
    // Nothing is left to tell it to.
  }
}

void TBootstrapUiBase::log(std::string_view s, bool addToCombo) {
  if (!logFn_.empty()) {
    try {
      kvlib::kvDump(kvlib::getActTs() + "\t" + std::string(s), logFn_);
    } catch (...) {
      // A log that cannot be written must not stop the installation.
    }
  }
  if (addToCombo) addMemoLine(s);
  processMessages();
}

void TBootstrapUiBase::logError(std::string_view s, bool addToCombo) {
  log(std::string(kErrorPrefix) + std::string(s), addToCombo);
  processMessages();
}

void displayErrorDialogIfEnabled(const TBootstrapState& state, IBootstrapUi& ui, std::string_view s) {
  ui.logError(s, true);
  if (state.fGuiSettings.enableMessageDialogs) ui.showErrorBox(s);
}

void logFileVersionInfo(IBootstrapUi& ui, std::string_view prefix, std::string_view fn) {
  std::string name;
  // Double quotes are removed before the file is read and logged; the error line still shows fn as
  // given.
  for (char c : fn)
    if (c != '"') name.push_back(c);
  try {
    const auto date = kvlib::GetFileDate(name);
    ui.log(std::string(prefix) + name + " >>> " + "   last modify = \"" +
           delphi::FormatDateTime("yyyy.mm.dd hh:nn:ss", date, delphi::DefaultFormatSettings()) + "\"   -   fileVersion = \"" +
           ui.fileVersion4Digits(name) + "\"");
  } catch (const std::exception& e) {
    ui.logError("logFileVersionInfo (" + std::string(fn) + ") >>> " + kvlib::utf8OrSystemAnsiToUtf8(e.what()));
  }
}

int percentOf(long double part, long double whole) {
  // The negated test also sends NaN to 0, besides zero and negative wholes.
  if (!(whole > 0)) return 0;
  const long double value = 100.0L * part / whole;
  // Clamped to plus or minus 1e9 so the int conversion stays in range; e.g. part 50 of 200 gives
  // 25, and part 1 of 8 gives 12.5, rounded to 12.
  if (value > 1e9L) return 1000000000;
  if (value < -1e9L) return -1000000000;
  return static_cast<int>(std::nearbyintl(value));  // the default rounding mode: halves to even
}

}  // namespace kv::bootstrap
