// The installer list installers.json: fetched from the web-update server at
// start-up, read into the year list, the per-year settings and the package
// name and digest.
#pragma once

#include <string>
#include <string_view>

#include "BootstrapContext.h"

namespace kv::bootstrap {

// Fetches the list; true when the server answered with status 200.
bool getInstallersFromServer(TBootstrapContext& ctx);

// Reads the text into the year list, the dictionary and the installer
// settings; `today` is "yyyymmdd".
void fillInstallerSettingsByJsonStr(TBootstrapState& state, IBootstrapUi& ui, std::string_view jsonStr,
                                    std::string_view today);

// Parses the text once more; it only logs a text that is JSON but no object.
void setGuiSettingsByJsonStr(IBootstrapUi& ui, std::string_view jsonStr);

}  // namespace kv::bootstrap
