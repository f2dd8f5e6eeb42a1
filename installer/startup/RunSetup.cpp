/*
 * Turns the command line, the script read through TExtIniFile and a StartupMachine into the run's
 * start-up decisions, with no window involved. DecideRun answers the program block on its own.
 * PrepareWizard works in a fixed order: switches and options, then the uninstall log, then the
 * script, then the destination adjustments, then the year list, then the status-file path. It
 * writes the process-wide values into the RunState it is given and returns the rest for the
 * window. The reason helpers build the Hungarian texts that go to the event log.
 */
#include "RunSetup.h"

#include <cctype>
#include <new>
#include <utility>

#include "w32Utils.h"
#include "DelphiFormat.h"
#include "ExtIniFiles.h"
#include "InstallRunLogs.h"
#include "InstallerScripts.h"
#include "TextEncoding.h"

namespace kv::installer {
namespace {

using text::IsBlank;
using text::Trim;

bool EitherSwitch(const std::vector<std::string>& params, const char* slash, const char* dash) {
  return HasParam(params, slash) || HasParam(params, dash);
}

// Only the system's fixed and remote drive kinds pass; removable, CD, RAM-disk, unknown and
// no-root-dir all count as refused.
bool IsFixedOrNetwork(unsigned type) { return type == dkFixed || type == dkRemote; }

// The first three characters, so "C:\Prog" gives "C:\"; a path shorter than three characters comes
// back whole.
std::string DriveRoot(const std::string& path) { return path.substr(0, 3); }

// The name is matched case-insensitively against the text before the first '=', with no trimming,
// so "name = v" does not match "name"; the first match wins, and an empty string means no line
// matched.
std::string ValueOf(const std::vector<std::string>& lines, const std::string& name) {
  for (const auto& line : lines) {
    const auto eq = line.find('=');
    if (eq != std::string::npos && text::EqualsNoCase(line.substr(0, eq), name)) return line.substr(eq + 1);
  }
  return {};
}

// Index 0 is the default once the list has items. The loop does not stop at a match, so when the
// list holds the year twice, the later index is chosen.
void SelectYear(WizardSetup& setup) {
  if (setup.selectedYear < 0 && !setup.yearItems.empty()) setup.selectedYear = 0;
  if (!IsBlank(setup.yearParam)) {
    for (size_t i = 0; i < setup.yearItems.size(); ++i) {
      if (setup.yearItems[i] == setup.yearParam) setup.selectedYear = static_cast<int>(i);
    }
  }
}

}  // namespace

bool UnattendedSwitchGiven(const std::vector<std::string>& params) {
  return EitherSwitch(params, "/silent", "-silent");
}

// The three conditions are evaluated left to right, so the packagesPresent callback runs only when
// the script leaves WebUpdateEnabled false. "/u" is checked only after that, so an uninstall run
// still allows a script without packages.
RunDecision DecideRun(const std::string& scriptPath, const std::vector<std::string>& params,
                      const std::function<bool()>& packagesPresent) {
  RunDecision decision;
  TExtIniFile script(scriptPath, true);
  decision.allowed = script.ReadBool("Install Type Page", "WebUpdateEnabled", false) ||
                     packagesPresent() || EitherSwitch(params, "/u", "-u");
  decision.language = script.ReadInteger("Configuration", "Language", 0);
  decision.noPackagesText = script.ReadString("ErrorMessages", "NoPackagesFound", kDefaultNoPackagesText);
  // Any Background value other than the -1 default turns the backdrop on, 0 included.
  decision.backdrop = script.ReadInteger("Configuration", "Background", -1) != -1;
  return decision;
}

std::string NoRunReason(bool scriptFound, const std::string& scriptPath, const std::string& programDir,
                        const std::vector<std::string>& packageFiles) {
  // "A telepítés leírófájlja nem található: ", "... nem nevez meg telepítendő csomagot: "
  const std::string script = "A telep\xC3\xADt\xC3\xA9s le\xC3\xADr\xC3\xB3" "f\xC3\xA1jlja nem ";
  if (!scriptFound) return script + "tal\xC3\xA1lhat\xC3\xB3: " + scriptPath;
  if (packageFiles.empty()) return script + "nevez meg telep\xC3\xADtend\xC5\x91 csomagot: " + scriptPath;
  std::string names;
  // Names are joined with ", ", so {"a.dat", "b.dat"} ends the text with " (a.dat, b.dat)".
  for (const auto& name : packageFiles) names += (names.empty() ? "" : ", ") + name;
  // "A telepítés csomagfájljai közül egy sem található itt: "
  return "A telep\xC3\xADt\xC3\xA9s csomagf\xC3\xA1jljai k\xC3\xB6z\xC3\xBCl egy sem tal\xC3\xA1lhat\xC3\xB3 itt: " + programDir +
         " (" + names + ")";
}

std::string RefusedDriveReason(const std::string& destination) {
  // "A telepítés célmeghajtója nem helyi és nem hálózati meghajtó: "
  return "A telep\xC3\xADt\xC3\xA9s c\xC3\xA9lmeghajt\xC3\xB3ja nem helyi \xC3\xA9s nem h\xC3\xA1l\xC3\xB3zati "
         "meghajt\xC3\xB3: " + destination;
}

std::string ProgramErrorText(const std::exception& error) {
  // Only an allocation failure gets wrapped, with the runtime's own text kept in parentheses;
  // every other error passes its what() through unchanged.
  if (dynamic_cast<const std::bad_alloc*>(&error)) {
    // "Nincs elég memória a telepítés folytatásához"
    return "Nincs el\xC3\xA9g mem\xC3\xB3ria a telep\xC3\xADt\xC3\xA9s folytat\xC3\xA1s\xC3\xA1hoz (" +
           std::string(error.what()) + ").";
  }
  return error.what();
}

std::vector<std::string> DefaultYearItems() {
  std::vector<std::string> years;
  // Newest first, 23 items from 2025 down to 2003, which makes index 0 the latest year.
  for (int year = 2025; year >= 2003; --year) years.push_back(std::to_string(year));
  return years;
}

std::string BuildInfoText(std::uint32_t dosTimeStamp, const std::optional<std::array<int, 4>>& fileVersion) {
  delphi::DateTime stamp = 0;
  // When the stamp is not a valid DOS date-time, the conversion fails and stamp keeps 0, so the
  // label shows date-time zero rather than failing.
  delphi::TryDosDateTimeToDateTime(dosTimeStamp, stamp);
  std::string text = "Friss\xC3\xADtve: " +
                     delphi::FormatDateTime("yyyy.mm.dd  hh:nn:ss", stamp, delphi::HungarianFormatSettings());
  if (fileVersion) {
    const auto& v = *fileVersion;
    text += "  [" + std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
            std::to_string(v[3]) + "]";
  }
  return text;
}

std::string ApplyInstallDrive(const std::string& destination, const std::string& installDrive) {
  const std::string value = Trim(installDrive);
  if (value.empty()) return destination;
  // Everything after the destination's first character, so the new drive replaces only that one
  // character: "C:\Prog" with "d:\" gives "D" + ":\Prog" = "D:\Prog".
  const std::string rest = destination.size() > 1 ? destination.substr(1) : std::string();
  const bool letter = std::isalpha(static_cast<unsigned char>(value[0])) != 0;
  // A drive written as "d:" or "d:\" still means the letter alone; taken whole
  // it would leave the destination with its colon twice.
  if (letter && (value.size() == 1 || value == value.substr(0, 1) + ":" || value == value.substr(0, 1) + ":\\")) {
    return text::AsciiUpper(value.substr(0, 1)) + rest;
  }
  // A value that is not a letter form is upper-cased untrimmed and still replaces one character
  // only.
  return text::AsciiUpper(installDrive) + rest;
}

std::string FindUninstallLogParam(const std::vector<std::string>& params, const StartupMachine& machine) {
  // Index 0 is skipped as the program's own entry; "/L" also matches because the prefix is
  // lowered, and a name whose file is absent is passed over for a later one.
  for (size_t i = 1; i < params.size(); ++i) {
    const std::string& p = params[i];
    if (p.size() >= 2 && text::AsciiLower(p.substr(0, 2)) == "/l") {
      const std::string file = p.substr(2);
      if (!file.empty() && machine.FileExists(file)) return file;
    }
  }
  return {};
}

std::string UninstallTitleFromLog(const std::vector<std::string>& lines) {
  for (const auto& line : lines) {
    // The prefix match is case-sensitive, and a "Title:" line with a blank rest does not end the
    // search.
    if (line.compare(0, 6, "Title:") == 0) {
      const std::string title = Trim(line.substr(6));
      if (!title.empty()) return title;
    }
  }
  return {};
}

std::string UninstallBannerFromLog(const std::vector<std::string>& lines) {
  const std::string_view header = kUninstallLogBannerHeader;
  for (const auto& line : lines) {
    if (line.compare(0, header.size(), header) == 0) {
      const std::string banner = Trim(line.substr(header.size()));
      if (!banner.empty()) return banner;
    }
  }
  return {};
}

WizardSetup PrepareWizard(const std::vector<std::string>& params, const StartupFolders& folders,
                          const StartupMachine& machine, RunState& run) {
  WizardSetup setup;

  // Switches and name=value options.
  run.AdminSwitch = EitherSwitch(params, "/a", "-a");
  run.AdminFreedomGranted = false;
  // "/u" and "-u" here are the same switches that DecideRun lets through without packages.
  run.UninstallMode = EitherSwitch(params, "/u", "-u");
  run.SilentMode = UnattendedSwitchGiven(params);
  // Outside an unattended run, AllComponentsSwitch keeps whatever value the RunState already held.
  if (run.SilentMode) run.AllComponentsSwitch = EitherSwitch(params, "/all", "-all");
  setup.logErrorRequested = FindParamPrefix(params, "/logerror") > 0 || FindParamPrefix(params, "-logerror") > 0;
  setup.logErrorPath = GetParamValue(params, "/logerror");
  if (IsBlank(setup.logErrorPath)) setup.logErrorPath = GetParamValue(params, "-logerror");
  // "/y" is preferred whenever its prefix is found; only otherwise is "-y" read.
  setup.yearParam = FindParamPrefix(params, "/y") > 0 ? GetParamValue(params, "/y") : GetParamValue(params, "-y");
  run.InstallDriveParam = GetParamValue(params, "installDrive=");
  run.AcceptEulaParam = GetParamValue(params, "acceptEULA=");
  run.InstallModeParam = GetParamValue(params, "installMode=");
  run.CreateShortcutParam = GetParamValue(params, "createShortCut_Morvel=");
  run.ShortcutNameParam = GetParamValue(params, "shortcutName_morvel=");
  run.SkipFinishScreenParam = GetParamValue(params, "skipFinishScreen=");
  // Any non-blank installMode value makes the window start minimised; the same test later decides
  // on a status file.
  setup.startMinimised = !IsBlank(run.InstallModeParam);

  // Uninstall run: the log names the title, and the title the script.
  std::string logBanner;
  if (run.UninstallMode) {
    run.UninstallLogPath = FindUninstallLogParam(params, machine);
    if (!run.UninstallLogPath.empty() && machine.FileExists(run.UninstallLogPath)) {
      const std::vector<std::string> lines = machine.ReadLines(run.UninstallLogPath);
      const std::string title = UninstallTitleFromLog(lines);
      // In an uninstall run the script path is rebuilt from the log's title; without a title,
      // SetupInfPath stays as the caller set it.
      if (!title.empty()) run.SetupInfPath = folders.programDir + ApplicationKeyName(title) + "\\setup.inf";
      logBanner = UninstallBannerFromLog(lines);
    }
    setup.uninstallIcon = true;
  }

  run.StartTime = machine.Now();
  run.InstallFinished = false;

  {
    // The variables are handed over first, and the same lines are kept to read $varProgramYear$ at
    // the end of this block.
    TExtIniFile script(run.SetupInfPath, true);
    const std::vector<std::string> variables = script.ReadSectionValues("Variables");
    SetUserVariables(variables);

    setup.packageFolder = ReadExpandedString(script, "StartUp", "CopyTarget", "");
    // An empty CopyTarget falls back to the program folder.
    if (setup.packageFolder.empty()) setup.packageFolder = folders.programDir;

    // The script copy is the latest installation's of the name: the window
    // names the one it removes by that one's own log where it can.
    const std::string banner =
        logBanner.empty() ? script.ReadString("Configuration", "TopBanner", kApplicationTitle) : logBanner;
    setup.caption = banner + " - " + kApplicationTitle;
    SetApplicationName(script.ReadString("Configuration", "Application", ""));
    SetCompanyName(script.ReadString("Configuration", "Organization", ""));
    run.LanguageIndex = script.ReadInteger("Configuration", "Language", 0);
    setup.internetUpdateSite = script.ReadString("Configuration", "InternetUpdateSite", "");
    setup.destination = ReadExpandedString(script, "Configuration", "Path", "");
    setup.scriptDestination = setup.destination;
    run.UninstallEnabled = script.ReadBool("Configuration", "UnInstall", true);
    // An uninstall run already has its log from "/l", so the script's log file name and icon title
    // are read only when installing.
    if (!run.UninstallMode) {
      run.UninstallLogPath = script.ReadString("Configuration", "UnInstallLogFile", "");
      setup.uninstallIconTitle = script.ReadString("Configuration", "UnInstallIconTitle", "Uninstall %s");
    }
    const std::string registryPath = script.ReadString("Configuration", "RegistryDefaultPath", "");
    if (!registryPath.empty()) {
      // The destination's sources in order: the script's Path, then the registry value when
      // present, then "installDrive=", then the Windows drive fallback; scriptDestination keeps
      // the first.
      if (auto value = machine.RegistryPathString(registryPath)) setup.destination = *value;
    }
    if (!IsBlank(run.InstallDriveParam)) {
      setup.destination = ApplyInstallDrive(setup.destination, run.InstallDriveParam);
      // A refused drive sets the exit code to 1 and records the reason, but the run goes on, and
      // the fallback below may still move the destination.
      if (!IsFixedOrNetwork(machine.DriveType(DriveRoot(setup.destination)))) {
        run.SetExitCodeFailed();
        setup.exitCodeReason = RefusedDriveReason(setup.destination);
      }
    }
    if (script.ReadBool("Configuration", "DriveToWinDrive", true) && !setup.destination.empty() &&
        !folders.windowsDir.empty() && !IsFixedOrNetwork(machine.DriveType(DriveRoot(setup.destination)))) {
      // Only the drive letter is swapped: "R:\App" on a CD drive with windowsDir "C:\Windows\"
      // becomes "C:\App".
      setup.destination[0] = folders.windowsDir[0];
    }

    setup.backCaption = script.ReadString("Buttons", "BackButton", "Back");
    setup.nextCaption = script.ReadString("Buttons", "NextButton", "Next");
    setup.closeCaption = script.ReadString("Buttons", "CloseButton", "Close");
    setup.downloadErrorText = script.ReadString("ErrorMessages", "DownloadGeneral", "");
    setup.checksumErrorText = script.ReadString("ErrorMessages", "MD5ChecksumFailed", "MD5 Checksum failed!");

    setup.yearText = ValueOf(variables, "$varProgramYear$");
  }

  setup.testFlag = machine.TestFlag();

  // A missing uninstall log ends preparation here, before the year list and the status-file path
  // are built.
  if (run.UninstallMode && !machine.FileExists(run.UninstallLogPath)) {
    setup.startupError = kMissingUninstallLogText;
    // The first "/l" parameter with text after the prefix is reported even though its file is
    // absent; parameter 0 is skipped.
    for (size_t i = 1; i < params.size() && setup.unfoundUninstallLog.empty(); ++i) {
      if (params[i].size() > 2 && text::AsciiLower(params[i].substr(0, 2)) == "/l")
        setup.unfoundUninstallLog = params[i].substr(2);
    }
    return setup;
  }

  // The year list: the window's years, the script's year first in a test run.
  setup.yearItems = DefaultYearItems();
  if (setup.testFlag) {
    bool held = false;
    // In a test run the script's year goes to the front when the list lacks it, so SelectYear then
    // picks it unless "/y" names another year.
    for (const auto& y : setup.yearItems) held = held || y == setup.yearText;
    if (!held) setup.yearItems.insert(setup.yearItems.begin(), setup.yearText);
  }
  SelectYear(setup);

  if (!IsBlank(run.InstallModeParam)) {
    // The status-file path exists only in runs that were given "installMode="; otherwise
    // InstallDatPath stays empty.
    run.InstallDatPath = InstallDatPathFor(setup.destination, setup.yearText);
  }
  return setup;
}

}  // namespace kv::installer
