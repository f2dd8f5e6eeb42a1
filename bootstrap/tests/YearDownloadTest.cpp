// One year's download, digest check, unpacking and engine start against a
// fake web-update server and a scripted engine.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <regex>

#include "FakeBootstrap.h"
#include "InstallFlow.h"
#include "YearDownload.h"
#include "ZipArchiveWriter.h"
#include "kvBaseNoDbFileFuncs.h"

namespace kv::bootstrap {
namespace {

// Tests downloadAndInstall for one year against a fake web-update server and a scripted engine,
// along with the path builder packageUrl, the cleanup eraseTempFiles and percentOf. The fixture
// takes its state, context, fake web, engine, UI and temporary folder from FakeRun, fills in one
// year (2024) with its file list and server bodies, and Run calls downloadAndInstall with them.
// The tests check the order and limits of the requests, what is unpacked and listed for erasing,
// the progress titles, and each way a year fails. The last fixture test drives the whole flow
// through doAllInstallAndUpdateProcess and cancels it partway through unpacking.
constexpr const char* kHost = "http://webupdate.kelvora.hu";

// The engine under both spellings: this file system tells case apart, the
// bootstrapper looks for "installer.exe" after unpacking and starts
// "Installer.exe".
std::string Package(bool engineInSubFolder = false) {
  // With the engine only under bin/, nothing named installer.exe sits at the package's top level,
  // so the year is expected to fail.
  if (engineInSubFolder) return zip::WriteZip({{"bin/installer.exe", "MZ"}, {"bin/Installer.exe", "MZ"}});
  return zip::WriteZip({{"installer.exe", "MZ engine"}, {"Installer.exe", "MZ engine"}, {"firebird.dat", "fb", false}});
}


class YearDownloadTest : public ::testing::Test, protected testing::FakeRun {
 protected:
  void SetUp() override {
    state.fKelvoraWinDrive = "D";
    state.fKelvoraProjectSetupUrl = "http://webupdate.kelvora.hu/projectSetup/";
    state.fInstallerSettings.installerUrl = "installer.zip";
    // The empty middle entry still takes a place in the count ("1 / 3  -  a" up to "3 / 3  -  b"),
    // but no request is made for it.
    state.fWebSettingsDictionary[2024].files = "a.dat;;b.dat";
    state.fGuiSettings.enableMessageDialogs = false;
    // The engine's status folder is the year's folder under the drive folder inside the temporary
    // directory.
    yearFolder = dir.path() + "KELVORA.WIN\\2024\\";
    engine.statusFolder = yearFolder;
    engine.steps = {{0, ""}};
    // Every year file is served from kHost + "/webupdate2/<year>/"; download.inf is the script and
    // is always fetched first.
    web.bodies[std::string(kHost) + "/webupdate2/2024/download.inf"] = "[Setup]\r\n";
    web.bodies[std::string(kHost) + "/webupdate2/2024/a.dat"] = "A";
    web.bodies[std::string(kHost) + "/webupdate2/2024/b.dat"] = "B";
    SetPackage(Package());
  }
  void SetPackage(const std::string& zip) {
    web.bodies[std::string(kHost) + "/projectSetup/api/installer.zip"] = zip;
  }
  // The year defaults to "2024", the only one in fWebSettingsDictionary, so any other year fails
  // before any download.
  bool Run(const char* year = "2024") { return downloadAndInstall(ctx, year, yearFolder); }

