// The web-update requests against the local web-update server under Wine.
#include "webupdate2ApiObjects.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "KvBaseTestSupport.h"
#include "SystemErrors.h"
#include "TransferRules.h"
#include "httpfuncs2ExpectedTexts.h"
#include "TestServer.h"

namespace kv::kvlib {
namespace {

using testkit::TestServer;

const std::string kNoAnswer = "\r\ngetInstallers.onAfterHttpGet >> nem érkezett válasz a szervertől.";
const std::string kStatusLine = "\r\ngetInstallers.onAfterHttpGet >> A szerver hibajelzést küldött. A HTTP hiba kódja: ";
using testing::k10060;

class WebUpdateTest : public testkit::ServerTest {
 protected:
  void SetUp() override {
    testkit::ServerTest::SetUp();
    settings.clear();
  }

  // Runs one list request against `host` (the local server, optionally with a
  // path prefix that selects a route) and waits for it.
  std::unique_ptr<TwebUpdate2Api_getInstallers> fetchList(const std::string& host, int responseTimeoutMs = 60000) {
    auto request = std::make_unique<TwebUpdate2Api_getInstallers>(settings, &lock, kInstallersListTimeoutMs);
    request->setServerHost(host);
    request->setTesztSzerver(settings.isTest);
    request->http->setResponseTimeout(responseTimeoutMs);
    request->http->setLowSpeedLimit(lowSpeed);
    request->Start();
    request->WaitFor();
    EXPECT_EQ(request->FatalException(), "");
    return request;
  }

  std::unique_ptr<TwebUpdate2Api_downloadFile> download(const std::string& url, const std::string& fn,
                                                        TReceiveDataEvent onWork = nullptr) {
    auto request = std::make_unique<TwebUpdate2Api_downloadFile>(settings, &lock, onWork, kYearFileTimeoutMs);
    request->setUrl(url);
    request->setDestFn(fn);
    request->http->setLowSpeedLimit(lowSpeed);
    request->Start();
    // As the bootstrapper waits: its window thread handles its messages, and
    // the progress steps with them, until the transfer has ended.
    while (!request->Finished()) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    request->WaitFor();
    EXPECT_EQ(request->FatalException(), "");
    return request;
  }

