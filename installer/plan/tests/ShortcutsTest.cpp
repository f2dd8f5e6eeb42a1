/*
 * Tests for the shortcut and registry steps of an installation. The `ShortcutLists` fixture writes
 * a setup script into a temporary folder and reads it into icon and registry records, one module
 * at a time. The uninstall shortcut and the uninstall registry entries come after the module
 * entries. Free-standing cases cover the title and file-name rules, exclusion matching, the
 * shortcut choices and the removal of the run-as-admin layer. Two fakes, `FakeShortcuts` and
 * `FakeRegistry`, stand in for the system, so `CreateIcons` and `UpdateRegistry` can be checked by
 * the actions they record, the progress they report and what they leave behind.
 */
#include "Shortcuts.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "CopyProgress.h"
#include "StepsTestSupport.h"

namespace kv::installer {
namespace {

using namespace testing_support;

// Sets the process-wide application name and the `$Dest$` variable. Every expected path and
// uninstall title below depends on both.
class ShortcutLists : public TempFolderTest {
 protected:
  // The base set-up runs first, so that `Path()` already points into the fresh folder when the
  // script path is taken.
  void SetUp() override {
    TempFolderTest::SetUp();
    SetApplicationName("Morvel 2025");
    SetUserVariables({"$Dest$=C:\\KELVORA.WIN\\2025"});
    settings.SetupInfPath = Path("setup.inf");
    settings.UninstallLogPath = "$Dest$\\uninstall.log";
  }
  // Clears the global name and variables before the base tears down, so later tests see none of
  // this fixture's values.
  void TearDown() override {
    SetUserVariables({});
    SetApplicationName("");
    TempFolderTest::TearDown();
  }
  // Writes the text as the script's bytes at `SetupInfPath`. Each test supplies its own CR LF line
  // ends.
  void Script(const std::string& text) { WriteBytes(PathFromUtf8(settings.SetupInfPath), text); }

