/*
 * Turns the engine's status file and event log into readings for the bootstrapper. A poll copies
 * install.dat beside itself, pauses, reads the copy's raw bytes and decodes them into lines. It
 * then picks out named entries and marker-bounded blocks. The event-log functions split the log
 * into event texts and pick the last one that is not a routine step.
 */
#include "InstallStatusReader.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include "BootstrapTimings.h"
#include "TextEncoding.h"
#include "kvBaseNoDbFileFuncs.h"
#include "kvBaseNoDbStringFuncs.h"

namespace kv::bootstrap {

void getProgressInfoFiles(std::string_view yearFolder, std::string& fn, std::string& fn2) {
  fn = kvlib::Legyenavege("\\", kvlib::trimControls(yearFolder)) + "install.dat";
  // Dropping the last four characters, ".dat", turns install.dat into install.pb.
  fn2 = fn.substr(0, fn.size() - 4) + ".pb";
}

std::string getLinesBetweenMarkers(const TStrings& L, std::string_view startMarker, std::string_view endMarker) {
  std::string ignored;
  const int start = kvlib::getListIndexByItemName_caseInSensitive(L, startMarker, ignored);
  const int end = kvlib::getListIndexByItemName_caseInSensitive(L, endMarker, ignored);
  if (start < 0 || start >= end) return {};
  std::string result;
  for (int i = start + 1; i < end; ++i) {
    std::string line = kvlib::trimControls(L[static_cast<std::size_t>(i)]);
    if (line.empty()) continue;
    if (!result.empty()) result += "\r\n";
    result += line;
  }
  return result;
}

TStrings statusFileLines(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return kvlib::textToLines(bytes.substr(3));
  if (bytes.size() >= 2 && (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")) {
    const bool little = bytes[0] == '\xFF';
    std::u16string wide;
    // Bytes are taken in pairs after the two-byte mark, and an odd last byte is dropped.
    // Little-endian pairs put the low byte first, so 0x41 0x00 gives U+0041.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
      const auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
      wide.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    return kvlib::textToLines(text::Utf16ToUtf8(wide));
  }
  return kvlib::textToLines(text::Cp1250ToUtf8(bytes));
}

std::string engineEventLogPath(std::string_view engineTempFolder) {
  return kvlib::Legyenavege("\\", kvlib::trimControls(engineTempFolder)) + std::string(kEngineEventLogName);
}

TStrings engineEvents(std::string_view bytes) {
  constexpr std::string_view kEvent = " - Event: ";
  TStrings events;
  for (const std::string& line : statusFileLines(bytes)) {
    // Blank lines neither start nor extend an event. "10:00 - Event: Download done: x" yields
    // "Download done: x", and a line without the marker that comes before any event becomes an
    // event of its own.
    if (kvlib::trimControls(line).empty()) continue;
    const std::size_t at = line.find(kEvent);
    if (at != std::string::npos)
      events.push_back(line.substr(at + kEvent.size()));
    else if (!events.empty())
      events.back() += "\r\n" + line;  // an event text of several lines
    else
      events.push_back(line);
  }
  return events;
}

namespace {

// The engine's step markers (around a download, a request, a started
// program), which say what it did, not why it failed.
bool isStepMarker(std::string_view text) {
  static constexpr std::string_view kPrefixes[] = {
      "WebFileExists ",         "DownloadInfoFileFromInternet ", "Download start:",
      "Download done:",         "Download header start:",        "Download header done:",
      "Starting application on finished installation:",          "Started application on finished installation:"};
  for (const auto prefix : kPrefixes)
    if (text.substr(0, prefix.size()) == prefix) return true;
  // "On<event> start", "On<event> done" of the engine's HTTP component.
  const bool onEvent = text.size() > 2 && text.substr(0, 2) == "On" && text[2] >= 'A' && text[2] <= 'Z' &&
                       text.find(' ') != std::string_view::npos &&
                       (text.substr(text.find(' ')) == " start" || text.substr(text.find(' ')) == " done");
  return onEvent;
}

}  // namespace

std::string engineFailureFromEvents(const TStrings& events) {
  // Walking back from the newest event, the first non-blank text that is no step marker is the
  // answer.
  for (auto it = events.rbegin(); it != events.rend(); ++it) {
    const std::string text = kvlib::trimControls(*it);
    if (!text.empty() && !isStepMarker(text)) return text;
  }
  return {};
}

TProgressReading parseProgressInfo(const TStrings& lines) {
  TProgressReading r;
  std::string value;
  bool maxOk = false, posOk = false;
  if (kvlib::getListIndexByItemName_caseInSensitive(lines, "progressBarMax", value) >= 0)
    maxOk = kvlib::digitsToInt(value, r.progressMax);
  if (kvlib::getListIndexByItemName_caseInSensitive(lines, "progressBarPos", value) >= 0)
    posOk = kvlib::digitsToInt(value, r.progressPos);
  if (kvlib::getListIndexByItemName_caseInSensitive(lines, "installStatus", value) >= 0)
    r.isErrorOnInstall = kvlib::uppercaseTrim(value) == "ERROR";
  if (kvlib::getListIndexByItemName_caseInSensitive(lines, "errorKind", value) >= 0)
    r.errorKind = kvlib::trimControls(value);
  r.lockedFiles = getLinesBetweenMarkers(lines, "lockedFiles.begin", "lockedFiles.end");
  r.errorMessage = getLinesBetweenMarkers(lines, "errorMessage.begin", "errorMessage.end");
  // "error" in any case, with spaces around it, sets the flag. A flagged error or an unparsed
  // number makes the reading unusable, yet the blocks and errorKind are still filled.
  r.usable = !r.isErrorOnInstall && maxOk && posOk;
  return r;
}

TProgressReading getProgressInfoFromYearFolder(std::string_view yearFolder,
                                               const std::function<void(int)>& sleepMs) {
  try {
    std::string fn, fn2;
    getProgressInfoFiles(yearFolder, fn, fn2);
    if (!kvlib::FileExists(fn)) return {};
    // A stale install.pb is removed first, so a failed copy cannot leave an older copy to be read.
    if (kvlib::FileExists(fn2)) kvlib::EraseFile(fn2);
    // A copy the disk cut short would read as the engine's last words.
    const bool copied = kvlib::CopyOneFile(fn, fn2);
    if (sleepMs) sleepMs(Timings().statusCopyPauseMs);
    if (!copied || !kvlib::FileExists(fn2)) return {};
    std::ifstream in(kvlib::fsPath(fn2), std::ios::binary);
    if (!in) return {};
    // The copy is read as raw bytes so that statusFileLines can see a byte-order mark. Any
    // exception on the way yields the default, unusable reading.
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    return parseProgressInfo(statusFileLines(bytes));
  } catch (...) {
    return {};
  }
}

}  // namespace kv::bootstrap
