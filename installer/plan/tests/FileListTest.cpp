// The file list: the update decision per file, the lock test and what it
// leaves behind (setuplck.log, the "/logerror" file, the debug lines).
#include "FileList.h"
#include "FileListIndex.h"

#include <gtest/gtest.h>

#include "DelphiFormat.h"
#include "InstallModules.h"
#include "InstallerScripts.h"
#include "PlanTestSupport.h"

namespace kv::installer {
namespace {

using test::DosTime;
using test::FakeFiles;
using test::FileBytes;
using test::PlanFolder;
using test::WriteScript;

// Builds the install plan's file list from a script written to disk and checks it against a fake
// file system: the update decision per rule, time and version, the version comparison, the lock
// test, and what that test writes (the lowercased locked list, setuplck.log, the "/logerror" file,
// the debug lines). Free tests cover the path lowercasing, the line appending and the index that
// finds records by source path. The fixture sets the default destination and user variables
// through free setters in SetUp and clears them in TearDown. Build writes the script, reads the
// install modules and then builds the list, in that order. The three DOS times are ordered kOlder,
// then kPacked, then kNewer, so each case can put the disk file before, at or after the packed
// one.
const std::int32_t kOlder = DosTime(2024, 1, 1, 8, 0, 0);
const std::int32_t kPacked = DosTime(2025, 3, 1, 12, 30, 0);
const std::int32_t kNewer = DosTime(2025, 6, 1, 9, 15, 20);

class FileListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultDestination("C:\\KELVORA.WIN");
    SetUserVariables({"$varProgramYear$=2025"});
    settings.SetupInfPath = folder.File("setup.inf");
    settings.ProgramDir = folder.Dir();
    settings.Params = {"C:\\Setup\\Installer.exe"};
    settings.Destination = "C:\\KELVORA.WIN";
    settings.ProgramYear = "2025";
    // The clock is fixed so the timestamp in the default "/logerror" name is the same in every
    // run, which lets later tests compare the whole name.
    settings.Now = [] {
      delphi::DateTime t = 0;
      delphi::TryEncodeDateTime({2025, 1, 2, 3, 4, 5, 0}, t);
      return t;
    };
  }
  // The setters are not fixture members, so without this reset a later test would start with this
  // test's destination and variables.
  void TearDown() override {
    SetDefaultDestination("");
    SetUserVariables({});
  }

  // The script's lines for one file of the bare section.
  static std::vector<std::string> FileKeys(int i, const std::string& target, int rule, std::int32_t time,
                                           const std::string& version) {
    // Every file gets CompID 1 and SourceFile f<i>, for example i = 3 gives "File3.CompID=1",
    // "File3.SourceFile=f3" and so on; only the target, rule, time and version vary between cases.
    const std::string p = "File" + std::to_string(i) + ".";
    return {p + "CompID=1", p + "SourceFile=f" + std::to_string(i), p + "TargetFile=" + target,
            p + "FileUpdateRule=" + std::to_string(rule), p + "FileTime=" + std::to_string(time),
            p + "ModuleVersion=" + version};
  }

  // install25 is an output of ReadInstallModules that no test reads. The result is
  // BuildFileList's: false as soon as any file is found locked, true otherwise. A lock log that
  // cannot be created throws FileCreateError instead.
  bool Build(const std::vector<std::string>& script) {
    WriteScript(settings.SetupInfPath, script);
    bool install25 = false;
    plan.ReadInstallModules(settings, install25, files);
    return plan.BuildFileList(settings, run, files);
  }

  PlanFolder folder;
  PlanSettings settings;
  FakeFiles files;
  InstallPlan plan;
  std::string logErrorPath;
  std::vector<std::string> lockedFiles;
  std::vector<std::string> debugInfo;
  // run holds references to logErrorPath and lockedFiles, so it must be declared after them:
  // members are initialised in declaration order. The null third argument leaves the debug list
  // off until a test sets run.DebugInfoList.
  FileListRun run{logErrorPath, lockedFiles, nullptr};
};

