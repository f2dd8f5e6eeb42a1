// The bootstrapper's file and folder routines: a file's date and size, erasing
// a file, resolving a folder text, listing files and sub-folders, and copying a
// folder or a whole tree (temporary folders, the unpacked package, /SOURCEFOLDER).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "DelphiFormat.h"
#include "FilePath.h"
#include "kvBaseNoDbStringFuncs.h"

namespace kv::kvlib {

// The system's calls under these routines (kvBaseNoDbFileSystem.h); every
// routine that takes them defaults to this machine's.
class FileSystemCalls;
FileSystemCalls& SystemFileCalls();

// The rule for a destination file that already exists.
enum TkvFileOwerWriteMode { owNO = 0, owALWAYS = 1, owByDate = 2 };

// A path text ("\" between levels) as the file system takes it. Outside
// Windows "\" is the folder separator too, so the same texts work in tests.
std::filesystem::path fsPath(std::string_view path);

// True for "\", the one folder delimiter of the programs' path texts.
bool isPathDelimiter(char c);

// Opens the file for reading and keeps writers out while it is open (the
// share mode on Windows; a plain open elsewhere); null when it cannot.
UniqueFile openDenyingWriters(std::string_view fileName);

// The running program's full file name, as the system started it (not as
// typed on the command line), however long; empty when it cannot be read.
std::string programPath(FileSystemCalls& system = SystemFileCalls());

// The folder of the running program, ending in "\".
std::string programFolder();

// Creates the folder with all missing parents; true when it exists afterwards.
bool ForceDirectories(std::string_view dir);

// The folder part of a file name, ending in its delimiter; empty without one.
std::string ExtractFilePath(std::string_view fileName);

bool FileExists(std::string_view fn);
bool DirectoryExists(std::string_view dir);

// Both names lead to one file: its identity when both exist, else the same
// full long path, compared as the file system compares names (the file need
// not exist).
bool SameFullFileName(std::string_view a, std::string_view b, FileSystemCalls& system = SystemFileCalls());

// Removes the folder with everything in it; a linked folder inside is removed
// as a link, never followed. False when something stays, with the first
// failure in `error` ("<path>: <the system's text>").
bool DeleteFolderTree(std::string_view dir, std::string& error);

// Last-write time in local time, in two-second steps (the packed DOS form);
// 0 when the file cannot be opened; today at midnight when its time cannot be
// read or packed (before 1980, after 2107).
delphi::DateTime GetFileDate(std::string_view FileName, delphi::DateTime (*now)() = delphi::NowLocal,
                             FileSystemCalls& system = SystemFileCalls());

// Size in bytes; -1 on any error.
std::int64_t GetInt64FileSize(std::string_view FileName);

// Clears the attributes of an existing file and deletes it. Always true:
// callers that need to know test for the file afterwards.
bool EraseFile(std::string_view fn);

// Trimmed, with a trailing "\"; a leading ".\" becomes the program's folder.
// Empty for an empty or blank text.
std::string aktualisMappaFeloldasa(std::string_view str);

// `FullName`, or only its name part; with `HideExtension` without the extension.
std::string CsakFileNev(std::string_view FullName, bool OnlyName, bool HideExtension);

// Files (not folders, not hidden) of one folder matching `fajlnev`, in the
// system's order. Clears the list. False when the search fails part way.
bool fileKereses(std::string_view utvonal, std::string_view fajlnev, TStrings& adatokhelye,
                 bool CsakFajlnevetAdjonVissza, bool HideExtension);

// Sub-folders (not hidden or system) of a folder matching `searchMask`, in
// pre-order with `rekurziv`. Appends to the list; leaves the current folder alone.
bool MappaKereses(std::string_view utvonal, std::string_view searchMask, TStrings& adatokhelye,
                  bool CsakFajlnevetAdjonVissza, bool rekurziv);

// Copies one file over any file of that name, keeping its last-write time: a
// whole copy or none (the file there stays as it was); false when it failed.
bool CopyOneFile(const std::string& from, const std::string& to);

// Copies the files of one folder; false when a file could not be copied, or a
// file the rule says to replace could not be replaced.
bool CopyFolder(std::string_view Source, std::string_view Dest, TkvFileOwerWriteMode OverWrite);

// Copies a folder tree, empty sub-folders included.
bool CopyFolderFullContent(std::string_view SourceDir, std::string_view DestDir,
                           TkvFileOwerWriteMode OverWriteMode);

}  // namespace kv::kvlib
