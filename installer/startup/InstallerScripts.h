// Script variables: every script value passes through ExpandVariables before
// it is used as a path, command line or text. The 21 built-in variables name
// folders of the machine and values the wizard sets; the script's own
// [Variables] section adds the rest. Also the registry helpers behind the
// shell folders and the script's RegistryDefaultPath.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Registry.h"

namespace kv::installer {

class TExtIniFile;

// An expansion that does not end (a variable whose value brings itself back).
class VariableExpansionError : public std::runtime_error {
 public:
  VariableExpansionError(const std::string& message, std::string variable)
      : std::runtime_error(message), variable_(std::move(variable)) {}
  const std::string& variable() const { return variable_; }

 private:
  std::string variable_;
};

// The number of substitutions one expansion may make, and the length its
// text may reach; a legitimate value holds a handful of variables and stays
// a path or a command line, a looping one never stops.
inline constexpr int kMaxVariableSubstitutions = 1000;
inline constexpr std::size_t kMaxExpandedLength = 1 << 20;

// The built-in variable names, with their dollar signs, in table order.
const std::vector<std::string>& VariableNames();
// Position of the name in VariableNames (exact, case-sensitive); -1 when absent.
int FindVariableIndex(std::string_view name);

// Unit initialisation: the registry the built-in folder variables read. Until
// it runs, every registry read gives its default.
void InitVariableTables(const RegistryReader& registry);
// Windows (InstallerScriptsWin.cpp): the same with the system's registry.
void InitVariableTables();

// The script's [Variables] lines ("$name$=value"), taken when the wizard is
// created.
void SetUserVariables(std::vector<std::string> lines);
// The value of a user variable (name with its dollar signs, any case).
std::string UserVariableValue(std::string_view name);
bool UserVariableDefined(std::string_view name);

void SetApplicationName(const std::string& name);

// The one name an installation of the application goes by where the system
// needs a name of its own: its uninstall entry's key and its script copy's
// folder in the shared folder. The application's name up to its first ";"
// (what the log's "Title:" line records, from which an uninstall finds the
// script copy again), with whatever a key or folder name cannot hold
// replaced by "-" (names::SafeNamePart): a "\" would nest the entry one key
// deeper, where the other installations of the name never look, and a "/"
// is no folder name at all. A name without such characters stays as it is,
// so earlier installations keep their entry.
std::string ApplicationKeyName(std::string_view applicationName);
// The same for the expanded $ApplicationName$.
std::string ApplicationKeyName();
void SetDefaultDestination(const std::string& destination);
void SetCompanyName(const std::string& name);

// The value of the built-in variable at that index, read now.
std::string BuiltInVariableValue(int index);

// Replaces every $name$ in the text: built-in names exactly, then user
// variables in any case; unknown and unclosed names become empty. Throws
// VariableExpansionError, naming the variable, when the expansion goes past
// kMaxVariableSubstitutions substitutions or kMaxExpandedLength bytes.
std::string ExpandVariables(const std::string& text);

// The script value, expanded (the default too).
std::string ReadExpandedString(const TExtIniFile& script, const std::string& section, const std::string& key,
                               const std::string& defaultValue);

// Exact, case-sensitive names ("HKEY_LOCAL_MACHINE"); anything else rkNone.
RootKey RootKeyFromName(std::string_view name);

// RegReadStringDef (Registry.h) with the registry the variables read.
std::string RegReadStringDef(RootKey root, const std::string& keyPath, const std::string& valueName,
                             const std::string& defaultValue);

// "<root name>\<key path>;<value name>" as [Configuration] RegistryDefaultPath
// writes it. Strings and double words come back as such; a missing key or
// value, a binary value and any unclassified type give Kind::None.
RegistryValue ReadRegistryPathValue(const RegistryReader& registry, const std::string& path);
RegistryValue ReadRegistryPathValue(const std::string& path);

// The folders behind the built-in variables.
std::string GetProgramFilesDir();
std::string GetProgramFiles64Dir();
std::string GetCommonFilesDir();
std::string GetDesktopFolder(bool allUsers);
std::string GetStartMenuFolder(bool allUsers);
std::string GetProgramsFolder(bool allUsers);
std::string GetStartupFolder(bool allUsers);

}  // namespace kv::installer
