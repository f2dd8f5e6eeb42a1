// The web update's transfers against the local web-update server: HEAD of a
// file, the script download, the size check and the package download with
// progress, digest check and move into the package folder.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "Application.h"
#include "BackupTestSupport.h"
#include "ExtIniFiles.h"
#include "FileMd5.h"
#include "TestServer.h"
#include "Timer.h"
#include "WebUpdate.h"
#include "Win32Handles.h"
#include "Win32Text.h"
#include "TransferRules.h"
#include "w32Utils.h"

namespace kv::installer {
namespace {

using testkit::TestServer;
using test::FileExists;
using test::ReadFile;
using test::TempFolder;

// The window as the download path sees it: every call recorded.
class RecordingView : public WebUpdateView {
 public:
  std::vector<std::string> checked;  // names of the checked items
  std::vector<std::string> statuses, dialogs, reports, doneTexts, speeds;
  std::vector<std::int64_t> positions;
  std::int64_t range = -1;
  int timerChanges = 0;
  bool timerOn = false;

  void ShowStatus(const std::string& text) override { statuses.push_back(text); }
  void ShowPackage(const std::string&, const std::string&) override {}
  void ShowDone(const std::string& text) override { doneTexts.push_back(text); }
  void ShowSpeed(const std::string& text) override { speeds.push_back(text); }
  void SetProgressRange(std::int64_t maximum) override { range = maximum; }
  void SetProgressPosition(std::int64_t position) override { positions.push_back(position); }
  void SetTimerOn(bool on) override {
    timerOn = on;
    ++timerChanges;
  }
  void Pump() override {}
  void ShowErrorDialog(const std::string& text) override { dialogs.push_back(text); }
  void ReportError(const std::string& report) override { reports.push_back(report); }
  std::optional<bool> ComponentChecked(const std::string& name) override {
    for (const std::string& n : checked) {
      if (n == name) return true;
    }
    return false;
  }
};

std::string GeneratedBody(std::size_t size) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>(testkit::generatedByte(i));
  return body;
}

// A file of the test site as the Windows side sees the host's tree.
std::string SiteFile(const std::string& rel) {
  std::string path = std::string("Z:") + KV_SOURCE_DIR + "/testkit/webserver/site/";
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path + rel;
}

TComponentRecord Package(const std::string& packName, std::int32_t size, std::string md5) {
  TComponentRecord c;
  c.Name = packName + " component";
  c.PackName = packName;
  c.PackSize = size;
  c.PackMD5Checksum = std::move(md5);
  c.Checked = true;
  c.Download = true;
  return c;
}

class WebUpdateTest : public testkit::ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    SetFolderGlobals(temp.Path(), temp.Path(), temp.Path(), temp.Path());
    run.SilentMode = true;
  }
  void TearDown() override { SetFolderGlobals("", "", "", ""); }

  // As the wizard makes it: the engine's temporary folder and the texts the
  // window's creation read.
  WebUpdate Make() {
    WizardSetup setup;
    setup.packageFolder = packages.Path();
    setup.downloadErrorText = "Letöltési hiba";
    setup.checksumErrorText = "MD5 Checksum failed!";
    return WebUpdate(MakeWebUpdateSettings(setup, "Fájlok letöltése", {}), view, run);
  }

  const std::string base = TestServer::url("/webupdate2/2025");
  TempFolder temp, packages;
  RecordingView view;
  RunState run;
};

TEST_F(WebUpdateTest, HeadTellsWhetherAFileIsOnTheSite) {
  EXPECT_TRUE(WebFileExists(base + "/data1.dat", nullptr, {}, run));
  EXPECT_EQ(run.ExitCode, 0);

  EXPECT_FALSE(WebFileExists(base + "/firebird.dat", nullptr, {}, run));
  EXPECT_EQ(run.ExitCode, 1);
  // A redirection is not followed: the file is not where the script says.
  EXPECT_FALSE(WebFileExists(TestServer::url("/redirect/installers.json"), nullptr, {}, run));

  // Interactively the box names the address and the client's text.
  RunState interactive;
  std::string shown;
  EXPECT_FALSE(WebFileExists(base + "/firebird.dat", nullptr, [&](const std::string& t) { shown = t; }, interactive));
  EXPECT_EQ(shown.rfind(base + "/firebird.dat\r\n\nHTTP/1.1 404", 0), 0u) << shown;
  EXPECT_EQ(interactive.ExitCode, 0);
}

