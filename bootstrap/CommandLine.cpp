/*
 * Parses the bootstrapper's arguments in two passes and reads setup.settings into the shared
 * state. applySwitches only sets flags. applyYearAndDriveArguments needs state.years and
 * state.drives filled first, since it ticks and selects among their lines. readDebugSettings takes
 * a web-update server only when localWebUpdateServer accepts it as one on this machine.
 * decideStartMode then settles, from fInternetOk and the silent flag, whether the proxy screen or
 * the automatic start follows, changing those flags as it goes.
 */
#include "CommandLine.h"

#include <exception>

#include "TextEncoding.h"
#include "kvBaseNoDbStringFuncs.h"

namespace kv::bootstrap {

namespace {

// Splits on commas and semicolons and keeps empty entries: "2023,,2024;" gives "2023", "", "2024",
// "". The empty ones tick nothing and are left out of the not-offered list.
std::vector<std::string> splitEntries(std::string_view list) {
  std::vector<std::string> entries;
  std::string cur;
  for (char c : list) {
    if (c == ',' || c == ';') {
      entries.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  entries.push_back(cur);
  return entries;
}

// Ticks each year line whose digits equal a wanted entry and unticks every other line, so a later
// year argument replaces an earlier one. Wanted entries that matched no line are collected once
// each into fYearsNotOffered, which is rebuilt on each call.
void tickYears(TBootstrapState& state, const std::vector<std::string>& wanted) {
  std::vector<bool> offered(wanted.size(), false);
  for (int i = 0; i < state.years.count(); ++i) {
    const std::string digits = kvlib::OnlyNumbers(state.years.at(i).text);
    bool tick = false;
    for (std::size_t w = 0; w < wanted.size(); ++w)
      if (wanted[w] == digits) tick = offered[w] = true;
    state.years.at(i).checked = tick;
  }
  state.fYearsNotOffered.clear();
  for (std::size_t w = 0; w < wanted.size(); ++w)
    if (!offered[w] && !wanted[w].empty() &&
        kvlib::getListIndex_caseInSensitive(state.fYearsNotOffered, wanted[w]) < 0)
      state.fYearsNotOffered.push_back(wanted[w]);
}

}  // namespace

bool applySwitches(const TStrings& args, TBootstrapState& state) {
  bool listDrives = false;
  // Starts at 1 to skip the program path; any other argument, including the year and drive ones,
  // is ignored here.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string key = kvlib::uppercaseTrim(args[i]);
    if (key == "/SILENT") {
      state.fAutomatikusInditas = true;
      state.fGuiSettings.enableMessageDialogs = false;
    } else if (key == "/PROXYSETTINGS") {
      state.fProxySettings = true;
    } else if (key == "/LISTDRIVES") {
      listDrives = true;
    } else if (key == "/UPDATECACHE") {
      state.fAddUpdateCacheParameter = true;
    } else if (key == "/SKIPINSTALL") {
      state.fSkipInstallation = true;
    } else if (key == "/KEEPTEMPFILES") {
      state.fEnableEraseTempFiles = false;
    } else if (key == "/UPLOADTOFTP") {
      state.fUpladToFtp = true;
    } else if (key == "/SHOWFTPCOMMANDWINDOW") {
      state.fShowFtpCommandWindow = true;
    }
  }
  return listDrives;
}

std::string localWebUpdateServer(std::string_view value) {
  const std::string v = text::Trim(value);
  std::string host = v, port;
  // A bare ::1 is bracketed at once, since its colons would otherwise be read as a port separator.
  if (text::AsciiUpper(v) == "::1") {
    host = "[::1]";
  } else {
    const std::size_t colon = v.rfind(':');
    if (colon != std::string::npos && v.rfind(']') != v.size() - 1) {
      host = v.substr(0, colon);
      port = v.substr(colon + 1);
      // The port must be 1 to 5 digits, so stol cannot fail on it, and then lie in 1 to 65535.
      if (port.empty() || port.size() > 5 || kvlib::OnlyNumbers(port) != port) return {};
      const long number = std::stol(port);
      if (number < 1 || number > 65535) return {};
    }
    const bool loopback = host == "127.0.0.1" || host == "[::1]";
    // localhost in any case is written in lower case; any host other than it and the two loopback
    // addresses empties the result.
    if (text::AsciiLower(host) == "localhost")
      host = "localhost";
    else if (!loopback)
      return {};
  }
  return port.empty() ? host : host + ":" + port;
}

void readDebugSettings(std::string_view settingsFn, TBootstrapState& state, IBootstrapUi& ui) {
  try {
    TStrings lines;
    kvlib::loadTextFile(settingsFn, lines);
    std::string value;
    // Only exactly "1" after trimming turns erasing on; any other present value turns it off.
    if (kvlib::getListIndexByItemName_caseInSensitive(lines, "EnableEraseTempFiles", value) >= 0)
      state.fEnableEraseTempFiles = kvlib::uppercaseTrim(value) == "1";
    if (kvlib::getListIndexByItemName_caseInSensitive(lines, "WebUpdateServer", value) >= 0 &&
        !text::IsBlank(value)) {
      const std::string server = localWebUpdateServer(value);
      // A rejected server leaves fWebUpdateServer as it was and only logs the value.
      if (!server.empty())
        state.fWebUpdateServer = server;
      else
        ui.logError("readDebugSettings > WebUpdateServer = \"" + text::Trim(value) +
                    "\" > csak ezen a gépen futó szerver adható meg (127.0.0.1, ::1 vagy localhost, porttal vagy "
                    "anélkül), ezért a beállítás figyelmen kívül marad.");
    }
  } catch (const std::exception& e) {
    // An unreadable settings file leaves erasing as it was (on at start-up).
    ui.logError("readDebugSettings > " + std::string(settingsFn) + " > " + kvlib::utf8OrSystemAnsiToUtf8(e.what()));
  }
}

bool isAdministratorMode(const TStrings& args) {
  return kvlib::uppercaseTrim(kvlib::getAppParamValue(args, "mode", "")) == "INSTALLER_EXE_UPDATE";
}

bool applyYearAndDriveArguments(const TStrings& args, TBootstrapState& state) {
  bool driveSeen = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // head comes from the untrimmed argument while key is trimmed, so an argument with leading
    // blanks matches neither branch.
    const std::string head = text::AsciiUpper(std::string_view(arg).substr(0, 2));
    const std::string key = kvlib::uppercaseTrim(arg);
    if (head == "/Y") {
      if (key.rfind("/YEARS=", 0) == 0) {
        // The year list is everything after the first '=' of the raw argument.
        tickYears(state, splitEntries(std::string_view(arg).substr(arg.find('=') + 1)));
      } else {
        // "/Y2024" form: the argument's digits make a single wanted year.
        tickYears(state, {kvlib::OnlyNumbers(arg)});
      }
    } else if (head == "/D") {
      std::string wanted;
      if (key.rfind("/DRIVE=", 0) == 0)
        wanted = kvlib::uppercaseTrim(std::string_view(arg).substr(arg.find('=') + 1));
      else
        wanted = key.size() >= 3 ? key.substr(2, 1) : std::string();
      for (int d = 0; d < state.drives.count(); ++d)
        if (!wanted.empty() && TDriveList::letterOf(state.drives.at(d)) == wanted) state.drives.select(d);
      driveSeen = true;
    }
  }
  return driveSeen;
}

TStartMode decideStartMode(TBootstrapState& state) {
  TStartMode mode;
  // Without an installer list an unattended run becomes an attended one: /SILENT with fInternetOk
  // false gives showProxyScreen true and enableAutoStart false.
  if (!state.fInternetOk && state.fAutomatikusInditas) {
    state.fAutomatikusInditas = false;
    state.fProxySettings = true;
  }
  mode.showProxyScreen = !state.fAutomatikusInditas && state.fProxySettings;
  mode.enableAutoStart = state.fAutomatikusInditas;
  return mode;
}

}  // namespace kv::bootstrap
