// The decisions of the wizard's pages, without a window: the install-kind
// list and what a run selects in it, the program year, the drive that "/d"
// and "installDrive=" name, the rows of the drive list, the summary, the
// leave checks' verdicts and the copy page's messages and set-up command
// line. The wizard reads the script and the machine and passes the values in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv::installer {

class TExtIniFile;
struct TComponentRecord;
struct ComponentListItem;

// "\n" written in a script text stands for a line break.
std::string ExpandLineBreaks(const std::string& text, const std::string& marker);

// ---- install-kind page ---------------------------------------------------------

// One item of the kind list: the title, ";" and the description.
std::string InstallKindItem(const std::string& title, const std::string& info);
// The title (before the first ";") and the description (after it).
std::string InstallKindTitle(const std::string& item);
std::string InstallKindDescription(const std::string& item);

struct InstallKindList {
  std::vector<std::string> items;
  int customIndex = -1;
  int webUpdateIndex = -1;
  int defaultSelected = 2;
  std::string info;  // the page's Info text
};

// The standard kinds (Compact, Full, Typical, Custom) are offered to a user
// who has the packages, and to any run that names "installMode=".
bool StandardKindsOffered(bool packagesPresent, bool silentMode, const std::string& installModeParam);

// [Install Type Page] as the normal run's page reads it.
InstallKindList ReadInstallKinds(const TExtIniFile& script, bool standardKindsOffered);
// [unInstall Type Page]: uninstall, repair (with the packages) and rollback.
InstallKindList ReadUninstallKinds(const TExtIniFile& script, bool packagesPresent);

// The item selected when the page is shown: the one selected before, else
// the only item, else DefaultSelected (-1 when outside the list).
int InitialKindSelection(int remembered, int itemCount, int defaultSelected);

// "installMode=" of an unattended run: "minimal", "full", "typical",
// "custom" or "wwwupdate" (trimmed, exact case) picks that item when the list
// holds it; anything else keeps `current`.
int InstallModeSelection(const std::string& installModeParam, const InstallKindList& kinds, int current);

// The year asked for by the first "/y<year>" (else "-y<year>") parameter:
// the index of the year list's item equal to its characters 3 to 6, -1 when
// the list lacks it; nothing when no such parameter is given.
std::optional<int> YearParamSelection(const std::vector<std::string>& params, const std::vector<std::string>& years);

// Years compare as texts: "2012" is old, "2013" is not; an empty year is old.
bool YearBefore(const std::string& year, const std::string& limit);

// The operating-system choice is open only for years before 2008.
bool OpSystemChoiceOpen(const std::string& selectedYear);

// Leaving the install-kind page with the web-update kind.
struct WebUpdateTarget {
  std::string baseUrl;
  std::string destination;
  bool removeIconPage = false;  // page 8
};
WebUpdateTarget WebUpdateTargetFor(const std::string& internetUpdateSite, const std::string& year, bool windows,
                                   const std::string& destination);

// ---- destination page -------------------------------------------------------

// The drive letter a "/d<letter>" (else "-d<letter>") parameter names, upper
// case. Only a letter alone, or followed by ":" or ":\", is a drive: other
// switches beginning with "d" ("/devel", "/debuginfo") are not.
std::optional<char> DriveSwitchLetter(const std::vector<std::string>& params);

// The destination on another drive: the letter replaces the first character.
std::string DestinationOnDrive(const std::string& destination, char letter);

// "%.2f MB" of a byte count, with the engine's number settings.
std::string MegabytesText(std::int64_t bytes);
// "%.2n MB" (thousands separated) of a byte count, as the components page shows sizes.
std::string MegabytesGroupedText(std::int64_t bytes);

// One row of the drive list.
struct DriveRow {
  char letter = 'C';
  std::string caption;  // "C: (<label or remote name>)"
  std::string total, free, required;
  std::int64_t freeBytes = 0;
};
DriveRow MakeDriveRow(char letter, const std::string& name, std::int64_t totalBytes, std::int64_t freeBytes,
                      std::int64_t requiredBytes);

