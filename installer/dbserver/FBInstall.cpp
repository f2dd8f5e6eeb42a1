/*
 * Helpers for installing the Firebird database server. They find an installed server folder by its
 * programs and version, and word the user-facing messages about a missing or mismatched server and
 * about an old folder that could not be removed in full. They also detect an InterBase or Firebird
 * server from registry values and the default folder, set one line of a Firebird config file, and
 * name the server programs' compatibility and run-as-admin values. A last check decides whether a
 * folder path is a plain absolute tree. Registry reads go through RegistryReader and file checks
 * through ServerFiles, so each function works only on what those report.
 */
#include "FBInstall.h"

#include <algorithm>

#include "InstallerUtils.h"
#include "TextEncoding.h"
#include "TextLines.h"
#include "w32Utils.h"

namespace kv::installer {
namespace {

// Reads under the local machine root; a missing value comes back empty, which callers test with
// IsBlank or empty.
std::string ReadString(const RegistryReader& registry, const char* key, const char* value) {
  return RegReadStringDef(registry, RootKey::rkLocalMachine, key, value, "");
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// One step of a path below its root: a name Windows keeps as typed. Names
// ending in a point or a blank are trimmed by the system ("..", ". ."), so
// they could climb out of the tree.
bool IsPlainPathStep(std::string_view step) {
  // An empty step comes from a doubled backslash, as in C:\a\\b.
  if (step.empty()) return false;
  if (step.back() == '.' || step.back() == ' ') return false;
  // A colon inside a step could name a drive or an NTFS stream.
  return step.find(':') == std::string_view::npos;
}

}  // namespace

// Returns the base still in variable form; FirebirdRunAsAdminFolder expands it.
std::string FirebirdBaseFolderVariable(bool server64) {
  return server64 ? "$ProgramFilesFolder64$\\FireBird" : "$ProgramFilesFolder$\\FireBird";
}

void FindFirebirdServerFolder(const ServerFiles& files, const std::string& base, bool& classic,
                              std::uint16_t major, std::uint16_t minor, std::string& folder) {
  // folder is read as well as written: the loop stops once it is not blank, so a non-blank folder
  // passed in comes back unchanged with classic false.
  classic = false;
  if (!files.FolderExists(base)) return;
  for (const std::string& entry : files.SubFolders(base)) {
    if (!text::IsBlank(folder)) break;
    if (entry == "." || entry == "..") continue;
    const std::string candidate = base + "\\" + entry + "\\";
    // The classic server's program names the version when it is there.
    std::string program;
    bool entryClassic = false;
    // Later names win: when bin holds both the super-server and the classic program, program is
    // the classic one and entryClassic is true.
    for (const char* name : {kFbSuperServerProgram, kFbGuardianProgram, kFbClassicServerProgram}) {
      if (!files.FileExists(candidate + "bin\\" + name)) continue;
      program = candidate + "bin\\" + name;
      entryClassic = std::string_view(name) == kFbClassicServerProgram;
    }
    // A requested 0.0 takes the first listed entry other than . and .., whether or not it holds a
    // program.
    if (major == 0 && minor == 0) {
      folder = candidate;
    } else if (!program.empty()) {
      const TVersionRecord v = files.VersionOf(program);
      // Major and minor are matched separately, each against product or file version, so product
      // 2.1 with file 3.5 passes a request for 2.5.
      if (v.Valid && (v.ProductMajor == major || v.FileMajor == major) &&
          (v.ProductMinor == minor || v.FileMinor == minor))
        folder = candidate;
    }
    // The flag describes the folder handed back, not the ones passed over.
    if (!text::IsBlank(folder)) classic = entryClassic;
  }
}

std::optional<std::string> InstalledServerProblem(const ServerFiles& files, const std::string& base,
                                                  const std::string& folder, const std::string& expected) {
  // A blank folder or one without a server program gives the not-found message naming base;
  // otherwise a differing version gives a message naming folder and the version found, and a match
  // gives nullopt.
  if (text::IsBlank(folder) || ServerProgramIn(files, folder, false).empty()) {
    return "A telep\xC3\xADt\xC3\xA9s ut\xC3\xA1n nem tal\xC3\xA1lhat\xC3\xB3 FireBird 2.5 "
           "kiszolg\xC3\xA1l\xC3\xB3 a(z) \"" + base + "\" mapp\xC3\xA1" "ban.";
  }
  std::string found;
  if (!ServerVersionDiffers(files, folder, expected, found)) return std::nullopt;
  return "A(z) \"" + folder + "\" mapp\xC3\xA1" "ban tal\xC3\xA1lt kiszolg\xC3\xA1l\xC3\xB3 "
         "v\xC3\xA1ltozata: " + found + ".";
}

std::string OldServerFolderLeftText(const std::string& folder, const std::vector<std::string>& leftovers) {
  std::string text = "A r\xC3\xA9gi FireBird kiszolg\xC3\xA1l\xC3\xB3 mapp\xC3\xA1ja nem t\xC3\xB6r\xC3\xB6lhet\xC5\x91 "
                     "teljesen: " + folder;
  // At most kLeftoversNamed leftovers are listed, one per CRLF line; with kLeftoversNamed + 3
  // entries, a last line adds the count 3.
  for (std::size_t i = 0; i < leftovers.size() && i < kLeftoversNamed; ++i) text += "\r\n" + leftovers[i];
  if (leftovers.size() > kLeftoversNamed) {
    text += "\r\n... \xC3\xA9s tov\xC3\xA1" "bbi " + std::to_string(leftovers.size() - kLeftoversNamed);
  }
  return text;
}

bool DatabaseServerInstalled(const RegistryReader& registry, const ServerFiles& files) {
  // Three checks, first hit wins: the InterBase server directory with ibserver.exe, the default
  // instance's bin with the super-server or classic program, then each default-folder entry with
  // any of the three programs, guardian included.
  const std::string interBase = ReadString(registry, kInterBaseCurrentVersionKey, "ServerDirectory");
  if (!text::IsBlank(interBase) && files.FileExists(IncludeTrailingChar(interBase, '\\') + "ibserver.exe")) return true;

  const std::string instance = ReadString(registry, kFirebirdInstancesKey, kFirebirdDefaultInstanceValue);
  if (!text::IsBlank(instance)) {
    const std::string bin = IncludeTrailingChar(instance, '\\') + "bin\\";
    if (files.FileExists(bin + kFbSuperServerProgram) || files.FileExists(bin + kFbClassicServerProgram))
      return true;
  }

  if (!files.FolderExists(kDefaultFirebirdFolder)) return false;
  // "." is listed too, so a server right in the FireBird folder counts.
  for (const std::string& entry : files.SubFolders(kDefaultFirebirdFolder)) {
    const std::string bin = std::string(kDefaultFirebirdFolder) + "\\" + entry + "\\bin\\";
    for (const char* name : {kFbSuperServerProgram, kFbGuardianProgram, kFbClassicServerProgram})
      if (files.FileExists(bin + name)) return true;
  }
  return false;
}

bool FirebirdIs64Bit(const RegistryReader& registry, bool isWow64) {
  const std::string programFiles = ReadString(registry, kWindowsCurrentVersionKey, "ProgramFilesDir");
  const std::string programFiles86 =
      isWow64 ? ReadString(registry, kWindowsCurrentVersionKey, "ProgramFilesDir (x86)") : std::string();
  // Without WOW64 the x86 value is never read, so the result is false, as it is when either value
  // is missing.
  if (programFiles.empty() || programFiles86.empty()) return false;
  const std::string instance = ReadString(registry, kFirebirdInstancesKey, kFirebirdDefaultInstanceValue);
  // Paths: Windows ignores the case of their letters.
  const std::size_t n = programFiles.size();
  // Compares as many leading characters as ProgramFilesDir has, from the instance and from the x86
  // folder, ignoring case; true when they differ.
  return !text::EqualsNoCase(std::string_view(instance).substr(0, std::min(n, instance.size())),
                             std::string_view(programFiles86).substr(0, std::min(n, programFiles86.size())));
}

std::string SetFirebirdConfLine(std::string_view conf, const std::string& name, const std::string& value) {
  // Lines end at CR, LF or CR LF; the file is written back with CR LF.
  std::vector<std::string> lines = text::SplitLines(conf);

  // Name and value go to code page 1250; the first line containing "name = " anywhere is replaced
  // whole, and when none does only the line endings change.
  const std::string setting = text::Utf8ToCp1250(name) + " = ";
  for (std::string& line : lines) {
    if (line.find(setting) == std::string::npos) continue;
    line = setting + text::Utf8ToCp1250(value);
    break;
  }
  return text::JoinLinesCrLf(lines);
}

bool IsFirebirdCompatFlagName(const std::string& valueName) {
  // Matches by substring and with case, so a value name holding a full program path counts.
  for (const char* program : {"fbguard.exe", "fbserver.exe", "fb_inet_server.exe", "instsvc.exe", "instreg.exe"})
    if (valueName.find(program) != std::string::npos) return true;
  return false;
}

std::string FirebirdRunAsAdminFolder(const RegistryReader& registry, bool server64) {
  const std::string instance = ReadString(registry, kFirebirdInstancesKey, kFirebirdDefaultInstanceValue);
  if (!text::IsBlank(instance)) return instance;
  return ExpandVariables(FirebirdBaseFolderVariable(server64) + "\\Firebird_2_5\\");
}

std::vector<std::string> RunAsAdminValueNames(const std::string& folder) {
  // A recorded instance normally ends in "\"; one that does not still names
  // the programs inside it.
  const std::string bin = IncludeTrailingChar(folder, '\\') + "bin\\";
  // Four names; fb_inet_server.exe, which IsFirebirdCompatFlagName also accepts, is not among
  // them.
  return {bin + "fbguard.exe", bin + "fbserver.exe", bin + "instsvc.exe", bin + "instreg.exe"};
}

bool IsDeletableFolderTree(const std::string& folder) {
  if (text::IsBlank(folder)) return false;
  const std::string path = ExcludeTrailingChar(folder, '\\');
  // Wildcards, forward slashes and other characters barred from names are refused here; colons are
  // left to IsPlainPathStep.
  if (path.find_first_of("*?/\"<>|") != std::string::npos) return false;

  std::string_view below;  // the steps below the drive root or the share
  if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' && path[2] == '\\') {
    below = std::string_view(path).substr(3);
  } else if (path.rfind("\\\\", 0) == 0) {
    const std::string_view unc = std::string_view(path).substr(2);
    const auto serverEnd = unc.find('\\');
    // Server and share names must be plain steps themselves.
    if (serverEnd == std::string_view::npos || !IsPlainPathStep(unc.substr(0, serverEnd))) return false;
    const auto shareEnd = unc.find('\\', serverEnd + 1);
    if (shareEnd == std::string_view::npos ||
        !IsPlainPathStep(unc.substr(serverEnd + 1, shareEnd - serverEnd - 1)))
      return false;
    below = unc.substr(shareEnd + 1);
  } else {
    return false;
  }
  if (below.empty()) return false;
  std::size_t start = 0;
  while (true) {
    const auto end = below.find('\\', start);
    // With end at npos, substr takes the rest as the last step; an empty step from a doubled
    // backslash fails the whole path.
    if (!IsPlainPathStep(below.substr(start, end == std::string_view::npos ? end : end - start))) return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

}  // namespace kv::installer