  // `UninstallLogPath` keeps `$Dest$` unexpanded here. The expected uninstall parameters show it
  // expanded to the destination folder.
  ShortcutSettings settings;
  // The third module differs from the others only in its last field, and none of its `[Off.*]`
  // entries ever reaches a list.
  std::vector<TInstallModuleRecord> modules = {{"", true, true, false, true},
                                               {"Extra", true, false, false, true},
                                               {"Off", true, false, false, false}};
};

// `File`, `WorkFolder` and `IconFile` get `$Dest$` expanded, while `Title` and `Parameters` keep
// it as typed. `Exclusions` "Extra;Other" gets framed as ";Extra;Other;", and `MainIcon` is true
// only for 1.
TEST_F(ShortcutLists, IconsOfSelectedModulesThenTheUninstallShortcut) {
  Script(
      "[Icons]\r\nCount=1\r\n"
      "Icon1.Placement=$UserPrograms$\r\nIcon1.File=$Dest$\\velt2025.exe\r\nIcon1.WorkFolder=$Dest$\r\n"
      "Icon1.Title=Morvel $Dest$\r\nIcon1.IconFile=$Dest$\\velt.ico\r\nIcon1.IconIndex=2\r\n"
      "Icon1.Parameters=/p $Dest$\r\nIcon1.Exclusions=Extra;Other\r\nIcon1.MainIcon=1\r\n"
      "[Extra.Icons]\r\nCount=1\r\nIcon1.Title=Extra\r\nIcon1.Exclusions=;A\r\nIcon1.MainIcon=2\r\n"
      "[Off.Icons]\r\nCount=1\r\nIcon1.Title=Never\r\n");
  // Each list is filled in module order, and the uninstall shortcut is appended last.
  std::vector<TIconRecord> list;
  ReadIcons(modules, settings, list);
  ASSERT_EQ(list.size(), 3u);
  const TIconRecord first = {"$UserPrograms$",
                             "C:\\KELVORA.WIN\\2025\\velt2025.exe",
                             "/p $Dest$",
                             "C:\\KELVORA.WIN\\2025",
                             "Morvel $Dest$",
                             "C:\\KELVORA.WIN\\2025\\velt.ico",
                             2,
                             ";Extra;Other;",
                             true};
  EXPECT_EQ(list[0], first);
  EXPECT_EQ(list[1].Title, "Extra");
  // A leading semicolon is not doubled: ";A" becomes ";A;".
  EXPECT_EQ(list[1].Exclusions, ";A;");
  // `MainIcon=2` reads as false, so only the value 1 sets it.
  EXPECT_FALSE(list[1].MainIcon);
  // The uninstall shortcut points at the shared `setup.exe`, with "/u" and the expanded log path
  // quoted after "/l". Its title is "Uninstall " plus the application name, it uses icon index 1,
  // it has no exclusions, and its last flag is set.
  const TIconRecord uninstall = {"$UserPrograms$",
                                 "C:\\Program Files\\Common Files\\Brindlecor Shared\\setup.exe",
                                 "/u /l\"C:\\KELVORA.WIN\\2025\\uninstall.log\"",
                                 "",
                                 "Uninstall Morvel 2025",
                                 "C:\\Program Files\\Common Files\\Brindlecor Shared\\setup.exe",
                                 1,
                                 "",
                                 false,
                                 true};
  EXPECT_EQ(list[2], uninstall);
}

// Each "%s" becomes the name. A "%" in any other position, including "%%" and "%d", is copied
// unchanged, and an empty pattern gives an empty title.
TEST(UninstallShortcutTitle, EveryPercentSIsTheNameAndAnyOtherPercentStaysAsTyped) {
  const struct {
    const char* pattern;
    const char* title;
  } cases[] = {
      {"Uninstall %s", "Uninstall Kelvora Morvel 2025"},
      {"Eltávolítás: %s (100%)", "Eltávolítás: Kelvora Morvel 2025 (100%)"},
      {"%s - %s", "Kelvora Morvel 2025 - Kelvora Morvel 2025"},
      {"%d %% %", "%d %% %"},
      {"Eltávolítás", "Eltávolítás"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(UninstallShortcutTitle(c.pattern, "Kelvora Morvel 2025"), c.title) << c.pattern;
}

TEST(ShortcutFileName, ATitleBecomesAFileNameOfItsOwn) {
  const struct {
    const char* title;
    const char* file;
  } cases[] = {
      {"Morvel 2025", "Morvel 2025"},
      {"Eltávolítás: Kelvora Morvel 2025", "Eltávolítás- Kelvora Morvel 2025"},
      {"Kelvora 2024/2025 \\ *?\"<>|", "Kelvora 2024-2025 - ------"},
      {"Sor\tv\x01ge", "Sor-v-ge"},
      {"Olvass el...", "Olvass el"},
      {"Kelvora 2025. ", "Kelvora 2025"},
      {"v1.2 jegyzet", "v1.2 jegyzet"},  // a dot inside stays
      {" Kelvora", " Kelvora"},         // Windows keeps leading blanks
      {"100% kész $Year$", "100% kész $Year$"},
      {"", "-"},
      {" . .", "-"},
      {":", "-"},
      {"CON", "CON-"},
      {"nul", "nul-"},
      {"Aux.txt", "Aux-.txt"},
      {"com1 .x", "com1- .x"},
      {"LPT9", "LPT9-"},
      {"COM0", "COM0"},
      {"CONSOLE", "CONSOLE"},
      {"LPT10", "LPT10"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShortcutFileName(c.title), c.file) << c.title;
}

// The shortcuts' `Count=5` with only `Icon4` present yields one icon, so absent indices are
// skipped rather than ending the read. The uninstall extras are off here so that only script
// entries are counted.
TEST_F(ShortcutLists, MissingEntriesAreSkippedAndCountIsNotCappedByTheLines) {
  settings.UninstallEnabled = false;
  // The registry `Count` is far above the script's line count, yet `Reg1999999999` is still read.
  // `Reg2` has only a blank `ValueName` and no `SubKey`, and it yields no record.
  Script("[Icons]\r\nCount=5\r\nIcon4.Title=Fourth\r\n"
         "[Registry]\r\nCount=2000000000\r\nReg1999999999.SubKey=Software\\Late\r\nReg2.ValueName=  \r\n");
  std::vector<TIconRecord> icons;
  std::vector<TRegistryRecord> values;
  ReadIcons(modules, settings, icons);
  ReadRegistryEntries(modules, settings, values);
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].Title, "Fourth");
  // A missing entry never writes the default value of HKEY_CURRENT_USER.
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].SubKey, "Software\\Late");
}

// Two cases give no uninstall shortcut or registry entry: uninstall disabled, or enabled while the
// run itself is an uninstall. An empty `[Icons]` and an absent `[Registry]` add nothing more.
TEST_F(ShortcutLists, NoUninstallShortcutOrEntryWhenUninstallIsOffOrRunning) {
  Script("[Icons]\r\nCount=0\r\n");
  for (auto [enabled, mode] : {std::pair{false, false}, std::pair{true, true}}) {
    settings.UninstallEnabled = enabled;
    settings.UninstallMode = mode;
    std::vector<TIconRecord> icons;
    std::vector<TRegistryRecord> values;
    ReadIcons(modules, settings, icons);
    ReadRegistryEntries(modules, settings, values);
    EXPECT_TRUE(icons.empty());
    EXPECT_TRUE(values.empty());
  }
}

// The expected list holds two entries from the main module and one from Extra, then three
// uninstall values written under the application's Uninstall key in HKEY_LOCAL_MACHINE.
TEST_F(ShortcutLists, RegistryValuesOfSelectedModulesThenTheUninstallEntry) {
  Script(
      "[Registry]\r\nCount=2\r\n"
      "Reg1.SubKey=Software\\Kelvora\\2025\r\nReg1.ValueName=Path\r\nReg1.ValueData=$Dest$\r\n"
      "Reg1.CreateKey=1\r\nReg1.OverwriteValue=2\r\n"
      "Reg2.RootKey=hkey_local_machine\r\nReg2.SubKey=S\r\nReg2.OverwriteValue=1\r\n"
      "[Extra.Registry]\r\nCount=1\r\nReg1.RootKey=HKEY_LOCAL_MACHINE\r\nReg1.SubKey=X\r\n"
      "[Off.Registry]\r\nCount=1\r\nReg1.SubKey=Never\r\n");
  std::vector<TRegistryRecord> list;
  ReadRegistryEntries(modules, settings, list);
  ASSERT_EQ(list.size(), 6u);
  // With no `RootKey`, the entry defaults to HKEY_CURRENT_USER and carries its name as text.
  // `ValueData` gets `$Dest$` expanded. `CreateKey=1` reads as true, and `OverwriteValue=2` reads
  // as false.
  EXPECT_EQ(list[0], (TRegistryRecord{RootKey::rkCurrentUser, "HKEY_CURRENT_USER", "Software\\Kelvora\\2025", "Path",
                                      "C:\\KELVORA.WIN\\2025", true, false}));
  // A root name in lower case is not recognised: `Root` becomes `rkNone`, while the typed text is
  // kept for messages and records.
  EXPECT_EQ(list[1], (TRegistryRecord{RootKey::rkNone, "hkey_local_machine", "S", "", "", false, true}));
  EXPECT_EQ(list[2].Root, RootKey::rkLocalMachine);
  const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Morvel 2025";
  EXPECT_EQ(list[3], (TRegistryRecord{RootKey::rkLocalMachine, "HKEY_LOCAL_MACHINE", key, "DisplayName",
                                      "Morvel 2025", true, true}));
  EXPECT_EQ(list[4], (TRegistryRecord{RootKey::rkLocalMachine, "HKEY_LOCAL_MACHINE", key, "UninstallString",
                                      "\"C:\\Program Files\\Common Files\\Brindlecor Shared\\setup.exe\" /u "
                                      "/l\"C:\\KELVORA.WIN\\2025\\uninstall.log\"",
                                      true, true}));
  // The installation's log joins the list of the name's installations.
  EXPECT_EQ(list[5], (TRegistryRecord{RootKey::rkLocalMachine, "HKEY_LOCAL_MACHINE", key + "\\Installations",
                                      "C:\\KELVORA.WIN\\2025\\uninstall.log", "", true, true}));
}

// Matching is case-sensitive and by whole name between semicolons, so "Extra" does not match
// "ExtraTools". The module names need no final semicolon, and an empty exclusion list ";" matches
// nothing.
TEST(ExclusionList, AModuleNameMatchesOnlyAsAWholeFramedName) {
  const struct {
    const char* exclusions;
    const char* names;
    bool match;
  } cases[] = {
      {";Extra;", "Extra;", true},       {";Extra;", "ExtraTools;", false}, {";Extra;", "A;Extra;", true},
      {";extra;", "Extra;", false},      {";Extra;", ";Extra;", false},     {";", "", false},
      {";A;B;", "C;B;", true},           {";Extra;", "Extra", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExclusionListMatches(c.exclusions, c.names), c.match) << c.exclusions << " / " << c.names;
}

// `FolderExists` reports true for any folder not listed in `absentFolders`, and `FileExists` knows
// only the two files in `files`. `MakeShortcut` logs each title it is asked for.
class FakeShortcuts : public ShortcutSystem {
 public:
  std::set<std::string> files = {"C:\\t.exe", "C:\\t.ico"};
  std::vector<std::string> made;
  std::string answer = "C:\\Links\\";
  // Folders that do not exist until a shortcut is made in them.
  std::set<std::string> absentFolders;
  bool FileExists(const std::string& p) override { return files.count(p) > 0; }
  bool FolderExists(const std::string& p) override { return absentFolders.count(p) == 0; }
  std::string MakeShortcut(const TIconRecord& icon) override {
    made.push_back(icon.Title);
    // Making a shortcut creates its folders: each absent folder that is a prefix of the placement
    // is erased. `erase` returns the next iterator, which keeps the loop valid.
    for (auto it = absentFolders.begin(); it != absentFolders.end();) {
      it = icon.Placement.rfind(*it, 0) == 0 ? absentFolders.erase(it) : std::next(it);
    }
    // An emptied `answer` stands for a link that could not be saved, and only its emptiness
    // matters.
    return answer.empty() ? "" : ShortcutLinkPath(icon.Placement, icon.Title);
  }
};

// Builds a shortcut whose target and icon file both exist in the fake, with an empty exclusion
// list ";" and `MainIcon` false.
TIconRecord Icon(std::string title, std::string placement = "$UserPrograms$", std::string exclusions = ";") {
  return {std::move(placement), "C:\\t.exe", "", "", std::move(title), "C:\\t.ico", 0, std::move(exclusions), false};
}

// When the first choice is true, shortcuts are not made, except those placed in `$UserStartup$` or
// `$AllUserStartup$`, matched case-sensitively. The one upper-case title of the table is made only
// when the second choice is true, whatever its placement. The same title in lower case follows the
// normal rule.
TEST(CreatingShortcuts, TheUsersChoicesDecideWithStartupAndVeltRules) {
  const struct {
    TIconRecord icon;
    IconChoices choices;
    bool made;
  } cases[] = {
      {Icon("Morvel"), {false, true}, true},
      {Icon("Morvel"), {true, true}, false},
      {Icon("Morvel", "$UserStartup$"), {true, true}, true},
      {Icon("Morvel", "$AllUserStartup$"), {true, true}, true},
      {Icon("Morvel", "$userstartup$"), {true, true}, false},
      {Icon("VELT 2025"), {false, false}, false},
      {Icon("VELT 2025", "$UserStartup$"), {true, false}, false},
      {Icon("velt 2025"), {false, false}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(ShortcutChosen(c.icon, c.choices), c.made) << c.icon.Title;
}

// `A` excludes Extra, which is not selected, so it is made. `B` excludes the selected ExtraTools
// and is skipped. `D` and `E` are skipped for a missing target and a missing icon file. Progress
// still advances once for each of the five icons.
TEST(CreatingShortcuts, MakesExistingTargetsNotExcludedAndRecordsEachLink) {
  FakeShortcuts system;
  const std::vector<TInstallModuleRecord> modules = {{"", true, true, false, true},
                                                     {"ExtraTools", true, false, false, true},
                                                     {"Extra", true, false, false, false}};
  std::vector<TIconRecord> icons = {Icon("A", "$UserPrograms$", ";Extra;"), Icon("B", "$UserPrograms$", ";ExtraTools;"),
                                    Icon("C"), Icon("D"), Icon("E")};
  icons[3].TargetFile = "C:\\missing.exe";
  icons[4].IconFile = "C:\\missing.ico";
  InstallActionList actions;
  CopyProgress progress;
  progress.Reset(5);
  CreateIcons(icons, modules, {}, system, actions, progress);
  EXPECT_EQ(system.made, (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(actions, (InstallActionList{{InstallActionKind::CreateIcon, ShortcutLinkPath("$UserPrograms$", "A")},
                                        {InstallActionKind::CreateIcon, ShortcutLinkPath("$UserPrograms$", "C")}}));
  EXPECT_EQ(progress.Position(), 5);

  // Recorded before it is tried: a link that was not saved leaves a record
  // the uninstall finds nothing for, never a link without its record.
  system.answer.clear();
  actions.clear();
  CreateIcons({Icon("F")}, modules, {}, system, actions, progress);
  EXPECT_EQ(actions, (InstallActionList{{InstallActionKind::CreateIcon, ShortcutLinkPath("$UserPrograms$", "F")}}));
}

// `A`'s placement has a trailing separator and `B`'s has none, yet both links land in one folder.
// The two missing parents are recorded outermost first and only once. The unrelated absent folder
// is left alone.
TEST(CreatingShortcuts, TheGroupFolderAndEachParentMadeForAShortcutAreRecordedBeforeIt) {
  FakeShortcuts system;
  system.absentFolders = {"C:\\Start\\Kelvora", "C:\\Start\\Kelvora\\Morvel 2025", "C:\\Elsewhere"};
  InstallActionList actions;
  CopyProgress progress;
  CreateIcons({Icon("A", "C:\\Start\\Kelvora\\Morvel 2025\\"), Icon("B", "C:\\Start\\Kelvora\\Morvel 2025")},
              {{"", true, true, false, true}}, {}, system, actions, progress);
  const InstallActionList expected = {
      {InstallActionKind::MakeDir, "C:\\Start\\Kelvora"},
      {InstallActionKind::MakeDir, "C:\\Start\\Kelvora\\Morvel 2025"},
      {InstallActionKind::CreateIcon, "C:\\Start\\Kelvora\\Morvel 2025\\A.lnk"},
      {InstallActionKind::CreateIcon, "C:\\Start\\Kelvora\\Morvel 2025\\B.lnk"},  // its folder was there by then
  };
  EXPECT_EQ(actions, expected);
  EXPECT_EQ(system.absentFolders, (std::set<std::string>{"C:\\Elsewhere"}));
}

// The other shortcut shares the uninstaller's missing target and is skipped. The uninstaller is
// made despite that missing target.
TEST(CreatingShortcuts, TheUninstallShortcutIsMadeBeforeTheEngineCopyIsInPlace) {
  // A first installation: the shared folder's engine copy comes on the
  // Finish page, after the shortcuts.
  FakeShortcuts system;
  TIconRecord uninstall = Icon("Uninstall Morvel 2025");
  uninstall.TargetFile = uninstall.IconFile = "C:\\Common\\Brindlecor Shared\\setup.exe";
  uninstall.Uninstaller = true;
  TIconRecord other = uninstall;
  other.Title = "Not the uninstaller";
  other.Uninstaller = false;
  InstallActionList actions;
  CopyProgress progress;
  CreateIcons({other, uninstall}, {{"", true, true, false, true}}, {}, system, actions, progress);
  EXPECT_EQ(system.made, (std::vector<std::string>{"Uninstall Morvel 2025"}));
  EXPECT_EQ(actions,
            (InstallActionList{{InstallActionKind::CreateIcon, ShortcutLinkPath("$UserPrograms$", "Uninstall Morvel 2025")}}));
  // The user's choice not to have shortcuts still holds for it.
  actions.clear();
  // With the first choice set, even the uninstall shortcut is neither made nor recorded.
  CreateIcons({uninstall}, {{"", true, true, false, true}}, {true, true}, system, actions, progress);
  EXPECT_TRUE(actions.empty());
}

// The registry as a table of keys and values; a failing call answers the
// code it was given, and the system's words for a code are "words <code>".
class FakeRegistry : public RegistryAccess {
 public:
  std::set<std::string> keys;
  std::map<std::string, std::string> values;  // "key|name"
  // Each map takes a key to the error code that the matching call returns for it.
  std::map<std::string, unsigned long> failCreate, failWrite, noAccess;
  // Holds compatibility layers, keyed by program path.
  std::map<std::string, std::string> layers;

  bool KeyExists(RootKey, const std::string& k) override { return keys.count(k) > 0; }
  RegistryResult CreateKey(RootKey, const std::string& k) override {
    if (failCreate.count(k)) return {failCreate[k]};
    keys.insert(k);
    return {};
  }
  Opening OpenForWrite(RootKey, const std::string& k) override {
    // A missing key is reported before a denied one, which is why the no-access case below also
    // lists the key as existing.
    if (!keys.count(k)) return {OpenResult::Missing, 0};
    if (noAccess.count(k)) return {OpenResult::Failed, noAccess[k]};
    return {OpenResult::Opened, 0};
  }
  bool ValueExists(RootKey, const std::string& k, const std::string& n) override {
    return values.count(k + "|" + n) > 0;
  }
  RegistryResult WriteString(RootKey, const std::string& k, const std::string& n, const std::string& v) override {
    if (failWrite.count(k)) return {failWrite[k]};
    values[k + "|" + n] = v;
    return {};
  }
  std::optional<std::string> ReadLayers(const std::string& p) override {
    auto it = layers.find(p);
    if (it == layers.end()) return std::nullopt;
    return it->second;
  }
  void WriteLayers(const std::string& p, const std::string& l) override { layers[p] = l; }
  void DeleteLayers(const std::string& p) override { layers.erase(p); }
  std::string ErrorText(unsigned long code) override { return "words " + std::to_string(code); }
};

// Builds a HKEY_CURRENT_USER record with the given create and overwrite flags.
TRegistryRecord Value(std::string key, std::string name, std::string value, bool create, bool overwrite) {
  return {RootKey::rkCurrentUser, "HKEY_CURRENT_USER", std::move(key), std::move(name), std::move(value), create,
          overwrite};
}

// `Kept` already exists and has no overwrite flag, so it stays "old" and is not recorded.
// `Missing` lacks the create flag, so its key is neither made nor written. The `rkNone` entry is
// skipped. Progress runs to the list's size, 6, even for the skipped entries.
TEST(WritingRegistry, WritesAndRecordsOnlyWhatItCreated) {
  FakeRegistry reg;
  reg.keys = {"Existing"};
  reg.values["Existing|Kept"] = "old";
  reg.values["Existing|Replaced"] = "old";
  std::vector<TRegistryRecord> list = {
      Value("New", "A", "1", true, false),        Value("Existing", "Kept", "new", true, false),
      Value("Existing\\Made\\Deep", "D", "4", true, false),
      Value("Existing", "Replaced", "new", false, true), Value("Missing", "B", "2", false, true),
      {RootKey::rkNone, "HKEY_NOWHERE", "New", "C", "3", true, true},
  };
  InstallActionList actions;
  CopyProgress progress;
  EXPECT_EQ(UpdateRegistry(list, {}, 0, reg, actions, progress), std::nullopt);
  // A key's missing parents are recorded as made, outermost first.
  EXPECT_EQ(actions, (InstallActionList{{InstallActionKind::CreateRegKey, "HKEY_CURRENT_USER;New"},
                                        {InstallActionKind::WriteRegValue, "HKEY_CURRENT_USER;New;A"},
                                        {InstallActionKind::CreateRegKey, "HKEY_CURRENT_USER;Existing\\Made"},
                                        {InstallActionKind::CreateRegKey, "HKEY_CURRENT_USER;Existing\\Made\\Deep"},
                                        {InstallActionKind::WriteRegValue, "HKEY_CURRENT_USER;Existing\\Made\\Deep;D"},
                                        {InstallActionKind::WriteRegValue, "HKEY_CURRENT_USER;Existing;Replaced"}}));
  EXPECT_EQ(reg.values["Existing|Kept"], "old");
  EXPECT_EQ(reg.values["Existing|Replaced"], "new");
  EXPECT_FALSE(reg.keys.count("Missing"));
  EXPECT_EQ(progress.Max(), 6);
  EXPECT_EQ(progress.Position(), 6);
}

// The error is a fixed head naming root\key and value name, then CR LF and the reason with the
// system's words for the code. Version 11 would otherwise clear the layer, so an untouched layer
// shows that the later step never ran.
TEST(WritingRegistry, AFailureStopsTheStepNamingTheKeyAndTheCallWithTheSystemsWords) {
  const std::string head = "A Regisztrációs Adatbázis bejegyzés tárolása sikertelen! (HKEY_CURRENT_USER\\Bad: V)\r\n";
  const struct {
    const char* what;
    void (*arrange)(FakeRegistry&);
    std::string reason;
    std::optional<TInstallLogRecord> tried;
  } cases[] = {
      {"key creation", [](FakeRegistry& r) { r.failCreate = {{"Bad", 5}}; },
       "A kulcs nem hozható létre (words 5)", TInstallLogRecord{InstallActionKind::CreateRegKey, "HKEY_CURRENT_USER;Bad"}},
      {"value write", [](FakeRegistry& r) { r.keys = {"Bad"}, r.failWrite = {{"Bad", 1010}}; },
       "Az érték nem írható (words 1010)", TInstallLogRecord{InstallActionKind::WriteRegValue, "HKEY_CURRENT_USER;Bad;V"}},
      {"key without write access", [](FakeRegistry& r) { r.keys = {"Bad"}, r.noAccess = {{"Bad", 5}}; },
       "A kulcs nem nyitható meg írásra (words 5)", std::nullopt},
  };
  for (const auto& c : cases) {
    FakeRegistry reg;
    c.arrange(reg);
    reg.layers["C:\\p\\a.exe"] = "RUNASADMIN";
    std::vector<TFileRecord> files(1);
    files[0].TargetFile = "C:\\p\\a.exe";
    files[0].ExeKind = kExeKindExe;
    InstallActionList actions;
    CopyProgress progress;
    const auto error = UpdateRegistry({Value("Good", "A", "1", true, true), Value("Bad", "V", "2", true, true),
                                       Value("After", "B", "3", true, true)},
                                      files, 11, reg, actions, progress);
    EXPECT_EQ(error, head + c.reason) << c.what;
    EXPECT_FALSE(reg.keys.count("After")) << c.what;
    EXPECT_EQ(reg.layers.count("C:\\p\\a.exe"), 1u) << c.what;  // the layer step is skipped too
    // Only "Good" counts as done. "Bad" stops the step before its progress is added.
    EXPECT_EQ(progress.Position(), 1) << c.what;
    // What failed was recorded before it was tried (the uninstall finds
    // nothing there); nothing after it is recorded or made.
    InstallActionList expected = {{InstallActionKind::CreateRegKey, "HKEY_CURRENT_USER;Good"},
                                  {InstallActionKind::WriteRegValue, "HKEY_CURRENT_USER;Good;A"}};
    // When opening for write fails, nothing is recorded for "Bad", since no creation or write was
    // tried.
    if (c.tried) expected.push_back(*c.tried);
    EXPECT_EQ(actions, expected) << c.what;
  }
}

// Matching ignores case and surrounding blanks. A value left blank, or holding only "~", is
// deleted. A value without RUNASADMIN is kept as it is. Otherwise the remaining layers are stored.
TEST(CompatibilityLayers, RunAsAdminGoesAndOtherLayersStay) {
  using A = LayerChange::Action;
  const struct {
    const char* value;
    A action;
    const char* stored;
  } cases[] = {
      {"RUNASADMIN", A::Delete, ""},
      {"runasadmin  ", A::Delete, ""},
      {"~ RUNASADMIN", A::Delete, ""},
      {"  ", A::Delete, ""},
      {"", A::Delete, ""},
      {"WINXPSP3", A::Keep, ""},
      {"RUNASADMIN WINXPSP3 HIGHDPIAWARE", A::Store, "WINXPSP3 HIGHDPIAWARE"},
  };
  for (const auto& c : cases) {
    const LayerChange change = RemoveRunAsAdmin(c.value);
    EXPECT_EQ(change.action, c.action) << c.value;
    EXPECT_EQ(change.layers, c.stored) << c.value;
  }
}

TEST(CompatibilityLayers, ClearedForEveryExeOfTheListOnVistaToEightOnly) {
  for (int os : {9, 10, 11, 12, 13}) {
    FakeRegistry reg;
    reg.layers = {{"C:\\p\\a.exe", "RUNASADMIN"}, {"C:\\p\\b.EXE", "RUNASADMIN WIN7RTM"}, {"C:\\p\\c.dll", "RUNASADMIN"}};
    std::vector<TFileRecord> files(3);
    files[0].TargetFile = "C:\\p\\a.exe";
    files[0].ExeKind = kExeKindExe;
    files[1].TargetFile = "C:\\p\\b.EXE";
    files[1].ExeKind = kExeKindExe;
    files[2].TargetFile = "C:\\p\\c.dll";
    InstallActionList actions;
    CopyProgress progress;
    ASSERT_EQ(UpdateRegistry({}, files, os, reg, actions, progress), std::nullopt);
    const bool cleared = os >= 10 && os <= 12;
    EXPECT_EQ(reg.layers.count("C:\\p\\a.exe"), cleared ? 0u : 1u) << os;
    EXPECT_EQ(reg.layers["C:\\p\\b.EXE"], cleared ? "WIN7RTM" : "RUNASADMIN WIN7RTM") << os;
    EXPECT_EQ(reg.layers["C:\\p\\c.dll"], "RUNASADMIN") << os;
    EXPECT_TRUE(actions.empty());
  }
}

}  // namespace
}  // namespace kv::installer
