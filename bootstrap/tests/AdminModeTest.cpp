// The administrator mode: the list with the new package's digest, the package
// copy and the upload batch in the publishing folder, and the stops on
// missing or mismatched inputs.
#include <gtest/gtest.h>

#include "AdminMode.h"
#include "FakeBootstrap.h"
#include "HostFileCopy.h"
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

class AdminModeTest : public ::testing::Test {
 protected:
  AdminModeTest() {
    testing::writeFile(package, "csomag tartalma");
    testing::writeFile(winscp, "MZ");
    testing::writeFile(script, "open sftp://x\r\n");
    kvlib::ForceDirectories(pub);
  }
  TAdminModeContext Context(kvlib::TStrings args) {
    args_ = std::move(args);
    TAdminModeContext ctx{args_, ui, copies, "C:\\prog\\Log\\kelvoraInstaller_20250307.log", false, false, delphi::NowLocal, nullptr};
    FixTheClock(ctx);
    ctx.startShell = [this](const std::string& params, const std::string& folder, bool show) {
      started.push_back(params + "|" + folder + "|" + (show ? "show" : "hide"));
      return true;
    };
    return ctx;
  }
  static void FixTheClock(TAdminModeContext& ctx) {
    ctx.now = [] {
      delphi::DateTime t = 0;
      delphi::TryEncodeDateTime({2025, 3, 7, 14, 5, 9, 42}, t);
      return t;
    };
  }
  kvlib::TStrings FullArgs(const std::string& destFolder) {
    return {"installKelvora.exe", "mode=INSTALLER_EXE_UPDATE", "NEWINSTALLERZIPFN=" + package,
            "DESTFOLDER=" + destFolder, "WINSCPEXEFN=" + winscp, "FTPCOMMANDFN=" + script};
  }
  std::string BatFn() const { return pub + "\\uploadToFtp_20250307140509042.bat"; }

  TempDir dir;
  std::string package = dir.path() + "installer_2.5.ZIP";
  std::string winscp = dir.path() + "winscp.com";
  std::string script = dir.path() + "feltoltes.txt";
  std::string pub = dir.path() + "pub";
  kvlib::TStrings args_;
  std::string noLog;
  testing::FakeUi ui{noLog};
  std::vector<std::string> started;
  testkit::HostFileCopy copies;
};

TEST_F(AdminModeTest, ListGetsTheNewDigestLastAndThePackageAndBatchAreWritten) {
  auto ctx = Context(FullArgs(pub));
  EXPECT_TRUE(doUpdateInstallersJson(ctx, kList));
  EXPECT_EQ(testing::readFile(pub + "\\installers.json"),
            R"({"installerUrl":"Installer_2.5.zip","installers":[{"year":2024}],"note":"\u00e1rv\u00edzt\u0171r\u0151","x":1,"installerMD5":")" +
                testing::md5Hex("csomag tartalma") + "\"}\r\n");
  EXPECT_EQ(testing::readFile(pub + "\\Installer_2.5.zip"), "csomag tartalma");
  EXPECT_EQ(testing::readFile(BatFn()),
            uploadBatchText(pub + "\\", winscp, "C:\\prog\\Log\\kelvoraInstaller_20250307.log", script, false));
  EXPECT_TRUE(started.empty());  // without /UPLOADTOFTP
  EXPECT_TRUE(ui.logged("   sikerült kiolvasni a JSON fájlból az installerMD5 értékét = REGI"));
}

TEST_F(AdminModeTest, BatchTextIsExactAndPausesOnlyWithTheCommandWindow) {
  EXPECT_EQ(uploadBatchText("C:\\pub\\", "C:\\WinSCP\\WinSCP.com", "C:\\p\\Log\\k.log", "C:\\ftp.txt", false),
            "\r\nCHCP 65001\r\nECHO ON\r\ncd /D \"C:\\pub\\\"\r\ncd \"C:\\pub\\\"\r\n"
            "\"C:\\WinSCP\\WinSCP.com\" /log=\"C:\\p\\Log\\k.log\" /script=\"C:\\ftp.txt\"   /ini=nul \r\n\r\n");
  EXPECT_EQ(uploadBatchText("F\\", "W", "L", "S", true), uploadBatchText("F\\", "W", "L", "S", false) + "pause\r\n");
}

