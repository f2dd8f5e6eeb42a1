// The worker thread that runs one request, under Wine.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "httpfuncs2.h"
#include "TestServer.h"
#include "WaitUntil.h"

namespace kv::kvlib {
namespace {

using testkit::marker;
using testkit::TestServer;

// Every test builds its worker the same way. The tests rely only on this: one started object runs
// one request and then reports Finished.
std::unique_ptr<TnHttpInThread> newThread() {
  return std::make_unique<TnHttpInThread>(false, true, "", "", "", 0);
}

class HttpThreadTest : public testkit::ServerTest {};

// The before-callback receives an empty URL and must fill it in. Both callbacks must run on the
// same thread, and that thread is not the test's own. The marker in the query lets the server
// count exactly one request.
TEST_F(HttpThreadTest, AGetRunsItsCallbacksOnTheWorkerThread) {
  const std::string m = marker("thread-get");
  auto thread = newThread();
  DWORD beforeThread = 0, afterThread = 0;
  std::string received = "unset";
  thread->setOnBeforeGet([&](TnHttpCommunication&, std::string& url) {
    beforeThread = GetCurrentThreadId();
    EXPECT_EQ(url, "");
    url = TestServer::url("/webupdate2/2025/data1.dat?" + m);
  });
  thread->setOnAfterHttpGet([&](TnHttpCommunication&, const std::string& res) {
    afterThread = GetCurrentThreadId();
    received = res;
  });
  // Finished is false before Start and true after WaitFor. On a normal run FatalException stays
  // empty.
  EXPECT_FALSE(thread->Finished());
  thread->Start();
  thread->WaitFor();
  ASSERT_TRUE(thread->Finished());
  EXPECT_EQ(thread->FatalException(), "");
  EXPECT_EQ(received, "data1 of 2025\r\n");
  EXPECT_NE(beforeThread, GetCurrentThreadId());
  EXPECT_EQ(afterThread, beforeThread);
  EXPECT_EQ(thread->http->lasterror, "");
  ASSERT_TRUE(thread->http->lastresponse());
  EXPECT_EQ(thread->http->lastresponse()->StatusCode(), 200);
  EXPECT_EQ(TestServer::requestsWith(m).size(), 1u);
}

// Destroying an object that was never started must run no callback. The atomic counter is read
// after the scope closes, so anything the destructor might trigger is counted too.
TEST_F(HttpThreadTest, AnObjectFreedWithoutStartingMakesNoRequest) {
  std::atomic<int> calls{0};
  {
    auto thread = newThread();
    thread->setOnBeforeGet([&](TnHttpCommunication&, std::string& url) {
      ++calls;
      url = TestServer::url("/webupdate2/2025/data1.dat");
    });
    thread->setOnAfterHttpGet([&](TnHttpCommunication&, const std::string&) { ++calls; });
    thread->WaitFor();  // returns at once
    EXPECT_FALSE(thread->Finished());
  }
  EXPECT_EQ(calls.load(), 0);
}

TEST_F(HttpThreadTest, AVerbWithoutBodyCallbacksEndsTheThreadWithoutARequest) {
  // HEAD and OPTIONS have no callback pair in the worker. The run stops before any callback with
  // exactly the fatal text below, and no response is recorded.
  for (Tnhttpmethod verb : {nhM_head, nhM_Options}) {
    auto thread = newThread();
    std::atomic<int> calls{0};
    thread->setHttpMethod(verb);
    thread->setOnBeforeGet([&](TnHttpCommunication&, std::string&) { ++calls; });
    thread->setOnAfterHttpGet([&](TnHttpCommunication&, const std::string&) { ++calls; });
    thread->setOnBeforePost([&](TnHttpCommunication&, TMultipartFormData*&, std::string&) { ++calls; });
    thread->setOnAfterPost([&](TnHttpCommunication&, const std::string&) { ++calls; });
    thread->Start();
    thread->WaitFor();
    EXPECT_TRUE(thread->Finished());
    EXPECT_EQ(thread->FatalException(), "TnHttpInThread.Execute > ismeretlen httpMethod");
    EXPECT_EQ(calls.load(), 0);
    EXPECT_FALSE(thread->http->lastresponse());
  }
}

// Nothing is expected to listen on loopback port 1. The after-callback still runs with an empty
// text, and the failure shows only in http->lasterror, with no response kept.
TEST_F(HttpThreadTest, AnUnreachableServerStillCallsTheAfterCallbackWithAnEmptyText) {
  auto thread = newThread();
  bool called = false;
  std::string received = "unset";
  thread->setOnBeforeGet([](TnHttpCommunication&, std::string& url) { url = "http://127.0.0.1:1/installers.json"; });
  thread->setOnAfterHttpGet([&](TnHttpCommunication&, const std::string& res) {
    called = true;
    received = res;
  });
  thread->Start();
  thread->WaitFor();
  EXPECT_TRUE(called);
  EXPECT_EQ(received, "");
  EXPECT_NE(thread->http->lasterror, "");
  EXPECT_FALSE(thread->http->lastresponse());
}

// The form lives on the test's stack. The before-post callback receives a null pointer and points
// it at the form. The worker's http keeps that same address, and after the worker is destroyed the
// form is still usable.
TEST_F(HttpThreadTest, APostSendsTheCallersFormAndLeavesItToTheCaller) {
  const std::string m = marker("thread-post");
  TMultipartFormData form;
  form.AddField("ev", "2025");
  std::string received;
  {
    auto thread = newThread();
    thread->setHttpMethod(nhM_post);
    thread->setOnBeforePost([&](TnHttpCommunication&, TMultipartFormData*& postdatas, std::string& url) {
      EXPECT_EQ(postdatas, nullptr);
      postdatas = &form;
      url = TestServer::url("/echo?" + m);
    });
    thread->setOnAfterPost([&](TnHttpCommunication&, const std::string& res) { received = res; });
    thread->Start();
    thread->WaitFor();
    EXPECT_EQ(thread->http->postDatas, &form);
  }
  // The echo path returns the posted body, so the reply must equal the form's own stream.
  EXPECT_EQ(received, form.Stream());
  // Still the caller's, whole.
  EXPECT_NE(form.Stream().find("2025"), std::string::npos);
  const auto seen = TestServer::requestsWith(m);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]["method"], "POST");
}

