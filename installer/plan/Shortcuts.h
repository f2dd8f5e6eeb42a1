// Shortcuts and registry entries of an installation: the script's
// [<Module>.Icons] and [<Module>.Registry] read into lists, the uninstall
// shortcut and the system's uninstall entry added, the shortcuts made, the
// values written and the run-as-administrator layer of the installed programs
// cleared, each creation recorded for the uninstall log. The deciding logic is
// portable (Shortcuts.cpp); the shell link and the registry are Windows
// (ShortcutsWin.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FileList.h"
#include "InstallActions.h"
#include "InstallModules.h"
#include "InstallerScripts.h"

namespace kv::installer {

class CopyProgress;

// The engine copy the uninstall entry starts (placed there by the Finish page).
inline constexpr const char* kSharedEngineCopy = "$CommonFilesFolder$\\Brindlecor Shared\\setup.exe";
inline constexpr const char* kUninstallKeyPrefix = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// The key below an application's uninstall entry that lists the logs of all
// its installations, one value named by each log's path: the entry's command
// names only one of them.
inline constexpr const char* kInstallationLogsKey = "Installations";
// Per-user compatibility layers: one value per program path.
inline constexpr const char* kLayersKey = "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
inline constexpr const char* kRunAsAdminLayer = "RUNASADMIN";

struct TIconRecord {
  std::string Placement;   // as written (a folder variable, expanded when made)
  std::string TargetFile;  // expanded
  std::string Parameters;  // as written
  std::string WorkFolder;  // expanded
  std::string Title;       // as written: the file name; expanded as description
  std::string IconFile;    // expanded
  std::int32_t IconIndex = 0;
  std::string Exclusions;  // ";"-framed module names
  bool MainIcon = false;
  // The engine's own uninstall shortcut: its target, the engine copy in the
  // shared folder, is placed there only on the Finish page, so it is made
  // (and recorded) without the test that target and icon exist.
  bool Uninstaller = false;

  bool operator==(const TIconRecord&) const = default;
};

struct TRegistryRecord {
  RootKey Root = RootKey::rkNone;  // rkNone for a name outside the five
  std::string RootName;            // as written
  std::string SubKey;
  std::string ValueName;
  std::string Value;               // expanded
  bool CreateKey = false;
  bool OverwriteValue = false;

  bool operator==(const TRegistryRecord&) const = default;
};

struct TShellLinkRecord {
  bool Exists = false;
  std::string Description;
  std::string Path;
  std::string Arguments;
  std::string WorkingDir;
  std::string IconFile;
  std::int32_t IconIndex = 0;
};

// What the readers need from the run.
struct ShortcutSettings {
  std::string SetupInfPath;
  bool UninstallEnabled = true;
  bool UninstallMode = false;
  std::string UninstallLogPath;  // [Configuration] UnInstallLogFile, expanded when used
  std::string UninstallIconTitle = "Uninstall %s";
};

// ---- reading ---------------------------------------------------------------

// Appends the selected modules' shortcuts, then the uninstall shortcut when
// the run makes one.
void ReadIcons(const std::vector<TInstallModuleRecord>& modules, const ShortcutSettings& settings,
               std::vector<TIconRecord>& iconList);
// Appends the selected modules' registry values, then the two values of the
// system's uninstall entry when the run makes one.
void ReadRegistryEntries(const std::vector<TInstallModuleRecord>& modules, const ShortcutSettings& settings,
                         std::vector<TRegistryRecord>& registryList);

// The uninstall shortcut's title: every "%s" of the pattern replaced by the
// application's name, everything else as typed.
std::string UninstallShortcutTitle(const std::string& pattern, const std::string& applicationName);
// The uninstall shortcut and the uninstall entry's two values.
TIconRecord UninstallIcon(const ShortcutSettings& settings);
std::vector<TRegistryRecord> UninstallEntry(const ShortcutSettings& settings);

// Some name of the ";"-separated list (up to its first empty name) occurs
// framed by ";" in the exclusions (case-sensitive).
bool ExclusionListMatches(const std::string& exclusions, const std::string& names);

// ---- shortcuts ---------------------------------------------------------------

// The file name (without ".lnk") of a shortcut with this title: a title is
// text for people, a file name is not (names::SafeNamePart with
// kShortcutNameReplacement).
inline constexpr char kShortcutNameReplacement = '-';
std::string ShortcutFileName(const std::string& title);
// Where the shortcut of a placement and title is saved:
// <Placement expanded>\<ShortcutFileName(Title)>.lnk.
std::string ShortcutLinkPath(const std::string& placement, const std::string& title);

// The user's choices on the pages that decide about shortcuts.
struct IconChoices {
  bool DoNotCreateIcons = false;  // cbDoNotCreateIcons
  bool NeedMORVELIcon = true;     // the main program's desktop icon
};

// The choices alone: startup shortcuts are made anyway, a VELT title only
// with the main program's icon wanted.
bool ShortcutChosen(const TIconRecord& icon, const IconChoices& choices);

// The machine as CreateIcons uses it.
class ShortcutSystem {
 public:
  virtual ~ShortcutSystem() = default;
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool FolderExists(const std::string& path) = 0;
  // CreateShortcut: the path of the link file written, or empty.
  virtual std::string MakeShortcut(const TIconRecord& icon) = 0;
};

// Makes the chosen shortcuts whose target and icon exist and that no
// selected module excludes; records each link before it is made, after the
// folders to be made for it (its group folder in the Start menu and any
// missing parent); one progress step per record.
void CreateIcons(const std::vector<TIconRecord>& iconList, const std::vector<TInstallModuleRecord>& modules,
                 const IconChoices& choices, ShortcutSystem& system, InstallActionList& actions,
                 CopyProgress& progress);

// ---- registry ----------------------------------------------------------------

// The system's answer to a registry call: its error code, 0 when the call
// succeeded (true then).
struct RegistryResult {
  unsigned long Error = 0;

