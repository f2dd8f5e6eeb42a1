// The drives offered for the installation: fixed and network drives, the start
// choice (the program's own drive, then the remembered one), the captions the
// choice drives, and the text of the "/LISTDRIVES" report. The registry and
// the system's drive queries are in DrivesWin.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "BootstrapState.h"
#include "BootstrapUi.h"

namespace kv::bootstrap {

inline constexpr std::string_view constSettingName_lastUpdateDrive = "lastUpdateDrive";
inline constexpr std::string_view kKelvoraRegistryKey = "Software\\Kelvora";
inline constexpr std::string_view kDescPrefix = "A Kelvora ügyviteli rendszer telepítése az alábbi mappába:   ";

// Two blanks, the letter's first character (trimmed, upper-cased), ":\".
std::string getDriveItemByLetter(std::string_view letter);

// The first character of `text`, trimmed and upper-cased, when it is A to Z;
// else empty. Used for the remembered drive and for the drive to remember.
std::string driveLetterOf(std::string_view text);

// Builds the drive list from the "C:"-style entries of the fixed and the
// network drives and selects the start drive. `lastDrive` is the remembered
// letter (empty when none).
void listFixedOrNetworkDriveLetters(TBootstrapState& state, IBootstrapUi& ui, const TStrings& fixedDrives,
                                    const TStrings& remoteDrives, std::string_view programPath,
                                    std::string_view lastDrive);

struct TDriveCaptions {
  std::string driveComboText;  // "D:\"
  std::string desc;            // lDesc
};

// Takes the selected drive into fKelvoraWinDrive and fKelvoraWinFolder.
TDriveCaptions refreshDriveComboText(TBootstrapState& state);

// "Merevlemez" and the other names of the system's drive types.
std::string driveTypeName(unsigned driveType);

// The one log entry of "/LISTDRIVES" from (letter, drive type) pairs.
std::string listDrivesReport(const std::vector<std::pair<char, unsigned>>& drives);

}  // namespace kv::bootstrap