TEST_F(WebUpdateTest, ScriptDownloadsIntoTheTemporaryFolderWithTheEngineHeaders) {
  WebUpdate update = Make();
  std::string path;
  ASSERT_TRUE(update.DownloadInfoFile(base, path));
  EXPECT_EQ(path, temp.Path() + "\\download.inf");
  EXPECT_EQ(ReadFile(path), ReadFile(SiteFile("webupdate2\\2025\\download.inf")));
  EXPECT_NE(ReadFile(path).find("[Configuration]"), std::string::npos);
  bool seen = false;
  for (const auto& entry : TestServer::requestsWith("/webupdate2/2025/download.inf")) {
    if (TestServer::header(entry, "User-Agent") == kEngineHttpUserAgent) {
      seen = true;
      EXPECT_EQ(TestServer::header(entry, "Accept"), kEngineHttpAccept);
    }
  }
  EXPECT_TRUE(seen);
  EXPECT_TRUE(view.reports.empty());
}

TEST_F(WebUpdateTest, FailedScriptDownloadLeavesNoScriptAndFailsTheRun) {
  WebUpdate update = Make();
  std::string path;
  EXPECT_FALSE(update.DownloadInfoFile(TestServer::url("/webupdate2/1999/"), path));
  EXPECT_FALSE(FileExists(path));
  EXPECT_EQ(run.ExitCode, 1);
  ASSERT_EQ(view.reports.size(), 1u);
  EXPECT_EQ(view.reports[0].rfind("Letöltési hiba\r\n\r\nHTTP/1.1 404", 0), 0u) << view.reports[0];
  EXPECT_TRUE(view.dialogs.empty());  // unattended
}

TEST_F(WebUpdateTest, ServerCheckReadsEverySizeAndStopsAtAMismatch) {
  WebUpdate update = Make();
  std::vector<TComponentRecord> components{Package("slow", 20000, ""), Package("truncated", 1000, "")};
  view.checked = {"slow component", "truncated component"};
  EXPECT_FALSE(update.CheckPackagesOnServer(base, components));
  EXPECT_EQ(components[0].DownloadedSize, 20000);
  EXPECT_EQ(components[1].DownloadedSize, 200000);
  ASSERT_EQ(view.reports.size(), 1u);
  EXPECT_EQ(view.reports[0], SizeMismatchReport("truncated", 1000, 200000));
  EXPECT_EQ(run.ExitCode, 0);  // a size mismatch sets no exit code

  view.reports.clear();
  components[1].PackSize = 200000;
  EXPECT_TRUE(update.CheckPackagesOnServer(base, components));
  EXPECT_TRUE(view.reports.empty());
  // Without header files every package is downloaded.
  EXPECT_TRUE(components[0].Download);
}

TEST_F(WebUpdateTest, ServerCheckOfAMissingPackageNamesItsAddress) {
  WebUpdate update = Make();
  std::vector<TComponentRecord> components{Package("missing", 10, ""), Package("slow", 20000, "")};
  view.checked = {"missing component", "slow component"};
  EXPECT_FALSE(update.CheckPackagesOnServer(base + "/", components));
  EXPECT_EQ(run.ExitCode, 1);
  ASSERT_EQ(view.reports.size(), 1u);
  EXPECT_NE(view.reports[0].find("(File URL: " + base + "/missing.dat)"), std::string::npos) << view.reports[0];
  EXPECT_EQ(components[1].DownloadedSize, 0);  // no further HEAD
}

TEST_F(WebUpdateTest, UnchangedPackageInThePackageFolderIsNotDownloadedAgain) {
  const std::string body = GeneratedBody(20000);
  WriteFileBytes(packages / "slow.dat", body);
  WriteFileBytes(packages / "slow.dat.inf", "HTTP/1.1 200 OK\r\nLast-Modified: Tue, 04 Mar 2025 10:00:00 GMT\r\n");
  WriteFileBytes(temp / "slow.dat.inf", "last-modified: tue, 04 mar 2025 10:00:00 gmt\r\n");
  WebUpdate update = Make();
  std::vector<TComponentRecord> components{Package("slow", 20000, Md5Text(body))};
  view.checked = {"slow component"};
  EXPECT_TRUE(update.CheckPackagesOnServer(base, components));
  EXPECT_FALSE(components[0].Download);
}

