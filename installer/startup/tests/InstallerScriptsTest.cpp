/*
 * Tests script variable expansion, application key names and registry-path reading. A table-backed
 * RegistryReader stands in for the system registry. ScriptVariablesTest fills process-wide state
 * in SetUp: folder globals, user variables, destination, application and company names. It then
 * points the variable tables at that registry, and TearDown clears all of it so no test sees
 * another's values. Expansion reads current values on each call, so tests may change the globals
 * or the table mid-test and expect the new values.
 */
#include "InstallerScripts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <tuple>

#include "ExtIniFiles.h"
#include "ScratchFolder.h"
#include "w32Utils.h"

namespace kv::installer {
namespace {

// A registry made of a table: (root, key, value name) -> value.
class TableRegistry : public RegistryReader {
 public:
  // A later Set for the same root, key and name replaces the earlier value.
  void Set(RootKey root, const std::string& key, const std::string& name, RegistryValue value) {
    values_[{root, key, name}] = std::move(value);
  }
  void SetString(RootKey root, const std::string& key, const std::string& name, const std::string& text) {
    Set(root, key, name, {RegistryValue::Kind::String, text, 0});
  }
  // Any root, key and name not in the table gives a default-constructed RegistryValue. reads is
  // mutable because the override is const.
  RegistryValue ReadValue(RootKey root, const std::string& key, const std::string& name) const override {
    ++reads;
    auto it = values_.find({root, key, name});
    return it == values_.end() ? RegistryValue{} : it->second;
  }
  mutable int reads = 0;

 private:
  std::map<std::tuple<RootKey, std::string, std::string>, RegistryValue> values_;
};

constexpr const char* kShellFolders = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const char* kCurrentVersion = "Software\\Microsoft\\Windows\\CurrentVersion";

class ScriptVariablesTest : public ::testing::Test {
 protected:
  // Folder globals are given with trailing backslashes. The built-in tests then show which
  // variables keep that backslash and which drop it. The "no equals sign" entry and the empty
  // value test how malformed and empty definitions are handled.
  void SetUp() override {
    SetFolderGlobals("C:\\WINDOWS\\", "C:\\WINDOWS\\system32\\", "C:\\Users\\kata\\Temp\\", "C:\\Setup\\Morvel\\");
    SetUserVariables({"$varProgramYear$=2025", "$varPastProgYear$=2024", "$dollar$=$5", "$grow$=x$DefaultDestination$",
                      "$withdollar$=C:\\a$b", "$WinDriveUser$=user", "no equals sign", "$empty$="});
    SetDefaultDestination("C:\\KELVORA.WIN");
    SetApplicationName("Morvel 2025");
    SetCompanyName("Kelvora Kft.");
    registry.SetString(RootKey::rkLocalMachine, kShellFolders, "Common Desktop", "C:\\Users\\Public\\Desktop");
    registry.SetString(RootKey::rkLocalMachine, kShellFolders, "Common Start Menu", "C:\\ProgramData\\Start Menu");
    registry.SetString(RootKey::rkLocalMachine, kShellFolders, "Common Programs", "C:\\ProgramData\\Programs");
    registry.SetString(RootKey::rkLocalMachine, kShellFolders, "Common Startup", "C:\\ProgramData\\Startup");
    registry.SetString(RootKey::rkCurrentUser, kShellFolders, "Desktop", "C:\\Users\\kata\\Desktop");
    registry.SetString(RootKey::rkCurrentUser, kShellFolders, "Start Menu", "C:\\Users\\kata\\Start Menu");
    registry.SetString(RootKey::rkCurrentUser, kShellFolders, "Programs", "C:\\Users\\kata\\Programs");
    registry.SetString(RootKey::rkCurrentUser, kShellFolders, "Startup", "C:\\Users\\kata\\Startup\\");
    registry.SetString(RootKey::rkLocalMachine, kCurrentVersion, "ProgramFilesDir", "C:\\Program Files (x86)");
    registry.SetString(RootKey::rkLocalMachine, kCurrentVersion, "CommonFilesDir",
                       "C:\\Program Files (x86)\\Common Files");
    registry.SetString(RootKey::rkLocalMachine, kCurrentVersion, "ProgramW6432Dir", "C:\\Program Files");
    InitVariableTables(registry);
  }
  // These globals outlive the fixture, so each one is reset here. The next test must start without
  // this fixture's variables or registry values.
  void TearDown() override {
    InitVariableTables(nothing);
    SetUserVariables({});
    SetDefaultDestination("");
    SetApplicationName("");
    SetCompanyName("");
    SetFolderGlobals("", "", "", "");
  }

