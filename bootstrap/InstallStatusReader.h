// The bootstrapper's reading of the engine's status file install.dat: copied
// to install.pb first (the engine may be rewriting it), then the progress
// numbers, the error flag and the blocks of locked files and message.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "BootstrapState.h"

namespace kv::bootstrap {

struct TProgressReading {
  bool usable = false;  // both numbers read and no error flagged
  std::int32_t progressMax = 0;
  std::int32_t progressPos = 0;
  bool isErrorOnInstall = false;
  std::string lockedFiles;
  std::string errorMessage;
  std::string errorKind;
};

// "<yearFolder>\install.dat" and "<yearFolder>\install.pb".
void getProgressInfoFiles(std::string_view yearFolder, std::string& fn, std::string& fn2);

// The lines strictly between the first `startMarker` line and the first
// `endMarker` line (found by name), trimmed, blank ones dropped, joined by CR LF.
std::string getLinesBetweenMarkers(const TStrings& L, std::string_view startMarker, std::string_view endMarker);

// The status file's bytes as lines: a byte-order mark selects the encoding,
// otherwise code page 1250 (the engine's ANSI code page).
TStrings statusFileLines(std::string_view bytes);

TProgressReading parseProgressInfo(const TStrings& lines);

// The engine's event log in the temporary folder it runs with.
inline constexpr std::string_view kEngineEventLogName = "kelvora-installer.log";
std::string engineEventLogPath(std::string_view engineTempFolder);

// The event texts of the engine's event log ("<time> - Event: <text>" lines;
// code page 1250, or UTF-8 after a byte-order mark), in order; a line of
// another form continues the event before it (a text of several lines).
TStrings engineEvents(std::string_view bytes);

// The engine's own words for a run that failed without an error block in
// install.dat: the last event of its event log that is no step marker
// ("Download start: ...", "WebFileExists done"), where an unattended engine
// puts the reason it stops for; empty when the log says nothing more.
std::string engineFailureFromEvents(const TStrings& events);

// One poll: copy install.dat to install.pb, pause, read the copy. Any failure
// is "no usable reading".
TProgressReading getProgressInfoFromYearFolder(std::string_view yearFolder,
                                               const std::function<void(int)>& sleepMs);

}  // namespace kv::bootstrap