TEST_F(AdminModeTest, UploadStartsTheBatchHiddenOrShown) {
  for (bool show : {false, true}) {
    auto ctx = Context(FullArgs(pub + "\\"));  // a trailing "\" gives the same names
    ctx.runScript = true;
    ctx.showCommandWindow = show;
    started.clear();
    EXPECT_TRUE(doUpdateInstallersJson(ctx, kList));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], "/C \"" + BatFn() + "\"|" + pub + "\\|" + (show ? "show" : "hide"));
  }
}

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
    kvlib::EraseFile(pub + "\\installers.json");
    auto args = FullArgs(pub);
    c.change(args);
    auto ctx = Context(args);
    ctx.runScript = true;
    started.clear();
    ui.entries.clear();
    EXPECT_FALSE(doUpdateInstallersJson(ctx, kList)) << c.line;
    EXPECT_TRUE(ui.logged(c.line)) << c.line;
    EXPECT_EQ(kvlib::FileExists(pub + "\\installers.json"), c.jsonWritten) << c.line;
    EXPECT_FALSE(kvlib::FileExists(BatFn())) << c.line;
    EXPECT_TRUE(started.empty()) << c.line;
  }
}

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
  EXPECT_FALSE(doUpdateInstallersJson(ctx, deep));
  EXPECT_TRUE(ui.logged("   ERROR   > doUpdateInstallersJson >>> a JSON szöveg túl mélyen egymásba ágyazott"));
  EXPECT_FALSE(kvlib::FileExists(pub + "\\installers.json"));
}

TEST_F(AdminModeTest, APackageThatCannotBeCopiedStopsTheUpload) {
  // A folder in the package copy's place cannot be replaced by a file.
  kvlib::ForceDirectories(pub + "\\Installer_2.5.zip\\sub");
  auto ctx = Context(FullArgs(pub));
  ctx.runScript = true;
  EXPECT_FALSE(doUpdateInstallersJson(ctx, kList));
  EXPECT_TRUE(ui.logged("doUpdateInstallersJson >>> A(z) Installer_2.5.zip fájl nem másolható ide: "));
  EXPECT_FALSE(kvlib::FileExists(BatFn()));
  EXPECT_TRUE(started.empty());
}

TEST_F(AdminModeTest, APackageCopyTheDiskCutShortStopsTheUpload) {
  copies.CutCopiesAt(6);
  auto ctx = Context(FullArgs(pub));
  ctx.runScript = true;
  EXPECT_FALSE(doUpdateInstallersJson(ctx, kList));
  EXPECT_TRUE(ui.logged("doUpdateInstallersJson >>> A(z) Installer_2.5.zip fájl nem másolható ide: " + pub +
                        "\\Installer_2.5.zip (6 bájt a 15 helyett)"));
  EXPECT_FALSE(kvlib::FileExists(pub + "\\Installer_2.5.zip"));
  EXPECT_FALSE(kvlib::FileExists(pub + "\\Installer_2.5.zip.new"));
  EXPECT_FALSE(kvlib::FileExists(BatFn()));
  EXPECT_TRUE(started.empty());
}

// The package given from the publishing folder itself, spelt in other letter
// case: it is neither erased nor copied onto itself, and the list names the
// digest of the package that is there.
TEST_F(AdminModeTest, APackageAlreadyInThePublishingFolderStaysWhole) {
  const std::string inPlace = pub + "\\installer_2.5.ZIP";
  testing::writeFile(inPlace, "csomag tartalma");
  auto args = FullArgs(pub);
  args[2] = "NEWINSTALLERZIPFN=" + inPlace;
  auto ctx = Context(args);
  EXPECT_TRUE(doUpdateInstallersJson(ctx, kList));
  EXPECT_EQ(testing::readFile(inPlace), "csomag tartalma");
  EXPECT_NE(testing::readFile(pub + "\\installers.json").find(testing::md5Hex("csomag tartalma")), std::string::npos);
  EXPECT_TRUE(kvlib::FileExists(BatFn()));
  EXPECT_FALSE(ui.logged("   ERROR   > "));
}

#ifdef _WIN32
// An old copy that another program holds open cannot be erased: the mode
// ends with the reason before the upload batch.
TEST_F(AdminModeTest, AnOldCopyThatCannotBeErasedStopsTheUpload) {
  const std::string old = pub + "\\Installer_2.5.zip";
  testing::writeFile(old, "régi csomag");
  HANDLE held = CreateFileW(win::Widen(old).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  auto ctx = Context(FullArgs(pub));
  ctx.runScript = true;
  EXPECT_FALSE(doUpdateInstallersJson(ctx, kList));
  CloseHandle(held);
  EXPECT_TRUE(ui.logged("   ERROR   > doUpdateInstallersJson >>> A(z) " + old + " fájl nem törölhető"));
  EXPECT_FALSE(kvlib::FileExists(BatFn()));
  EXPECT_TRUE(started.empty());
}
#endif

}  // namespace
}  // namespace kv::bootstrap