// Progress callbacks set on http fire on the test's thread, the one that built the object, and not
// on the worker. 20000 is the full size the server gives slow.dat.
TEST_F(HttpThreadTest, ProgressRunsOnTheThreadThatCreatedTheObject) {
  auto thread = newThread();
  std::vector<DWORD> progressThreads;
  std::int64_t lastRead = 0;
  thread->http->setOnWork([&](TNetHTTPClient*, std::int64_t, std::int64_t read, bool&) {
    progressThreads.push_back(GetCurrentThreadId());
    lastRead = read;
  });
  thread->setOnBeforeGet(
      [](TnHttpCommunication&, std::string& url) { url = TestServer::url("/webupdate2/2025/slow.dat"); });
  thread->setOnAfterHttpGet([](TnHttpCommunication&, const std::string&) {});
  thread->Start();
  thread->WaitFor();
  ASSERT_FALSE(progressThreads.empty());
  for (DWORD id : progressThreads) EXPECT_EQ(id, GetCurrentThreadId());
  EXPECT_EQ(lastRead, 20000);
}

TEST_F(HttpThreadTest, ACallbackThatIsNotSetIsSkipped) {
  // Without an after-callback the request is made and its outcome stays in http.
  const std::string m = marker("thread-no-after");
  auto thread = newThread();
  thread->setOnBeforeGet(
      [&](TnHttpCommunication&, std::string& url) { url = TestServer::url("/webupdate2/2025/data1.dat?" + m); });
  thread->Start();
  thread->WaitFor();
  ASSERT_TRUE(thread->Finished());
  EXPECT_EQ(thread->FatalException(), "");
  ASSERT_TRUE(thread->http->lastresponse());
  EXPECT_EQ(thread->http->lastresponse()->StatusCode(), 200);
  EXPECT_EQ(TestServer::requestsWith(m).size(), 1u);

  // Without a before-callback the URL stays empty: the request fails in http,
  // the after-callback still runs.
  auto bare = newThread();
  bool after = false;
  bare->setOnAfterHttpGet([&](TnHttpCommunication&, const std::string&) { after = true; });
  bare->Start();
  bare->WaitFor();
  EXPECT_EQ(bare->FatalException(), "");
  EXPECT_TRUE(after);
  EXPECT_NE(bare->http->lasterror, "");

  // The same for a POST without any callback.
  auto post = newThread();
  post->setHttpMethod(nhM_post);
  post->Start();
  post->WaitFor();
  // With no before-post callback there is no form, URL or body. The run still ends without a fatal
  // exception.
  EXPECT_TRUE(post->Finished());
  EXPECT_EQ(post->FatalException(), "");
}

