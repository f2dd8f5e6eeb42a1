// The decisions the engine makes before its first page: may it run at all
// (the program block), and how the wizard's creation turns the command line,
// the script and the machine into the run state, the page set, the
// destination, the year list and the status-file path. No window here: the
// wizard copies the result into its controls.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "RunState.h"

namespace kv::installer {

class TExtIniFile;

inline constexpr const char* kApplicationTitle = "Installer Dorvane";
inline constexpr const char* kDefaultNoPackagesText =
    "The Installer application unable to find packages required to install application!";
inline constexpr const char* kMissingUninstallLogText =
    "Az elt\xC3\xA1vol\xC3\xADt\xC3\xA1shoz sz\xC3\xBCks\xC3\xA9ges le\xC3\xADr\xC3\xB3" "f\xC3\xA1jl nem "
    "l\xC3\xA9tezik. Az elt\xC3\xA1vol\xC3\xADt\xC3\xA1s nem lehets\xC3\xA9ges!";

// Drive types as the system reports them.
enum DriveKind : unsigned {
  dkUnknown = 0,
  dkNoRootDir = 1,
  dkRemovable = 2,
  dkFixed = 3,
  dkRemote = 4,
  dkCdRom = 5,
  dkRamDisk = 6,
};

// The proxy of the engine's web transfers, as HKCU\Software\Kelvora\Installer
// holds it; each value is applied only when present.
struct EngineProxySettings {
  std::optional<std::string> server;
  std::optional<int> port;
  std::optional<std::string> userName;
  std::optional<std::string> password;
};

// What the start-up decisions ask of the machine. The wizard passes the real
// one; tests pass a fake.
class StartupMachine {
 public:
  virtual ~StartupMachine() = default;
  virtual unsigned DriveType(const std::string& root) const = 0;
  virtual bool FileExists(const std::string& path) const = 0;
  // The file's lines, or nothing when it can't be read.
  virtual std::vector<std::string> ReadLines(const std::string& path) const = 0;
  // HKCU\Software\Kelvora "setup.teszt"; false when absent.
  virtual bool TestFlag() const = 0;
  // The string value a RegistryDefaultPath names; nothing when it is absent
  // or not a string.
  virtual std::optional<std::string> RegistryPathString(const std::string& spec) const = 0;
  virtual double Now() const = 0;
  virtual EngineProxySettings ProxySettings() const = 0;
};

// The program block's decision.
struct RunDecision {
  bool allowed = false;
  int language = 0;
  std::string noPackagesText;
  bool backdrop = false;
};

// Reads the script at `scriptPath` as the program block does. `packagesPresent`
// is asked only when the script does not enable the web update.
// "/silent" or "-silent" among the parameters: an unattended run.
bool UnattendedSwitchGiven(const std::vector<std::string>& params);

RunDecision DecideRun(const std::string& scriptPath, const std::vector<std::string>& params,
                      const std::function<bool()>& packagesPresent);

// Why an unattended run may not run, as the event log tells the
// bootstrapper: the script is missing (it was not there before the run read
// it), or none of the packages it names lies in `programDir` (each named),
// or it names none.
std::string NoRunReason(bool scriptFound, const std::string& scriptPath, const std::string& programDir,
                        const std::vector<std::string>& packageFiles);

// Why a destination's drive is refused: neither fixed nor network.
std::string RefusedDriveReason(const std::string& destination);

// The words of an error that ends the program: its own text, or what a
// runtime's error means (no memory) in the engine's language.
std::string ProgramErrorText(const std::exception& error);

// The program years the wizard's year list holds before the script adds any.
std::vector<std::string> DefaultYearItems();

// What the wizard's creation puts into its window besides the run state.
struct WizardSetup {
  std::string caption;            // also the application title
  std::string destination;        // the destination edit box
  std::string scriptDestination;  // [Configuration] Path as the script gives it
  std::string packageFolder;
  std::string internetUpdateSite;
  std::string uninstallIconTitle;
  std::string downloadErrorText;
  std::string checksumErrorText;
  std::string backCaption, nextCaption, closeCaption;
  std::string yearParam;
  bool logErrorRequested = false;
  std::string logErrorPath;
  bool startMinimised = false;
  bool testFlag = false;
  bool uninstallIcon = false;     // the application shows the uninstall icon

  // Items of the install-kind list that the Install Type page adds; -1: none.
  int customKindIndex = -1;
  int webUpdateKindIndex = -1;
  int repairKindIndex = -1;
  int rollbackKindIndex = -1;

  std::vector<std::string> yearItems;
  int selectedYear = -1;
  std::string yearText;           // the script's $varProgramYear$

  // Set when the run must go straight to the error page (missing uninstall log).
  std::optional<std::string> startupError;
  // Why the exit code became 1 already here (the run goes on); the wizard
  // puts it into the event log, where the bootstrapper reads it.
  std::optional<std::string> exitCodeReason;
  // The log "/l" names when the uninstall run finds it missing (or no
  // uninstall log): the installation the entry names is not there.
  std::string unfoundUninstallLog;
};

struct StartupFolders {
  std::string windowsDir, programDir, tempDir;  // each with a trailing backslash
};

// The wizard's creation, steps that decide (command line, uninstall log,
// script, year list, status-file path). Fills `run`; returns what
// the window shows. Expansion errors and registry errors propagate to the
// caller, which hands them to the application-wide error handler.
WizardSetup PrepareWizard(const std::vector<std::string>& params, const StartupFolders& folders,
                          const StartupMachine& machine, RunState& run);

// The build label: "Frissítve: " and the program file's DOS time stamp, then
// the four file-version numbers when the program has a version record.
std::string BuildInfoText(std::uint32_t dosTimeStamp, const std::optional<std::array<int, 4>>& fileVersion);

// "installDrive=" applied to a destination: a drive letter (optionally with
// ":" or ":\") replaces the destination's drive letter; any other non-blank
// value replaces the first character, upper-cased whole.
std::string ApplyInstallDrive(const std::string& destination, const std::string& installDrive);

// The uninstall log named by the first "/l<file>" parameter that names an
// existing file; empty when none does.
std::string FindUninstallLogParam(const std::vector<std::string>& params, const StartupMachine& machine);

// The title in an uninstall log: the first "Title:" line with a non-blank rest.
std::string UninstallTitleFromLog(const std::vector<std::string>& lines);

// The header line of an uninstall log's block that keeps the script's
// TopBanner of the run that wrote the block (readers skip lines they do
// not know, so older engines read such a log as before).
inline constexpr const char* kUninstallLogBannerHeader = "Top Banner: ";
// The banner of the newest block that has one (the newest block comes
// first); empty when no block has.
std::string UninstallBannerFromLog(const std::vector<std::string>& lines);

}  // namespace kv::installer
