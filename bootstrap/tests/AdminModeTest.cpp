// The administrator mode: the list with the new package's digest, the package
// copy and the upload batch in the publishing folder, and the stops on
// missing or mismatched inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "AdminMode.h"
#include "FakeBootstrap.h"
#include "FileCopyFaults.h"
#include "PublishFolder.h"
#include "kvBaseNoDbFileFuncs.h"

#ifdef _WIN32
#include <windows.h>

#include "Win32Text.h"
#endif

namespace kv::bootstrap {
namespace {

using testing::TempDir;

const char* kList =
    R"({"installerUrl":"Installer_2.5.zip","installerMD5":"REGI","installers":[{"year":2024}],"note":"árvíztűrő","x":1})";

// The files of a folder, sorted.
std::vector<std::string> namesIn(const std::string& folder) {
  kvlib::TStrings names;
  kvlib::fileKereses(folder, "*.*", names, true, false);
  // Sorting lets the checks compare against fixed vectors whatever order the search returns. It is
  // a byte sort, so "Installer_2.5.zip" ('I') comes before "installers.json" ('i'), and
  // "uploadToFtp_…" comes last.
  std::sort(names.begin(), names.end());
  return names;
}

// Each test gets a fresh temporary folder holding the package, a transfer-program file, a transfer
// script and an empty publishing folder. FakeUi collects the log lines, and FileCopyFaults is the
// copy layer that a test can make fail.
class AdminModeTest : public ::testing::Test {
 protected:
  AdminModeTest() {
    // The package's bytes; the tests expect the MD5 of exactly this text in the written list.
    testing::writeFile(package, "csomag tartalma");
    // The transfer program and the script only need to exist here. The cases at 295-300 point at
    // missing ones to see the mode stop.
    testing::writeFile(winscp, "MZ");
    testing::writeFile(script, "open sftp://x\r\n");
    kvlib::ForceDirectories(pub);
  }
  // Builds a context whose shell start is replaced by a recorder and whose clock is fixed. As a
  // result, the batch name is known and no batch ever runs.
  TAdminModeContext Context(kvlib::TStrings args) {
    args_ = std::move(args);
    TAdminModeContext ctx{args_, ui, copies, "C:\\prog\\Log\\kelvoraInstaller_20250307.log", false, false, delphi::NowLocal, nullptr, nullptr};
    FixTheClock(ctx);
    // Each start is recorded as "params|folder|show" or "params|folder|hide" and reported as
    // succeeded.
    ctx.startShell = [this](const std::string& params, const std::string& folder, bool show) {
      started.push_back(params + "|" + folder + "|" + (show ? "show" : "hide"));
      return true;
    };
    return ctx;
  }
  // 2025-03-07 14:05:09.042 gives the batch name uploadToFtp_20250307140509042.bat (year, month,
  // day, hour, minute, second, millisecond), as BatFn spells it.
  static void FixTheClock(TAdminModeContext& ctx) {
    ctx.now = [] {
      delphi::DateTime t = 0;
      delphi::TryEncodeDateTime({2025, 3, 7, 14, 5, 9, 42}, t);
      return t;
    };
  }
  // The cases below change arguments by index: [2] NEWINSTALLERZIPFN, [3] DESTFOLDER, [4]
  // WINSCPEXEFN, [5] FTPCOMMANDFN. Reordering this list breaks them.
  kvlib::TStrings FullArgs(const std::string& destFolder) {
    return {"installKelvora.exe", "mode=INSTALLER_EXE_UPDATE", "NEWINSTALLERZIPFN=" + package,
            "DESTFOLDER=" + destFolder, "WINSCPEXEFN=" + winscp, "FTPCOMMANDFN=" + script};
  }
  std::string BatFn() const { return pub + "\\uploadToFtp_20250307140509042.bat"; }