// Rule 0 always updates, 1 only when the file is missing, 3 never updates a present file, and 2
// updates when the disk copy is older or of lower version. A missing file is flagged for update
// under every rule, even 3.
TEST_F(FileListTest, UpdateDecisionsFollowTheRuleAndTheFileOnDisk) {
  struct Case {
    const char* what;
    int rule;
    bool exists;
    std::int32_t diskTime;
    const char* diskVersion;
    std::int32_t packTime;
    const char* packVersion;
    bool update;
  };
  const Case cases[] = {
      {"always, missing", 0, false, 0, "", kPacked, "1.0.0.0", true},
      {"always, newer on disk", 0, true, kNewer, "2.0.0.0", kPacked, "1.0.0.0", true},
      {"only when missing, missing", 1, false, 0, "", kPacked, "", true},
      {"only when missing, present", 1, true, kOlder, "", kPacked, "", false},
      {"never, missing (flagged, the unpacking skips it)", 3, false, 0, "", kPacked, "", true},
      {"never, older on disk", 3, true, kOlder, "", kPacked, "9.0.0.0", false},
      {"older, missing", 2, false, 0, "", kPacked, "1.0.0.0", true},
      {"older, older on disk", 2, true, kOlder, "1.0.0.0", kPacked, "1.0.0.0", true},
      {"older, same time and version", 2, true, kPacked, "1.2.0.5", kPacked, "1.2.0.5", false},
      {"older, newer on disk of lower version", 2, true, kNewer, "1.2.0.4", kPacked, "1.2.0.5", true},
      {"older, newer on disk without version", 2, true, kNewer, "", kPacked, "1.0.0.0", true},
      {"older, packed without version", 2, true, kNewer, "1.0.0.0", kPacked, "", false},
      {"older, 10.0.0.1 on disk against 9.0.0.0", 2, true, kNewer, "10.0.0.1", kPacked, "9.0.0.0", false},
      {"older, 9.0.0.0 on disk against 10.0.0.1", 2, true, kNewer, "9.0.0.0", kPacked, "10.0.0.1", true},
      {"older, 1.10 on disk against 1.9", 2, true, kNewer, "1.10", kPacked, "1.9", false},
      {"older, packed in 2044", 2, true, kNewer, "1.0.0.0", DosTime(2044, 2, 1, 0, 0, 0), "1.0.0.0", true},
      {"unknown rule, present", 7, true, kOlder, "", kPacked, "2.0.0.0", false},
      {"unknown rule, missing", 7, false, 0, "", kPacked, "", true},
  };
  // Count must equal the number of cases (18) or the script lists fewer files than the loop
  // writes.
  std::vector<std::string> script = {"[Files]", "Count=" + std::to_string(std::size(cases))};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string target = "$DefaultDestination$\\2025\\file" + std::to_string(i + 1) + ".dll";
    for (auto& line : FileKeys(static_cast<int>(i + 1), target, cases[i].rule, cases[i].packTime,
                               cases[i].packVersion))
      script.push_back(line);
    // Only cases marked as existing get a fake file on disk, with their own time and version; the
    // rest stay missing.
    if (cases[i].exists)
      files.Add("C:\\KELVORA.WIN\\2025\\file" + std::to_string(i + 1) + ".dll", cases[i].diskTime,
                cases[i].diskVersion);
  }
  EXPECT_TRUE(Build(script));
  ASSERT_EQ(plan.FileList.size(), std::size(cases));

  std::vector<std::string> expectedTests;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const TFileRecord& f = plan.FileList[i];
    SCOPED_TRACE(c.what);
    EXPECT_EQ(f.FileTime, c.packTime);
    EXPECT_EQ(f.Has(ffNeedsUpdate), c.update);
    EXPECT_EQ(f.Has(ffExists), c.exists);
    EXPECT_FALSE(f.Has(ffLocked));
    // Rules above 3 are stored as 1, so rule 7 behaves as "only when missing": present means no
    // update, missing means update.
    EXPECT_EQ(f.UpdateRule, c.rule <= 3 ? c.rule : 1);
    // Only an existing file that is to be replaced is tested for a lock.
    if (c.exists && c.update) expectedTests.push_back(f.TargetFile);
  }
  // lockTests records the tested paths in order, so this also checks that missing files and files
  // that are kept are never opened for the lock test.
  EXPECT_EQ(files.lockTests, expectedTests);
}

