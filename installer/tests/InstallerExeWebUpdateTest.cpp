// Installer.exe updating from the local web-update site: the year's script
// and package downloaded and installed, and the runs the update refuses.

#include "InstallerExeTestSupport.h"
#include "SmallDrive.h"
#include "TextEncoding.h"
#include "TransferRules.h"

namespace installer_exe {
namespace {

TEST_F(WebUpdateRunTest, WebUpdateDownloadsTheYearsScriptAndPackageAndInstallsThem) {
  EXPECT_EQ(RunWebUpdate(Site("/webupdate3/")), 0u);
  EXPECT_EQ(ReadBytes(year_ / "olvass_el.txt"), "Morvel 2025 web\r\n");
  EXPECT_EQ(ReadBytes(year_ / "Sablonok" / "szamla.txt"), std::string(3000, 'y'));
  // The bootstrapper follows the run through install.dat in the year folder.
  const std::string status = ReadBytes(year_ / "install.dat");
  EXPECT_EQ(status.rfind("progressBarMax=", 0), 0u) << status;
  EXPECT_EQ(status.find("ERROR"), std::string::npos) << status;
  // The downloaded package took the place of the one beside the engine.
  EXPECT_EQ(ReadBytes(folder_ / "data1.dat").size(), 203u);
}

TEST_F(WebUpdateRunTest, LowerCaseDigestAndAnOlderRequiredEngineByNumberInstall) {
  // The site's script asks for engine 5.9.0.0 (this one is 5.10.0.0, older
  // only as text) and writes the package's digest in lower case.
  EXPECT_EQ(RunWebUpdate(Site("/webupdate5/")), 0u);
  EXPECT_EQ(ReadBytes(year_ / "olvass_el.txt"), "Morvel 2025 web\r\n");
  const std::string status = ReadBytes(year_ / "install.dat");
  EXPECT_EQ(status.rfind("progressBarMax=", 0), 0u) << status;
  EXPECT_EQ(ReadBytes(folder_ / "data1.dat").size(), 203u);
}

TEST_F(WebUpdateRunTest, PackageNameLeavingItsFolderIsRefusedAndTheRunFails) {
  // Component1.PackName=..\\..\\..\\victim: from the temporary folder that is C:\\victim.dat.
  const fs::path victim = "C:\\victim.dat";
  WriteBytes(victim, "not the server's");
  const std::size_t asked = kv::testkit::TestServer::requestsWith("victim").size();
  EXPECT_EQ(RunWebUpdate(Site("/webupdate4/")), 1u);
  EXPECT_EQ(ReadBytes(victim), "not the server's");
  EXPECT_FALSE(fs::exists(folder_ / "victim.dat"));
  EXPECT_EQ(kv::testkit::TestServer::requestsWith("victim").size(), asked);
  EXPECT_FALSE(fs::exists(year_ / "olvass_el.txt"));
  // The error page's text reaches the bootstrapper.
  const std::string status = ReadBytes(year_ / "install.dat");
  EXPECT_EQ(status.rfind("errorKind=otherError\r\ninstallStatus=ERROR\r\nerrorMessage.begin\r\n", 0), 0u) << status;
  EXPECT_NE(status.find("\"..\\..\\..\\victim\" csomagn"), std::string::npos) << status;
  fs::remove(victim);
}

TEST_F(WebUpdateRunTest, NamesThatWindowsMapsToDevicesFailTheRun) {
  // Component1.PackName=Aux: refused before the download, like a name that
  // leaves its folder.
  const std::size_t asked = kv::testkit::TestServer::requestsWith("/webupdate6/2025/Aux").size();
  EXPECT_EQ(RunWebUpdate(Site("/webupdate6/")), 1u);
  EXPECT_EQ(kv::testkit::TestServer::requestsWith("/webupdate6/2025/Aux").size(), asked);
  std::string status = ReadBytes(year_ / "install.dat");
  EXPECT_EQ(status.rfind("errorKind=otherError\r\ninstallStatus=ERROR\r\nerrorMessage.begin\r\n", 0), 0u) << status;
  EXPECT_NE(status.find("\"Aux\" csomagn"), std::string::npos) << status;

  // File1.TargetFile=$DefaultDestination$\2025\nul.txt: the package is
  // downloaded, and its unpacking stops at the file the null device would
  // have swallowed.
  fs::remove_all(year_);
  EXPECT_EQ(RunWebUpdate(Site("/webupdate7/")), 1u);
  status = ReadBytes(year_ / "install.dat");
  EXPECT_EQ(status.rfind("errorKind=otherError\r\ninstallStatus=ERROR\r\nerrorMessage.begin\r\n", 0), 0u) << status;
  EXPECT_NE(status.find("nul.txt"), std::string::npos) << status;
}

TEST_F(WebUpdateRunTest, ServedScriptThatIsNoUsableScriptFailsTheRunInsteadOfFindingNothingToUpdate) {
  struct Case {
    const char* site;
    const char* problem;
  } cases[] = {
      {"/broken/empty/", "üres."},
      {"/broken/html/", "nem telepítési leírás (például egy HTML-oldal)."},
      {"/broken/nofiles/", "nincs benne [Files] szakasz."},
      {"/broken/nocount/", "a [Files] szakaszában nincs érvényes Count (legalább 1 fájl)."},
      {"/broken/newengine/", "újabb telepítőmotort kér, de a frissítését (websetup összetevő) nem kínálja."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.site);
    // An earlier run's outcome lies in the year folder.
    WriteBytes(year_ / "install.dat", "progressBarMax=100\r\nprogressBarPos=100\r\n");
    EXPECT_EQ(RunWebUpdate(Site(c.site)), 1u);
    EXPECT_FALSE(fs::exists(year_ / "olvass_el.txt"));
    const std::string status = ReadBytes(year_ / "install.dat");
    EXPECT_EQ(status, kv::text::Utf8ToCp1250("errorKind=otherError\r\ninstallStatus=ERROR\r\nerrorMessage.begin\r\n"
                                              "A frissítési leírás (download.inf) nem használható: " +
                                              std::string(c.problem) + "\r\nerrorMessage.end\r\n"));
    fs::remove_all(year_);
  }
}

TEST_F(WebUpdateRunTest, AValidScriptWhoseComponentsAreUpToDateIsNothingToUpdateAndSaysSoInInstallDat) {
  // The installed file is the one the site's script names by its digest.
  WriteBytes(year_ / "olvass_el.txt", "Morvel 2025 current\r\n");
  WriteBytes(year_ / "install.dat", "progressBarMax=100\r\nprogressBarPos=100\r\n");
  EXPECT_EQ(RunWebUpdate(Site("/uptodate/")), 0u);
  EXPECT_EQ(ReadBytes(year_ / "olvass_el.txt"), "Morvel 2025 current\r\n");
  EXPECT_EQ(ReadBytes(folder_ / "data1.dat"), "EC2");  // nothing was downloaded
  // Rewritten by this run: nothing copied, and no earlier run's 100 of 100.
  EXPECT_EQ(ReadBytes(year_ / "install.dat"), "progressBarMax=0\r\nprogressBarPos=0\r\n");
}

TEST_F(WebUpdateRunTest, APackageSentPastItsSizeFailsTheRunInTheServersWords) {
  // The script and the HEAD say 203 bytes; the body comes chunked and goes
  // on for 3 MB. The transfer stops one byte past the 203.
  EXPECT_EQ(RunWebUpdate(Site("/oversize/")), 1u);
  EXPECT_EQ(ReadBytes(folder_ / "data1.dat"), "EC2");
  EXPECT_FALSE(fs::exists(year_ / "olvass_el.txt"));
  const std::string status = ReadBytes(year_ / "install.dat");
  EXPECT_EQ(status.rfind("errorKind=otherError\r\ninstallStatus=ERROR\r\nerrorMessage.begin\r\n", 0), 0u) << status;
  EXPECT_NE(status.find(kv::text::Utf8ToCp1250(kv::net::MoreThanExpectedText(203))), std::string::npos) << status;
}

TEST_F(WebUpdateRunTest, APackageFolderOnAFullDiskKeepsTheOldPackageWholeAndSaysWhy) {
  std::string whyNot;
  const std::optional<fs::path> drive = kv::testkit::SmallDrive(whyNot);
  if (!drive) GTEST_SKIP() << whyNot;
  const fs::path packages = *drive / "kvpackages";
  const fs::path fill = *drive / "kvfill";
  WriteBytes(packages / "data1.dat", "the old package");
  {
    // Every page of the drive taken.
    std::ofstream out(fill, std::ios::binary);
    const std::string block(4096, 'z');
    while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  EXPECT_EQ(RunWebUpdate(Site("/webupdate3/"), "[StartUp]\r\nCopyTarget=" + packages.string() + "\r\n"), 1u);
  EXPECT_EQ(ReadBytes(packages / "data1.dat"), "the old package");
  EXPECT_FALSE(fs::exists(packages / "data1.dat.new"));
  EXPECT_FALSE(fs::exists(year_ / "olvass_el.txt"));
  const std::string status = ReadBytes(year_ / "install.dat");
  EXPECT_NE(status.find("installStatus=ERROR"), std::string::npos) << status;
  EXPECT_NE(status.find(kv::text::Utf8ToCp1250(kv::win::ErrorText(ERROR_DISK_FULL))), std::string::npos) << status;
  std::error_code ec;
  fs::remove(fill, ec);
  fs::remove_all(packages, ec);
}

TEST_F(WebUpdateRunTest, UnreachableSiteFailsTheRunWithItsErrorInInstallDat) {
  EXPECT_EQ(RunWebUpdate("http://127.0.0.1:9/"), 1u);
  const std::string status = ReadBytes(year_ / "install.dat");
  EXPECT_EQ(status.rfind("errorKind=otherError\r\ninstallStatus=ERROR\r\nerrorMessage.begin\r\n", 0), 0u) << status;
  EXPECT_NE(status.find("errorMessage.end\r\n"), std::string::npos) << status;
}

}  // namespace
}  // namespace installer_exe
