// The file list of a run: for every file the selected modules' packages hold,
// whether it is to be written (its update rule against the time and version
// of the file on disk) and whether a file to be replaced is held open by
// another program. The unpacking step obeys these verdicts; the locked files
// stop the copy page before anything is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "w32Utils.h"

namespace kv::installer {

class TExtIniFile;

enum TFileFlag : std::uint8_t {
  ffNeedsUpdate = 1,  // to be written
  ffExists = 2,       // the target existed when the list was built
  ffLocked = 4,       // the lock test failed
  ffComBatch = 8,     // the target is REGISTER_COM_SERVERS.BAT
};

// FileUpdateRule values.
enum TFileUpdateRule : std::uint8_t {
  urAlways = 0,
  urOnlyWhenMissing = 1,
  urWhenOlder = 2,  // older by time stamp, or of lower file version
  urNever = 3,
};

inline constexpr std::uint8_t kExeKindExe = 6;
inline constexpr const char* kComBatchFileName = "REGISTER_COM_SERVERS.BAT";
inline constexpr const char* kLockLogFileName = "setuplck.log";

struct TFileRecord {
  std::int32_t Index = 0;  // the file's number in its section, from 1
  std::int32_t CompID = 0;
  std::string SourceFile;     // the entry's stored path in the package
  std::string TargetFile;     // expanded, runs of backslashes reduced to one
  std::string TargetFileRaw;  // as the script stores it
  std::int64_t FileSize = 0;  // read in 64 bits: files of 2 GiB and more
  std::int32_t FileTime = 0;  // DOS date and time of the packed file
  std::string ModuleVersion;
  std::string ProductVersion;
  std::uint8_t UpdateRule = urAlways;
  std::uint8_t Flags = 0;     // TFileFlag bits
  std::uint8_t ExeKind = 0;   // kExeKindExe for an .exe target
  bool ReadOnly = false;
  bool Hidden = false;
  bool System = false;
  bool Archive = false;

  bool Has(TFileFlag flag) const { return (Flags & flag) != 0; }
};

// What the file list asks of the files on the machine. The Windows build
// passes SystemFileProbe(); tests pass a table.
class FileProbe {
 public:
  virtual ~FileProbe() = default;
  // LocalFileExists unless a test says otherwise.
  virtual bool FileExists(const std::string& path) const;
  // Last-write time (local) as a DOS date and time; 0 when missing.
  virtual std::int32_t FileTimeStamp(const std::string& path) const = 0;
  // The file version "%d.%d.%d.%d"; empty without version information.
  virtual std::string FileVersionText(const std::string& path) const = 0;
  // Clears every attribute; the attributes it had, none when unreadable.
  virtual std::optional<std::uint32_t> ClearAttributes(const std::string& path) = 0;
  virtual void SetAttributes(const std::string& path, std::uint32_t attributes) = 0;
  // Opens the file for reading and writing with no sharing and closes it at
  // once; false when that fails (another program holds it open).
  virtual bool OpenExclusively(const std::string& path) = 0;
  // The development environment's main window is open; it keeps the database
  // client library loaded, so that file is not reported locked meanwhile.
  virtual bool DevelopmentEnvironmentOpen() const = 0;
};

// Windows: the real files, version resources and windows.
FileProbe& SystemFileProbe();
// The title of the development environment's main window.
inline constexpr const char* kDevelopmentWindowTitle = "Morvel Fejleszt\xC5\x91k\xC3\xB6rnyezet";

// What BuildFileList reports besides the list.
struct FileListRun {
  // The "/logerror" file; set to the default name in the destination when blank.
  std::string& LogErrorPath;
  // Lower-cased paths of locked files; only ever added to.
  std::vector<std::string>& LockedFiles;
  // The per-file decision lines; null when "/debuginfo" was not given.
  std::vector<std::string>* DebugInfoList = nullptr;
};

// FileUpdateRule as the list keeps it. A value outside 0 to 3 is treated as
// "only when missing": a file of unknown intent is installed where it is
// missing and never overwrites what the user has.
std::uint8_t UpdateRuleFromScript(int value);

// urWhenOlder's version test: the version on disk is lower than the packed one.
// Dotted numbers compare number by number (10.0.0.1 is above 9.0.0.0, a
// missing number counts as 0); anything else compares as text, so a file
// without version information (empty text) is lower than any packed version.
bool DiskVersionLower(std::string_view diskVersion, std::string_view packVersion);

// The flags before the lock test, from the rule and the file on disk.
std::uint8_t DecideUpdate(std::uint8_t rule, std::int32_t packTime, std::string_view packVersion, bool exists,
                          std::int32_t diskTime, std::string_view diskVersion);

// The path in lower case as the locked-files list holds it: ASCII and the
// accented letters of the engine's code page (Á -> á, Ő -> ő).
std::string LowerCasePath(std::string_view path);

// "errorLog_kelvora<year>-setup_<yyyymmdd_hhnnss>.txt" in the destination.
std::string DefaultLogErrorPath(const std::string& destination, const std::string& programYear, double now);

// The lines one file adds to DebugInfoList.
std::vector<std::string> DebugInfoLines(const TFileRecord& file, std::int32_t diskTime,
                                        const std::string& diskVersion);

// Appends one line to a text file in the engine's code page, every line
// ended by CR LF (a last line without one is completed first). Raises
// FileCreateError when the file cannot be written.
void AppendLineToFile(const std::string& path, const std::string& line);

// After locked files were found the copy page does not try again.
inline bool CanRetryLockedFiles() { return false; }

}  // namespace kv::installer