  struct Nothing : RegistryReader {
    RegistryValue ReadValue(RootKey, const std::string&, const std::string&) const override { return {}; }
  } nothing;
  TableRegistry registry;
};

struct ExpandCase {
  const char* input;
  const char* expected;
};

// SCOPED_TRACE tags each failure with its input, since all cases share one loop.
void ExpectExpansions(std::initializer_list<ExpandCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(ExpandVariables(c.input), c.expected);
  }
}

// $TempFolder$ and $EditorStartPath$ drop the trailing backslash they were given, while
// $SystemFolder$ keeps it. $WinDrive$ is the first letter of the Windows folder, and unset
// built-ins expand to "".
TEST_F(ScriptVariablesTest, BuiltInNamesGiveTheirValuesWithTheirOwnTrailingBackslashRules) {
  ExpectExpansions({
      {"$ParentCompSourceFolder$", ""},
      {"$DefaultDestination$", "C:\\KELVORA.WIN"},
      {"$ParentCompTargetFolder$", "C:\\KELVORA.WIN"},
      {"$ApplicationName$", "Morvel 2025"},
      {"$WinDrive$", "C"},
      {"$WinDrive$:\\", "C:\\"},
      {"$AllUserDesktop$", "C:\\Users\\Public\\Desktop"},
      {"$AllUserStartMenu$", "C:\\ProgramData\\Start Menu"},
      {"$AllUserPrograms$", "C:\\ProgramData\\Programs"},
      {"$AllUserStartup$", "C:\\ProgramData\\Startup"},
      {"$UserDesktop$", "C:\\Users\\kata\\Desktop"},
      {"$UserStartMenu$", "C:\\Users\\kata\\Start Menu"},
      {"$UserPrograms$", "C:\\Users\\kata\\Programs"},
      {"$UserStartup$", "C:\\Users\\kata\\Startup\\"},  // as the registry holds it
      {"$ProgramFilesFolder$", "C:\\Program Files (x86)"},
      {"$SystemFolder$", "C:\\WINDOWS\\system32\\"},
      {"$CommonFilesFolder$", "C:\\Program Files (x86)\\Common Files"},
      {"$CompanyName$", "Kelvora Kft."},
      {"$InstallerStartPath$", ""},
      {"$EditorStartPath$", "C:\\Setup\\Morvel"},
      {"$TempFolder$", "C:\\Users\\kata\\Temp"},
      {"$ProgramFilesFolder64$", "C:\\Program Files"},
      {"$SystemFolder$setup.exe", "C:\\WINDOWS\\system32\\setup.exe"},
      {"$TempFolder$\\kelvora", "C:\\Users\\kata\\Temp\\kelvora"},
  });
}

// Path separators and the characters :*?"<>| become "-", as do control characters. Everything from
// the first ";" is cut off, and trailing dots and spaces are stripped. An empty result becomes
// "-", and CON gets a "-" appended. For ".." stripping leaves nothing, hence "-"; for "Morvel\\;x"
// the cut leaves "Morvel\\", whose backslash becomes "-".
TEST(ApplicationKeyName, EveryNameBecomesOneKeyAndFolderNameTheLogsTitleLeadsBackTo) {
  const struct {
    const char* application;
    const char* name;
  } cases[] = {
      {"Kelvora Morvel 2025", "Kelvora Morvel 2025"},  // as earlier engines named the entry
      {"\xC3\x9Cgyvitel \xCE\xA9m\xC3\xA9ga", "\xC3\x9Cgyvitel \xCE\xA9m\xC3\xA9ga"},
      {"Kelvora\\Morvel", "Kelvora-Morvel"},
      {"Kelvora/Morvel", "Kelvora-Morvel"},
      {"\\Kelvora\\", "-Kelvora-"},
      {"Kelvora: 2024/2025 *?\"<>|", "Kelvora- 2024-2025 ------"},
      {"Morvel;2025 kiad\xC3\xA1s", "Morvel"},  // the log's title ends at the first ";"
      {"Morvel\\;x", "Morvel-"},
      {"Morvel. ", "Morvel"},
      {"..", "-"},
      {";", "-"},
      {"", "-"},
      {"CON", "CON-"},
      {"Sor\tv\x01ge", "Sor-v-ge"},
  };
  for (const auto& c : cases) EXPECT_EQ(ApplicationKeyName(c.application), c.name) << c.application;
}

// With no registry values, the program-files folders fall back to fixed defaults, while the
// shell-folder variables expand to nothing. The brackets make that empty result visible.
TEST_F(ScriptVariablesTest, MissingRegistryValuesGiveTheDefaults) {
  TableRegistry empty;
  InitVariableTables(empty);
  ExpectExpansions({
      {"$ProgramFilesFolder$", "C:\\Program Files"},
      {"$CommonFilesFolder$", "C:\\Program Files\\Common Files"},
      {"$ProgramFilesFolder64$", "C:\\Program Files"},
      {"[$AllUserDesktop$]", "[]"},
      {"[$UserStartup$]", "[]"},
  });
}

// Only a String-kind value is used. An Integer or Binary value at the same key behaves as if
// missing.
TEST_F(ScriptVariablesTest, RegistryValuesThatAreNotStringsGiveTheDefaults) {
  registry.Set(RootKey::rkLocalMachine, kCurrentVersion, "ProgramFilesDir", {RegistryValue::Kind::Integer, "", 7});
  registry.Set(RootKey::rkCurrentUser, kShellFolders, "Desktop", {RegistryValue::Kind::Binary, "", 0});
  ExpectExpansions({{"$ProgramFilesFolder$", "C:\\Program Files"}, {"[$UserDesktop$]", "[]"}});
}

// Built-in names match only in their exact spelling. A miscased one such as $WINDRIVE$ is unknown
// and expands to "", and is not taken as a user variable either.
TEST_F(ScriptVariablesTest, UserNamesIgnoreCaseBuiltInNamesDoNot) {
  ExpectExpansions({
      {"$DefaultDestination$\\$varProgramYear$", "C:\\KELVORA.WIN\\2025"},
      {"$VARPROGRAMYEAR$", "2025"},
      {"$varprogramyear$-$VarPastProgYear$", "2025-2024"},
      {"[$defaultdestination$]", "[]"},
      {"[$WINDRIVE$]", "[]"},
      {"$windriveuser$", "user"},
  });
}

// Unknown names vanish along with their dollar signs, as does the empty name in "$$". An unclosed
// "$" takes the rest of the text as its name: "C:\\Data$rest of it" keeps only "C:\\Data", while
// "abc$varProgramYear" still finds the user variable.
TEST_F(ScriptVariablesTest, UnknownAdjacentAndUnclosedVariables) {
  ExpectExpansions({
      {"", ""},
      {"no variables", "no variables"},
      {"a$nothing$b", "ab"},
      {"$empty$x", "x"},
      {"a$$b", "ab"},
      {"$$", ""},
      {"100$$ sure", "100 sure"},
      {"C:\\Data$rest of it", "C:\\Data"},
      {"abc$varProgramYear", "abc2025"},  // the unclosed rest names a user variable
      {"trailing$", "trailing"},
  });
}

TEST_F(ScriptVariablesTest, SearchRestartsFromTheBeginningAfterEverySubstitution) {
  ExpectExpansions({
      // Variables inside a value are expanded too.
      {"$grow$\\y", "xC:\\KELVORA.WIN\\y"},
      // A value that begins with "$" loses that sign.
      {"x$dollar$", "x5"},
      // An empty value directly followed by "$" drops that "$" too.
      {"$nothing$$varProgramYear$", "varProgramYear"},
      // A "$" in a value opens a variable that runs to the end.
      {"$withdollar$\\bin", "C:\\a"},
  });
  // A "$" in a built-in value acts like one in a user value: the rest of the text after it is
  // swallowed.
  SetDefaultDestination("D:\\a$b");
  ExpectExpansions({{"$DefaultDestination$\\2025", "D:\\a"}});
}

// Each case must throw VariableExpansionError rather than return, and the message must contain the
// variable it names. For the two-variable cycle only a "$" is required, so either variable may be
// reported.
TEST_F(ScriptVariablesTest, LoopingVariableStopsWithAnErrorNamingIt) {
  struct Case {
    std::vector<std::string> variables;
    const char* input;
    const char* named;
  };
  const Case cases[] = {
      {{"$x$=a$x$"}, "$x$", "$x$"},
      {{"$x$=$$x$"}, "$x$", "$x$"},
      {{"$a$=1$b$", "$b$=2$a$"}, "start $a$", "$"},
      {{"$long$=" + std::string(64 * 1024, 'a') + "$LONG$"}, "$long$", "$LONG$"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    SetUserVariables(c.variables);
    try {
      ExpandVariables(c.input);
      ADD_FAILURE() << "expansion ended";
    } catch (const VariableExpansionError& e) {
      EXPECT_NE(std::string(e.what()).find(e.variable()), std::string::npos);
      EXPECT_NE(e.variable().find(c.named), std::string::npos);
    }
  }
}

TEST_F(ScriptVariablesTest, ManyVariablesInOneValueStayWithinTheBound) {
  std::string input;
  std::string expected;
  // Exactly kMaxVariableSubstitutions substitutions must still succeed. The bound only fires
  // beyond that count, so real inputs of this size do not raise the loop error.
  for (int i = 0; i < kMaxVariableSubstitutions; ++i) {
    input += "$varProgramYear$;";
    expected += "2025;";
  }
  EXPECT_EQ(ExpandVariables(input), expected);
}

// The tables hold the reader and the globals by reference, not a snapshot. Changes made after
// InitVariableTables show up at the next expansion.
TEST_F(ScriptVariablesTest, ValuesAreReadAtEachExpansion) {
  EXPECT_EQ(ExpandVariables("$DefaultDestination$"), "C:\\KELVORA.WIN");
  SetDefaultDestination("E:\\KELVORA.WIN");
  registry.SetString(RootKey::rkCurrentUser, kShellFolders, "Desktop", "D:\\Desk");
  EXPECT_EQ(ExpandVariables("$DefaultDestination$|$UserDesktop$"), "E:\\KELVORA.WIN|D:\\Desk");
}

// A name counts only with its dollar signs, matched in any case, and with a non-empty value. A
// definition without "=" never defines anything.
TEST_F(ScriptVariablesTest, UserVariableDefinedMeansANonEmptyValue) {
  EXPECT_TRUE(UserVariableDefined("$varProgramYear$"));
  EXPECT_TRUE(UserVariableDefined("$VARPROGRAMYEAR$"));
  EXPECT_FALSE(UserVariableDefined("$empty$"));
  EXPECT_FALSE(UserVariableDefined("$missing$"));
  EXPECT_FALSE(UserVariableDefined("varProgramYear"));
  EXPECT_FALSE(UserVariableDefined("no equals sign"));
}

// Each built-in name finds its own value (a name listed twice would give the
// first one's); only the exact spelling with its dollar signs is built in.
TEST(ScriptVariableNames, EachBuiltInNameIsFoundExactlyAtItsOwnPlace) {
  // FindVariableIndex(names[i]) must equal i. A name that appears twice in the table would return
  // its first position and fail this check.
  const std::vector<std::string>& names = VariableNames();
  ASSERT_FALSE(names.empty());
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(FindVariableIndex(names[i]), static_cast<int>(i)) << names[i];
  EXPECT_EQ(FindVariableIndex("$windrive$"), -1);
  EXPECT_EQ(FindVariableIndex("WinDrive"), -1);
}

// The script text is expanded after reading. The default is expanded too, but only when the key is
// absent: a key present with an empty value returns "" rather than the default.
TEST_F(ScriptVariablesTest, ReadExpandedStringExpandsTheValueAndTheDefault) {
  const testkit::ScratchFolder dir("kv-scripts");
  const std::string path = (dir / "setup.inf").string();
  WriteFileBytes(path, "[Configuration]\r\nPath=$DefaultDestination$\\$varProgramYear$\r\nEmpty=\r\n");
  {
    // The inner scope ends the TExtIniFile before the ScratchFolder, which is declared earlier and
    // so outlives it.
    TExtIniFile script(path, false);
    EXPECT_EQ(ReadExpandedString(script, "Configuration", "Path", ""), "C:\\KELVORA.WIN\\2025");
    EXPECT_EQ(ReadExpandedString(script, "Configuration", "Missing", "$WinDrive$:\\"), "C:\\");
    EXPECT_EQ(ReadExpandedString(script, "Configuration", "Empty", "$WinDrive$"), "");
  }
}

// Only the full upper-case HKEY_ names map to a root. Lower case, short forms and "" give rkNone.
TEST(RegistryPaths, RootNamesAreExact) {
  EXPECT_EQ(RootKeyFromName("HKEY_CLASSES_ROOT"), RootKey::rkClassesRoot);
  EXPECT_EQ(RootKeyFromName("HKEY_CURRENT_USER"), RootKey::rkCurrentUser);
  EXPECT_EQ(RootKeyFromName("HKEY_LOCAL_MACHINE"), RootKey::rkLocalMachine);
  EXPECT_EQ(RootKeyFromName("HKEY_USERS"), RootKey::rkUsers);
  EXPECT_EQ(RootKeyFromName("HKEY_CURRENT_CONFIG"), RootKey::rkCurrentConfig);
  EXPECT_EQ(RootKeyFromName("hkey_current_user"), RootKey::rkNone);
  EXPECT_EQ(RootKeyFromName("HKCU"), RootKey::rkNone);
  EXPECT_EQ(RootKeyFromName(""), RootKey::rkNone);
}

// The path is root\key;value name. Text after a second ";" is ignored, and without ";" the default
// value "" is read. A Binary value, a missing value, a miscased root or a bare root all come back
// as Kind::None with empty text and zero.
TEST(RegistryPaths, PathValueSplitsRootKeyAndValueName) {
  TableRegistry reg;
  reg.SetString(RootKey::rkCurrentUser, "Software\\Kelvora", "InstallPath", "D:\\KELVORA.WIN");
  reg.SetString(RootKey::rkCurrentUser, "Software\\Kelvora", "", "(default)");
  reg.Set(RootKey::rkLocalMachine, "Software\\Kelvora", "Count", {RegistryValue::Kind::Integer, "", 42});
  reg.Set(RootKey::rkLocalMachine, "Software\\Kelvora", "Blob", {RegistryValue::Kind::Binary, "", 0});

  struct Case {
    const char* path;
    RegistryValue::Kind kind;
    const char* text;
    std::uint32_t number;
  };
  const Case cases[] = {
      {"HKEY_CURRENT_USER\\Software\\Kelvora;InstallPath", RegistryValue::Kind::String, "D:\\KELVORA.WIN", 0},
      {"HKEY_CURRENT_USER\\Software\\Kelvora;InstallPath;ignored", RegistryValue::Kind::String, "D:\\KELVORA.WIN", 0},
      {"HKEY_CURRENT_USER\\Software\\Kelvora", RegistryValue::Kind::String, "(default)", 0},
      {"HKEY_LOCAL_MACHINE\\Software\\Kelvora;Count", RegistryValue::Kind::Integer, "", 42},
      {"HKEY_LOCAL_MACHINE\\Software\\Kelvora;Blob", RegistryValue::Kind::None, "", 0},
      {"HKEY_LOCAL_MACHINE\\Software\\Kelvora;Missing", RegistryValue::Kind::None, "", 0},
      {"hkey_current_user\\Software\\Kelvora;InstallPath", RegistryValue::Kind::None, "", 0},
      {"HKEY_CURRENT_USER", RegistryValue::Kind::None, "", 0},
      {"", RegistryValue::Kind::None, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const RegistryValue v = ReadRegistryPathValue(reg, c.path);
    EXPECT_EQ(v.kind, c.kind);
    EXPECT_EQ(v.text, c.text);
    EXPECT_EQ(v.number, c.number);
  }
}

// An empty String value is still returned as "". The default is used only for a missing value,
// another kind or rkNone.
TEST(RegistryPaths, RegReadStringDefFallsBackUnlessTheValueIsAString) {
  TableRegistry reg;
  reg.SetString(RootKey::rkCurrentUser, "K", "s", "text");
  reg.SetString(RootKey::rkCurrentUser, "K", "e", "");
  reg.Set(RootKey::rkCurrentUser, "K", "n", {RegistryValue::Kind::Integer, "", 1});
  EXPECT_EQ(RegReadStringDef(reg, RootKey::rkCurrentUser, "K", "s", "def"), "text");
  EXPECT_EQ(RegReadStringDef(reg, RootKey::rkCurrentUser, "K", "e", "def"), "");
  EXPECT_EQ(RegReadStringDef(reg, RootKey::rkCurrentUser, "K", "n", "def"), "def");
  EXPECT_EQ(RegReadStringDef(reg, RootKey::rkCurrentUser, "K", "missing", "def"), "def");
  EXPECT_EQ(RegReadStringDef(reg, RootKey::rkNone, "K", "s", "def"), "def");
}

}  // namespace
}  // namespace kv::installer
