// The database server's installation as the engine sees it: which server
// program stands in a folder and whether its version is the one this
// installer ships (compared number by number), and the administrator-rights
// probe the wizard's creation makes. Deciding code is portable
// (IBFBFuncsCore.cpp) over the ServerFiles seam; the forms without it ask
// the machine (IBFBFuncs.cpp, Windows).
#pragma once

#include <string>
#include <vector>

#include "w32Utils.h"

namespace kv::installer {

// What the server operations ask of the file system. Paths are Windows paths.
class ServerFiles {
 public:
  virtual ~ServerFiles() = default;
  virtual bool FileExists(const std::string& path) const = 0;
  virtual bool FolderExists(const std::string& path) const = 0;
  // Names of the folder's entries that are folders, in the order the system
  // lists them ("." and ".." included as it lists them).
  virtual std::vector<std::string> SubFolders(const std::string& folder) const = 0;
  // The program's version record; not Valid when it has none.
  virtual TVersionRecord VersionOf(const std::string& path) const = 0;
};
// Windows: the machine's files and version resources.
const ServerFiles& SystemServerFiles();

// The product version as four numbers joined by points ("2.5.4.26856").
std::string ServerVersionText(const TVersionRecord& record);
// Versions compare number by number (CompareDottedVersions): "2.5.10.1" is
// newer than "2.5.9", "10.0.0.1" newer than "2.5.4.26856". True when
// required is newer than version.
bool ServerVersionBelow(const std::string& version, const std::string& required);

// The program that stands for the server in the folder (a "\" is added when
// missing): the first that exists of "bin\fb_inet_server.exe",
// "bin\fbserver.exe" and, with interBase, "ibserver.exe"; empty when none
// exists or the folder is blank.
std::string ServerProgramIn(const ServerFiles& files, const std::string& folder, bool interBase);

// The folder holds a server program with a version below required.
bool ServerVersionOlderThan(const ServerFiles& files, const std::string& folder, const std::string& required);
// The folder holds a server program with a version record; found receives
// its version text (at most 255 characters) and the result tells whether
// expected differs from it. False, found untouched, otherwise.
bool ServerVersionDiffers(const ServerFiles& files, const std::string& folder, const std::string& expected,
                          std::string& found);
// As ServerVersionOlderThan, Firebird programs only.
bool FirebirdServerOlderThan(const ServerFiles& files, const std::string& folder, const std::string& required);

// Windows: the same on the machine's files.
bool ServerVersionOlderThan(const std::string& folder, const std::string& required);
bool ServerVersionDiffers(const std::string& folder, const std::string& expected, std::string& found);
bool FirebirdServerOlderThan(const std::string& folder, const std::string& required);

// Opens the InterBase key and opens (creating when missing) the Firebird
// instances key of HKLM in the 32-bit view. Reports true whatever happens;
// what lasts is that the instances key exists whenever the process may create it.
bool CheckAdminRights();

}  // namespace kv::installer