TEST_F(WebUpdateTest, PackageDownloadsWithProgressAndMovesIntoThePackageFolder) {
  const std::string body = GeneratedBody(20000);
  WebUpdate update = Make();
  std::vector<TComponentRecord> components{Package("slow", 20000, Md5Text(body)), Package("data1", 15, "")};
  components[1].Download = false;  // current already
  view.checked = {"slow component", "data1 component"};
  ASSERT_TRUE(update.DownloadPackages(base, components));
  EXPECT_EQ(ReadFile(packages / "slow.dat"), body);
  EXPECT_FALSE(FileExists(temp / "slow.dat"));
  EXPECT_FALSE(FileExists(packages / "data1.dat"));
  EXPECT_EQ(view.range, 20000);
  // The slow body arrives in pieces: the bar moves more than once, up to the whole.
  ASSERT_GE(view.positions.size(), 2u);
  EXPECT_EQ(view.positions.back(), 20000);
  EXPECT_EQ(view.doneTexts.back(), "19.53 KB");
  EXPECT_EQ(view.statuses.back(), "Fájlok letöltése ( slow component )");
  EXPECT_FALSE(view.timerOn);
  EXPECT_EQ(run.ExitCode, 0);
}

TEST_F(WebUpdateTest, SecondClientProgressCountsFromTheFinishedPackages) {
  const std::string body = GeneratedBody(20000);
  WebUpdate update = Make();
  std::vector<TComponentRecord> components{Package("slow", 20000, Md5Text(body))};
  view.checked = {"slow component"};
  ASSERT_TRUE(update.DownloadPackages(base, components));
  update.ShowHttpClientProgress(2048);
  EXPECT_EQ(view.positions.back(), 22048);
  EXPECT_EQ(view.doneTexts.back(), "2.00 KB");
}

TEST_F(WebUpdateTest, PackageWithAnotherDigestNeverReachesThePackageFolder) {
  WriteFileBytes(packages / "slow.dat", "the package installed before");
  WebUpdate update = Make();
  std::vector<TComponentRecord> components{Package("slow", 20000, Md5Text("another package"))};
  view.checked = {"slow component"};
  EXPECT_FALSE(update.DownloadPackages(base, components));
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(ReadFile(packages / "slow.dat"), "the package installed before");
  ASSERT_EQ(view.reports.size(), 1u);
  EXPECT_EQ(view.reports[0].rfind("MD5 Checksum failed!", 0), 0u);
}

TEST_F(WebUpdateTest, DigestWrittenInLowerCaseIsTheSameDigest) {
  const std::string body = GeneratedBody(20000);
  std::string lower = Md5Text(body);
  for (char& ch : lower) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
  WebUpdate update = Make();
  std::vector<TComponentRecord> components{Package("slow", 20000, lower)};
  view.checked = {"slow component"};
  ASSERT_TRUE(update.DownloadPackages(base, components));
  EXPECT_EQ(ReadFile(packages / "slow.dat"), body);
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_TRUE(view.reports.empty());

  // The copy in the package folder is known by its lower-case digest too.
  WriteFileBytes(packages / "slow.dat.inf", "Last-Modified: Tue, 04 Mar 2025 10:00:00 GMT\r\n");
  WriteFileBytes(temp / "slow.dat.inf", "Last-Modified: Tue, 04 Mar 2025 10:00:00 GMT\r\n");
  components[0].Download = true;
  EXPECT_TRUE(update.CheckPackagesOnServer(base, components));
  EXPECT_FALSE(components[0].Download);
}