TEST_F(FileListTest, VersionsCompareNumberByNumberAndOtherwiseAsText) {
  struct Case {
    const char* disk;
    const char* pack;
    bool lower;
  };
  const Case cases[] = {
      {"", "1.0.0.0", true},          {"", "", false},
      {"1.0.0.0", "1.0.0.0", false},  {"1.0", "1.0.0.1", true},
      {"1.0.0.0", "1.0", false},      {"2.5.4.26856", "2.5.4.3", false},
      {"0002.1", "2.01", false},      {"99999999999999999999.1", "99999999999999999999.2", true},
      {"1.0 beta", "1.0 gamma", true}, {"1.0.0.x", "1.0.0.1", false},  // text: "x" is above "1"
  };
  for (const Case& c : cases) EXPECT_EQ(DiskVersionLower(c.disk, c.pack), c.lower) << c.disk << " / " << c.pack;
}

// Two of three files are locked, so Build returns false; the free one is still planned for update.
TEST_F(FileListTest, LockedFilesAreListedInLowerCaseAndLoggedAsTheyAreTested) {
  folder.Put("setuplck.log", "Locking file: c:\\earlier\\run.dll");  // an earlier run's last line
  files.Add("C:\\KELVORA.WIN\\2025\\Velt2025.EXE", kOlder).locked = true;
  files.Add("C:\\KELVORA.WIN\\2025\\\xC5\x90RZ\xC5\x90.dll", kOlder).locked = true;  // ŐRZŐ.dll
  files.files["C:\\KELVORA.WIN\\2025\\\xC5\x90RZ\xC5\x90.dll"].attributes = 0x21;     // read-only, archive
  files.Add("C:\\KELVORA.WIN\\2025\\free.dll", kOlder).attributes = 0x21;
  std::vector<std::string> script = {"[Files]", "Count=3"};
  for (auto& l : FileKeys(1, "$DefaultDestination$\\2025\\Velt2025.EXE", 0, kPacked, "")) script.push_back(l);
  for (auto& l : FileKeys(2, "$DefaultDestination$\\2025\\\xC5\x90RZ\xC5\x90.dll", 2, kPacked, ""))
    script.push_back(l);
  for (auto& l : FileKeys(3, "$DefaultDestination$\\2025\\free.dll", 2, kPacked, "")) script.push_back(l);

  EXPECT_FALSE(Build(script));
  // The locked list holds the lowercase form, with the accented capital folded as well.
  EXPECT_EQ(lockedFiles, (std::vector<std::string>{"c:\\kelvora.win\\2025\\velt2025.exe",
                                                   "c:\\kelvora.win\\2025\\\xC5\x91rz\xC5\x91.dll"}));
  ASSERT_EQ(plan.FileList.size(), 3u);
  for (int i : {0, 1}) {
    EXPECT_TRUE(plan.FileList[i].Has(ffLocked));
    EXPECT_FALSE(plan.FileList[i].Has(ffNeedsUpdate));
  }
  EXPECT_TRUE(plan.FileList[2].Has(ffNeedsUpdate));
  EXPECT_FALSE(plan.FileList[2].Has(ffLocked));
  // A file that stays as it is keeps its attributes; one to be replaced has none left.
  EXPECT_EQ(files.files["C:\\KELVORA.WIN\\2025\\\xC5\x90RZ\xC5\x90.dll"].attributes, 0x21u);
  // 0x80 is the Windows normal attribute, left after the read-only and archive bits are cleared on
  // the file to be replaced.
  EXPECT_EQ(files.files["C:\\KELVORA.WIN\\2025\\free.dll"].attributes, 0x80u);

  // The earlier run's line is kept and one line is appended for every file tested, locked or not.
  // Each line keeps the path's case and is written in code page 1250 (the 0xD5 byte is the Ő of
  // the target), with CRLF endings.
  EXPECT_EQ(FileBytes(folder.File("setuplck.log")),
            "Locking file: c:\\earlier\\run.dll\r\n"
            "Locking file: C:\\KELVORA.WIN\\2025\\Velt2025.EXE\r\n"
            "Locking file: C:\\KELVORA.WIN\\2025\\\xD5RZ\xD5.dll\r\n"
            "Locking file: C:\\KELVORA.WIN\\2025\\free.dll\r\n");
  // Not asked for: no "/logerror" file, but its default name is set.
  EXPECT_EQ(logErrorPath, "C:\\KELVORA.WIN\\errorLog_kelvora2025-setup_20250102_030405.txt");
}