// The destination after a drive row is selected. A network drive whose share
// is the program's own folder ("kelvora.win") or whose share is unknown
// installs into its root; any other drive takes the script's destination.
std::string DestinationForDriveRow(char letter, bool network, const std::optional<std::string>& remoteName,
                                   const std::string& scriptDestination);

// Whether the earlier installation's main shortcut points elsewhere: the
// shortcut's target folder and the destination differ (case ignored, no
// trailing backslash).
bool ShortcutPointsElsewhere(const std::string& shortcutTargetFolder, const std::string& destination);
std::string InstallPlaceChangedQuestion(const std::string& oldFolder, const std::string& destination);

inline constexpr const char* kRedirectShortcutQuestion =
    "Kiv\xC3\xA1nja \xC3\xA1tir\xC3\xA1nyítani az Asztalon lev\xC5\x91 parancsikont az \xC3\xBAj "
    "telep\xC3\xADt\xC3\xA9si helyre?";
inline constexpr const char* kNetworkInstallQuestion =
    "A szoftver h\xC3\xA1l\xC3\xB3zatra t\xC3\xB6rt\xC3\xA9n\xC5\x91 telep\xC3\xADt\xC3\xA9se eset\xC3\xA9n nem "
    "garant\xC3\xA1lhat\xC3\xB3 a hibamentes m\xC3\xBCk\xC3\xB6" "d\xC3\xA9s. Biztosan h\xC3\xA1l\xC3\xB3zati "
    "meghajt\xC3\xB3ra akarja telep\xC3\xADteni?";
inline constexpr const char* kDefaultFolderNotExists =
    "Destination folder doesn't exists. Do you want to create it now?";
inline constexpr const char* kDefaultCantCreateFolder =
    "Unable to create destination folder! Please make sure, that you have rights to create folders on "
    "selected drive!";
inline constexpr const char* kOldServerNotStoppedText =
    "A Telep\xC3\xADt\xC5\x91 nem tudta le\xC3\xA1ll\xC3\xADtani a fut\xC3\xB3 InterBase/FireBird "
    "alkalmaz\xC3\xA1st!";
inline constexpr const char* kCheckingInternetText = "Internetkapcsolat ellen\xC5\x91rz\xC3\xA9se...";
// The web update's script could not be fetched.
inline constexpr const char* kUpdateInfoUnavailableText =
    "A friss\xC3\xADt\xC3\xA9si inform\xC3\xA1" "ci\xC3\xB3k nem t\xC3\xB6lthet\xC5\x91" "ek le az "
    "Internetr\xC5\x91l.";
inline constexpr const char* kDownloadingInfoText = "Friss\xC3\xADt\xC3\xA9si inform\xC3\xA1" "ci\xC3\xB3k "
                                                    "let\xC3\xB6lt\xC3\xA9se...";

// Interactive run: a fresh database configuration is due when nothing of an
// earlier installation is there (Windows, a program year, the server archive,
// no server installed and no year ini file yet).
bool FreshDatabaseConfigDue(bool windows, bool programYearDefined, bool serverArchivePresent,
                            bool serverInstalled, bool yearIniExists);

// The copy page sets up the 2.5 server when its archive lies beside the
// engine and either a fresh configuration is due or the installed server is
// older than 2.5.4.26856.
bool InstallFirebird25Due(bool serverArchivePresent, bool writeDatabaseIni, bool serverFolderKnown,
                          bool serverOlder);

// ---- components page -------------------------------------------------------

// What the components page sums over the checked items of its list, in 64
// bits: a few large components pass 2 GB together.
struct ComponentSums {
  std::int64_t required = 0;  // Size of the checked components
  std::int64_t download = 0;  // PackSize of the checked components
  bool anyChecked = false;    // any listed item checked: Next is enabled
};
// Sets each listed component's Selected to its item's check state (by name)
// and sums the checked ones.
ComponentSums SumCheckedComponents(std::vector<TComponentRecord>& components,
                                   const std::vector<ComponentListItem>& items);