  TempDir dir;
  // The source is spelt "installer_2.5.ZIP" while the list says "Installer_2.5.zip". The names are
  // compared without regard to case, and the published copy takes the list's spelling (see 250).
  std::string package = dir.path() + "installer_2.5.ZIP";
  std::string winscp = dir.path() + "winscp.com";
  std::string script = dir.path() + "feltoltes.txt";
  std::string pub = dir.path() + "pub";
  kvlib::TStrings args_;
  std::string noLog;
  testing::FakeUi ui{noLog};
  std::vector<std::string> started;
  testkit::FileCopyFaults copies;
};

// A full run without upload writes three things into the publishing folder: the rewritten list,
// the package under the list's name, and the batch. It starts nothing.
TEST_F(AdminModeTest, ListGetsTheNewDigestLastAndThePackageAndBatchAreWritten) {
  auto ctx = Context(FullArgs(pub));
  EXPECT_TRUE(doUpdateInstallersJson(ctx, kList));
  // The digest is placed after every other key. The file ends with CRLF.
  EXPECT_EQ(testing::readFile(pub + "\\installers.json"),
            R"({"installerUrl":"Installer_2.5.zip","installers":[{"year":2024}],"note":"\u00e1rv\u00edzt\u0171r\u0151","x":1,"installerMD5":")" +
                testing::md5Hex("csomag tartalma") + "\"}\r\n");
  EXPECT_EQ(testing::readFile(pub + "\\Installer_2.5.zip"), "csomag tartalma");
  // DESTFOLDER was given without a trailing backslash; the batch's folder gets one appended.
  EXPECT_EQ(testing::readFile(BatFn()),
            uploadBatchText(pub + "\\", winscp, "C:\\prog\\Log\\kelvoraInstaller_20250307.log", script, false));
  EXPECT_TRUE(started.empty());  // without /UPLOADTOFTP
  // The digest the list held before is logged as read, though it is not kept.
  EXPECT_TRUE(ui.logged("   sikerült kiolvasni a JSON fájlból az installerMD5 értékét = REGI"));
}

// The batch switches the console to UTF-8 (CHCP 65001), changes to the folder in both the
// drive-changing and the plain form, and runs the transfer program with its log, its script and no
// ini file. Only the "show the command window" flag adds a closing "pause".
TEST_F(AdminModeTest, BatchTextIsExactAndPausesOnlyWithTheCommandWindow) {
  EXPECT_EQ(uploadBatchText("C:\\pub\\", "C:\\WinSCP\\WinSCP.com", "C:\\p\\Log\\k.log", "C:\\ftp.txt", false),
            "\r\nCHCP 65001\r\nECHO ON\r\ncd /D \"C:\\pub\\\"\r\ncd \"C:\\pub\\\"\r\n"
            "\"C:\\WinSCP\\WinSCP.com\" /log=\"C:\\p\\Log\\k.log\" /script=\"C:\\ftp.txt\"   /ini=nul \r\n\r\n");
  EXPECT_EQ(uploadBatchText("F\\", "W", "L", "S", true), uploadBatchText("F\\", "W", "L", "S", false) + "pause\r\n");
}

// With runScript set, exactly one start happens. Its parameters are "/C" and the quoted batch
// name, its folder is the publishing folder with a backslash, and the show flag is passed through.
TEST_F(AdminModeTest, UploadStartsTheBatchHiddenOrShown) {
  for (bool show : {false, true}) {
    auto ctx = Context(FullArgs(pub + "\\"));  // a trailing "\" gives the same names
    ctx.runScript = true;
    ctx.showCommandWindow = show;
    // The fixture's recorder is shared across loop passes, so it is emptied first.
    started.clear();
    EXPECT_TRUE(doUpdateInstallersJson(ctx, kList));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], "/C \"" + BatFn() + "\"|" + pub + "\\|" + (show ? "show" : "hide"));
  }
}