  THttpCommonSettings settings;
  // The shipped floor unless a test shortens its window.
  net::LowSpeedLimit lowSpeed;
  std::mutex lock;
  kvlib::testing::ScratchFolder folder;
};

TEST_F(WebUpdateTest, TheInstallerListArrivesWhole) {
  const size_t before = TestServer::requests().size();
  auto request = fetchList(TestServer::siteHost());
  EXPECT_TRUE(request->Success());
  EXPECT_EQ(request->ErrorMessage(), "");
  EXPECT_EQ(request->getUrl(), "http://" + TestServer::siteHost() + "/projectSetup/api/installers.json");
  const auto json = nlohmann::json::parse(request->ResponseResultText());
  EXPECT_EQ(json["installerUrl"], "kelvoraInstaller.zip");
  ASSERT_EQ(json["installers"].size(), 2u);
  EXPECT_EQ(json["installers"][1]["year"], 2025);
  EXPECT_EQ(json["installers"][1]["files"], "data1.dat; morvel.dat");
  EXPECT_EQ(json["megjegyzés"], "árvíztűrő tükörfúrógép");
  EXPECT_EQ(request->ResultStrings(), textToLines(request->ResponseResultText()));

  const auto all = TestServer::requests();
  ASSERT_EQ(all.size(), before + 1);
  EXPECT_EQ(all.back()["path"], "/projectSetup/api/installers.json");
  EXPECT_EQ(TestServer::header(all.back(), "Content-Type"), "application/json");
  EXPECT_EQ(TestServer::header(all.back(), "Accept"), "application/json");
  EXPECT_NE(request->getApiStatusText("kész").find("  - Sikeres -  kész"), std::string::npos);
}

TEST_F(WebUpdateTest, TheTestServerListComesFromApiTest) {
  settings.isTest = true;
  auto request = fetchList(TestServer::siteHost());
  EXPECT_TRUE(request->Success());
  EXPECT_EQ(nlohmann::json::parse(request->ResponseResultText())["installers"][0]["year"], 2026);
}

TEST_F(WebUpdateTest, OnlyStatus200IsSuccessAndOtherStatusesAreDescribed) {
  const std::string body503(800, 'x');
  const struct {
    const char* prefix;
    std::string errorMessage;
  } cases[] = {
      {"/err404", kStatusLine + "404\r\n\r\nA szervertől érkezett adatok: \r\n<html><body><h1>404 Not Found</h1></body></html>"},
      {"/err500", kStatusLine + "500\r\n\r\nA szervertől érkezett adatok: \r\nInternal Server Error"},
  };
  for (const auto& c : cases) {
    auto request = fetchList(TestServer::siteHost() + c.prefix);
    EXPECT_FALSE(request->Success()) << c.prefix;
    EXPECT_EQ(request->ErrorMessage(), c.errorMessage);
    EXPECT_EQ(request->ResponseResultText(), "");
    EXPECT_EQ(request->http->lasterror, "");
    EXPECT_NE(request->getApiStatusText("").find("  - Hiba -  getInstallers.onAfterHttpGet"), std::string::npos);
  }

  auto long503 = fetchList(TestServer::siteHost() + "/err503");
  EXPECT_FALSE(long503->Success());
  std::string shown;
  for (int i = 0; i < 500; ++i) shown += "0123456789"[i % 10];
  EXPECT_EQ(long503->ErrorMessage(),
            kStatusLine + "503\r\n\r\nA szervertől érkezett adatok első 500 karaktere:\r\n" + shown);

  auto empty = fetchList(TestServer::siteHost() + "/empty200");
  EXPECT_TRUE(empty->Success());
  EXPECT_EQ(empty->ResponseResultText(), "");
  EXPECT_EQ(empty->ErrorMessage(), "");
}

TEST_F(WebUpdateTest, NoAnswerIsOneProblemLineAndTheReasonStaysWithTheConnection) {
  auto unreachable = fetchList("127.0.0.1:1");
  EXPECT_FALSE(unreachable->Success());
  EXPECT_EQ(unreachable->ErrorMessage(), kNoAnswer);
  EXPECT_NE(unreachable->http->lasterror, "");

  // The time-out is shortened here; the server answers after seconds.
  auto slow = fetchList(TestServer::siteHost() + "/slow", 300);
  EXPECT_FALSE(slow->Success());
  EXPECT_EQ(slow->ErrorMessage(), kNoAnswer);
  EXPECT_EQ(slow->http->lasterror, k10060);
}

TEST_F(WebUpdateTest, AProxyWithBasicAuthenticationIsUsedWithTheStoredUser) {
  settings.proxyServerEnable = true;
  settings.proxyServerAddress = "127.0.0.1";
  settings.proxyPort = TestServer::proxyPort();
  const size_t before = TestServer::requests("proxy").size();
  // The site is named "localhost" here: Wine's client writes the request for a
  // proxy in absolute form only when the two host names differ.
  const std::string site = "localhost:" + std::to_string(TestServer::sitePort());

  // The proxy's refusal is named as the proxy's, not as the server's error.
  const std::string refusedList = "\r\n" + proxyRefusedText("getInstallers.onAfterHttpGet");
  auto anonymous = fetchList(site);
  EXPECT_FALSE(anonymous->Success());
  EXPECT_EQ(anonymous->ErrorMessage(), refusedList);

  settings.proxyUserName = testkit::kProxyUser;
  settings.proxyPassword = "rossz";
  auto wrong = fetchList(site);
  EXPECT_FALSE(wrong->Success());
  EXPECT_EQ(wrong->ErrorMessage(), refusedList);
  const std::string fn = folder / "a.dat";
  auto refusedFile = download("http://" + site + "/webupdate2/2025/morvel.dat", fn);
  EXPECT_FALSE(refusedFile->Success());
  EXPECT_EQ(refusedFile->ErrorMessage(), "\r\n" + proxyRefusedText("TwebUpdate2Api_downloadFile.onAfterHttpGet"));
  refusedFile.reset();
  EXPECT_FALSE(kvlib::FileExists(fn));

  settings.proxyPassword = testkit::kProxyPassword;
  // The address as users write it, with or without a scheme and a slash.
  for (const char* address : {"127.0.0.1", "http://127.0.0.1", "HTTP://127.0.0.1/"}) {
    settings.proxyServerAddress = address;
    auto right = fetchList(site);
    EXPECT_TRUE(right->Success()) << address << ": " << right->ErrorMessage() << right->http->lasterror;
    if (right->Success()) {
      EXPECT_EQ(nlohmann::json::parse(right->ResponseResultText())["installerUrl"], "kelvoraInstaller.zip");
    }
  }

  const auto proxied = TestServer::requests("proxy");
  ASSERT_GT(proxied.size(), before);
  EXPECT_EQ(proxied.back()["path"], "http://" + site + "/projectSetup/api/installers.json");
  EXPECT_NE(TestServer::header(proxied.back(), "Proxy-Authorization"), "");
}

TEST_F(WebUpdateTest, ATimeOutBeyondTheIntegerRangeIsRefused) {
  EXPECT_THROW(TwebUpdate2Api_getInstallers(settings, &lock, 2147483648LL), std::out_of_range);
  TwebUpdate2Api_getInstallers fits(settings, &lock, 2147483647LL);
  EXPECT_EQ(fits.http->timeout(), 2147483647);
  EXPECT_EQ(fits.http->responseTimeout(), 60000);
  EXPECT_EQ(fits.CriticalSection(), &lock);
  EXPECT_EQ(TwebUpdate2Api_getInstallers::getJsonFileName(), "installers.json");
}

TEST_F(WebUpdateTest, ADownloadStreamsToTheFileWithProgressOnTheOwnersThread) {
  const std::string fn = folder / "morvel.dat";
  std::vector<std::int64_t> counts;
  std::int64_t announced = 0;
  const DWORD owner = GetCurrentThreadId();
  bool otherThread = false;
  std::int64_t mostBehind = 0;
  auto request = download(TestServer::url("/webupdate2/2025/morvel.dat"), fn,
                          [&](TNetHTTPClient*, std::int64_t total, std::int64_t read, bool&) {
                            otherThread |= GetCurrentThreadId() != owner;
                            announced = total;
                            counts.push_back(read);
                            // The data is on disk while it arrives, not gathered in memory.
                            WIN32_FILE_ATTRIBUTE_DATA data{};
                            if (GetFileAttributesExW(win::Widen(fn).c_str(), GetFileExInfoStandard, &data)) {
                              mostBehind = std::max<std::int64_t>(mostBehind, read - std::int64_t(data.nFileSizeLow));
                            }
                          });
  EXPECT_TRUE(request->Success()) << request->ErrorMessage() << request->http->lasterror;
  EXPECT_EQ(request->ErrorMessage(), "");
  EXPECT_FALSE(otherThread);
  EXPECT_EQ(announced, 6000000);
  // Steps that come while the window thread is busy are folded into one.
  ASSERT_GE(counts.size(), 2u);
  EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
  EXPECT_EQ(counts.back(), 6000000);
  EXPECT_LE(mostBehind, 128 * 1024);
  EXPECT_EQ(request->http->lastresponse()->ContentBytes(), "");

  // Open and unshared until the object is freed.
  EXPECT_EQ(CreateFileW(win::Widen(fn).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  request.reset();
  const std::string bytes = kvlib::testing::readBytes(fn);
  ASSERT_EQ(bytes.size(), 6000000u);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (static_cast<unsigned char>(bytes[i]) != testkit::generatedByte(i)) {
      FAIL() << "byte " << i << " differs";
    }
  }
}

TEST_F(WebUpdateTest, AFailedDownloadLeavesNoFile) {
  const struct {
    const char* path;
    bool answered;
  } cases[] = {
      {"/webupdate2/2025/missing.dat", true},
      {"/webupdate2/2025/error500.dat", true},
      {"/webupdate2/2025/truncated.dat", false},
  };
  for (const auto& c : cases) {
    const std::string fn = folder / "letoltes.dat";
    kvlib::testing::writeBytes(fn, "an earlier file of the same name");
    auto request = download(TestServer::url(c.path), fn);
    EXPECT_FALSE(request->Success()) << c.path;
    EXPECT_EQ(request->ErrorMessage(), "") << c.path;
    EXPECT_EQ(static_cast<bool>(request->http->lastresponse()), c.answered) << c.path;
    EXPECT_EQ(request->http->lasterror.empty(), c.answered) << c.path << request->http->lasterror;
    EXPECT_FALSE(FileExists(fn)) << c.path;
    request.reset();
    EXPECT_FALSE(FileExists(fn)) << c.path;
  }
}

TEST_F(WebUpdateTest, AStoppedDownloadLeavesNoFile) {
  const std::string fn = folder / "slow.dat";
  auto request = download(TestServer::url("/webupdate2/2025/slow.dat"), fn,
                          [](TNetHTTPClient*, std::int64_t, std::int64_t read, bool& abort) { abort = read >= 4000; });
  EXPECT_FALSE(request->Success());
  EXPECT_NE(request->http->lasterror.find("was stopped"), std::string::npos) << request->http->lasterror;
  EXPECT_FALSE(FileExists(fn));
}

TEST_F(WebUpdateTest, ATricklingServerEndsTheListAndADownloadInWords) {
  // A byte every 0.4 s against a floor of 1 KiB/s, over a window shortened
  // to 1.5 s instead of the shipped 60 s.
  lowSpeed = {1024, 1500};
  auto list = fetchList(TestServer::siteHost() + "/trickle");
  EXPECT_FALSE(list->Success());
  EXPECT_EQ(list->ErrorMessage(), kNoAnswer);
  EXPECT_NE(list->http->lasterror.find("A kiszolg\xC3\xA1l\xC3\xB3 t\xC3\xBAl lassan k\xC3\xBCldi az adatokat"),
            std::string::npos)
      << list->http->lasterror;

  const std::string fn = folder / "trickle.dat";
  auto file = download(TestServer::url("/webupdate2/2025/trickle.dat"), fn);
  EXPECT_FALSE(file->Success());
  EXPECT_NE(file->http->lasterror.find(net::TooSlowText(0, lowSpeed).substr(0, 40)), std::string::npos)
      << file->http->lasterror;
  EXPECT_FALSE(FileExists(fn));
}

TEST_F(WebUpdateTest, AListLongerThanAnyListEndsInTheServersWords) {
  // 17 MB sent chunked, with no length announced: the transfer stops one
  // byte past the ceiling instead of holding it all in memory.
  auto list = fetchList(TestServer::siteHost() + "/bigjson");
  EXPECT_FALSE(list->Success());
  EXPECT_NE(list->http->lasterror.find(net::MoreThanExpectedText(net::kDocumentCeiling)), std::string::npos)
      << list->http->lasterror;
  EXPECT_EQ(list->http->lasterror.find("hálózata"), std::string::npos) << list->http->lasterror;
}

TEST_F(WebUpdateTest, ACancelDuringASilentDownloadEndsItAtOnce) {
  // The server sends 100 bytes and then nothing until the client goes. Once
  // they have arrived, the owner's thread cancels, as the window's cancel
  // picture does.
  const std::string fn = folder / "silent.dat";
  std::int64_t seen = 0;
  auto request = download(TestServer::url("/webupdate2/2025/silent.dat"), fn,
                          [&](TNetHTTPClient* client, std::int64_t, std::int64_t read, bool&) {
                            seen = read;
                            if (read >= 100) client->CancelTransfer();
                          });
  // The error says cancelled: waiting out the silent server would have
  // ended in a time-out instead.
  EXPECT_EQ(seen, 100);
  EXPECT_FALSE(request->Success());
  EXPECT_NE(request->http->lasterror.find(net::kTransferCancelledText), std::string::npos) << request->http->lasterror;
  EXPECT_FALSE(FileExists(fn));
}

TEST_F(WebUpdateTest, AServerFallingSilentAfterAFastStartIsLeftAtOnceByACancelOrThePace) {
  // 1 MB at full speed, then nothing until the client goes: the read in
  // flight then asks for more than has arrived (the transfer was fast), and
  // its bytes may never come. Neither a cancel nor the pace waits for it.
  struct Case {
    const char* what;
    bool cancel;
    net::LowSpeedLimit limit;
    const char* words;
  } cases[] = {
      {"cancel", true, net::LowSpeedLimit{}, net::kTransferCancelledText},
      {"too slow", false, net::LowSpeedLimit{1024, 1500}, "t\xC3\xBAl lassan"},
  };
  for (const Case& c : cases) {
    lowSpeed = c.limit;
    const std::string fn = folder / "silentlate.dat";
    std::int64_t seen = 0;
    auto request = download(TestServer::url("/webupdate2/2025/silentlate.dat"), fn,
                            [&](TNetHTTPClient* client, std::int64_t, std::int64_t read, bool&) {
                              seen = read;
                              if (c.cancel && read >= 800000) client->CancelTransfer();
                            });
    // The error's words name the reason: waiting out the silent server
    // would have ended in a time-out instead.
    EXPECT_GE(seen, 800000) << c.what;
    EXPECT_LE(seen, 1000000) << c.what;
    EXPECT_FALSE(request->Success()) << c.what;
    EXPECT_NE(request->http->lasterror.find(c.words), std::string::npos) << c.what << ": " << request->http->lasterror;
    EXPECT_FALSE(FileExists(fn)) << c.what;
  }
}

TEST_F(WebUpdateTest, ADestinationThatCannotBeCreatedIsNoSuccessAndNoRequest) {
  const std::string m = testkit::marker("nofolder");
  const std::string fn = folder / "nincs\\ilyen\\mappa\\data1.dat";
  auto request = download(TestServer::url("/webupdate2/2025/data1.dat?" + m), fn);
  EXPECT_FALSE(request->Success());
  // In Hungarian, naming the file, with the system's words for the missing folder.
  EXPECT_EQ(request->ErrorMessage().rfind("\r\nTwebUpdate2Api_downloadFile.onBeforeGet >>> A f\xC3\xA1jl nem hozhat\xC3\xB3 l\xC3\xA9tre: " +
                                              fn + " (" + sys::ErrorWords(ERROR_PATH_NOT_FOUND) + ")",
                                          0),
            0u)
      << request->ErrorMessage();
  EXPECT_TRUE(TestServer::requestsWith(m).empty());
  EXPECT_FALSE(FileExists(fn));
}

TEST_F(WebUpdateTest, ARequestNeverStartedFetchesNothing) {
  const std::string m = testkit::marker("never");
  const std::string fn = folder / "never.dat";
  {
    TwebUpdate2Api_downloadFile request(settings, &lock, nullptr, kYearFileTimeoutMs);
    request.setUrl(TestServer::url("/webupdate2/2025/data1.dat?" + m));
    request.setDestFn(fn);
  }
  EXPECT_TRUE(TestServer::requestsWith(m).empty());
  EXPECT_FALSE(FileExists(fn));
}

}  // namespace
}  // namespace kv::kvlib