// With "/logerror" asked for, the given file is replaced, not appended to, and holds the
// lowercased locked paths in code page 1250, one per CRLF line; the Á of the target becomes the
// lowercase byte 0xE1.
TEST_F(FileListTest, TheLogErrorFileListsTheLockedFilesInTheEnginesCodePage) {
  const std::string target = "$DefaultDestination$\\2025\\\xC3\x81rlista.exe";  // Árlista.exe
  std::vector<std::string> script = {"[Files]", "Count=2"};
  for (auto& l : FileKeys(1, target, 0, kPacked, "")) script.push_back(l);
  for (auto& l : FileKeys(2, "$DefaultDestination$\\2025\\Kelvora.dll", 0, kPacked, "")) script.push_back(l);
  files.Add("C:\\KELVORA.WIN\\2025\\\xC3\x81rlista.exe").locked = true;
  files.Add("C:\\KELVORA.WIN\\2025\\Kelvora.dll").locked = true;

  settings.LogErrorRequested = true;
  logErrorPath = folder.File("locked.txt");
  folder.Put("locked.txt", "an older list that is replaced\r\nsecond line\r\n");
  EXPECT_FALSE(Build(script));
  EXPECT_EQ(logErrorPath, folder.File("locked.txt"));
  EXPECT_EQ(FileBytes(logErrorPath), "c:\\kelvora.win\\2025\\\xE1rlista.exe\r\nc:\\kelvora.win\\2025\\kelvora.dll\r\n");
}

// Asking for the file is not enough: it is only created when at least one file is locked.
TEST_F(FileListTest, NoLogErrorFileWithoutLockedFiles) {
  std::vector<std::string> script = {"[Files]", "Count=1"};
  for (auto& l : FileKeys(1, "$DefaultDestination$\\2025\\a.dll", 0, kPacked, "")) script.push_back(l);
  files.Add("C:\\KELVORA.WIN\\2025\\a.dll");
  settings.LogErrorRequested = true;
  logErrorPath = folder.File("locked.txt");
  EXPECT_TRUE(Build(script));
  EXPECT_TRUE(lockedFiles.empty());
  EXPECT_FALSE(test::Exists(logErrorPath));
}

// While the development window is present, a locked GDS32.DLL is neither reported nor flagged, not
// updated, and its read-only attribute is left alone, so Build succeeds. Without the window the
// same file is reported as locked.
TEST_F(FileListTest, TheDatabaseClientIsNotReportedWhileTheDevelopmentEnvironmentHoldsIt) {
  std::vector<std::string> script = {"[Files]", "Count=1"};
  for (auto& l : FileKeys(1, "$DefaultDestination$\\2025\\GDS32.DLL", 0, kPacked, "")) script.push_back(l);
  files.Add("C:\\KELVORA.WIN\\2025\\GDS32.DLL").locked = true;
  files.files["C:\\KELVORA.WIN\\2025\\GDS32.DLL"].attributes = 0x01;

  files.developmentWindow = true;
  EXPECT_TRUE(Build(script));
  EXPECT_TRUE(lockedFiles.empty());
  EXPECT_FALSE(plan.FileList[0].Has(ffNeedsUpdate));
  EXPECT_FALSE(plan.FileList[0].Has(ffLocked));
  EXPECT_EQ(files.files["C:\\KELVORA.WIN\\2025\\GDS32.DLL"].attributes, 0x01u);

  files.developmentWindow = false;
  EXPECT_FALSE(Build(script));
  EXPECT_EQ(lockedFiles, std::vector<std::string>{"c:\\kelvora.win\\2025\\gds32.dll"});
  EXPECT_TRUE(plan.FileList[0].Has(ffLocked));
}

