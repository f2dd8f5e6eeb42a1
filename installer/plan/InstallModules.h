// The plan of a run: which installation modules and components the script
// offers, which of them take part, and which packages of them lie beside the
// engine. The wizard owns one InstallPlan; its pages fill the lists and the
// install steps read them. Deciding only: the one thing that touches the
// machine is the file list's lock test with its logs (FileList.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ExtIniFiles.h"
#include "FileList.h"

namespace kv::installer {

// Module and package names the script uses to steer the database-server and
// engine-update paths.
inline constexpr const char* kFirebirdModuleName = "FireBird";
inline constexpr const char* kRazavozModuleName = "RAZAVOZ";
inline constexpr const char* kWebSetupPackName = "websetup";
inline constexpr const char* kFirebird40PackName = "firebird40";

// A package name from the script becomes "<name>.dat" in the temporary and the
// package folder and a file name on the update site, so it must be a plain
// file name: not empty, no "..", and a name part names::IsSafeNamePart takes
// (no separator, drive or stream, no trailing dot or blank, no device name
// such as CON, NUL or COM1 in any spelling).
bool SafePackName(std::string_view packName);

struct TInstallModuleRecord {
  std::string Name;  // as the script writes it; empty for the default module
  bool PackExists = false;
  bool ParamGiven = false;
  bool ParamRequired = false;
  bool Selected = false;
};

// The script section of a module: the default module owns the bare section,
// a named one "<Name>.<section>".
std::string ModuleSection(const TInstallModuleRecord& module, const char* section);
// The key of a numbered script entry: "<prefix><i>", or "<prefix><i>.<key>".
std::string NumberedKey(const char* prefix, int i, const char* key = nullptr);

struct TComponentRecord {
  std::int32_t Index = 0;  // the component's number in its section, from 1
  bool Checked = false;
  bool Enabled = false;
  bool AlwaysUpdate = false;
  bool Selected = false;
  bool Download = false;
  bool PackExists = false;
  // Installed and package sizes in bytes, read in 64 bits: a component of
  // 2 GiB or more keeps its size.
  std::int64_t Size = 0;
  std::int64_t PackSize = 0;
  std::int64_t DownloadedSize = 0;  // the update site's Content-Length, up to 64 bits
  std::string Name;
  std::string PackName;
  std::string Description;
  std::string PackMD5Checksum;
};

// The item of the install-kind list that is selected, as far as the plan cares.
enum class InstallKindChoice { Other, Custom, WebUpdate };

// The web update's verdict on one component (its package's files against
// the disk).
struct ComponentUpdateAnswer {
  bool NeedsUpdate = false;
  std::string Description;
  bool Force = false;  // keep it checked and always updated
};
// The verdict on the component of this number in one pass over the script.
using ComponentUpdateCheck = std::function<ComponentUpdateAnswer(int index)>;
// Prepares the verdicts of one pass over an open script, reading once what
// they all need of it, so a script of many components and files is read in a
// straight line. The checks it makes live no longer than the script.
using ComponentUpdateChecks = std::function<ComponentUpdateCheck(const TExtIniFile& script)>;

// The wizard's state the plan reads.
struct PlanSettings {
  std::string SetupInfPath;
  std::string ProgramDir;           // where the packages lie
  std::vector<std::string> Params;  // the command line, the program first
  InstallKindChoice Kind = InstallKindChoice::Other;
  bool WriteDatabaseIni = false;        // a fresh database configuration is due
  bool InstallerUpdateRequired = false;  // the engine itself must be updated first
  bool InstallFirebird40Checked = false;  // the check box cbInstallFirebird40
  bool AllComponentsSwitch = false;      // "/all" in an unattended run

  // BuildFileList: the destination edit box (already applied by the
  // Destination page's change handler), the program-year box, the clock.
  std::string Destination;
  std::string ProgramYear;
  std::function<double()> Now;       // local time as a Delphi date-time
  bool LogErrorRequested = false;    // "/logerror" given

  // Whether a database server is installed on the machine.
  std::function<bool()> DatabaseServerInstalled;
  // The web update's check per component; asked in the Custom and WebUpdate
  // kinds for enabled components. Unset: the script's check state stands.
  ComponentUpdateChecks ComponentNeedsUpdate;
  // After each entry read: advance the progress bar by one and let pending
  // window messages be processed.
  std::function<void()> EntryDone;
};

// One item of the Components page's check list.
struct ComponentListItem {
  std::size_t Component = 0;  // position in ComponentList
  std::string Caption;
  bool Checked = false;
  bool Enabled = false;
};
struct ComponentChecklist {
  std::vector<ComponentListItem> Items;
  // The size of every listed component, checked or not.
  std::int64_t TotalSize = 0;
};

// The lists of one run. Each Read/Build empties its list before filling it.
class InstallPlan {
 public:
  std::vector<TInstallModuleRecord> ModuleList;
  std::vector<TComponentRecord> ComponentList;
  std::vector<TFileRecord> FileList;
  std::string InstallExeTarget;  // the target of the file named install.exe
  std::string RunAfterCommand;   // the engine update's restart command

  // Rebuilds ModuleList from the script at SetupInfPath. A selected
  // "RAZAVOZ" module pulls in "FireBird" and may set installFirebird25.
  void ReadInstallModules(const PlanSettings& settings, bool& installFirebird25, const FileProbe& files);

  // Rebuilds ComponentList from the given script (SetupInfPath, or the web
  // update's downloaded script). The caller empties the page's check list.
  void ReadComponents(const std::string& scriptPath, const PlanSettings& settings, const FileProbe& files);

  // The Components page's check list made from ComponentList.
  ComponentChecklist FillComponentList(const PlanSettings& settings) const;

  // Rebuilds FileList: per file whether it is to be written, and the lock
  // test of every existing file that is. False when a file is locked; its
  // lower-cased path is then in lockedFiles. See FileList.h for the rest.
  bool BuildFileList(const PlanSettings& settings, FileListRun& run, FileProbe& files);
};

// total + size, held at the largest (or lowest) 64-bit number instead of
// wrapping: the sizes come from the script, and a damaged one must not sum
// to a small or negative total.
std::int64_t AddSizes(std::int64_t total, std::int64_t size);

// The names of the selected named modules, each followed by ";".
std::string GetSelectedModuleNames(const std::vector<TInstallModuleRecord>& modules);

// True when at least one component of the script's bare [Components]
// section declares a size above 0 and its "<PackName>.dat" lies in
// `programDir`.
bool PackagesPresent(const std::string& scriptPath, const std::string& programDir);
// The same for the run's script beside the running engine.
bool PackagesPresent();
// The "<PackName>.dat" names PackagesPresent looks for, in the script's order.
std::vector<std::string> PackageFileNames(const std::string& scriptPath);

// The sum of the file sizes the script's bare [Files] section declares, in
// bytes. Summed in 64 bits: an installation above 2 GiB must not read as a
// small (or negative) one when the free space is checked against it.
std::int64_t GetRequiredSpace(const std::string& scriptPath);

}  // namespace kv::installer