// Each case changes one argument. The case gives the log line expected, and whether
// installers.json exists afterwards. The first four stop before the list is written. A missing
// transfer program or script stops the mode after the list is written but before the batch. Either
// way the result is false, there is no batch, and nothing is started.
TEST_F(AdminModeTest, MissingOrMismatchedInputsStopTheModeWithTheirLine) {
  struct Case {
    std::function<void(kvlib::TStrings&)> change;
    std::string line;
    bool jsonWritten;
  };
  const Case cases[] = {
      {[](kvlib::TStrings& a) { a.erase(a.begin() + 3); }, "A DESTFOLDER paraméter értéke nincs kitöltve.", false},
      {[](kvlib::TStrings& a) { a[2] = "NEWINSTALLERZIPFN= "; }, "A NEWINSTALLERZIPFN paraméter értéke nincs kitöltve.",
       false},
      {[this](kvlib::TStrings& a) { a[2] = "NEWINSTALLERZIPFN=" + dir.path() + "nincs.zip"; },
       "installer exe file not exists: ", false},
      {[this](kvlib::TStrings& a) {
         testing::writeFile(dir.path() + "masik.zip", "x");
         a[2] = "NEWINSTALLERZIPFN=" + dir.path() + "masik.zip";
       },
       "A JSON fájlból kiolvasott fájlnév (INSTALLER_2.5.ZIP) és a NEWINSTALLERZIPFN indítási paraméterben megadott "
       "fájl neve (MASIK.ZIP) nem egyeznek meg egymással",
       false},
      {[this](kvlib::TStrings& a) { a[4] = "WINSCPEXEFN=" + dir.path() + "nincs.exe"; },
       "   deployFileToFtp >>> A WINSCPEXEFN", true},
      {[this](kvlib::TStrings& a) { a[5] = "FTPCOMMANDFN=" + dir.path() + "nincs.txt"; },
       "   deployFileToFtp >>> A FTPCOMMANDFN indítási paraméterben megadott fájl nem létezik, ezért a fájl feltöltése "
       "nem végezhető el >>> ftpCmdFn = \"" + dir.path() + "nincs.txt\"",
       true},
  };
  for (const auto& c : cases) {
    // The list is removed first because jsonWritten checks its mere existence.
    kvlib::EraseFile(pub + "\\installers.json");
    auto args = FullArgs(pub);
    c.change(args);
    auto ctx = Context(args);
    ctx.runScript = true;
    started.clear();
    // Clearing the entries makes logged() see only this case's lines.
    ui.entries.clear();
    EXPECT_FALSE(doUpdateInstallersJson(ctx, kList)) << c.line;
    EXPECT_TRUE(ui.logged(c.line)) << c.line;
    EXPECT_EQ(kvlib::FileExists(pub + "\\installers.json"), c.jsonWritten) << c.line;
    EXPECT_FALSE(kvlib::FileExists(BatFn())) << c.line;
    EXPECT_TRUE(started.empty()) << c.line;
  }
}

// A blank answer is taken as a failed list request: false, and only the START line is logged. A
// JSON array is logged as an error. In both cases no list is written.
TEST_F(AdminModeTest, FailedListRequestOrBadListWritesNothing) {
  auto ctx = Context(FullArgs(pub));
  EXPECT_FALSE(doUpdateInstallersJson(ctx, "  "));
  EXPECT_EQ(ui.entries, (std::vector<std::string>{"doUpdateInstallersJson.START"}));
  EXPECT_FALSE(doUpdateInstallersJson(ctx, "[1,2]"));
  EXPECT_TRUE(ui.logged("   ERROR   > doUpdateInstallersJson >>> "));
  EXPECT_FALSE(kvlib::FileExists(pub + "\\installers.json"));
  // A list nested deeper than any list of ours is refused before it is
  // built, let alone written back.
  const std::string deep = R"({"installerUrl":"Installer_2.5.zip","installers":[{"year":2024,"files":)" +
                           std::string(20000, '[') + std::string(20000, ']') + "}]}";
  // 20000 nested brackets are refused with the "too deeply nested" line before any file is
  // touched.
  EXPECT_FALSE(doUpdateInstallersJson(ctx, deep));
  EXPECT_TRUE(ui.logged("   ERROR   > doUpdateInstallersJson >>> a JSON szöveg túl mélyen egymásba ágyazott"));
  EXPECT_FALSE(kvlib::FileExists(pub + "\\installers.json"));
}