// Pointing ProgramDir at a folder that does not exist makes setuplck.log impossible to create. The
// throw comes before the file's attributes are touched, so 0x03 is still there afterwards.
TEST_F(FileListTest, ALockLogThatCannotBeWrittenStopsTheListAndLeavesTheFileAsItWas) {
  settings.ProgramDir = folder.File("no such folder") + test::kSeparator;
  std::vector<std::string> script = {"[Files]", "Count=1"};
  for (auto& l : FileKeys(1, "$DefaultDestination$\\2025\\a.dll", 0, kPacked, "")) script.push_back(l);
  files.Add("C:\\KELVORA.WIN\\2025\\a.dll").attributes = 0x03;
  EXPECT_THROW(Build(script), FileCreateError);
  EXPECT_EQ(files.files["C:\\KELVORA.WIN\\2025\\a.dll"].attributes, 0x03u);
}

// extra.pkg exists in ProgramDir and off.pkg does not, so only the Extra module's section joins
// the list: four bare files plus one gives five records.
TEST_F(FileListTest, RecordsCarryTheScriptsValuesForTheLaterSteps) {
  files.Add(settings.ProgramDir + "extra.pkg");
  std::vector<std::string> script = {
      "[Install Modules]", "Count=2", "Name1=Extra", "PackName1=extra.pkg", "Name2=Off", "PackName2=off.pkg",
      "[Files]", "Count=4",
      "File1.CompID=3", "File1.SourceFile=Bin\\Install.exe", "File1.TargetFile=$DefaultDestination$\\\\2025\\\\Bin\\Install.EXE",
      "File1.FileSize=3000000000", "File1.ProductVersion=2.5", "File1.ReadOnly=1", "File1.Hidden=2", "File1.System=1",
      "File1.Archive=1",
      "File2.TargetFile=\\\\\\server\\\\share\\x.exe.bak",
      "File3.TargetFile=$DefaultDestination$\\2025\\register_com_servers.Bat",
      "File4.TargetFile=$DefaultDestination$\\2025\\Morvel.Exe",
      "[Extra.Files]", "Count=1", "File1.SourceFile=extra.txt", "File1.TargetFile=$DefaultDestination$\\extra.txt",
      "[Off.Files]", "Count=1", "File1.TargetFile=C:\\never.txt"};
  int entries = 0;
  settings.EntryDone = [&] { ++entries; };
  EXPECT_TRUE(Build(script));
  ASSERT_EQ(plan.FileList.size(), 5u);
  // EntryDone runs once per record.
  EXPECT_EQ(entries, 5);

  const TFileRecord& install = plan.FileList[0];
  EXPECT_EQ(install.Index, 1);
  EXPECT_EQ(install.CompID, 3);
  EXPECT_EQ(install.SourceFile, "Bin\\Install.exe");
  // Doubled separators in the target collapse once the variable is expanded; TargetFileRaw keeps
  // the script's text unchanged.
  EXPECT_EQ(install.TargetFile, "C:\\KELVORA.WIN\\2025\\Bin\\Install.EXE");
  EXPECT_EQ(install.TargetFileRaw, "$DefaultDestination$\\\\2025\\\\Bin\\Install.EXE");
  // 3000000000 is above the 32-bit signed range, so FileSize must hold 64 bits.
  EXPECT_EQ(install.FileSize, 3000000000LL);
  EXPECT_EQ(install.ProductVersion, "2.5");
  EXPECT_EQ(install.ExeKind, kExeKindExe);
  EXPECT_TRUE(install.ReadOnly && install.System && install.Archive);
  EXPECT_FALSE(install.Hidden);  // only the value 1 asks for it
  EXPECT_EQ(plan.InstallExeTarget, "C:\\KELVORA.WIN\\2025\\Bin\\Install.EXE");

  // The leading triple separator collapses to one, and a ".bak" name is given ExeKind 0.
  EXPECT_EQ(plan.FileList[1].TargetFile, "\\server\\share\\x.exe.bak");
  EXPECT_EQ(plan.FileList[1].ExeKind, 0);
  // Only the register_com_servers batch file gets ffComBatch, whatever case its extension is
  // written in.
  EXPECT_TRUE(plan.FileList[2].Has(ffComBatch));
  EXPECT_FALSE(plan.FileList[3].Has(ffComBatch));
  EXPECT_EQ(plan.FileList[3].ExeKind, kExeKindExe);
  EXPECT_EQ(plan.FileList[4].SourceFile, "extra.txt");
  EXPECT_EQ(plan.FileList[4].TargetFile, "C:\\KELVORA.WIN\\extra.txt");
  // Index counts within the record's own section, so the module's first file is 1 again.
  EXPECT_EQ(plan.FileList[4].Index, 1);
}