TEST_F(HttpThreadTest, ATransferNeverWaitsForTheWindowThreadAndItsLastStepComesWithTheWait) {
  auto thread = newThread();
  std::vector<std::int64_t> reads;
  thread->http->setOnWork([&](TNetHTTPClient*, std::int64_t total, std::int64_t read, bool&) {
    EXPECT_EQ(total, 20000);
    reads.push_back(read);
  });
  thread->setOnBeforeGet(
      [](TnHttpCommunication&, std::string& url) { url = TestServer::url("/webupdate2/2025/slow.dat"); });
  thread->setOnAfterHttpGet([](TnHttpCommunication&, const std::string&) {});
  thread->Start();
  // This thread handles no message while the data comes: the transfer goes
  // on all the same.
  ASSERT_TRUE(testkit::WaitUntil([&] { return thread->Finished(); }));
  // The test only polls Finished and dispatches no messages, so no progress step has arrived yet,
  // even though the transfer is over.
  EXPECT_TRUE(reads.empty());
  // WaitFor delivers the queued steps. Only one is expected, carrying the full 20000.
  thread->WaitFor();
  EXPECT_EQ(reads, (std::vector<std::int64_t>{20000}));
  EXPECT_EQ(thread->http->lasterror, "");
}

TEST_F(HttpThreadTest, AStepLeftForAFreedObjectIsDroppedAndTheOtherObjectsStepsStillArrive) {
  std::vector<std::int64_t> firstReads, secondReads;
  auto first = newThread();
  auto second = newThread();
  first->http->setOnWork([&](TNetHTTPClient*, std::int64_t, std::int64_t read, bool&) { firstReads.push_back(read); });
  second->http->setOnWork([&](TNetHTTPClient*, std::int64_t, std::int64_t read, bool&) { secondReads.push_back(read); });
  for (TnHttpInThread* thread : {first.get(), second.get()}) {
    thread->setOnBeforeGet(
        [](TnHttpCommunication&, std::string& url) { url = TestServer::url("/webupdate2/2025/slow.dat"); });
    thread->setOnAfterHttpGet([](TnHttpCommunication&, const std::string&) {});
    thread->Start();
  }
  // Both transfers end while this thread handles no message: each left its
  // last step queued here.
  ASSERT_TRUE(testkit::WaitUntil([&] { return first->Finished() && second->Finished(); }));
  // Each worker left its final step queued on this thread. Freeing the first before dispatching
  // must drop its step.
  first.reset();
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_TRUE(firstReads.empty());
  EXPECT_EQ(secondReads, (std::vector<std::int64_t>{20000}));
  second->WaitFor();
  EXPECT_EQ(secondReads, (std::vector<std::int64_t>{20000}));  // nothing left to hand over
}

// An exception thrown in the before-callback ends the run, and its what() text becomes
// FatalException. The after-callback must not run, and the FAIL() inside it enforces that.
TEST_F(HttpThreadTest, AnErrorInACallbackEndsTheThreadAndIsKept) {
  auto thread = newThread();
  thread->setOnBeforeGet([](TnHttpCommunication&, std::string&) { throw std::runtime_error("hiba a visszahívásban"); });
  thread->setOnAfterHttpGet([](TnHttpCommunication&, const std::string&) { FAIL() << "no request was made"; });
  thread->Start();
  thread->WaitFor();
  EXPECT_TRUE(thread->Finished());
  EXPECT_EQ(thread->FatalException(), "hiba a visszahívásban");
}

}  // namespace
}  // namespace kv::kvlib
