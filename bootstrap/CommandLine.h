// The bootstrapper's command line and its settings file: the switches of the
// first pass, the NAME=value options, the years and drive of the second pass,
// setup.settings beside the program, and the start mode that follows.
#pragma once

#include <string>
#include <string_view>

#include "BootstrapState.h"
#include "BootstrapUi.h"

namespace kv::bootstrap {

inline constexpr std::string_view kTestMarkerFile = "teszt.kelvoraInstaller";
inline constexpr std::string_view kSettingsFile = "setup.settings";

// First pass: the switches (arguments after the program, compared whole after
// uppercaseTrim). Returns true when "/LISTDRIVES" asks for the drive report.
bool applySwitches(const TStrings& args, TBootstrapState& state);

// The host (and optional port) of a web-update server on this machine:
// 127.0.0.1, ::1 (as [::1]) or localhost, each with an optional ":<port>";
// empty for any other value.
std::string localWebUpdateServer(std::string_view value);

// setup.settings: "EnableEraseTempFiles" turns erasing on exactly for "1";
// "WebUpdateServer" points every request at a web-update server on this
// machine (for tests and demonstrations); any other server is ignored with a
// log line, since a file dropped beside the program must not send the
// requests, and the trust in their digests, elsewhere. A file that cannot be
// read is logged and leaves the setting as it was.
void readDebugSettings(std::string_view settingsFn, TBootstrapState& state, IBootstrapUi& ui);

// The value of "mode=" selects the administrator mode.
bool isAdministratorMode(const TStrings& args);

// Second pass: "/YEARS=", "/Y<year>", "/DRIVE=", "/D<letter>", each later one
// replacing an earlier one. Year ticks change in state.years and the drive
// selection in state.drives (an asked year the list lacks goes to
// state.fYearsNotOffered); returns true when a drive argument was seen
// (the caller refreshes the captions).
bool applyYearAndDriveArguments(const TStrings& args, TBootstrapState& state);

struct TStartMode {
  bool showProxyScreen = false;
  bool enableAutoStart = false;
};

// After the installer list: an unattended run without a list waits on the
// proxy screen instead.
TStartMode decideStartMode(TBootstrapState& state);

}  // namespace kv::bootstrap