// ---- icon pages ----------------------------------------------------------

// An unattended run makes the shortcuts only with "createShortCut_Morvel=true"
// (trimmed, exact case).
bool ShortcutsRefused(const std::string& createShortcutParam);

// ---- summary ------------------------------------------------------------------

struct SummaryTexts {  // [Summary]
  std::string applicationInstall, selectedFolder, userInfo, userInfoName, userInfoOrg, userSerial, installType,
      components, iconsFolder;
};
SummaryTexts ReadSummaryTexts(const TExtIniFile& script);

struct SummaryInputs {
  bool installFirebird25 = false;
  std::string applicationName;  // "$ApplicationName$;" expanded, year-replaced when due
  std::string destination;
  bool serialPageShown = false;
  std::string userName, userOrg;
  std::optional<std::string> userSerial;  // when the serial box is visible
  bool kindPageShown = false;
  std::string kindItem;                   // the selected kind's item text
  bool listsComponents = false;           // Custom and web-update kinds
  std::vector<std::string> checkedComponents;
  bool iconPageShown = false;
  bool iconsRefused = false;
  std::string iconFolder;
};
std::vector<std::string> SummaryLines(const SummaryTexts& texts, const SummaryInputs& in);

// ---- copy page ------------------------------------------------------------------

inline constexpr const char* kFirebirdVersion = "2.5.4.26856";
inline constexpr const char* kOldServerRunningText =
    "A telep\xC3\xADt\xC5\x91 nem tudta le\xC3\xA1ll\xC3\xADtani a fut\xC3\xB3 Firebird "
    "kiszolg\xC3\xA1l\xC3\xB3-alkalmaz\xC3\xA1st!";
inline constexpr const char* kDownloadCancelledText =
    "A Telep\xC3\xADt\xC3\xA9st a f\xC3\xA1jlok Internetr\xC5\x91l val\xC3\xB3 let\xC3\xB6lt\xC3\xA9se "
    "ut\xC3\xA1n a felhaszn\xC3\xA1l\xC3\xB3 megszak\xC3\xADtotta";
inline constexpr const char* kInstallingServerText =
    "FireBird 2.5.4.26856 kiszolg\xC3\xA1l\xC3\xB3 alkalmaz\xC3\xA1s telep\xC3\xADt\xC3\xA9se...";
inline constexpr const char* kServerSetupFailedText =
    "Hiba t\xC3\xB6rt\xC3\xA9nt a FireBird 2.5.4.26856 kiszolg\xC3\xA1l\xC3\xB3" "alkalmaz\xC3\xA1s "
    "telep\xC3\xADt\xC3\xA9se k\xC3\xB6zben! Hibak\xC3\xB3" "d: ";
inline constexpr const char* kServerVersionDiffersText =
    "Sikertelen volt a FireBird 2.5.4.26856 kiszolg\xC3\xA1l\xC3\xB3" "alkalmaz\xC3\xA1s "
    "telep\xC3\xADt\xC3\xA9se! K\xC3\xA9rem s\xC3\xBCrg\xC3\xB6sen \xC3\xA9rtes\xC3\xADtse a Kelvora Kft.-t!";
inline constexpr const char* kCollectingUninstallText = "Collecting uninstall informations ...";
inline constexpr const char* kUninstallingText = "Uninstalling ...";

// The progress maximum while the file list is built.
int FileListProgressMax(const TExtIniFile& script, bool componentsRead);

// The knowledge-base article on locked files.
std::string LockedFilesArticleUrl();
// The error text of a run stopped by locked files (targets as the script
// gives them after expansion).
std::string LockedFilesMessage(const std::vector<std::string>& lockedTargets, const std::string& articleUrl);

// The database server's set-up: its program and its arguments.
std::string FirebirdSetupProgram(bool server64);  // before expansion
std::string FirebirdSetupArguments(const std::string& defaultDestination, bool classicServer);
// Exit codes 0 and 32767 (success that asks for a restart) are success.
bool FirebirdSetupSucceeded(int exitCode);

}  // namespace kv::installer