TEST_F(WebUpdateTest, PackageNameThatLeavesItsFolderIsRefusedBeforeAnyRequestOrFile) {
  // A file where "..\\victim" would point from the temporary folder.
  const std::string parent = temp.Path().substr(0, temp.Path().find_last_of('\\') + 1);
  const std::string victim = parent + "victim.dat";
  WriteFileBytes(victim, "not the server's");
  for (const char* name : {"..\\victim", "..\\..\\..\\victim", "C:victim", "C:\\victim", "\\victim", "/victim",
                           "vic*tim", "sub\\victim"}) {
    const std::size_t requestsBefore = TestServer::requestsWith("victim").size();
    RunState unattended;
    unattended.SilentMode = true;
    view.reports.clear();
    WizardSetup setup;
    setup.packageFolder = packages.Path();
    setup.downloadErrorText = "Letöltési hiba";
    WebUpdate update(MakeWebUpdateSettings(setup, "Fájlok letöltése", {}), view, unattended);
    std::vector<TComponentRecord> components{Package("slow", 20000, ""), Package(name, 16, "")};
    components[1].Name = "victim component";
    view.checked = {"slow component", "victim component"};

    EXPECT_FALSE(update.CheckPackagesOnServer(base, components)) << name;
    EXPECT_FALSE(update.DownloadPackages(base, components)) << name;
    EXPECT_EQ(unattended.ExitCode, 1) << name;
    ASSERT_EQ(view.reports.size(), 2u) << name;
    EXPECT_EQ(view.reports[0], UnsafePackNameReport("Letöltési hiba", name));
    // Nothing was asked of the site (not even the good package) and nothing touched.
    EXPECT_EQ(TestServer::requestsWith("victim").size(), requestsBefore) << name;
    EXPECT_EQ(components[0].DownloadedSize, 0) << name;
    EXPECT_EQ(ReadFile(victim), "not the server's") << name;
    EXPECT_FALSE(FileExists(packages / "victim.dat")) << name;
    EXPECT_FALSE(FileExists(temp / "slow.dat")) << name;
  }
  DeleteFileW(win::Widen(victim).c_str());
}

TEST_F(WebUpdateTest, ServerSizesAreKeptIn64Bits) {
  WebUpdate update = Make();
  // Sizes past 4 GiB and past 2 GiB, announced by HEAD only.
  std::vector<TComponentRecord> components{Package("size4g", 10000, ""), Package("size2g", 5, "")};
  view.checked = {"size4g component", "size2g component"};
  EXPECT_FALSE(update.CheckPackagesOnServer(base, components));
  EXPECT_EQ(components[0].DownloadedSize, (std::int64_t{1} << 32) + 10000);
  EXPECT_EQ(components[1].DownloadedSize, (std::int64_t{1} << 31) + 5);
  ASSERT_EQ(view.reports.size(), 1u);
  EXPECT_EQ(view.reports[0], SizeMismatchReport("size4g", 10000, (std::int64_t{1} << 32) + 10000));

  view.reports.clear();
  view.checked = {"size2g component"};
  EXPECT_FALSE(update.CheckPackagesOnServer(base, components));
  ASSERT_EQ(view.reports.size(), 1u);
  EXPECT_NE(view.reports[0].find("Valós méret 2147483653 byte"), std::string::npos) << view.reports[0];

  // A script's package size past 2 GiB is the server's size, not a mismatch.
  view.reports.clear();
  components[1].PackSize = (std::int64_t{1} << 31) + 5;
  EXPECT_TRUE(update.CheckPackagesOnServer(base, components));
  EXPECT_TRUE(view.reports.empty());
}

TEST_F(WebUpdateTest, BrokenBodyFailsTheDownloadAndMovesNothing) {
  const std::string body = GeneratedBody(20000);
  WebUpdate update = Make();
  std::vector<TComponentRecord> components{Package("slow", 20000, Md5Text(body)),
                                           Package("truncated", 200000, Md5Text(GeneratedBody(200000))),
                                           Package("data1", 15, "")};
  view.checked = {"slow component", "truncated component", "data1 component"};
  EXPECT_FALSE(update.DownloadPackages(base, components));
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_FALSE(FileExists(packages / "slow.dat"));
  EXPECT_FALSE(FileExists(packages / "truncated.dat"));
  EXPECT_FALSE(FileExists(temp / "truncated.dat"));  // what the failed transfer wrote is gone
  EXPECT_TRUE(FileExists(temp / "slow.dat"));
  EXPECT_FALSE(FileExists(temp / "data1.dat"));  // no further package taken
  ASSERT_EQ(view.reports.size(), 1u);
  EXPECT_EQ(view.reports[0].rfind("Letöltési hiba\r\n\n", 0), 0u);
  EXPECT_FALSE(view.timerOn);
}

