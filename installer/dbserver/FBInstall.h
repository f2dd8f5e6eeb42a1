// The database server's set-up around its own installer: where an installed
// Firebird (or InterBase) server lives, stopping and removing an old one,
// firebird.conf, the default-instance and compatibility registry values, and
// the main program's database connection files. The copy page and the
// install-type page call these. Deciding code is portable (FBInstall.cpp)
// over the RegistryReader and ServerFiles seams; the forms without them act
// on the machine (FBInstallWin.cpp, Windows). Every HKLM path is the one the
// engine's 32-bit process sees.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "IBFBFuncs.h"
#include "InstallerScripts.h"
#include "InstallerUtils.h"

namespace kv::installer {

// Scanned by DatabaseServerInstalled whatever the program folders are.
inline constexpr char kDefaultFirebirdFolder[] = "C:\\Program Files\\FireBird";
inline constexpr char kInterBaseCurrentVersionKey[] = "SOFTWARE\\Borland\\InterBase\\CurrentVersion";
inline constexpr char kWindowsCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
inline constexpr char kCompatLayersKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";

// The main program's database login, as it reads it from its connection files.
inline constexpr char kDatabaseUserName[] = "KELVORA1";
inline constexpr char kDatabasePassword[] = "kelvoradbase";

// "$ProgramFilesFolder64$\FireBird" for a 64-bit server on 64-bit Windows,
// else "$ProgramFilesFolder$\FireBird" (not expanded).
std::string FirebirdBaseFolderVariable(bool server64);

// Looks through the base folder's subfolders, in the system's order, for a
// Firebird server. With major and minor both 0 the first subfolder is taken,
// server or not; otherwise the first whose program (fb_inet_server.exe, else
// fbguard.exe, else fbserver.exe under bin) has that major and minor number
// in its product or file version. The folder comes back with a closing "\";
// classic tells whether that folder holds the classic server. A folder that
// is not blank on entry is left as it is.
void FindFirebirdServerFolder(const ServerFiles& files, const std::string& base, bool& classic,
                              std::uint16_t major, std::uint16_t minor, std::string& folder);

// An InterBase server where its registry entry says, a Firebird server in the
// default instance, or one below kDefaultFirebirdFolder.
bool DatabaseServerInstalled(const RegistryReader& registry, const ServerFiles& files);

// The default instance lies outside the 32-bit program folder (and on a
// 64-bit system without a default instance). Always false on 32-bit Windows.
bool FirebirdIs64Bit(const RegistryReader& registry, bool isWow64);

// firebird.conf's bytes with the first line that contains name + " = " (a
// commented-out line too) replaced by name + " = " + value; every line ends
// with CR LF afterwards. Without such a line only the line ends change.
std::string SetFirebirdConfLine(std::string_view conf, const std::string& name, const std::string& value);

// Compatibility-layer value names that belong to the server's programs.
bool IsFirebirdCompatFlagName(const std::string& valueName);
// The folder SetFirebirdRunAsAdmin marks: the default instance, else the 2.5
// server's usual folder (expanded).
std::string FirebirdRunAsAdminFolder(const RegistryReader& registry, bool server64);
// The value names SetFirebirdRunAsAdmin writes, in order (folder ends in "\").
std::vector<std::string> RunAsAdminValueNames(const std::string& folder);

// After the server's set-up has run, the copy page looks for the 2.5 server
// itself (FindFirebirdServerFolder with 2 and 5 gives `folder`; `base` is the
// folder it searched). None when the folder holds a server of the expected
// version; else the words that say what was found instead: no 2.5 server at
// all (the set-up reported success and installed nothing), or one of
// another version.
std::optional<std::string> InstalledServerProblem(const ServerFiles& files, const std::string& base,
                                                  const std::string& folder, const std::string& expected);

// The error of an old server's folder that could not be deleted whole: the
// folder, then what stayed, one per line (at most kLeftoversNamed of them,
// then how many more).
inline constexpr std::size_t kLeftoversNamed = 10;
std::string OldServerFolderLeftText(const std::string& folder, const std::vector<std::string>& leftovers);
class OldServerFolderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A folder DeleteFolderTree may empty: an absolute path below a drive root or
// a network share, without "." or ".." steps, wildcards or empty steps.
// Blank texts, roots and relative paths are never deletable.
bool IsDeletableFolderTree(const std::string& folder);

// ---- Windows: the same on the machine, and the operations that change it.

void FindFirebirdServerFolder(bool& classic, std::uint16_t major, std::uint16_t minor, std::string& folder);
// InstalledServerProblem on the machine's files, the base being the folder
// FindFirebirdServerFolder searches.
std::optional<std::string> InstalledServerProblem(const std::string& folder, const std::string& expected);
bool DatabaseServerInstalled();
bool FirebirdIs64Bit();

// Stops and disables the guardian, the Firebird server and the InterBase
// server services; their results are not used.
void StopAllDatabaseServices();
// Stops the services and closes a running server window (InterBase's first,
// else Firebird's) with a close message that waits until it is handled.
// True when no window of the class looked at is left.
bool StopDatabaseServer();
// When a server is installed and the folder's Firebird server is older than
// version: stops the server and deletes the folder once its window is gone
// and its services have reached STOPPED within the wait (pump runs between
// looks). The result is whether the server stopped; false when nothing was
// due. A service that does not stop keeps the folder and goes to the event log.
// What the deletion could not remove goes to the event log, one line each,
// and raises OldServerFolderError naming it: the old server is not gone.
bool RemoveOldFirebirdServer(const std::string& folder, const std::string& version, const ServiceStopWait& wait = {},
                             const std::function<void()>& pump = {});
// Deletes the folder with everything in it. Refuses what IsDeletableFolderTree
// refuses, never descends into a linked folder (it removes the link) and
// leaves hidden and system subfolders. Goes on past every failure and returns
// what stayed: each file or folder it could not delete, with the system's
// words for why ("<path> (<reason>)"); empty when the folder is gone.
std::vector<std::string> DeleteFolderTree(const std::string& folder);

// Sets one line of folder's firebird.conf (SetFirebirdConfLine) and saves the
// file, also when nothing matched. A missing or unwritable file raises
// FileOpenError or FileCreateError.
void SetFirebirdConfValue(const std::string& folder, const std::string& name, const std::string& value);
// Removes the server's start-up entry "Firebird" and records folder as the
// default instance. A blank folder (no server found) changes nothing at all:
// another server's instance and start-up entry stay.
void SetFirebirdDefaultInstance(const std::string& folder);
// Deletes the current user's compatibility layers of the server's programs.
void ClearFirebirdCompatFlags();
// Marks the default server's programs to run as administrator.
void SetFirebirdRunAsAdmin();

// Writes the main program's connection files when both flags are set and
// each is missing: startinf.ini, and this year's program ini unless last
// year's exists. An existing file is never changed. Raises the folder
// creation's or the file write's error.
void KelvoraIniUpdate(bool freshInstall, bool writeDatabaseIni);

}  // namespace kv::installer
