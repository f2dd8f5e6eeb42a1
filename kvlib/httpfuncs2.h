// The bootstrapper's HTTP communication: `TnHttpCommunication` performs one
// request per `HttpCall` (the installer list, file downloads) and never lets an
// error escape, leaving a user-readable text in `lasterror`; `TnHttpInThread`
// runs one such call on a worker thread so that the window stays responsive.
#pragma once

// First, so that every file including this one sees the same names (the
// system header renames PostMessage).
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "DelphiFormat.h"
#include "Win32Handles.h"
#include "httpfuncs2Client.h"
#include "httpfuncs2Multipart.h"
#include "httpfuncs2Texts.h"
#include "httpfuncs2Types.h"
#include "kvBaseNoDbStringFuncs.h"

namespace kv::kvlib {

class TnHttpCommunication;

// The last response as the caller reads it.
class TResponseCustomParams {
 public:
  explicit TResponseCustomParams(const std::shared_ptr<THTTPResponse>& response) : response_(response) {}
  std::stringstream& ContentStream() { return response_->ContentStream(); }
  const TNameValueArray& Headers() const { return response_->Headers(); }
  std::string ContentType() const { return response_->ContentType(); }

 private:
  const std::shared_ptr<THTTPResponse>& response_;
};

class TnHttpCommunication {
 public:
  // Without proxy.
  TnHttpCommunication();
  // Through the proxy when `proxyServerEnable`; `iBasicAuthenticatio` is not used.
  TnHttpCommunication(bool proxyServerEnable, bool iBasicAuthenticatio, std::string_view iproxyServerAddress,
                      std::string_view iProxyUserName, std::string_view iProxyPassword, std::int32_t iProxyPort);
  ~TnHttpCommunication();
  TnHttpCommunication(const TnHttpCommunication&) = delete;
  TnHttpCommunication& operator=(const TnHttpCommunication&) = delete;

  // Setting the mode frees the current target stream; turning it on makes a
  // new empty in-memory target.
  bool MethodGetisInStreamMode() const { return FMethodGetisInStreamMode; }
  void setMethodGetisInStreamMode(bool value);

  // Connection, response and send time-outs of the client, in ms.
  int timeout() const { return fHTTP->ConnectionTimeout(); }
  void setTimeout(int ms) { fHTTP->setConnectionTimeout(ms); }
  int responseTimeout() const { return fHTTP->ResponseTimeout(); }
  void setResponseTimeout(int ms) { fHTTP->setResponseTimeout(ms); }
  int sendTimeout() const { return fHTTP->SendTimeout(); }
  void setSendTimeout(int ms) { fHTTP->setSendTimeout(ms); }

  // The encoding of a POST's response text once assigned.
  THttpTextEncoding PostResponseEncoding() const { return FPostResponseEncoding; }
  void setPostResponseEncoding(THttpTextEncoding encoding) {
    FPostResponseEncoding = encoding;
    FHasPostResponsEncoding = true;
  }

  // Empty until a request got a response; then the latest response.
  std::shared_ptr<THTTPResponse> lastresponse() const { return flastResponse; }
  TnHttpCommunication& lhttp() { return *this; }

  // The receive-data event; it runs on the thread that created this object.
  const TReceiveDataEvent& onWork() const { return fHTTP->OnReceiveData(); }
  void setOnWork(TReceiveDataEvent handler) { fHTTP->setOnReceiveData(std::move(handler)); }
  // The floor under a transfer's rate (TransferPace.h).
  void setLowSpeedLimit(net::LowSpeedLimit limit) { fHTTP->setLowSpeedLimit(limit); }
  // The most body bytes a response may bring (-1: no limit).
  void setBodyCeiling(std::int64_t bytes) { fHTTP->setBodyCeiling(bytes); }
  // From any thread: ends the running request (and any later one) as a
  // cancelled transfer.
  void cancelTransfer() { fHTTP->CancelTransfer(); }
  // On the creating thread: the receive-data step a worker left and that has
  // not run yet.
  void deliverPendingWork() { fHTTP->deliverPendingReceiveData(); }

  // Both reach the client at the next call.
  THTTPSecureProtocols SecureProtocols() const { return FSecureProtocols; }
  void setSecureProtocols(THTTPSecureProtocols protocols) { FSecureProtocols = protocols; }
  THTTPProtocolVersion protocolVersion() const { return FprotocolVersion; }
  void setProtocolVersion(THTTPProtocolVersion version) { FprotocolVersion = version; }

  // Headers of the next call only.
  TRequestCustomParams& Request() { return FRequest; }
  // Throws std::runtime_error("Error Message") before the first response.
  TResponseCustomParams& Response();

  const std::string& LogFileName() const { return fLogFileName; }
  // A name that is not blank switches the request log on.
  void setLogFileName(std::string name) { fLogFileName = std::move(name); }

  std::string GetURLAsString(std::string_view aURL, std::string& error) { return HttpCall(aURL, error, nhM_get); }
  std::string PostMessage(std::string_view aURL, std::string& error, Tnhttpmethod Method) {
    return HttpCall(aURL, error, Method);
  }
  // One request; the response body as text (empty for a GET in stream mode
  // and after a failure). Never throws: a failure leaves its translated text
  // in `error` (written only on failure) and in `lasterror`.
  std::string HttpCall(std::string_view aURL, std::string& error, Tnhttpmethod Method) noexcept;

  void SetOnlyTl13();
  std::string GetParametersAsUrlString() const { return kvlib::GetParametersAsUrlString(urlParams); }
  // The name=value lines form-encoded into a new stream the caller owns.
  static void CreateStreamFromStrings(const TStrings& ASource, THttpTextEncoding AEncoding,
                                      std::unique_ptr<std::stringstream>& ASourceStream);