// A failure at any step of the publishing leaves the folder as the previous
// run left it: the list, the package whose digest it names and their upload
// batch, and nothing of this run (no temporary file, no new batch).
TEST_F(AdminModeTest, AFailedPublishLeavesThePreviousPairAndItsBatch) {
  const std::string list = pub + "\\installers.json";
  const std::string package = pub + "\\Installer_2.5.zip";
  const std::string oldBatch = pub + "\\uploadToFtp_20240101080000000.bat";
  struct Case {
    const char* what;
    std::function<void(testkit::FileCopyFaults&)> fault;
    std::string words;
  };
  // The faults name the staging files. The package is copied to ".new" and its copy's MD5 is
  // checked. The list and the batch are written to ".new" and renamed. The old package is set
  // aside as ".old". CutCopiesAt(6) shortens copies so the digest check fails.
  const Case cases[] = {
      {"the package cannot be copied", [&](auto& f) { f.Lock(package + ".new"); },
       "A csomag nem másolható: " + this->package + " -> " + package + ".new"},
      {"the disk cuts the copy short", [](auto& f) { f.CutCopiesAt(6); },
       "A csomag másolatának MD5 ellenőrzőösszege ("},
      {"the list cannot be written", [&](auto& f) { f.Lock(list + ".new"); }, "A fájl nem írható: " + list},
      {"the batch cannot be written", [&](auto& f) { f.Lock(BatFn() + ".new"); }, "A fájl nem írható: " + BatFn()},
      {"the batch cannot take its name", [&](auto& f) { f.Lock(BatFn()); }, "A fájl nem nevezhető át: " + BatFn()},
      {"the old package cannot step aside", [&](auto& f) { f.Lock(package + ".old"); },
       "Az előző csomag nem tehető félre: " + package},
      {"the list cannot take its place", [&](auto& f) { f.Lock(list); }, "A lista nem tehető a helyére: " + list},
  };
  for (const auto& c : cases) {
    // The folder is emptied so that files of the previous case cannot pass for leftovers of this
    // one.
    for (const auto& name : namesIn(pub)) kvlib::EraseFile(pub + "\\" + name);
    testing::writeFile(list, "régi lista");
    testing::writeFile(package, "régi csomag");
    testing::writeFile(oldBatch, "régi feltöltés");
    // A fresh fault set per case keeps the locks of earlier cases from adding up. The fixture's
    // copies object is not used here.
    testkit::FileCopyFaults faults;
    c.fault(faults);
    auto args = FullArgs(pub);
    args_ = args;
    TAdminModeContext ctx{args_, ui, faults, "C:\\prog\\Log\\k.log", false, true, delphi::NowLocal, nullptr, nullptr};
    FixTheClock(ctx);
    ctx.startShell = [this](const std::string& params, const std::string&, bool) {
      started.push_back(params);
      return true;
    };
    ui.entries.clear();
    started.clear();
    EXPECT_FALSE(doUpdateInstallersJson(ctx, kList)) << c.what;
    // Each failure logs its own reason and then the shared line saying the previous list, package
    // and batch stayed unchanged.
    EXPECT_TRUE(ui.logged("   ERROR   > doUpdateInstallersJson >>> " + c.words)) << c.what;
    EXPECT_TRUE(ui.logged("   ERROR   > doUpdateInstallersJson >>> A közzététel nem történt meg: a(z) " + pub +
                          "\\ mappában az előző installers.json, Installer_2.5.zip és feltöltő parancsfájl maradt "
                          "változatlanul."))
        << c.what;
    // Only the three old files remain: no ".new", no ".old", and no batch with this run's time.
    EXPECT_EQ(namesIn(pub), (std::vector<std::string>{"Installer_2.5.zip", "installers.json",
                                                               "uploadToFtp_20240101080000000.bat"}))
        << c.what;
    EXPECT_EQ(testing::readFile(list), "régi lista") << c.what;
    EXPECT_EQ(testing::readFile(package), "régi csomag") << c.what;
    EXPECT_EQ(testing::readFile(oldBatch), "régi feltöltés") << c.what;
    EXPECT_TRUE(started.empty()) << c.what;
  }
}

// Over a previous pair, a publish that succeeds replaces both and keeps no
// set-aside copy of the old package.
TEST_F(AdminModeTest, APublishReplacesThePreviousPairWhole) {
  testing::writeFile(pub + "\\installers.json", "régi lista");
  testing::writeFile(pub + "\\Installer_2.5.zip", "régi csomag");
  auto ctx = Context(FullArgs(pub));
  EXPECT_TRUE(doUpdateInstallersJson(ctx, kList));
  EXPECT_EQ(testing::readFile(pub + "\\Installer_2.5.zip"), "csomag tartalma");
  EXPECT_NE(testing::readFile(pub + "\\installers.json").find(testing::md5Hex("csomag tartalma")), std::string::npos);
  EXPECT_EQ(namesIn(pub), (std::vector<std::string>{"Installer_2.5.zip", "installers.json",
                                                             "uploadToFtp_20250307140509042.bat"}));
  // Replacing an existing pair logs no error line at all.
  EXPECT_FALSE(ui.logged("   ERROR   > "));

  // A set-aside copy that cannot be deleted is named: a transfer script
  // must not take it for a file of the site.
  copies.KeepOnRemove(pub + "\\Installer_2.5.zip.old");
  // This writes new bytes to the source package (the fixture's path), not to the published copy.
  testing::writeFile(package, "harmadik csomag");
  EXPECT_TRUE(doUpdateInstallersJson(ctx, kList));
  EXPECT_EQ(testing::readFile(pub + "\\Installer_2.5.zip"), "harmadik csomag");
  EXPECT_TRUE(ui.logged("   ERROR   > doUpdateInstallersJson >>> Az előző csomag nem törölhető: " + pub +
                        "\\Installer_2.5.zip.old"));
}