// An empty or whitespace-only path gets the default name built from Destination and ProgramYear;
// any other path is kept as given. An empty [Files] section is enough to reach the naming step.
TEST_F(FileListTest, AGivenLogErrorPathIsKeptAndABlankOneGetsTheDefaultName) {
  settings.Destination = "D:\\K\xC3\x89LVORA";
  settings.ProgramYear = "2024";
  for (const auto& [given, expected] : std::vector<std::pair<std::string, std::string>>{
           {"", "D:\\K\xC3\x89LVORA\\errorLog_kelvora2024-setup_20250102_030405.txt"},
           {"  \t", "D:\\K\xC3\x89LVORA\\errorLog_kelvora2024-setup_20250102_030405.txt"},
           {"E:\\logs\\locked.txt", "E:\\logs\\locked.txt"}}) {
    logErrorPath = given;
    EXPECT_TRUE(Build({"[Files]", "Count=0"}));
    EXPECT_EQ(logErrorPath, expected);
  }
}

// Lines are appended after what the list already holds: seven lines per file and a blank
// separator. A missing file shows TimeOnDisk 0 and an empty disk version, and a locked file shows
// Update: False.
TEST_F(FileListTest, DebugLinesRecordEachDecision) {
  run.DebugInfoList = &debugInfo;
  debugInfo = {"kept"};
  std::vector<std::string> script = {"[Files]", "Count=2"};
  for (auto& l : FileKeys(1, "$DefaultDestination$\\2025\\Velt2025.exe", 2, kPacked, "3.0.1.300"))
    script.push_back(l);
  for (auto& l : FileKeys(2, "$DefaultDestination$\\2025\\new.dll", 2, kPacked, "1.0.0.0")) script.push_back(l);
  files.Add("C:\\KELVORA.WIN\\2025\\Velt2025.exe", kNewer, "3.0.1.299").locked = true;
  EXPECT_FALSE(Build(script));
  EXPECT_EQ(debugInfo, (std::vector<std::string>{
                           "kept",
                           "File: C:\\KELVORA.WIN\\2025\\Velt2025.exe",
                           "TimeOnDisk: " + std::to_string(kNewer),
                           "TimeInPack: " + std::to_string(kPacked),
                           "VersionOnDisk: 3.0.1.299",
                           "VersionInPack: 3.0.1.300",
                           "Locked: True",
                           "Update: False",
                           "",
                           "File: C:\\KELVORA.WIN\\2025\\new.dll",
                           "TimeOnDisk: 0",
                           "TimeInPack: " + std::to_string(kPacked),
                           "VersionOnDisk: ",
                           "VersionInPack: 1.0.0.0",
                           "Locked: False",
                           "Update: True",
                           "",
                       }));
}