  bool needLog() const { return !trimControls(fLogFileName).empty(); }
  void appendLogRequest(std::string_view url);
  void appendLogResponse(std::string_view responseStr, std::string_view curlStr);
  void appendLogError(std::string_view str);

  // The caller's multipart body (not freed here).
  TMultipartFormData* postDatas = nullptr;
  // The caller's raw body (not freed here).
  std::istream* postDataOnlyStream = nullptr;
  // Query parameters, appended to the URL unencoded.
  TStrings urlParams;
  // Target of a GET in stream mode; owned.
  std::unique_ptr<std::iostream> methodgetDataStream;
  // The caller's form fields as name=value lines (not freed here).
  const TStrings* postdataAsUrlEncodedStream = nullptr;
  std::string lasterror;
  std::string ResultProtocolContent;

 private:
  // Steps of one call after the URL is known: chooses the body, makes the
  // request, fills `result` (also before a later error).
  void perform(const std::string& url, Tnhttpmethod Method, std::string& error, std::string& result);
  // One request with its log entries; `textOf` gives the result text.
  std::string execute(Tnhttpmethod Method, const std::string& url, std::istream* body, const TNameValueArray& headers,
                      std::ostream* target, std::string_view curlBody,
                      const std::function<std::string(THTTPResponse&)>& textOf);

  std::unique_ptr<TNetHTTPClient> fHTTP;
  bool FMethodGetisInStreamMode = false;
  bool FHasPostResponsEncoding = false;
  THttpTextEncoding FPostResponseEncoding = THttpTextEncoding::Ansi;
  std::shared_ptr<THTTPResponse> flastResponse;
  THTTPSecureProtocols FSecureProtocols;
  THTTPProtocolVersion FprotocolVersion = THTTPProtocolVersion::HTTP_1_1;
  std::string fLogFileName;
  delphi::DateTime fLastrequestTs;
  TRequestCustomParams FRequest;
  TResponseCustomParams FResponse{flastResponse};
};

// Callbacks of the worker thread; they run on the worker thread.
using TNHttpGetProcNotification = std::function<void(TnHttpCommunication& nHttpCommunication, std::string& url)>;
using TNHttpGetProcForGetNotification =
    std::function<void(TnHttpCommunication& nHttpCommunication, const std::string& res)>;
using TNHttpPostProcNotification = std::function<void(TnHttpCommunication& nHttpCommunication,
                                                      TMultipartFormData*& postdatas, std::string& url)>;
using TNHttpPostProcForAfter = std::function<void(TnHttpCommunication& nHttpCommunication, const std::string& res)>;

// One request of `http` on a thread of its own. Created without running; the
// owner starts it, waits until it has finished, reads the results and frees
// it. Freeing waits for a started thread; a thread never started makes no
// request.
class TnHttpInThread {
 public:
  TnHttpInThread(bool proxyServerEnable, bool iBasicAuthenticatio, std::string_view iproxyServerAddress,
                 std::string_view iProxyUserName, std::string_view iProxyPassword, std::int32_t iProxyPort);
  virtual ~TnHttpInThread();
  TnHttpInThread(const TnHttpInThread&) = delete;
  TnHttpInThread& operator=(const TnHttpInThread&) = delete;

  // Starts the thread once; later calls do nothing. Throws std::runtime_error
  // when the system cannot make a thread.
  void Start();
  bool Started() const { return thread_.Valid(); }
  // The thread's handle, signalled when it has ended; null before Start.
  HANDLE ThreadHandle() const { return thread_.Get(); }
  // True once the thread body has returned (also after an error ended it);
  // what the thread wrote is then visible to the caller.
  bool Finished() const { return finished_.load(std::memory_order_acquire); }
  // Waits until the thread has finished, meanwhile handling the messages other
  // threads send to this one, then runs the receive-data event for the last
  // step the transfer left (the window thread's own message loop takes the
  // steps before it). Returns at once for a thread never started.
  void WaitFor();
  // The error that ended the thread body early; empty when none.
  const std::string& FatalException() const { return fatalException_; }

  Tnhttpmethod httpMethod() const { return FhttpMethod; }
  void setHttpMethod(Tnhttpmethod method) { FhttpMethod = method; }
  const TNHttpGetProcNotification& onBeforeGet() const { return FonBeforeGet; }
  void setOnBeforeGet(TNHttpGetProcNotification callback) { FonBeforeGet = std::move(callback); }
  const TNHttpGetProcForGetNotification& onAfterHttpGet() const { return FonAfterHttpGet; }
  void setOnAfterHttpGet(TNHttpGetProcForGetNotification callback) { FonAfterHttpGet = std::move(callback); }
  const TNHttpPostProcNotification& onBeforePost() const { return FonBeforePost; }
  void setOnBeforePost(TNHttpPostProcNotification callback) { FonBeforePost = std::move(callback); }
  const TNHttpPostProcForAfter& onAfterPost() const { return FonAfterPost; }
  void setOnAfterPost(TNHttpPostProcForAfter callback) { FonAfterPost = std::move(callback); }

  std::unique_ptr<TnHttpCommunication> http;

 private:
  static unsigned __stdcall threadProc(void* self);
  void Execute();
  // Waits until the thread body has returned, handling sent messages.
  void waitForThread();

  Tnhttpmethod FhttpMethod = nhM_get;
  TNHttpPostProcNotification FonBeforePost;
  TNHttpGetProcNotification FonBeforeGet;
  TNHttpGetProcForGetNotification FonAfterHttpGet;
  TNHttpPostProcForAfter FonAfterPost;
  win::UniqueHandle thread_;
  std::atomic<bool> finished_{false};
  std::string fatalException_;
};

}  // namespace kv::kvlib