// The package given from the publishing folder itself, spelt in other letter
// case: it is neither erased nor copied onto itself, and the list names the
// digest of the package that is there.
TEST_F(AdminModeTest, APackageAlreadyInThePublishingFolderStaysWhole) {
  // The source sits in the publishing folder under a different letter case, so it is the very file
  // the published name refers to.
  const std::string inPlace = pub + "\\installer_2.5.ZIP";
  testing::writeFile(inPlace, "csomag tartalma");
  auto args = FullArgs(pub);
  args[2] = "NEWINSTALLERZIPFN=" + inPlace;
  auto ctx = Context(args);
  EXPECT_TRUE(doUpdateInstallersJson(ctx, kList));
  // The bytes are unchanged: the file was neither erased nor truncated by a copy onto itself.
  EXPECT_EQ(testing::readFile(inPlace), "csomag tartalma");
  EXPECT_NE(testing::readFile(pub + "\\installers.json").find(testing::md5Hex("csomag tartalma")), std::string::npos);
  EXPECT_TRUE(kvlib::FileExists(BatFn()));
  EXPECT_FALSE(ui.logged("   ERROR   > "));
}

// A publish ended from outside between its renames leaves its `.new` and
// `.old` files; the next publish into the folder finishes it when the new
// list and the package it names check out, else takes it back, and says which.
TEST_F(AdminModeTest, AHalfDonePublishIsFinishedWhenItChecksOutElseTakenBack) {
  const std::string list = pub + "\\installers.json";
  const std::string pkg = pub + "\\Installer_2.5.zip";
  const std::string batchNew = pub + "\\uploadToFtp_20250101080000000.bat.new";
  // A minimal list whose digest names the given bytes, used both as leftovers and as the expected
  // result.
  const auto listOf = [](const std::string& bytes) {
    return R"({"installerUrl":"Installer_2.5.zip","installerMD5":")" + testing::md5Hex(bytes) + "\"}\r\n";
  };
  const std::string oldPkg = "régi csomag", newPkg = "új csomag";
  using Outcome = TPublishRecovery::Outcome;
  // Each case gives the files a killed publish left behind, the recovery's outcome, and what the
  // list and the package hold afterwards. A list and package that match yield Finished. A new
  // package that differs from the new list's digest, or a truncated "installers.json.new", yields
  // TakenBack, restoring the old pair.
  const struct {
    const char* what;
    std::map<std::string, std::string> left;  // file name -> bytes
    Outcome outcome;
    std::string list, package;  // what the folder holds afterwards
  } cases[] = {
      {"killed with the new package in place, the list not yet",
       {{"installers.json", listOf(oldPkg)}, {"installers.json.new", listOf(newPkg)}, {"Installer_2.5.zip", newPkg},
        {"Installer_2.5.zip.old", oldPkg}},
       Outcome::Finished, listOf(newPkg), newPkg},
      {"killed with the previous package set aside",
       {{"installers.json", listOf(oldPkg)}, {"installers.json.new", listOf(newPkg)}, {"Installer_2.5.zip.new", newPkg},
        {"Installer_2.5.zip.old", oldPkg}, {"uploadToFtp_20250101080000000.bat.new", "feltölt"}},
       Outcome::Finished, listOf(newPkg), newPkg},
      {"killed after the list, the previous package still set aside",
       {{"installers.json", listOf(newPkg)}, {"Installer_2.5.zip", newPkg}, {"Installer_2.5.zip.old", oldPkg}},
       Outcome::Finished, listOf(newPkg), newPkg},
      {"the new package in place does not match the new list",
       {{"installers.json", listOf(oldPkg)}, {"installers.json.new", listOf(newPkg)}, {"Installer_2.5.zip", newPkg + "!"},
        {"Installer_2.5.zip.old", oldPkg}},
       Outcome::TakenBack, listOf(oldPkg), oldPkg},
      {"killed while the new list was written",
       {{"installers.json", listOf(oldPkg)}, {"installers.json.new", "{\"installerUrl\":\"Inst"},
        {"Installer_2.5.zip", oldPkg}, {"Installer_2.5.zip.new", newPkg},
        {"uploadToFtp_20250101080000000.bat.new", "feltölt"}},
       Outcome::TakenBack, listOf(oldPkg), oldPkg},
      {"nothing left over", {{"installers.json", listOf(oldPkg)}, {"Installer_2.5.zip", oldPkg}}, Outcome::NothingLeft,
       listOf(oldPkg), oldPkg},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& name : namesIn(pub)) kvlib::EraseFile(pub + "\\" + name);
    for (const auto& [name, bytes] : c.left) testing::writeFile(pub + "\\" + name, bytes);
    // A start whose new package is missing: the recovery alone acts.
    auto args = FullArgs(pub);
    // With the new package missing, the call fails after the recovery. What happens to the folder
    // therefore comes from the recovery alone.
    args[2] = "NEWINSTALLERZIPFN=" + dir.path() + "nincs\\Installer_2.5.zip";
    auto ctx = Context(args);
    ui.entries.clear();
    EXPECT_FALSE(doUpdateInstallersJson(ctx, kList));
    EXPECT_EQ(testing::readFile(list), c.list);
    EXPECT_EQ(testing::readFile(pkg), c.package);
    std::vector<std::string> expected = {"Installer_2.5.zip", "installers.json"};
    // A leftover batch ".new" is renamed into place only when the publish is finished. Otherwise
    // it is removed, and 494 checks that no ".new" batch remains in any case.
    if (c.outcome == Outcome::Finished && c.left.count("uploadToFtp_20250101080000000.bat.new"))
      expected.push_back("uploadToFtp_20250101080000000.bat");
    EXPECT_EQ(namesIn(pub), expected);
    // Exactly one of the two summary lines appears, and only for its outcome. NothingLeft logs
    // neither.
    EXPECT_EQ(ui.logged("doUpdateInstallersJson >>> Egy félbemaradt közzététel befejezve: a(z) " + pub +
                        "\\ mappában az új installers.json és az általa megnevezett Installer_2.5.zip (MD5 = " +
                        testing::md5Hex(newPkg) + ") a helyén van."),
              c.outcome == Outcome::Finished);
    EXPECT_EQ(ui.logged("doUpdateInstallersJson >>> Egy félbemaradt közzététel visszavonva: a(z) " + pub +
                        "\\ mappában az új lista és csomag nem illik össze ("),
              c.outcome == Outcome::TakenBack);
    EXPECT_FALSE(kvlib::FileExists(batchNew));
  }
}

#ifdef _WIN32
// An old copy that another program holds open cannot step aside: the mode
// ends with the reason before the upload batch, the old copy in place.
TEST_F(AdminModeTest, AnOldCopyThatIsHeldOpenStopsTheUpload) {
  const std::string old = pub + "\\Installer_2.5.zip";
  testing::writeFile(old, "régi csomag");
  // The file is held open without FILE_SHARE_DELETE, so Windows refuses to rename it to ".old"
  // while the handle is open.
  HANDLE held = CreateFileW(win::Widen(old).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  auto ctx = Context(FullArgs(pub));
  ctx.runScript = true;
  EXPECT_FALSE(doUpdateInstallersJson(ctx, kList));
  // The handle is closed before the checks, so the file can be read and the temporary folder
  // removed.
  CloseHandle(held);
  EXPECT_TRUE(ui.logged("   ERROR   > doUpdateInstallersJson >>> Az előző csomag nem tehető félre: " + old));
  EXPECT_EQ(testing::readFile(old), "régi csomag");
  EXPECT_FALSE(kvlib::FileExists(BatFn()));
  EXPECT_TRUE(started.empty());
}
#endif

}  // namespace
}  // namespace kv::bootstrap