TEST_F(WebUpdateTest, OldPackageThatCannotBeReplacedFailsTheDownload) {
  WriteFileBytes(packages / "slow.dat", "the package installed before");
  // Another program holds the old package open: it cannot be deleted.
  win::UniqueFileHandle held(CreateFileW(win::Widen(packages / "slow.dat").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held.Valid());
  WebUpdate update = Make();
  std::vector<TComponentRecord> components{Package("slow", 20000, Md5Text(GeneratedBody(20000)))};
  view.checked = {"slow component"};
  EXPECT_FALSE(update.DownloadPackages(base, components));
  held.Reset();
  EXPECT_EQ(ReadFile(packages / "slow.dat"), "the package installed before");
  EXPECT_TRUE(FileExists(temp / "slow.dat"));  // the new one waits in the temporary folder
  ASSERT_EQ(view.reports.size(), 1u);
  EXPECT_NE(view.reports[0].find("nem helyezhető át"), std::string::npos);
}

TEST_F(WebUpdateTest, ServerErrorStatusFailsThePackageDownload) {
  std::vector<TComponentRecord> components{Package("error500", 10, "")};
  view.checked = {"error500 component"};
  RunState interactive;
  WebUpdateSettings settings;
  settings.TempDir = temp.Path() + "\\";
  settings.PackageFolder = packages.Path();
  settings.DownloadErrorText = "Letöltési hiba";
  WebUpdate shown(settings, view, interactive);
  EXPECT_FALSE(shown.DownloadPackages(base, components));
  ASSERT_EQ(view.dialogs.size(), 1u);
  EXPECT_EQ(view.dialogs[0], "Letöltési hiba\r\n\r\nHTTP/1.1 500 Internal Server Error");
  EXPECT_FALSE(FileExists(packages / "error500.dat"));
}

// A view as the wizard's: a real timer ticks the speed while packages
// download, and the tick itself lets messages through.
class TimedView : public RecordingView {
 public:
  explicit TimedView(WebUpdate*& update) {
    timer_.OnTimer = [&update] {
      if (update) update->TimerTick();
    };
  }
  void SetTimerOn(bool on) override {
    RecordingView::SetTimerOn(on);
    timer_.SetEnabled(on);
  }
  void Pump() override { forms::Application::Instance().ProcessMessages(); }

 private:
  forms::Timer timer_{"Timer", 10};
};

TEST_F(WebUpdateTest, TheSpeedTimerTicksWhileTheDownloadPumpsMessages) {
  WebUpdate* current = nullptr;
  TimedView timed(current);
  WizardSetup setup;
  setup.packageFolder = packages.Path();
  WebUpdate update(MakeWebUpdateSettings(setup, "Fájlok letöltése", {}), timed, run);
  current = &update;
  const std::string body = GeneratedBody(20000);
  std::vector<TComponentRecord> components{Package("slow", 20000, Md5Text(body))};
  timed.checked = {"slow component"};
  ASSERT_TRUE(update.DownloadPackages(base, components));
  EXPECT_EQ(ReadFile(packages / "slow.dat"), body);
  // The slow body takes longer than a few ticks.
  EXPECT_FALSE(timed.speeds.empty());
  EXPECT_FALSE(timed.timerOn);
}

// The engine's time-outs shortened for one test.
class ShortTimeouts {
 public:
  explicit ShortTimeouts(int ms) : saved_(HttpTimeouts()) {
    HttpTimeouts().ConnectMs = HttpTimeouts().SendMs = HttpTimeouts().ReceiveMs = ms;
  }
  ~ShortTimeouts() { HttpTimeouts() = saved_; }

 private:
  EngineHttpTimeouts saved_;
};

// The floor's window shortened to 1.5 s for one test.
class ShortLowSpeedWindow {
 public:
  ShortLowSpeedWindow() : saved_(HttpTimeouts()) { HttpTimeouts().LowSpeed = {1024, 1500}; }
  ~ShortLowSpeedWindow() { HttpTimeouts() = saved_; }

 private:
  EngineHttpTimeouts saved_;
};

TEST_F(WebUpdateTest, ATricklingServerFailsTheScriptAndThePackageInWords) {
  const ShortLowSpeedWindow shortWindow;
  WebUpdate update = Make();
  std::string path;
  // A byte every 0.4 s: far below 1 KiB/s.
  EXPECT_FALSE(update.DownloadInfoFile(TestServer::url("/trickle"), path));
  EXPECT_FALSE(FileExists(path));
  std::vector<TComponentRecord> components{Package("trickle", 100000, "")};
  view.checked = {"trickle component"};
  EXPECT_FALSE(update.DownloadPackages(base, components));
  EXPECT_FALSE(FileExists(packages / "trickle.dat"));
  EXPECT_EQ(run.ExitCode, 1);
  ASSERT_EQ(view.reports.size(), 2u);
  for (const std::string& report : view.reports) {
    EXPECT_NE(report.find("A kiszolg\xC3\xA1l\xC3\xB3 t\xC3\xBAl lassan k\xC3\xBCldi az adatokat"), std::string::npos)
        << report;
  }
}

TEST_F(WebUpdateTest, AServerBreakingItsWordFailsThePackageInItsWordsAndLeavesNoFile) {
  const struct {
    const char* pack;
    std::int64_t size;
    std::string words;
  } cases[] = {
      // The HEAD says 203 bytes, the body comes chunked and goes on.
      {"oversize", 203, net::MoreThanExpectedText(203)},
      // "No content", though a length was announced.
      {"nocontent", 100, net::NoContentText(204)},
      // The connection ended before the announced length.
      {"truncated", 200000, net::ShortBodyText(50000, 200000)},
  };
  for (const auto& c : cases) {
    view.reports.clear();
    WebUpdate update = Make();
    std::vector<TComponentRecord> components{Package(c.pack, c.size, "")};
    view.checked = {std::string(c.pack) + " component"};
    if (std::string(c.pack) == "oversize") {
      EXPECT_TRUE(update.CheckPackagesOnServer(base, components));
    }
    EXPECT_FALSE(update.DownloadPackages(base, components)) << c.pack;
    ASSERT_EQ(view.reports.size(), 1u) << c.pack;
    EXPECT_NE(view.reports[0].find(c.words), std::string::npos) << view.reports[0];
    EXPECT_FALSE(FileExists(temp / (std::string(c.pack) + ".dat"))) << c.pack;
    EXPECT_FALSE(FileExists(packages / (std::string(c.pack) + ".dat"))) << c.pack;
  }
}

TEST_F(WebUpdateTest, AScriptAnnouncedLargerThanAnyScriptIsNotFetched) {
  WebUpdate update = Make();
  std::string path;
  EXPECT_FALSE(update.DownloadInfoFile(TestServer::url("/bigdoc/"), path));
  EXPECT_FALSE(FileExists(path));
  ASSERT_EQ(view.reports.size(), 1u);
  EXPECT_NE(view.reports[0].find(net::AnnouncedTooMuchText(20000000, net::kDocumentCeiling)), std::string::npos)
      << view.reports[0];
}

TEST_F(WebUpdateTest, CancelDuringASilentPackageDownloadEndsItAtOnceAsCancelled) {
  // The server sends 100 bytes and then nothing until the client goes; the
  // user cancels once they have arrived.
  struct CancellingView : RecordingView {
    bool cancel = false;
    void SetProgressPosition(std::int64_t position) override {
      RecordingView::SetProgressPosition(position);
      if (position >= 100) cancel = true;
    }
  } cancelling;
  cancelling.checked = {"silent component"};
  RunState interactive;
  WizardSetup setup;
  setup.packageFolder = packages.Path();
  setup.downloadErrorText = "Letöltési hiba";
  WebUpdate update(MakeWebUpdateSettings(setup, "Fájlok letöltése", {}), cancelling, interactive);
  update.Http().OnCancelCheck([&cancelling] { return cancelling.cancel; });
  std::vector<TComponentRecord> components{Package("silent", 100000, "")};
  // The report below says cancelled: waiting out the silent server would
  // have ended in a time-out instead.
  EXPECT_FALSE(update.DownloadPackages(base, components));
  EXPECT_TRUE(cancelling.cancel);
  EXPECT_FALSE(FileExists(packages / "silent.dat"));
  // The user who cancelled gets no error dialog; the report says cancelled.
  EXPECT_TRUE(cancelling.dialogs.empty());
  ASSERT_EQ(cancelling.reports.size(), 1u);
  EXPECT_NE(cancelling.reports[0].find(net::kTransferCancelledText), std::string::npos) << cancelling.reports[0];
}

TEST_F(WebUpdateTest, TransfersAfterACancelledOneGetTheirOwnAnswersWhileItsReaderStillWaits) {
  // The server sends 1,000,000 bytes and then nothing for minutes: the
  // transfer cancelled half-way leaves its reader in a read that waits for
  // the server, holding its request. The transfers after it neither wait
  // for it nor meet it.
  EngineHttp http;
  bool cancel = false;
  std::int64_t received = 0;
  http.OnCancelCheck([&cancel] { return cancel; });
  EXPECT_THROW(http.Get(base + "/silentlate.dat",
                        [&](const char*, std::size_t size) {
                          received += static_cast<std::int64_t>(size);
                          if (received >= 500000) cancel = true;
                        }),
               EngineHttpCancelled);
  EXPECT_LE(received, 1000000);
  cancel = false;
  const std::string expected = GeneratedBody(6000000);
  for (int round = 0; round < 5; ++round) {
    std::string body;
    const EngineHttpResponse got =
        http.Get(base + "/morvel.dat", [&body](const char* data, std::size_t size) { body.append(data, size); });
    EXPECT_EQ(got.Status, 200) << round;
    EXPECT_TRUE(body == expected) << round << ": " << body.size() << " bytes";
    EXPECT_EQ(http.Head(base + "/data1.dat").ContentLength, 15) << round;
  }
}

TEST_F(WebUpdateTest, ServerThatNeverAnswersEndsWithATimeOutWhileTheWindowIsServed) {
  const ShortTimeouts shortTimeouts(300);
  // The window's messages: a timer of the test thread that counts its ticks.
  int ticks = 0;
  forms::Timer tick{"tick", 10};
  tick.OnTimer = [&ticks] { ++ticks; };
  tick.SetEnabled(true);
  struct PumpingView : RecordingView {
    void Pump() override { forms::Application::Instance().ProcessMessages(); }
  };
  // No answer at all, and an answer whose body stops coming.
  for (const char* pack : {"stall", "stallbody"}) {
    PumpingView pumping;
    pumping.checked = {std::string(pack) + " component"};
    RunState unattended;
    unattended.SilentMode = true;
    WizardSetup setup;
    setup.packageFolder = packages.Path();
    setup.downloadErrorText = "Letöltési hiba";
    WebUpdate update(MakeWebUpdateSettings(setup, "Fájlok letöltése", {}), pumping, unattended);
    std::vector<TComponentRecord> components{Package(pack, 20000, "")};
    ticks = 0;
    // The server would hold it for 5 s a piece: the report below says the
    // wait was ended by the time-out, not by the server.
    EXPECT_FALSE(update.DownloadPackages(base, components)) << pack;
    EXPECT_GE(ticks, 5) << pack;                       // messages were handled while it waited
    EXPECT_EQ(unattended.ExitCode, 1) << pack;
    ASSERT_EQ(pumping.reports.size(), 1u) << pack;
    // The reason in words, as both programs say it.
    EXPECT_NE(pumping.reports[0].find("( time out )"), std::string::npos) << pumping.reports[0];
    EXPECT_FALSE(FileExists(packages / (std::string(pack) + ".dat"))) << pack;
  }
}

TEST_F(WebUpdateTest, NetworkFailuresReachTheReportInWords) {
  WebUpdate update = Make();
  // Nobody listens: the system's words for it, never a bare number.
  std::vector<TComponentRecord> refused{Package("data1", 16, "")};
  view.checked = {"data1 component"};
  EXPECT_FALSE(update.CheckPackagesOnServer("http://127.0.0.1:1/webupdate2/2025", refused));
  ASSERT_EQ(view.reports.size(), 1u);
  const std::string& report = view.reports[0];
  EXPECT_EQ(report.find("error 1"), std::string::npos) << report;
  const std::size_t code = report.find("(12029) ");
  ASSERT_NE(code, std::string::npos) << report;
  EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(report[code + 8]))) << report;
}

