// The database server's decisions over a machine written in tables: version
// texts, which folder holds the server, whether one is installed, the 64-bit
// test, firebird.conf edits, the compatibility values and the folders a tree
// deletion may touch (portable).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "DbServerTestSupport.h"
#include "FBInstall.h"
#include "IBFBFuncs.h"

namespace kv::installer {
namespace {

using testing::TableRegistry;
using testing::TableServerFiles;

// The version the tests treat as shipped and required; a found version below it counts as older.
constexpr char kShipped[] = "2.5.4.26856";
// Written as both ProgramFilesDir and ProgramFilesDir (x86) in the 64-bit test, and as
// ProgramFilesDir where the run-as-admin folder is looked up.
constexpr char kX86[] = "C:\\Program Files (x86)";

TEST(ServerVersions, CompareNumberByNumber) {
  struct Row {
    const char* found;
    const char* required;
    bool older;
  };
  const Row rows[] = {
      {"2.5.2.26540", kShipped, true},
      {"2.5.4.26856", kShipped, false},
      {"3.0.10.33601", kShipped, false},
      {"10.0.0.1", kShipped, false},
      {"2.5.10.1", kShipped, false},
      {"2.5.4.9999", kShipped, true},  // fewer digits, still a smaller number
      {"2.5.4.26857", kShipped, false},
      {"2.5.9", "2.5.10.1", true},
      {"2.5.10.1", "2.5.9", false},
      {"", kShipped, true},
  };
  // Each failure names both texts, so the failing row can be told apart.
  for (const Row& row : rows)
    EXPECT_EQ(ServerVersionBelow(row.found, row.required), row.older) << row.found << " / " << row.required;
}

// Only the product fields make the text; the file fields 9.9 never show in it.
TEST(ServerVersions, VersionTextIsTheProductVersionsFourNumbers) {
  TVersionRecord r;
  r.ProductMajor = 2, r.ProductMinor = 5, r.ProductRelease = 4, r.ProductBuild = 26856;
  r.FileMajor = 9, r.FileMinor = 9;
  EXPECT_EQ(ServerVersionText(r), "2.5.4.26856");
}

TEST(ServerVersions, TheClassicServerStandsForTheFolderBeforeTheSuperServerAndInterBase) {
  TableServerFiles files;
  files.AddProgram("C:\\FB\\bin\\fb_inet_server.exe", "2.5.2.26540");
  files.AddProgram("C:\\FB\\bin\\fbserver.exe", "2.5.4.26856");
  files.AddProgram("C:\\FB\\ibserver.exe", "2.5.4.26856");
  for (const char* folder : {"C:\\FB", "C:\\FB\\"}) {
    EXPECT_EQ(ServerProgramIn(files, folder, true), "C:\\FB\\bin\\fb_inet_server.exe");
    EXPECT_TRUE(ServerVersionOlderThan(files, folder, kShipped));
    EXPECT_TRUE(FirebirdServerOlderThan(files, folder, kShipped));
  }

  TableServerFiles interBase;
  interBase.AddProgram("C:\\IB\\ibserver.exe", "6.0.1.6");
  EXPECT_TRUE(ServerVersionOlderThan(interBase, "C:\\IB\\", "7.0"));
  EXPECT_FALSE(FirebirdServerOlderThan(interBase, "C:\\IB\\", "7.0"));  // no InterBase case
}

// With no program or no version record there is nothing to compare, so nothing is older and
// nothing differs. An empty or blank folder must not reach the relative "bin\\fbserver.exe", whose
// 1.5 version would otherwise count as older.
TEST(ServerVersions, NothingToReplaceWithoutAServerProgramOrItsVersion) {
  TableServerFiles files;
  files.AddProgram("C:\\NoVersion\\bin\\fbserver.exe");
  files.AddProgram("bin\\fbserver.exe", "1.5.0.1");  // relative to wherever the process stands
  for (const char* folder : {"C:\\Empty\\", "C:\\NoVersion\\", "", "   "}) {
    EXPECT_FALSE(ServerVersionOlderThan(files, folder, kShipped)) << folder;
    EXPECT_FALSE(FirebirdServerOlderThan(files, folder, kShipped)) << folder;
    // Preset, to show that the out-parameter is left unwritten when no version is found.
    std::string found = "untouched";
    EXPECT_FALSE(ServerVersionDiffers(files, folder, kShipped, found)) << folder;
    EXPECT_EQ(found, "untouched");
  }
}

TEST(ServerVersions, DiffersReportsTheVersionFound) {
  TableServerFiles files;
  files.AddProgram("C:\\Old\\bin\\fbserver.exe", "2.5.2.26540");
  files.AddProgram("C:\\Same\\bin\\fbserver.exe", "2.5.4.26856", "9.9.9.9");
  std::string found;
  EXPECT_TRUE(ServerVersionDiffers(files, "C:\\Old", kShipped, found));
  EXPECT_EQ(found, "2.5.2.26540");
  EXPECT_FALSE(ServerVersionDiffers(files, "C:\\Same\\", kShipped, found));
  EXPECT_EQ(found, "2.5.4.26856");
}

// The classic flag starts true and the folder empty, so a test can see the search clear the one
// and fill or keep the other.
class ServerFolderSearch : public ::testing::Test {
 protected:
  static constexpr char kBase[] = "C:\\Program Files (x86)\\FireBird";
  TableServerFiles files;
  bool classic = true;
  std::string folder;
};

// Which sub-folder of the base is the server's, and whether its server is
// the classic one: the first one without a version asked for; with 2.5 the
// one whose server program (or guardian) has that version, by product or
// file version, of the kind found there.
TEST_F(ServerFolderSearch, TheFolderAndTheServerKindFollowTheVersionAskedFor) {
  struct Program {
    const char* path;  // below the base
    const char* product;
    const char* file;
  };
  struct Case {
    const char* what;
    std::vector<std::string> subFolders;
    std::vector<Program> programs;
    int major, minor;
    const char* folder;  // below the base
    // Empty when the case does not check the classic flag.
    std::optional<bool> classic;
  };
  // With 0.0 the "." and ".." entries are skipped and "Docs" wins with no server in it. In the
  // last case neither product 2.1 nor file 6.5 alone is 2.5, yet the folder is matched.
  const Case cases[] = {
      {"without a version the first sub-folder, server or not",
       {".", "..", "Docs", "Firebird_2_5"},
       {{"\\Firebird_2_5\\bin\\fbserver.exe", kShipped, ""}},
       0, 0, "\\Docs\\", false},
      {"2.5 passes other versions over; the classic 3.0 server does not make the chosen one classic",
       {".", "..", "Firebird_3_0", "Empty", "Firebird_2_5"},
       {{"\\Firebird_3_0\\bin\\fb_inet_server.exe", "3.0.10.33601", ""},
        {"\\Firebird_2_5\\bin\\fbserver.exe", kShipped, ""},
        {"\\Firebird_2_5\\bin\\fbguard.exe", kShipped, ""}},
       2, 5, "\\Firebird_2_5\\", false},
      {"a classic server is reported and its version decides",
       {"Firebird_2_5"},
       {{"\\Firebird_2_5\\bin\\fbserver.exe", "3.0.0.1", ""},
        {"\\Firebird_2_5\\bin\\fb_inet_server.exe", kShipped, ""}},
       2, 5, "\\Firebird_2_5\\", true},
      {"major and minor may come from the file version",
       {"Server"},
       {{"\\Server\\bin\\fbguard.exe", "2.1.0.0", "6.5.0.0"}},
       2, 5, "\\Server\\", std::nullopt},
  };
  // Each case builds its own machine, so no program of one case leaks into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TableServerFiles machine;
    machine.AddFolder(kBase, c.subFolders);
    for (const Program& p : c.programs) machine.AddProgram(std::string(kBase) + p.path, p.product, p.file);
    // Starts true so that a false result shows the search cleared it.
    bool isClassic = true;
    std::string found;
    FindFirebirdServerFolder(machine, kBase, isClassic, c.major, c.minor, found);
    EXPECT_EQ(found, std::string(kBase) + c.folder);
    if (c.classic) {
      EXPECT_EQ(isClassic, *c.classic);
    }
  }
}

// A 2.5 search that meets only a 3.0 server, and a base folder that does not exist, both leave the
// folder empty and clear the classic flag. A folder already filled in is kept, and the search does
// not replace it.
TEST_F(ServerFolderSearch, NoMatchMissingBaseOrAGivenFolderLeaveTheFolder) {
  files.AddFolder(kBase, {"Firebird_3_0"});
  files.AddProgram(std::string(kBase) + "\\Firebird_3_0\\bin\\fb_inet_server.exe", "3.0.10.33601");
  FindFirebirdServerFolder(files, kBase, classic, 2, 5, folder);
  EXPECT_EQ(folder, "");
  EXPECT_FALSE(classic);

  classic = true;
  FindFirebirdServerFolder(files, "C:\\Program Files\\FireBird", classic, 0, 0, folder);
  EXPECT_EQ(folder, "");
  EXPECT_FALSE(classic);

  folder = "D:\\Given\\";
  FindFirebirdServerFolder(files, kBase, classic, 0, 0, folder);
  EXPECT_EQ(folder, "D:\\Given\\");
}

// The check runs on the folder the 2.5 search found. A missing or unmatched server gives the text
// naming the base folder. A 2.5 server below the shipped version gives the text naming the found
// folder and its version. The shipped super or classic server gives no problem, but a guardian
// alone does not count.
TEST_F(ServerFolderSearch, AfterTheSetUpOnlyA25ServerOfTheShippedVersionCounts) {
  const std::string base = kBase;
  const std::string missing = "A telep\xC3\xADt\xC3\xA9s ut\xC3\xA1n nem tal\xC3\xA1lhat\xC3\xB3 FireBird 2.5 "
                              "kiszolg\xC3\xA1l\xC3\xB3 a(z) \"" + base + "\" mapp\xC3\xA1" "ban.";
  struct Program {
    const char* path;  // below the base
    const char* version;
  };
  struct Case {
    const char* what;
    std::vector<std::string> subFolders;
    std::vector<Program> programs;
    std::optional<std::string> problem;
  };
  const Case cases[] = {
      {"the set-up installed nothing", {}, {}, missing},
      {"an empty leftover folder", {"Leftover"}, {}, missing},
      {"only another version", {"Firebird_3_0"}, {{"\\Firebird_3_0\\bin\\fbserver.exe", "3.0.10.33601"}}, missing},
      {"a guardian without its server", {"Firebird_2_5"}, {{"\\Firebird_2_5\\bin\\fbguard.exe", kShipped}}, missing},
      {"the shipped super server", {"Firebird_2_5"},
       {{"\\Firebird_2_5\\bin\\fbserver.exe", kShipped}, {"\\Firebird_2_5\\bin\\fbguard.exe", kShipped}},
       std::nullopt},
      {"the shipped classic server", {"Firebird_2_5"}, {{"\\Firebird_2_5\\bin\\fb_inet_server.exe", kShipped}},
       std::nullopt},
      {"an older 2.5 server", {"Firebird_2_5"}, {{"\\Firebird_2_5\\bin\\fbserver.exe", "2.5.2.26540"}},
       "A(z) \"" + base + "\\Firebird_2_5\\\" mapp\xC3\xA1" "ban tal\xC3\xA1lt kiszolg\xC3\xA1l\xC3\xB3 "
       "v\xC3\xA1ltozata: 2.5.2.26540."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TableServerFiles machine;
    // Every case here adds the base folder; in the first its listing is empty.
    if (!c.subFolders.empty() || c.programs.empty()) machine.AddFolder(base, c.subFolders);
    for (const Program& p : c.programs) machine.AddProgram(base + p.path, p.version);
    std::string found;
    bool isClassic = false;
    FindFirebirdServerFolder(machine, base, isClassic, 2, 5, found);
    EXPECT_EQ(InstalledServerProblem(machine, base, found, kShipped), c.problem);
  }
}

// The heading line names the folder, then each leftover follows on its own line. The lines are
// joined by CRLF, with none after the last.
TEST(OldServerFolder, ItsErrorNamesTheFolderAndWhatStayed) {
  EXPECT_EQ(OldServerFolderLeftText("C:\\FB\\", {"C:\\FB\\bin\\fbserver.exe (Hozz\xC3\xA1" "f\xC3\xA9r\xC3\xA9s megtagadva.)",
                                                   "C:\\FB (A k\xC3\xB6nyvt\xC3\xA1r nem \xC3\xBCres.)"}),
            "A r\xC3\xA9gi FireBird kiszolg\xC3\xA1l\xC3\xB3 mapp\xC3\xA1ja nem t\xC3\xB6r\xC3\xB6lhet\xC5\x91 teljesen: C:\\FB\\\r\n"
            "C:\\FB\\bin\\fbserver.exe (Hozz\xC3\xA1" "f\xC3\xA9r\xC3\xA9s megtagadva.)\r\n"
            "C:\\FB (A k\xC3\xB6nyvt\xC3\xA1r nem \xC3\xBCres.)");
  // A folder full of locked files names the first ones and counts the rest.
  std::vector<std::string> many;
  // 25 leftovers: f0 to f9 are listed and the line after them counts the other 15, 25 less 10.
  for (int i = 0; i < 25; ++i) many.push_back("f" + std::to_string(i));
  const std::string text = OldServerFolderLeftText("C:\\FB\\", many);
  EXPECT_NE(text.find("\r\nf9\r\n... \xC3\xA9s tov\xC3\xA1" "bbi 15"), std::string::npos) << text;
  EXPECT_EQ(text.find("f10"), std::string::npos) << text;
}

// InterBase counts when ibserver.exe stands in its ServerDirectory, with or without a trailing
// backslash. A default instance counts with either server program but not with the guardian alone.
// Below the default folder the guardian is enough, and the "." entry is joined into the path as it
// stands, so a server right in the default folder is found.
TEST(InstalledServer, FoundThroughRegistryOrTheDefaultFolder) {
  const std::string defaultFolder = kDefaultFirebirdFolder;
  struct Row {
    const char* what;
    std::string interBaseDir, instance;
    std::vector<std::string> programs, defaultSubFolders;
    bool installed;
  };
  const std::vector<Row> rows = {
      {"nothing", "", "", {}, {}, false},
      {"InterBase where its entry says", "C:\\IB\\bin", "", {"C:\\IB\\bin\\ibserver.exe"}, {}, true},
      {"InterBase entry without the server", "C:\\IB\\bin\\", "", {}, {}, false},
      {"default instance, super server", "", "C:\\FB\\", {"C:\\FB\\bin\\fbserver.exe"}, {}, true},
      {"default instance, classic server", "", "C:\\FB", {"C:\\FB\\bin\\fb_inet_server.exe"}, {}, true},
      {"default instance with the guardian only", "", "C:\\FB\\", {"C:\\FB\\bin\\fbguard.exe"}, {}, false},
      {"guardian below the default folder", "", "", {defaultFolder + "\\Firebird_1_5\\bin\\fbguard.exe"},
       {".", "..", "Firebird_1_5"}, true},
      {"server right in the default folder", "", "", {defaultFolder + "\\.\\bin\\fbserver.exe"}, {".", ".."}, true},
      {"empty default folder", "", "", {}, {".", "..", "Docs"}, false},
  };
  for (const Row& row : rows) {
    TableRegistry registry;
    // Only non-empty values are written, so an empty field means the value is absent.
    if (!row.interBaseDir.empty())
      registry.Set(RootKey::rkLocalMachine, kInterBaseCurrentVersionKey, "ServerDirectory", row.interBaseDir);
    if (!row.instance.empty())
      registry.Set(RootKey::rkLocalMachine, "SOFTWARE\\Firebird Project\\Firebird Server\\Instances",
                   "DefaultInstance", row.instance);
    TableServerFiles files;
    for (const std::string& p : row.programs) files.AddProgram(p);
    if (!row.defaultSubFolders.empty()) files.AddFolder(defaultFolder, row.defaultSubFolders);
    EXPECT_EQ(DatabaseServerInstalled(registry, files), row.installed) << row.what;
  }
}

// On WOW64 the server is 64-bit unless its default instance lies under the x86 folder, compared
// without regard to case. A missing instance counts as 64-bit. In both rows without WOW64 the
// answer is false.
TEST(Server64Bit, DefaultInstanceOutsideThe32BitProgramFolder) {
  // The 32-bit view names the x86 folder under both values.
  struct Row {
    bool wow64;
    const char* instance;  // nullptr: no value
    bool is64;
  };
  const Row rows[] = {
      {true, "C:\\Program Files (x86)\\Firebird\\Firebird_2_5\\", false},
      {true, "C:\\Program Files\\Firebird\\Firebird_2_5\\", true},
      {true, nullptr, true},
      {true, "c:\\program files (x86)\\firebird\\Firebird_2_5\\", false},
      {false, "C:\\Program Files\\Firebird\\Firebird_2_5\\", false},
      {false, nullptr, false},
  };
  for (const Row& row : rows) {
    TableRegistry registry;
    registry.Set(RootKey::rkLocalMachine, kWindowsCurrentVersionKey, "ProgramFilesDir", kX86);
    registry.Set(RootKey::rkLocalMachine, kWindowsCurrentVersionKey, "ProgramFilesDir (x86)", kX86);
    if (row.instance)
      registry.Set(RootKey::rkLocalMachine, "SOFTWARE\\Firebird Project\\Firebird Server\\Instances",
                   "DefaultInstance", row.instance);
    EXPECT_EQ(FirebirdIs64Bit(registry, row.wow64), row.is64) << row.wow64 << " " << (row.instance ? row.instance : "");
  }
  // Without the program folder values the answer is false, even on WOW64 with no instance, where
  // the third row gave true.
  TableRegistry noProgramFiles;
  EXPECT_FALSE(FirebirdIs64Bit(noProgramFiles, true));
}

// Only the first line that holds "name = ", commented or not, becomes "name = value" with no
// comment mark. "#CpuAffinityMask = 1" turns into "CpuAffinityMask = 255", while the later
// "CpuAffinityMask = 3" stays.
TEST(FirebirdConf, TheFirstMatchingLineCommentedOrNotBecomesTheSetting) {
  const std::string conf =
      "# Firebird configuration\r\n"
      "#CpuAffinityMask = 1\r\n"
      "CpuAffinityMask = 3\r\n"
      "#GCPolicy = combined\r\n";
  EXPECT_EQ(SetFirebirdConfLine(conf, "CpuAffinityMask", "255"),
            "# Firebird configuration\r\n"
            "CpuAffinityMask = 255\r\n"
            "CpuAffinityMask = 3\r\n"
            "#GCPolicy = combined\r\n");
  EXPECT_EQ(SetFirebirdConfLine(conf, "GCPolicy", "background"),
            "# Firebird configuration\r\n"
            "#CpuAffinityMask = 1\r\n"
            "CpuAffinityMask = 3\r\n"
            "GCPolicy = background\r\n");
}

TEST(FirebirdConf, WithoutAMatchTheBytesStayAndEveryLineEndsWithCrLf) {
  // Code page 1250 text and a NUL byte pass through untouched.
  const std::string crlf = std::string("# \xE9kezet\r\nDefaultDbCachePages = 2048\r\nx\0y\r\n", 43);
  EXPECT_EQ(SetFirebirdConfLine(crlf, "CpuAffinityMask", "255"), crlf);
  // Only "name = " matches: neither the name alone nor other spacing.
  EXPECT_EQ(SetFirebirdConfLine("CpuAffinityMask=1\r\n#CpuAffinityMask  = 1\r\n", "CpuAffinityMask", "255"),
            "CpuAffinityMask=1\r\n#CpuAffinityMask  = 1\r\n");
  // Once a line matches, every line ending becomes CRLF, bare LF, bare CR and a missing last one
  // alike.
  EXPECT_EQ(SetFirebirdConfLine("a\nb\rc\r\n\r\nGCPolicy = x", "GCPolicy", "background"),
            "a\r\nb\r\nc\r\n\r\nGCPolicy = background\r\n");
  // Empty text stays empty even though the setting is not found.
  EXPECT_EQ(SetFirebirdConfLine("", "GCPolicy", "background"), "");
}

// The name counts when it holds one of the server program names, even with a suffix after it, as
// "instreg.exe.bak" shows. Upper-case names and other programs do not count.
TEST(CompatibilityLayers, ServerProgramNamesMatchCaseSensitively) {
  for (const char* name : {"C:\\Program Files\\Firebird\\Firebird_2_5\\bin\\fbguard.exe", "D:\\x\\fbserver.exe",
                           "fb_inet_server.exe", "C:\\fb\\instsvc.exe", "C:\\fb\\instreg.exe.bak"})
    EXPECT_TRUE(IsFirebirdCompatFlagName(name)) << name;
  for (const char* name : {"C:\\fb\\FBGUARD.EXE", "C:\\fb\\isql.exe", "C:\\Morvel\\velt2025.exe", ""})
    EXPECT_FALSE(IsFirebirdCompatFlagName(name)) << name;
}

TEST(CompatibilityLayers, RunAsAdminNamesTheFourProgramsOfTheDefaultOrUsualFolder) {
  // Static, so the registry lives to the end of the program after the variable tables are set up
  // from it.
  static TableRegistry system;
  system.Set(RootKey::rkLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", kX86);
  system.Set(RootKey::rkLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramW6432Dir",
             "C:\\Program Files");
  InitVariableTables(system);

  TableRegistry none;
  // Without an instance, the folder is ProgramFilesDir for 32-bit or ProgramW6432Dir for 64-bit,
  // followed by "FireBird\\Firebird_2_5\\". A default instance is used as given.
  EXPECT_EQ(FirebirdRunAsAdminFolder(none, false), "C:\\Program Files (x86)\\FireBird\\Firebird_2_5\\");
  EXPECT_EQ(FirebirdRunAsAdminFolder(none, true), "C:\\Program Files\\FireBird\\Firebird_2_5\\");
  TableRegistry withInstance;
  withInstance.Set(RootKey::rkLocalMachine, "SOFTWARE\\Firebird Project\\Firebird Server\\Instances",
                   "DefaultInstance", "D:\\FB25\\");
  EXPECT_EQ(FirebirdRunAsAdminFolder(withInstance, true), "D:\\FB25\\");

  const std::vector<std::string> expected{"D:\\FB25\\bin\\fbguard.exe", "D:\\FB25\\bin\\fbserver.exe",
                                          "D:\\FB25\\bin\\instsvc.exe", "D:\\FB25\\bin\\instreg.exe"};
  // The four programs under "bin\\", in this order, whether or not the folder ends with a
  // backslash.
  EXPECT_EQ(RunAsAdminValueNames("D:\\FB25\\"), expected);
  EXPECT_EQ(RunAsAdminValueNames("D:\\FB25"), expected);
}

// Accepted are absolute drive or UNC paths with at least one folder below the root. Refused are
// roots, blank or relative paths, "." or ".." steps, names ending in a dot, empty steps,
// wildcards, forward slashes, stream colons and device prefixes.
TEST(FolderTreeDeletion, OnlyAbsoluteFoldersBelowARootMayBeEmptied) {
  for (const char* ok : {"C:\\Program Files\\FireBird\\Firebird_1_5\\", "C:\\Program Files\\FireBird\\Firebird_1_5",
                         "d:\\x", "\\\\server\\share\\FireBird", "C:\\Program Files (x86)\\Fire Bird\\a.b"})
    EXPECT_TRUE(IsDeletableFolderTree(ok)) << ok;
  for (const char* refused : {
           "", "   ", "\\",            // empty must never mean the drive root
           "C:", "C:\\", "C:\\\\",      // roots
           "\\\\server\\share", "\\\\server\\share\\", "\\\\server",
           "Firebird_1_5", "bin\\", ".\\x", "C:x\\y",        // relative
           "C:\\FB\\..", "C:\\FB\\..\\..\\Windows", "C:\\FB\\.\\x", "C:\\FB\\. .", "C:\\FB\\x.",
           "C:\\FB\\\\x",                                    // empty step
           "C:\\FB\\*", "C:\\FB\\?", "C:/FB", "C:\\FB\\a:stream",
           "\\\\?\\C:\\FB", "\\\\.\\C:\\FB"})
    EXPECT_FALSE(IsDeletableFolderTree(refused)) << refused;
}

}  // namespace
}  // namespace kv::installer