// Letters are lowercased as code page 1250 knows them, Hungarian and Central European accents
// included; signs without a lowercase form and characters outside the code page pass through
// unchanged.
TEST(FileListText, PathsAreLowerCasedInTheEnginesCodePage) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\KELVORA.WIN\\2025\\VELT.EXE", "c:\\kelvora.win\\2025\\velt.exe"},
      {"\xC3\x81\xC3\x89\xC3\x8D\xC3\x93\xC3\x96\xC5\x90\xC3\x9A\xC3\x9C\xC5\xB0", "\xC3\xA1\xC3\xA9\xC3\xAD\xC3\xB3\xC3\xB6\xC5\x91\xC3\xBA\xC3\xBC\xC5\xB1"},
      {"\xC5\xA0\xC5\xBD\xC5\x81\xC4\x84\xC5\xBB\xC4\xBD", "\xC5\xA1\xC5\xBE\xC5\x82\xC4\x85\xC5\xBC\xC4\xBE"},
      {"\xC3\x97\xC3\x9F\xE2\x82\xAC\xE4\xB8\xAD", "\xC3\x97\xC3\x9F\xE2\x82\xAC\xE4\xB8\xAD"},  // ×, ß, €, and a character outside the code page
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(LowerCasePath(in), out) << in;
}

// The text is written in code page 1250 with CRLF. A last line with no ending gets one before the
// new line, while the existing "\n" stays as it was. A missing folder throws FileCreateError
// instead of creating it.
TEST(FileListText, AppendLineCompletesALastLineAndWritesTheEnginesCodePage) {
  PlanFolder folder;
  const std::string path = folder.File("append.log");
  AppendLineToFile(path, "els\xC5\x91");  // első
  EXPECT_EQ(FileBytes(path), "els\xF5\r\n");
  folder.Put("append.log", "a\nb");
  AppendLineToFile(path, "c");
  EXPECT_EQ(FileBytes(path), "a\nb\r\nc\r\n");
  EXPECT_THROW(AppendLineToFile(folder.File("missing") + test::kSeparator + "y.log", "z"), FileCreateError);
  EXPECT_FALSE(CanRetryLockedFiles());
}

// Only SourceFile and Index matter to the index, so the other fields stay at their defaults.
TFileRecord Source(std::string source, std::int32_t index) {
  TFileRecord f;
  f.SourceFile = std::move(source);
  f.Index = index;
  return f;
}

// Find compares source paths without regard to case (accented and Cyrillic letters included),
// treats "/" and "\\" alike, and ignores doubled separators and "." parts. It returns the first
// matching record, or null when nothing matches.
TEST(FileListIndexTest, AnEntryFindsTheFirstRecordThatNamesItInAnySpelling) {
  const std::vector<TFileRecord> list = {
      Source("Bin\\App.exe", 1),
      Source("bin\\app.exe", 2),  // a duplicate: the first record decides
      Source("Sablonok\\\xC3\x81rlista.TXT", 3),            // Árlista
      Source("\xD0\x94\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5.dat", 4),  // Данные
      Source("C:\\Bench\\f1.bin", 5),
      Source("\\rooted.txt", 6),
      Source("", 7),
  };
  const FileListIndex index(list);
  const std::pair<const char*, int> cases[] = {
      {"Bin\\App.exe", 1},
      {"BIN\\APP.EXE", 1},
      {"bin/app.exe", 1},
      {"bin\\\\app.exe", 1},
      {".\\bin\\.\\app.exe", 1},
      {"SABLONOK\\\xC3\xA1RLISTA.txt", 3},  // árlista: accented letters fold too
      {"\xD0\xB4\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5.DAT", 4},  // данные
      {"c:/bench/F1.BIN", 5},
      {"\\ROOTED.TXT", 6},
      {"rooted.txt", 0},  // not the rooted name
      {"Bin\\App.ex", 0},
      {"Bin\\App.exe ", 0},
      {"Sablonok\\Arlista.txt", 0},  // Á is not A
      {"app.exe", 0},
  };
  // A null result is counted as 0 here, so the cases expecting 0 check that nothing was found.
  for (const auto& [stored, expected] : cases) {
    const TFileRecord* found = index.Find(stored);
    EXPECT_EQ(found ? found->Index : 0, expected) << stored;
  }
}

}  // namespace
}  // namespace kv::installer