TEST_F(WebUpdateTest, SpeedIsTheAverageOfTheWholeDownload) {
  std::uint32_t now = 5000;
  WebUpdateSettings settings;
  settings.TempDir = temp.Path() + "\\";
  settings.PackageFolder = packages.Path();
  settings.TickCount = [&] { return now; };
  WebUpdate update(settings, view, run);
  const std::string body = GeneratedBody(20000);
  std::vector<TComponentRecord> components{Package("slow", 20000, Md5Text(body))};
  view.checked = {"slow component"};
  ASSERT_TRUE(update.DownloadPackages(base, components));
  now += 2000;
  update.TimerTick();
  ASSERT_FALSE(view.speeds.empty());
  EXPECT_EQ(view.speeds.back(), "9.77 KB/s");
}

TEST_F(WebUpdateTest, RequestsGoThroughTheProxyWithItsUser) {
  WebUpdateSettings settings;
  settings.TempDir = temp.Path() + "\\";
  settings.PackageFolder = packages.Path();
  settings.Proxy.server = "127.0.0.1";
  settings.Proxy.port = TestServer::proxyPort();
  settings.Proxy.userName = testkit::kProxyUser;
  settings.Proxy.password = testkit::kProxyPassword;
  // The site is named "localhost": Wine's client writes the request for a
  // proxy in absolute form only when the two host names differ.
  const std::string site = "http://localhost:" + std::to_string(TestServer::sitePort()) + "/webupdate2/2025";
  WebUpdate update(settings, view, run);
  std::string path;
  ASSERT_TRUE(update.DownloadInfoFile(site, path)) << (view.reports.empty() ? "" : view.reports[0]);
  EXPECT_EQ(ReadFile(path), ReadFile(SiteFile("webupdate2\\2025\\download.inf")));

  const auto proxied = TestServer::requests("proxy");
  ASSERT_FALSE(proxied.empty());
  EXPECT_EQ(proxied.back()["path"], site + "/download.inf");
  EXPECT_NE(TestServer::header(proxied.back(), "Proxy-Authorization"), "");

  settings.Proxy.password = "wrong";
  WebUpdate refused(settings, view, run);
  EXPECT_FALSE(refused.DownloadInfoFile(site, path));
  EXPECT_EQ(run.ExitCode, 1);
}

