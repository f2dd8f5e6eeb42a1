// The engine's system helpers: the folders every path starts from, folder
// trees made with a readable error, the command-line look-ups of start-up
// and the pages, starting an outside set-up program and waiting for it, file
// time stamps and version records, the backdrop's font description and small
// text helpers.
// The deciding logic is portable (w32Utils.cpp); the functions marked
// "Windows" query the system and live in w32UtilsWin.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kv::installer {

// ---- Folder variables: each ends with a backslash; empty before start-up.
const std::string& WindowsDir();
const std::string& SystemDir();
const std::string& TempDir();
const std::string& ProgramDir();
// Sets the four folders (a backslash is appended where missing; empty texts
// give the folders as they are before start-up); used by InitFolderGlobals
// and by tests.
void SetFolderGlobals(std::string windowsDir, std::string systemDir, std::string tempDir,
                      std::string programDir);
// Windows: the system's folders and the running program's folder.
void InitFolderGlobals();
std::string GetWindowsDir();  // Windows
std::string GetSystemDir();   // Windows
std::string GetTempDir();     // Windows

// ---- Command line. `params` holds parameter 0 (the program) first; it is
// never examined. Names compare with ASCII case folding.
// Splits a command line as the runtime does: blanks and control characters
// separate, double quotes group and are dropped, a leading pair of quotes
// is skipped. The first element is the program as typed.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);
// Windows: the process's parameters, parameter 0 being the program's path.
std::vector<std::string> ProcessParams();
// Some parameter equals the switch.
bool HasParam(const std::vector<std::string>& params, std::string_view switchText);
// Index (from 1) of the first parameter beginning with the prefix; 0: none.
int FindParamPrefix(const std::vector<std::string>& params, std::string_view prefix);
// The rest of that parameter after the prefix, as typed; empty when none.
std::string GetParamValue(const std::vector<std::string>& params, std::string_view prefix);

// ---- Outside programs.
// The command line RunAndWait starts: program, a blank, parameters, trimmed.
std::string RunCommandLine(std::string_view program, std::string_view parameters);
// Windows: starts "program parameters" (trimmed, nothing quoted) with the engine's
// folder, environment and inherited handles, waits until the process itself
// has ended while handling this thread's window messages through `pump`
// (default: dispatch whatever is queued), and returns its exit code; -1 when
// it could not be started.
int RunAndWait(const std::string& program, const std::string& parameters,
               const std::function<void()>& pump = {});
// Windows: waits until the handle (a process, a thread, an event) is
// signalled while this thread's window messages are handled through `pump`
// (default: dispatch whatever is queued), so the windows keep painting.
void WaitPumpingMessages(void* handle, const std::function<void()>& pump = {});
// Windows: dispatches this thread's queued window messages.
void DispatchPending();

// ---- Paths and files.
// Paths here are the engine's: UTF-8 with backslashes as Windows writes them.
// On a POSIX host the backslashes become slashes, so tests can use the same
// rules on real temporary folders.
std::filesystem::path ToFsPath(const std::string& enginePath);
// The path names an existing file (a folder does not count) / folder.
bool LocalFileExists(const std::string& path);
bool LocalFolderExists(const std::string& path);
// Windows: the same questions as the file attributes answer them, where a
// folder path may also end with a backslash.
bool FileAttributesSayFile(const std::string& path);
bool FileAttributesSayFolder(const std::string& path);
// The file name part of a Windows path: after the last of `separators`.
std::string_view FileNameOf(std::string_view path, std::string_view separators = "\\:");
// The extension of that file name with its dot; empty when it has none.
std::string_view ExtensionOf(std::string_view path, std::string_view separators = "\\:");
// The folder part with its closing separator ("C:\a\" of "C:\a\b"); a drive
// colon counts as a separator. Empty when there is none.
std::string FolderPartOf(const std::string& path);

// ---- Folders.
// A folder that cannot be made, in Hungarian: "A mappa nem hozható létre
// (<path>)" when the folder-tree creation could not even start (a path
// without any folder separator).
class FolderCreateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Windows: creates the path and every missing parent folder. A path that is
// blank after trimming does nothing and returns false; a creation that
// merely fails returns false (callers test the folder afterwards). Raises
// FolderCreateError when the path names no folder to create from.
bool ForceFolder(const std::string& path);


// ---- Files (Windows).
// Last-write time (local) as a packed DOS date and time of the first file
// the search finds (read-only, hidden and system files included, folders
// not); 0 when there is none.
int GetFileTimeStamp(const std::string& path);

// ---- Version records.
struct TVersionRecord {
  bool Valid = false;
  std::string VersionText;  // "%d.%.2d" of a major and a release number
  std::uint16_t ProductMajor = 0, ProductMinor = 0, ProductRelease = 0, ProductBuild = 0;
  std::uint16_t FileMajor = 0, FileMinor = 0, FileRelease = 0, FileBuild = 0;
};
enum class VersionTextFrom { Product, File };
// The record of a fixed version block (its four 32-bit version halves).
TVersionRecord MakeVersionRecord(std::uint32_t fileVersionMS, std::uint32_t fileVersionLS,
                                 std::uint32_t productVersionMS, std::uint32_t productVersionLS,
                                 VersionTextFrom textFrom);
// Windows: the fixed version block of a file, false when it has none.
bool ReadFixedVersion(const std::string& path, std::uint32_t& fileVersionMS,
                      std::uint32_t& fileVersionLS, std::uint32_t& productVersionMS,
                      std::uint32_t& productVersionLS);
// Windows: VersionText from the product version; not Valid without a block.
TVersionRecord GetVersionRecord(const std::string& path);

// ---- Font description "color;height;name;size;bold;italic;underline;strikeout".
struct ScriptFont {
  std::uint32_t Color = 0;  // 0x00BBGGRR
  int Height = 0;           // pixels, as the font had it
  std::string Name;
  int Size = 10;            // points; decides the height when the font is made
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
};
// Color unreadable -> 0; height unreadable -> stays; size unreadable -> 10;
// styles set only by a field that is exactly "1"; missing fields are empty.
void ParseFontSpec(std::string_view spec, ScriptFont& font);
// The (negative) character height of a point size at a screen resolution.
int FontHeightForSize(int size, int pixelsPerInch);

// ---- Text helpers.
// Takes the text before the first delimiter and removes it and the delimiter
// from `text`; without a delimiter takes the whole text.
std::string ExtractToken(std::string& text, std::string_view delimiter);
// The text with `c` appended unless it is empty or already ends with it.
std::string IncludeTrailingChar(std::string_view text, char c);
void AppendTrailingChar(std::string& text, char c);
// The text without its last character when that is `c`.
std::string ExcludeTrailingChar(std::string_view text, char c);
// Every run of `c` shortened to one.
std::string CollapseRepeatedChar(std::string_view text, char c);
int Min(int a, int b);

// ---- Dotted versions ("3.0.1.10", "2.5.4.26856"), as people read them.
// Two versions made of numbers only compare part by part as numbers, a
// missing part counting 0 ("2.5" equals "2.5.0", "3.0.1.10" is newer than
// "3.0.1.9"). Any other text (an empty one included) compares as text, so an
// empty version is older than every version. Negative, 0 or positive as with
// strcmp. The one comparison of versions in the engine.
int CompareDottedVersions(std::string_view a, std::string_view b);

}  // namespace kv::installer