  std::string yearFolder;
};

TEST_F(YearDownloadTest, ScriptFilesAndPackageAreFetchedUnpackedAndTheEngineRuns) {
  EXPECT_TRUE(Run());
  // Four requests in order: the script, a.dat, b.dat, then the package from the project setup API.
  ASSERT_EQ(web.requested.size(), 4u);
  EXPECT_EQ(web.requested[0], std::string(kHost) + "/webupdate2/2024/download.inf");
  EXPECT_EQ(web.requested[1], std::string(kHost) + "/webupdate2/2024/a.dat");
  EXPECT_EQ(web.requested[2], std::string(kHost) + "/webupdate2/2024/b.dat");
  EXPECT_EQ(web.requested[3], std::string(kHost) + "/projectSetup/api/installer.zip");
  // One timeout per request in the order above: the package gets its own, longer value.
  EXPECT_EQ(web.timeouts, (std::vector<std::int64_t>{1800000, 1800000, 1800000, 6500000}));
  // The script is read whole like the list: 16 MiB; a year's file 2 GiB,
  // the installer package 1 GiB.
  EXPECT_EQ(web.ceilings, (std::vector<std::int64_t>{16777216, 2147483648, 2147483648, 1073741824}));
  // Holds the last file's place in the count and its name.
  EXPECT_EQ(state.fDownloadInstallerInfo, "3 / 3  -  b");

  ASSERT_EQ(engine.commandLines.size(), 1u);
  // localUpdaterFn ends in "installer.exe", so dropping that many characters leaves the unpack
  // folder with its trailing backslash.
  const std::string folder = state.fInstallerSettings.localUpdaterFn.substr(
      0, state.fInstallerSettings.localUpdaterFn.size() - std::string("installer.exe").size());
  // The folder sits under AppData\temp and is named from the year, an 8-digit group and a 9-digit
  // group.
  EXPECT_TRUE(std::regex_match(folder, std::regex(".*AppData\\\\temp\\\\kelvoraInstaller_2024_\\d{8}_\\d{9}\\\\")))
      << folder;
  // The script is saved as setup.inf in the unpack folder, next to the downloaded files and the
  // unpacked package.
  EXPECT_EQ(testing::readFile(folder + "setup.inf"), "[Setup]\r\n");
  EXPECT_EQ(testing::readFile(folder + "b.dat"), "B");
  EXPECT_EQ(testing::readFile(folder + "firebird.dat"), "fb");

  // Everything made for the year is listed for erasing, the folder after its files.
  const auto& t = state.fTempFileNames;
  // Returns the index of a name in fTempFileNames, or its size when the name is absent, so "less
  // than the size" means "listed".
  auto pos = [&](const std::string& n) { return std::find(t.begin(), t.end(), n) - t.begin(); };
  EXPECT_LT(pos(folder + "setup.inf"), static_cast<long>(t.size()));
  EXPECT_LT(pos(folder + "firebird.dat"), static_cast<long>(t.size()));
  // The folder is listed without its trailing backslash.
  EXPECT_LT(pos(folder.substr(0, folder.size() - 1)), static_cast<long>(t.size()));
  bool zipListed = false;
  for (const auto& n : t)
    if (n.find("downloadTemp_") != std::string::npos && n.size() > 4 && n.substr(n.size() - 4) == ".zip") zipListed = true;
  EXPECT_TRUE(zipListed);

  bool firstTitle = false, fileTitle = false, unpackTitle = false;
  // Only three of the progress titles are checked, one each for the start, a single file and the
  // unpacking.
  for (auto& [title, pct] : ui.progress) {
    if (title == "Telepítő letöltése...") firstTitle = true;
    if (title == "Telepítő letöltése ( 1 / 3  -  a )") fileTitle = true;
    if (title == "Kicsomagolás folyamatban (firebird.dat)") unpackTitle = true;
  }
  EXPECT_TRUE(firstTitle);
  EXPECT_TRUE(fileTitle);
  EXPECT_TRUE(unpackTitle);
}

TEST_F(YearDownloadTest, UpdateCacheAddsAFourteenDigitStampToEveryDownload) {
  state.fAddUpdateCacheParameter = true;
  EXPECT_TRUE(Run());
  // The stamp is added to every request, the package included.
  for (const auto& url : web.requested)
    EXPECT_TRUE(std::regex_search(url, std::regex("\\?updateCache=\\d{14}$"))) << url;
}

TEST_F(YearDownloadTest, AMissingScriptStopsTheYearBeforeAnyOtherDownload) {
  web.bodies.erase(std::string(kHost) + "/webupdate2/2024/download.inf");
  EXPECT_FALSE(Run());
  // Only the script is asked for: the files and the package are never fetched.
  EXPECT_EQ(web.requested.size(), 1u);
  EXPECT_TRUE(ui.logged("   ERROR   >     nem sikerült letölteni a fájlt >>> url = \"" + std::string(kHost) +
                        "/webupdate2/2024/download.inf\""));
  EXPECT_TRUE(ui.logged("   ERROR   > downloadAndInstall >>> Nem sikerült minden fájlt letölteni"));
  EXPECT_TRUE(engine.commandLines.empty());
}

TEST_F(YearDownloadTest, APackageThatFailsItsDigestIsNeitherUnpackedNorRun) {
  // A digest of other text never matches the package, so localUpdaterFn stays empty and the engine
  // is not started.
  state.fInstallerSettings.installerMD5 = testing::md5Hex("something else");
  EXPECT_FALSE(Run());
  EXPECT_TRUE(engine.commandLines.empty());
  EXPECT_TRUE(state.fInstallerSettings.localUpdaterFn.empty());
  EXPECT_TRUE(ui.logged("MD5"));

  state.fInstallerSettings.installerMD5 = testing::md5Hex(Package());
  // The real digest in lower case is accepted.
  for (auto& c : state.fInstallerSettings.installerMD5) c = static_cast<char>(std::tolower(c));
  EXPECT_TRUE(Run());
}

TEST_F(YearDownloadTest, AnEngineInASubFolderFailsTheYear) {
  SetPackage(Package(true));
  EXPECT_FALSE(Run());
  EXPECT_TRUE(ui.logged("         downloadUpdater >>> NEM sikerült kicsomagolni a frissítőprogramot >>> updaterFn = "));
  EXPECT_TRUE(engine.commandLines.empty());
}

TEST_F(YearDownloadTest, ADamagedOrEscapingPackageFailsTheYear) {
  // The text starts with a ZIP local header signature but holds no valid archive.
  SetPackage("PK\x03\x04 not really a zip");
  EXPECT_FALSE(Run());
  EXPECT_TRUE(ui.logged("   ERROR   > downloadUpdater >>> "));

  // From AppData\temp\kelvoraInstaller_…\, "../../" lands in AppData, which is where the escaped
  // file would appear.
  SetPackage(zip::WriteZip({{"installer.exe", "MZ"}, {"../../escaped.exe", "MZ"}}));
  EXPECT_FALSE(Run());
  EXPECT_FALSE(kvlib::FileExists(dir.path() + "AppData\\escaped.exe"));
  EXPECT_TRUE(engine.commandLines.empty());
  // What the broken unpacking wrote goes with the year's temporary folders.
  eraseTempFiles(state, ui);
  EXPECT_TRUE(state.fTempFileNames.empty());
  EXPECT_TRUE(std::filesystem::is_empty(kvlib::fsPath(dir.path() + "AppData\\temp")));
}

TEST_F(YearDownloadTest, AFileNameLeavingTheFolderIsRefused) {
  state.fWebSettingsDictionary[2024].files = "a.dat;..\\..\\evil.dat";
  // The server does have a body for the name, so the refusal comes from the name itself and not
  // from a missing file.
  web.bodies[std::string(kHost) + "/webupdate2/2024/..\\..\\evil.dat"] = "evil";
  EXPECT_FALSE(Run());
  EXPECT_FALSE(kvlib::FileExists(dir.path() + "AppData\\evil.dat"));
  EXPECT_EQ(web.requested.size(), 2u);
}

TEST_F(YearDownloadTest, ADeviceNameInTheFileListOrThePackageFailsTheYearBeforeItIsWritten) {
  // Windows would hand these to a device (a serial port, the null device):
  // the year fails with the name in the log and nothing is asked or written.
  for (const char* name : {"con", "NUL.txt", "aux.dat", "COM1", "lpt\xC2\xB9.log", "nul ."}) {
    state.fWebSettingsDictionary[2024].files = std::string("a.dat;") + name;
    // Cleared for each name so that the count of two belongs to this run only.
    web.requested.clear();
    EXPECT_FALSE(Run()) << name;
    EXPECT_TRUE(ui.logged(std::string("downloadAndInstall >>> érvénytelen fájlnév az installers.json-ban >>> \"") +
                          name + "\""))
        << name;
    EXPECT_EQ(web.requested.size(), 2u) << name;  // the script and a.dat only
    EXPECT_TRUE(engine.commandLines.empty()) << name;
  }
  state.fWebSettingsDictionary[2024].files = "a.dat";
  // Package entries are checked too: a plain device name with an extension, one in a subfolder and
  // a mixed-case one.
  for (const char* entry : {"nul.txt", "sub/com1.log", "Aux"}) {
    SetPackage(zip::WriteZip({{"installer.exe", "MZ"}, {entry, "to a device"}}));
    EXPECT_FALSE(Run()) << entry;
    EXPECT_TRUE(ui.logged(std::string("downloadUpdater >>> Nem biztons\xC3\xA1gos ZIP bejegyz\xC3\xA9sn\xC3\xA9v: \"") + entry + "\""))
        << entry;
    EXPECT_TRUE(engine.commandLines.empty()) << entry;
  }
}

TEST_F(YearDownloadTest, ASourceFolderWithTheYearIsCopiedInsteadOfDownloaded) {
  state.fDatFilesSourceFolder = dir.path() + "csomag";
  // A setup.inf under csomag\2024 makes that folder the year's source: only the package is
  // downloaded.
  testing::writeFile(dir.path() + "csomag\\2024\\setup.inf", "[local]");
  EXPECT_TRUE(Run());
  ASSERT_EQ(web.requested.size(), 1u);
  EXPECT_EQ(web.requested[0], std::string(kHost) + "/projectSetup/api/installer.zip");
  EXPECT_TRUE(ui.logged("NEM letöltjük, hanem csak másoljuk a telepítő fájljait ... innen = "));

  // When the source folder is missing, the year falls back to the four downloads.
  state.fDatFilesSourceFolder = dir.path() + "nincs";
  web.requested.clear();
  EXPECT_TRUE(Run());
  EXPECT_EQ(web.requested.size(), 4u);
}

TEST_F(YearDownloadTest, UnknownYearsAndTestServerPaths) {
  // 2019 is not in fWebSettingsDictionary and "év" is not a number; neither run requests anything.
  EXPECT_FALSE(Run("2019"));
  EXPECT_TRUE(ui.logged("downloadAndInstall >>> yearStr = \"2019\""));
  EXPECT_FALSE(Run("év"));
  EXPECT_TRUE(ui.logged("a yearStr nem alakítható számmá, ezért a művelet megszakad."));
  EXPECT_TRUE(web.requested.empty());

  state.fTeszt = true;
  // The test flag switches the package path from api to api_test.
  EXPECT_EQ(packageUrl(ctx), "http://webupdate.kelvora.hu/projectSetup/api_test/installer.zip");
}

TEST_F(YearDownloadTest, CancellingDuringADownloadFailsTheYear) {
  // The cancel is set just before a.dat is transferred, after the script has arrived.
  web.beforeTransfer = [&](const std::string& url) {
    if (url.find("a.dat") != std::string::npos) state.fAllInstallationAborted = true;
  };
  EXPECT_FALSE(Run());
  EXPECT_TRUE(engine.commandLines.empty());
  // The year's folder is listed for erasing all the same.
  bool folderListed = false;
  for (const auto& n : state.fTempFileNames)
    if (n.find("kelvoraInstaller_2024_") != std::string::npos && n.find(".") == std::string::npos) folderListed = true;
  EXPECT_TRUE(folderListed);
}

// A cancel during the unpacking of a large package: the year ends as
// cancelled at once, and what was unpacked is taken back after it while the
// window is served, whether the erasing of temporary files is on or off.
TEST_F(YearDownloadTest, ACancelledUnpackingEndsTheYearFirstAndIsTakenBackWhileTheWindowIsServed) {
  std::vector<zip::ZipWriterEntry> entries{{"installer.exe", "MZ engine"}};
  // 200 small files after the engine give the unpacking a middle, f100, at which the cancel is
  // made.
  for (int i = 0; i < 200; ++i) entries.push_back({"f" + std::to_string(i) + ".txt", "x"});
  SetPackage(zip::WriteZip(entries));
  state.fKelvoraWinFolder = dir.path() + "KELVORA.WIN";
  // doAllInstallAndUpdateProcess installs the ticked years, so 2024 is added ticked.
  state.years.add("2024", true);
  // Every reading of the clock is a pump period later.
  auto steady = std::chrono::steady_clock::time_point{};
  // The clock is advanced on every reading, so each reading is already a period past the one
  // before.
  ctx.steadyNow = [&steady] { return steady += std::chrono::seconds(1); };
  // The same cancel is run with erasing on and then off; the flags, results and log are reset
  // between runs.
  for (const bool erasing : {true, false}) {
    state.fEnableEraseTempFiles = erasing;
    state.fAllInstallationAborted = false;
    state.fInstallResults.clear();
    ui.entries.clear();
    std::string folder;
    bool endedBeforeTheRemoval = false;
    int servedWhileFilesRemained = 0;
    // Each time the window is served: first find the year's temp folder, then cancel once f100
    // appears, then watch the log and files while the unpacked files are taken back.
    ui.onProcessMessages = [&] {
      if (folder.empty()) {
        TStrings names;
        kvlib::MappaKereses(ctx.localAppDataTempFolder, "kelvoraInstaller_2024_*", names, false, false);
        if (names.empty()) return;
        folder = kvlib::Legyenavege("\\", names.back());
      }
      if (!state.fAllInstallationAborted) {
        // The user's click, taken halfway through the unpacking (f100 is
        // being written; cut short, it goes at once).
        if (kvlib::FileExists(folder + "f100.txt")) state.fAllInstallationAborted = true;
        return;
      }
      const bool yearEnded = ui.logged("MORVEL 2024 > a telepítést a felhasználó megszakította");
      // The year's end is logged while f99, the last file unpacked before the cancel, still
      // exists.
      if (yearEnded && kvlib::FileExists(folder + "f99.txt")) endedBeforeTheRemoval = true;
      // Taken back last to first: f99 is gone, f50 is not yet.
      if (yearEnded && !kvlib::FileExists(folder + "f99.txt") && kvlib::FileExists(folder + "f50.txt"))
        ++servedWhileFilesRemained;
    };
    doAllInstallAndUpdateProcess(ctx);
    // A cancelled year is recorded as a failure in the results.
    EXPECT_EQ(state.fInstallResults, (TStrings{"MORVEL 2024=FAIL"})) << erasing;
    EXPECT_TRUE(ui.logged("a kicsomagolást a felhasználó megszakította")) << erasing;
    EXPECT_TRUE(endedBeforeTheRemoval) << erasing;
    EXPECT_GT(servedWhileFilesRemained, 0) << erasing;
    EXPECT_FALSE(kvlib::FileExists(folder + "f50.txt")) << erasing;
    EXPECT_FALSE(kvlib::FileExists(folder + "installer.exe")) << erasing;
    // Nothing is left queued for removal once the flow returns.
    EXPECT_TRUE(state.fUnpackedToRemove.empty()) << erasing;
    EXPECT_TRUE(engine.commandLines.empty()) << erasing;
  }
}

TEST(ProgressPercentTest, HalvesGoToEvenAndUnknownTotalsShowZero) {
  // 1000 of 4000 is 25; over 100 is passed through, since the display clamps.
  EXPECT_EQ(percentOf(1000, 4000), 25);
  EXPECT_EQ(percentOf(10000, 4000), 250);  // the display clamps
  // Exact halves go to the even neighbour: 0.5 to 0 and 1.5 to 2.
  EXPECT_EQ(percentOf(1, 200), 0);         // 0.5
  EXPECT_EQ(percentOf(3, 200), 2);         // 1.5
  // A zero or negative total gives 0 instead of a division.
  EXPECT_EQ(percentOf(5, 0), 0);
  EXPECT_EQ(percentOf(5, -1), 0);
}

}  // namespace
}  // namespace kv::bootstrap
