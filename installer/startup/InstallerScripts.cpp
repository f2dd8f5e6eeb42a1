/*
 * Expands $name$ variables in script values and supplies the values behind them. A function-local
 * VariableTables holds a registry pointer, the [Variables] lines and three names the wizard sets.
 * The setters fill these tables, and BuiltInVariableValue and UserVariableValue read them at call
 * time, so a value always reflects the latest setting and the machine's current registry. Every
 * registry read goes through Registry(), which falls back to an empty reader until
 * InitVariableTables stores one. ExpandVariables rescans from the text's start after each
 * substitution and bounds its work by count and length.
 */
#include "InstallerScripts.h"

#include <utility>

#include "ExtIniFiles.h"
#include "FileNameRules.h"
#include "TextEncoding.h"
#include "w32Utils.h"

namespace kv::installer {

namespace {

// The enumerator order is the index into kVariableNames and the case labels in
// BuiltInVariableValue; inserting a name means changing all three together. vBuiltInCount, 21,
// sizes the table.
enum BuiltIn : int {
  vParentCompSourceFolder,
  vDefaultDestination,
  vParentCompTargetFolder,
  vApplicationName,
  vWinDrive,
  vAllUserDesktop,
  vAllUserStartMenu,
  vAllUserPrograms,
  vAllUserStartup,
  vUserDesktop,
  vUserStartMenu,
  vUserPrograms,
  vUserStartup,
  vProgramFilesFolder,
  vSystemFolder,
  vCommonFilesFolder,
  vCompanyName,
  vInstallerStartPath,
  vEditorStartPath,
  vTempFolder,
  vProgramFilesFolder64,
  vBuiltInCount
};

// Entry i is the name of enumerator i. FindVariableIndex returns this position, which
// BuiltInVariableValue then switches on.
const char* const kVariableNames[vBuiltInCount] = {
    "$ParentCompSourceFolder$", "$DefaultDestination$", "$ParentCompTargetFolder$",
    "$ApplicationName$",        "$WinDrive$",           "$AllUserDesktop$",
    "$AllUserStartMenu$",       "$AllUserPrograms$",    "$AllUserStartup$",
    "$UserDesktop$",            "$UserStartMenu$",      "$UserPrograms$",
    "$UserStartup$",            "$ProgramFilesFolder$", "$SystemFolder$",
    "$CommonFilesFolder$",      "$CompanyName$",        "$InstallerStartPath$",
    "$EditorStartPath$",        "$TempFolder$",         "$ProgramFilesFolder64$",
};

constexpr const char* kCurrentVersionKey = "Software\\Microsoft\\Windows\\CurrentVersion";
// All-users folders are read from HKLM under "Common " plus the name, and the current user's from
// HKCU under the bare name.
constexpr const char* kShellFoldersKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// These are returned when the registry has no value, which includes every read before
// InitVariableTables.
constexpr const char* kDefaultProgramFiles = "C:\\Program Files";
constexpr const char* kDefaultCommonFiles = "C:\\Program Files\\Common Files";

// Before start-up names the real registry nothing is there to read.
class EmptyRegistry : public RegistryReader {
 public:
  // Every read gives a default-constructed value, whatever key is asked for.
  RegistryValue ReadValue(RootKey, const std::string&, const std::string&) const override { return {}; }
};

struct VariableTables {
  // Not owned: the reader given to InitVariableTables must outlive every later read.
  const RegistryReader* registry = nullptr;
  std::vector<std::string> userVariables;
  std::string applicationName;
  std::string defaultDestination;
  std::string companyName;
};

VariableTables& Tables() {
  // Built on first use, so the tables exist whichever setter or reader runs first.
  static VariableTables tables;
  return tables;
}

const RegistryReader& Registry() {
  static const EmptyRegistry empty;
  const RegistryReader* reader = Tables().registry;
  return reader ? *reader : empty;
}

std::string ShellFolder(bool allUsers, const std::string& name) {
  // A missing value gives "", so the shell-folder variables expand to nothing.
  if (allUsers) return RegReadStringDef(RootKey::rkLocalMachine, kShellFoldersKey, "Common " + name, "");
  return RegReadStringDef(RootKey::rkCurrentUser, kShellFoldersKey, name, "");
}

// The value of "$name$" for the expansion: built-in names exactly, then the
// user variables in any case, else empty.
std::string TokenValue(const std::string& token) {
  // Built-in names are checked first, so a [Variables] line named like a built-in never overrides
  // it. A differently cased "$windrive$" falls through to the user variables.
  const int index = FindVariableIndex(token);
  if (index >= 0) return BuiltInVariableValue(index);
  return UserVariableValue(token);
}

std::string ExpansionLoopMessage(const std::string& token) {
  return "A(z) " + token + " változó kifejtése nem ér véget: az értéke önmagára hivatkozik.";
}

}  // namespace

const std::vector<std::string>& VariableNames() {
  static const std::vector<std::string> names(std::begin(kVariableNames), std::end(kVariableNames));
  return names;
}

int FindVariableIndex(std::string_view name) {
  for (int i = 0; i < vBuiltInCount; ++i) {
    if (name == kVariableNames[i]) return i;
  }
  return -1;
}

void InitVariableTables(const RegistryReader& registry) { Tables().registry = &registry; }

void SetUserVariables(std::vector<std::string> lines) { Tables().userVariables = std::move(lines); }

std::string UserVariableValue(std::string_view name) {
  for (const auto& line : Tables().userVariables) {
    const auto eq = line.find('=');
    // Lines without "=" or starting with one are skipped. For duplicate names the first line wins,
    // and the value keeps any later "=".
    if (eq == std::string::npos || eq == 0) continue;
    if (text::EqualsNoCase(std::string_view(line).substr(0, eq), name)) return line.substr(eq + 1);
  }
  return {};
}

// A variable defined with an empty value counts as undefined.
bool UserVariableDefined(std::string_view name) { return !UserVariableValue(name).empty(); }

void SetApplicationName(const std::string& name) { Tables().applicationName = name; }
std::string ApplicationKeyName(std::string_view applicationName) {
  // Only the text before the first ";" is kept, so "Tools;2" becomes SafeNamePart of "Tools".
  return names::SafeNamePart(applicationName.substr(0, applicationName.find(';')), '-');
}

// Can throw VariableExpansionError when the application name's own value keeps expanding.
std::string ApplicationKeyName() { return ApplicationKeyName(ExpandVariables("$ApplicationName$")); }

void SetDefaultDestination(const std::string& destination) { Tables().defaultDestination = destination; }
void SetCompanyName(const std::string& name) { Tables().companyName = name; }

std::string BuiltInVariableValue(int index) {
  const VariableTables& t = Tables();
  switch (index) {
    case vDefaultDestination:
    case vParentCompTargetFolder:
      return t.defaultDestination;
    case vApplicationName:
      return t.applicationName;
    case vWinDrive:
      // Only the drive letter, with no colon: "C" for "C:\Windows", or "" when WindowsDir is
      // empty.
      return WindowsDir().substr(0, 1);
    case vAllUserDesktop:
      return GetDesktopFolder(true);
    case vAllUserStartMenu:
      return GetStartMenuFolder(true);
    case vAllUserPrograms:
      return GetProgramsFolder(true);
    case vAllUserStartup:
      return GetStartupFolder(true);
    case vUserDesktop:
      return GetDesktopFolder(false);
    case vUserStartMenu:
      return GetStartMenuFolder(false);
    case vUserPrograms:
      return GetProgramsFolder(false);
    case vUserStartup:
      return GetStartupFolder(false);
    case vProgramFilesFolder:
      return GetProgramFilesDir();
    case vSystemFolder:
      return SystemDir();
    case vCommonFilesFolder:
      return GetCommonFilesDir();
    case vCompanyName:
      return t.companyName;
    case vEditorStartPath:
      // The trailing backslash is dropped so that "$EditorStartPath$\x" gets a single separator.
      return ExcludeTrailingChar(ProgramDir(), '\\');
    case vTempFolder:
      return ExcludeTrailingChar(TempDir(), '\\');
    case vProgramFilesFolder64:
      return GetProgramFiles64Dir();
    // Any index outside the table lands here too and gives "".
    default:  // $ParentCompSourceFolder$, $InstallerStartPath$
      return {};
  }
}

std::string ExpandVariables(const std::string& source) {
  std::string text = source;
  std::size_t p = text.find('$');
  int substitutions = 0;
  while (p != std::string::npos) {
    std::string rest = text.substr(p + 1);
    std::string name;
    const std::size_t close = rest.find('$');
    if (close != std::string::npos) {
      name = rest.substr(0, close);
      rest.erase(0, close + 1);
    } else {
      // An unclosed variable runs to the end of the text.
      name = std::move(rest);
      rest.clear();
    }
    const std::string token = "$" + name + "$";
    // Unknown names count too, so a text with more than 1000 tokens throws even when nothing
    // loops.
    if (++substitutions > kMaxVariableSubstitutions) {
      throw VariableExpansionError(ExpansionLoopMessage(token), token);
    }
    text = text.substr(0, p) + TokenValue(token) + rest;
    // Checked after each substitution: a text over 1 MiB throws and names the token that grew it.
    if (text.size() > kMaxExpandedLength) throw VariableExpansionError(ExpansionLoopMessage(token), token);
    // The search starts again from the beginning, so dollar signs brought in
    // by a value are expanded too; a "$" left where this variable began is
    // dropped.
    std::size_t q = text.find('$');
    // With $A$ empty, "$A$$B$" becomes "$B$". Its leading "$" is dropped, leaving "B$", whose
    // unclosed "$" then expands to nothing, giving "B".
    if (q == p) {
      text.erase(p, 1);
      q = text.find('$');
    }
    p = q;
  }
  return text;
}

std::string ReadExpandedString(const TExtIniFile& script, const std::string& section, const std::string& key,
                               const std::string& defaultValue) {
  // The default is expanded as well, so either value can throw VariableExpansionError.
  return ExpandVariables(script.ReadString(section, key, defaultValue));
}

RootKey RootKeyFromName(std::string_view name) {
  // Abbreviations such as "HKLM" give rkNone.
  if (name == "HKEY_CLASSES_ROOT") return RootKey::rkClassesRoot;
  if (name == "HKEY_CURRENT_USER") return RootKey::rkCurrentUser;
  if (name == "HKEY_LOCAL_MACHINE") return RootKey::rkLocalMachine;
  if (name == "HKEY_USERS") return RootKey::rkUsers;
  if (name == "HKEY_CURRENT_CONFIG") return RootKey::rkCurrentConfig;
  return RootKey::rkNone;
}

std::string RegReadStringDef(RootKey root, const std::string& keyPath, const std::string& valueName,
                             const std::string& defaultValue) {
  return RegReadStringDef(Registry(), root, keyPath, valueName, defaultValue);
}

RegistryValue ReadRegistryPathValue(const RegistryReader& registry, const std::string& path) {
  // Without a "\\" there is no root name, so no key opens.
  const std::size_t slash = path.find('\\');
  // Without a backslash, the read is skipped and an empty value is returned.
  if (slash == std::string::npos) return {};
  const std::string rootName = path.substr(0, slash);
  const std::string remainder = path.substr(slash + 1);
  const std::size_t semicolon = remainder.find(';');
  // "HKEY_CURRENT_USER\Software\X;Path;more" gives the key "Software\X" and the value name "Path";
  // text after the second ";" is dropped. Without ";" the value name is empty.
  const std::string keyPath = remainder.substr(0, semicolon);
  std::string valueName;
  if (semicolon != std::string::npos) {
    valueName = remainder.substr(semicolon + 1);
    valueName = valueName.substr(0, valueName.find(';'));
  }
  RegistryValue value = registry.ReadValue(RootKeyFromName(rootName), keyPath, valueName);
  // Binary data is not passed on and comes back as the empty value.
  if (value.kind == RegistryValue::Kind::Binary) return {};
  return value;
}

RegistryValue ReadRegistryPathValue(const std::string& path) { return ReadRegistryPathValue(Registry(), path); }

std::string GetProgramFilesDir() {
  return RegReadStringDef(RootKey::rkLocalMachine, kCurrentVersionKey, "ProgramFilesDir", kDefaultProgramFiles);
}

std::string GetProgramFiles64Dir() {
  // Falls back to the same folder as ProgramFilesDir when ProgramW6432Dir is missing.
  return RegReadStringDef(RootKey::rkLocalMachine, kCurrentVersionKey, "ProgramW6432Dir", kDefaultProgramFiles);
}

std::string GetCommonFilesDir() {
  return RegReadStringDef(RootKey::rkLocalMachine, kCurrentVersionKey, "CommonFilesDir", kDefaultCommonFiles);
}

std::string GetDesktopFolder(bool allUsers) { return ShellFolder(allUsers, "Desktop"); }
std::string GetStartMenuFolder(bool allUsers) { return ShellFolder(allUsers, "Start Menu"); }
std::string GetProgramsFolder(bool allUsers) { return ShellFolder(allUsers, "Programs"); }
std::string GetStartupFolder(bool allUsers) { return ShellFolder(allUsers, "Startup"); }

}  // namespace kv::installer