TEST_F(WebUpdateTest, OlderEngineThanTheScriptAsksIsReportedOutsideUnattendedRuns) {
  const std::string script = temp / "download.inf";
  WriteFileBytes(script, "[Configuration]\r\nRqInstallerVersion=3.0.1.10\r\n");
  RunState interactive;
  std::string shown;
  const auto box = [&](const std::string& text) { shown = text; };
  EXPECT_TRUE(CheckRequiredInstallerVersion(script, "3.0.1.9", box, interactive));
  EXPECT_EQ(shown, kInstallerUpdateRequiredText);
  shown.clear();
  EXPECT_TRUE(CheckRequiredInstallerVersion(script, "3.0.1.9", box, run));
  EXPECT_TRUE(shown.empty());  // unattended: no box, the update is still required
  // Part by part as numbers: 3.0.1.10 is not older than itself, 3.0.1.299 is newer.
  EXPECT_FALSE(CheckRequiredInstallerVersion(script, "3.0.1.10", box, interactive));
  EXPECT_FALSE(CheckRequiredInstallerVersion(script, "3.0.1.299", box, interactive));
  EXPECT_TRUE(shown.empty());
  // Without the key any engine is new enough.
  WriteFileBytes(script, "[Configuration]\r\n");
  EXPECT_FALSE(CheckRequiredInstallerVersion(script, "0.0.0.0", box, interactive));
  // The test program has no version resource.
  EXPECT_EQ(OwnInstallerVersion(), "0.0.0.0");
}

}  // namespace
}  // namespace kv::installer