  explicit operator bool() const { return Error == 0; }
};

// The registry as UpdateRegistry uses it (the 32-bit view in the engine).
// A call that changes it answers the system's error code, so a failure can
// say why in the system's own words (ErrorText).
class RegistryAccess {
 public:
  enum class OpenResult { Opened, Missing, Failed };
  struct Opening {
    OpenResult Result = OpenResult::Opened;
    unsigned long Error = 0;  // Failed: the system's error code
  };
  virtual ~RegistryAccess() = default;
  virtual bool KeyExists(RootKey root, const std::string& key) = 0;
  // Creates the key with its parents.
  virtual RegistryResult CreateKey(RootKey root, const std::string& key) = 0;
  // Whether the key can be opened for writing without creating it.
  virtual Opening OpenForWrite(RootKey root, const std::string& key) = 0;
  virtual bool ValueExists(RootKey root, const std::string& key, const std::string& name) = 0;
  // Writes a string value (REG_SZ).
  virtual RegistryResult WriteString(RootKey root, const std::string& key, const std::string& name,
                                     const std::string& value) = 0;
  // HKEY_CURRENT_USER's compatibility layer of a program; none when absent.
  virtual std::optional<std::string> ReadLayers(const std::string& program) = 0;
  virtual void WriteLayers(const std::string& program, const std::string& layers) = 0;
  virtual void DeleteLayers(const std::string& program) = 0;
  // The system's words for one of its error codes.
  virtual std::string ErrorText(unsigned long code) = 0;
};

// Which call of the registry step failed.
enum class RegistryOperation { CreateKey, OpenKey, WriteValue };

// "A Regisztrációs Adatbázis bejegyzés tárolása sikertelen! (<root>\<key>: <value name>)",
// and on its next line which call failed, in Hungarian, with the system's
// reason in its own words: "A kulcs nem hozható létre (<words>)".
std::string RegistryFailureMessage(const TRegistryRecord& record, RegistryOperation operation,
                                   const std::string& systemWords);

// What becomes of a program's layer value when RUNASADMIN is to go.
struct LayerChange {
  enum class Action { Keep, Delete, Store } action = Action::Keep;
  std::string layers;  // Store: the value without the RUNASADMIN layer
};
LayerChange RemoveRunAsAdmin(const std::string& layers);

// Operating-system codes (GetOSVersion) on which the layer is cleared: Vista, 7, 8.
bool ClearsRunAsAdminLayer(int osVersion);

// Writes the values of the list in order, recording each key to be created
// and each value to be written before it is; a key or value that cannot be written ends the step
// with the Hungarian message for the error page (the rest is not written).
// Then, on the systems that need it, clears RUNASADMIN from the layer of
// every .exe of the file list. None when all went well.
std::optional<std::string> UpdateRegistry(const std::vector<TRegistryRecord>& registryList,
                                          const std::vector<TFileRecord>& fileList, int osVersion,
                                          RegistryAccess& registry, InstallActionList& actions,
                                          CopyProgress& progress, const std::string& statusText = {});

// ---- Windows (ShortcutsWin.cpp) -------------------------------------------------

// Makes one shortcut through the shell link: target and arguments as given,
// working folder, description (Title) and icon file expanded; saved as
// <Placement expanded>\<ShortcutFileName(Title)>.lnk, the folder made first. Returns the .lnk
// path when the file exists afterwards, else the .pif beside it when that
// exists, else empty. Raises std::runtime_error when the shell link object
// cannot be created.
std::string CreateShortcut(const std::string& placement, const std::string& title, const std::string& target,
                           const std::string& arguments, const std::string& workFolder,
                           const std::string& iconFile, std::int32_t iconIndex);
// Reads an existing shortcut; Exists false (and all else empty) when there is none.
TShellLinkRecord GetShortcutInfo(const std::string& linkPath);
// Gives an existing shortcut other arguments; the system's words when it
// could not, nothing when done.
std::string SetShortcutArguments(const std::string& linkPath, const std::string& arguments);

// The real file system and CreateShortcut.
ShortcutSystem& SystemShortcuts();
// The registry as this 32-bit process sees it, opened with full access.
RegistryAccess& SystemRegistryAccess();

}  // namespace kv::installer
