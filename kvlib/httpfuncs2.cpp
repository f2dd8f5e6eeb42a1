/*
 * Carries out one HTTP request per call through the owned client: it picks the body from the
 * caller's fields, writes request, response and error entries to the request log when a log name
 * is set, and turns every failure into text. HttpCall applies the protocol settings, builds the
 * URL and hands off to perform. perform chooses the body for each verb and calls execute, which
 * makes the request, keeps the response in flastResponse and logs a replayable curl command.
 * TnHttpInThread runs the before callback, one call and the after callback on a pool thread. It
 * signals an event when done, so WaitFor and the destructor can block while still handling sent
 * messages.
 */
#include "httpfuncs2.h"

#include <optional>
#include <stdexcept>

#include "Win32Text.h"
#include "cUrlScriptEditor.h"
#include "kvLogger.h"

namespace kv::kvlib {
namespace {

// The text a string stream holds; other streams do not show their content.
std::optional<std::string> stringStreamText(std::istream* stream) {
  // Only these two stream types can be read whole without consuming them; for any other stream the
  // log shows a size note instead of the text.
  if (auto* ss = dynamic_cast<std::stringstream*>(stream)) return ss->str();
  if (auto* iss = dynamic_cast<std::istringstream*>(stream)) return iss->str();
  return std::nullopt;
}

std::int64_t streamSize(std::istream& stream) {
  // Measures by seeking to the end and then back to where reading stood, so the body is still sent
  // from its current position; a stream that cannot seek reports -1, which counts as 0 bytes.
  const std::istream::pos_type at = stream.tellg();
  stream.seekg(0, std::ios::end);
  const std::istream::pos_type end = stream.tellg();
  stream.seekg(at);
  return end == std::istream::pos_type(-1) ? 0 : static_cast<std::int64_t>(end);
}

}  // namespace

// TLS 1.0, 1.1 and 1.2 are added to whatever protocols the client starts with; connect, response
// and send share one default time-out, and redirects are followed.
TnHttpCommunication::TnHttpCommunication()
    : fHTTP(std::make_unique<TNetHTTPClient>()),
      FSecureProtocols(fHTTP->SecureProtocols() | spTLS1 | spTLS11 | spTLS12),
      fLastrequestTs(delphi::NowLocal()) {
  fHTTP->setHandleRedirects(true);
  fHTTP->setConnectionTimeout(TNetHTTPClient::kDefaultTimeoutMs);
  fHTTP->setResponseTimeout(TNetHTTPClient::kDefaultTimeoutMs);
  fHTTP->setSendTimeout(TNetHTTPClient::kDefaultTimeoutMs);
}

TnHttpCommunication::TnHttpCommunication(bool proxyServerEnable, bool /*iBasicAuthenticatio*/,
                                         std::string_view iproxyServerAddress, std::string_view iProxyUserName,
                                         std::string_view iProxyPassword, std::int32_t iProxyPort)
    : TnHttpCommunication() {
  // Without proxyServerEnable the address, user name, password and port are not passed to the
  // client at all.
  if (proxyServerEnable) {
    fHTTP->setProxySettings({std::string(iproxyServerAddress), iProxyPort, std::string(iProxyUserName),
                             std::string(iProxyPassword)});
  }
}

TnHttpCommunication::~TnHttpCommunication() = default;

// Both directions of a switch discard what an earlier stream-mode GET collected, so read
// methodgetDataStream before changing the mode again.
void TnHttpCommunication::setMethodGetisInStreamMode(bool value) {
  FMethodGetisInStreamMode = value;
  methodgetDataStream.reset();
  if (value) methodgetDataStream = std::make_unique<std::stringstream>();
}

// FResponse wraps flastResponse and so always reads the latest response; before the first one the
// method throws rather than hand out an empty wrapper.
TResponseCustomParams& TnHttpCommunication::Response() {
  if (!flastResponse) throw std::runtime_error("Error Message");
  return FResponse;
}

// Replaces the protocol set outright, which drops the TLS 1.0 to 1.2 flags the constructor added;
// both values reach the client at the next HttpCall.
void TnHttpCommunication::SetOnlyTl13() {
  FSecureProtocols = spTLS13;
  FprotocolVersion = THTTPProtocolVersion::HTTP_1_1;
}

void TnHttpCommunication::CreateStreamFromStrings(const TStrings& ASource, THttpTextEncoding AEncoding,
                                                  std::unique_ptr<std::stringstream>& ASourceStream) {
  // Any stream already held in ASourceStream is replaced and freed.
  ASourceStream = std::make_unique<std::stringstream>(formEncodeLines(ASource, AEncoding));
}

void TnHttpCommunication::appendLogRequest(std::string_view url) {
  // The timestamp is taken after the entry is written, so the elapsed time logged with the
  // response leaves out the time spent writing the log.
  kvDump(requestLogRequestEntry(getActTs(), url), fLogFileName);
  fLastrequestTs = delphi::NowLocal();
}

void TnHttpCommunication::appendLogResponse(std::string_view responseStr, std::string_view curlStr) {
  // DateTime differences count in days, and there are 86,400,000 ms in a day; for example, 0.00001
  // days becomes 864 ms.
  const auto elapsed = static_cast<std::int64_t>((delphi::NowLocal() - fLastrequestTs) * 86400000.0);
  kvDump(requestLogResponseEntry(getActTs(), elapsed, responseStr, curlStr), fLogFileName);
}

void TnHttpCommunication::appendLogError(std::string_view str) {
  kvDump(requestLogErrorEntry(getActTs(), str), fLogFileName);
}

std::string TnHttpCommunication::execute(Tnhttpmethod Method, const std::string& url, std::istream* body,
                                         const TNameValueArray& headers, std::ostream* target,
                                         std::string_view curlBody,
                                         const std::function<std::string(THTTPResponse&)>& textOf) {
  // When fHTTP->Execute throws, no response entry is written and flastResponse keeps the previous
  // response; the exception goes up to HttpCall.
  if (needLog()) appendLogRequest(url);
  flastResponse = fHTTP->Execute(httpMethodVerb(Method), url, body, headers, target);
  std::string text = textOf(*flastResponse);
  if (needLog()) {
    // The curl command takes FRequest's custom headers rather than the headers actually passed in,
    // and a HEAD gets no -d part.
    const std::string headerLines = nameValuePairToString(FRequest.CustomHeaders());
    appendLogResponse(text, getCurlCommand(url, httpMethodVerb(Method), false, Method == nhM_head ? "" : curlBody,
                                           headerLines, nullptr));
  }
  return text;
}

void TnHttpCommunication::perform(const std::string& url, Tnhttpmethod Method, std::string& error,
                                  std::string& result) {
  // This is a reference to FRequest's headers, which HttpCall clears only after perform has
  // returned.
  const TNameValueArray& headers = FRequest.CustomHeaders();
  const auto asText = [](THTTPResponse& r) { return r.ContentAsString(); };
  std::unique_ptr<std::stringstream> formBody;
  // Form fields go as a temporary body of this request only; the raw body
  // field is empty afterwards.
  const auto makeFormBody = [&] {
    CreateStreamFromStrings(*postdataAsUrlEncodedStream, THttpTextEncoding::Utf8, formBody);
    postDataOnlyStream = nullptr;
    return formBody.get();
  };
  // The content type is set on the client and not reset here, so later requests on this object add
  // it too unless their own headers name a Content-Type.
  if ((Method == nhM_delete || Method == nhM_Patch) && postdataAsUrlEncodedStream) {
    fHTTP->setContentType("application/x-www-form-urlencoded");
  }

  switch (Method) {
    case nhM_get:
      if (!FMethodGetisInStreamMode) {
        result = execute(Method, url, nullptr, headers, nullptr, "", asText);
      } else if (!methodgetDataStream) {
        // Stream mode without a target stream becomes an error text, and no request is made.
        error = std::string(kStreamModeWithoutTargetError);
        if (needLog()) appendLogError(error);
      } else {
        // The body goes into methodgetDataStream, and result is left untouched.
        execute(Method, url, nullptr, headers, methodgetDataStream.get(), "",
                [](THTTPResponse&) { return std::string(); });
      }
      return;

    case nhM_post: {
      std::istream* raw = nullptr;
      // Precedence for POST: form fields first, then the raw body, then a multipart form.
      if (postdataAsUrlEncodedStream) {
        raw = makeFormBody();
      } else if (postDataOnlyStream) {
        // Clears any fail or end-of-file state and rewinds, so a stream that an earlier call
        // already read is sent again from its start.
        postDataOnlyStream->clear();
        postDataOnlyStream->seekg(0);
        raw = postDataOnlyStream;
      }
      std::string curlBody;
      TNameValueArray postHeaders = headers;
      TMultipartFormData emptyForm;
      std::istringstream multipartBody;
      if (raw) {
        // With a response encoding set, the log shows only the body's size, never its text.
        const std::optional<std::string> text = FHasPostResponsEncoding ? std::nullopt : stringStreamText(raw);
        curlBody = text ? *text : postDataSizeNote(streamSize(*raw));
      } else {
        // Without any body data the POST sends an empty form.
        TMultipartFormData* form = postDatas ? postDatas : &emptyForm;
        // The form's bytes are copied into a local stream that lives until execute returns.
        multipartBody.str(form->Stream());
        raw = &multipartBody;
        curlBody = multipartFormDataToString(form);
        // This replaces any Content-Type the caller set, so the header always comes from the form
        // whose bytes are sent.
        TNameValueArrayHalper::SetValue(postHeaders, "Content-Type", form->MimeTypeHeader());
      }
      if (FHasPostResponsEncoding) {
        // The response is collected into this local stream and decoded with the chosen encoding;
        // the client then leaves the response's own content empty.
        std::stringstream received;
        result = execute(Method, url, raw, postHeaders, &received, curlBody,
                         [&](THTTPResponse&) { return decodeText(received.str(), FPostResponseEncoding); });
      } else {
        result = execute(Method, url, raw, postHeaders, nullptr, curlBody, asText);
      }
      return;
    }

    case nhM_delete:
      if (postdataAsUrlEncodedStream) {
        std::istream* raw = makeFormBody();
        // For DELETE the log shows only the size of the form body.
        result = execute(Method, url, raw, headers, nullptr, postDataSizeNote(streamSize(*raw)), asText);
      } else {
        result = execute(Method, url, nullptr, headers, nullptr, "", asText);
      }
      return;

    case nhM_Patch: {
      // PATCH prefers the raw body over form fields, the reverse of POST, and sends the raw stream
      // from its current position without rewinding it.
      std::istream* raw = postDataOnlyStream;
      if (!raw && postdataAsUrlEncodedStream) raw = makeFormBody();
      result = execute(Method, url, raw, headers, nullptr, raw ? postDataSizeNote(streamSize(*raw)) : "", asText);
      return;
    }

    case nhM_Options:
      result = execute(Method, url, nullptr, headers, nullptr, "", asText);
      if (!postDataOnlyStream) throw std::runtime_error(std::string(kOptionsWithoutBodyError));
      return;

    case nhM_head:
      result = execute(Method, url, nullptr, headers, nullptr, "", asText);
      return;
  }
}

std::string TnHttpCommunication::HttpCall(std::string_view aURL, std::string& error, Tnhttpmethod Method) noexcept {
  std::string result;
  try {
    try {
      // If setting the protocols fails, its text lands in error, but the request still goes ahead.
      fHTTP->setSecureProtocols(FSecureProtocols);
      fHTTP->setProtocolVersion(FprotocolVersion);
    } catch (const std::exception& e) {
      error = translateErrorMessageIfCan(e.what());
    }
    try {
      // effectiveRequestUrl adds urlParams. If perform throws after execute has filled result,
      // that text is kept, so one call can return both a result and an error.
      perform(effectiveRequestUrl(aURL, urlParams), Method, error, result);
    } catch (const std::exception& e) {
      error = translateErrorMessageIfCan(e.what());
      if (needLog()) appendLogError(error + "\r\n" + e.what());
    }
  } catch (...) {
    // Out of memory while reporting: the call still answers with a text.
    error = "HttpCall > unexpected error";
  }
  try {
    // The assignment can itself throw on allocation; ignoring that keeps the function noexcept.
    lasterror = error;
  } catch (...) {
  }
  // Headers apply to one call only and are cleared after every call, whether it succeeded or
  // failed.
  FRequest.CustomHeaders().clear();
  return result;
}

TnHttpInThread::TnHttpInThread(bool proxyServerEnable, bool iBasicAuthenticatio, std::string_view iproxyServerAddress,
                               std::string_view iProxyUserName, std::string_view iProxyPassword,
                               std::int32_t iProxyPort)
    : http(std::make_unique<TnHttpCommunication>(proxyServerEnable, iBasicAuthenticatio, iproxyServerAddress,
                                                 iProxyUserName, iProxyPassword, iProxyPort)) {}

// Waits first, because the worker still uses http and the callbacks; postDatas, set from the
// before-post callback, is cleared before http is freed.
TnHttpInThread::~TnHttpInThread() {
  waitForThread();
  if (http) http->postDatas = nullptr;
  http.reset();
  FonBeforeGet = nullptr;
  FonAfterHttpGet = nullptr;
}

void TnHttpInThread::Start() {
  // After a first Start the handle stays valid even once the run has finished, so each object
  // makes at most one request.
  if (thread_.Valid()) return;
  // A thread of the system's pool: a new thread per request would cost more
  // than a small file's whole transfer. The event says when the body has
  // returned; it is the last thing the work touches of this object.
  win::UniqueHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!done) {
    throw std::runtime_error("TnHttpInThread.Start > a sz\xC3\xA1l nem ind\xC3\xADthat\xC3\xB3 (" + win::ErrorText(GetLastError()) + ")");
  }
  // Stored before queuing so that threadProc can read the event; on failure it is reset, so
  // Started stays false and Start may be tried again.
  thread_ = std::move(done);
  // WT_EXECUTELONGFUNCTION tells the pool that this item may block for a long time, so the pool
  // may add threads rather than wait for this one.
  if (!QueueUserWorkItem(&TnHttpInThread::threadProc, this, WT_EXECUTELONGFUNCTION)) {
    const DWORD code = GetLastError();
    thread_.Reset();
    throw std::runtime_error("TnHttpInThread.Start > a sz\xC3\xA1l nem ind\xC3\xADthat\xC3\xB3 (" + win::ErrorText(code) + ")");
  }
}

void TnHttpInThread::WaitFor() {
  if (!thread_.Valid()) return;
  waitForThread();
  // The last receive-data step of the transfer reaches its handler before the
  // owner reads the outcome.
  if (http) http->deliverPendingWork();
}

void TnHttpInThread::waitForThread() {
  if (!thread_.Valid()) return;
  HANDLE handle = thread_.Get();
  for (;;) {
    // The wait ends on the event (WAIT_OBJECT_0) or on any other result except WAIT_OBJECT_0 + 1,
    // which means a message was sent to this thread.
    const DWORD r = MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_SENDMESSAGE);
    if (r != WAIT_OBJECT_0 + 1) break;
    // Handles the messages sent from other threads; posted ones stay queued.
    MSG msg;
    // The peek dispatches pending sent messages to their handlers and removes nothing from the
    // queue; the loop then waits again.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

DWORD WINAPI TnHttpInThread::threadProc(void* self) {
  auto* thread = static_cast<TnHttpInThread*>(self);
  // Freeing the object waits for this event; nothing of it is touched after.
  const HANDLE done = thread->thread_.Get();
  try {
    thread->Execute();
  } catch (const std::exception& e) {
    // An exception from a callback or from request setup is kept for FatalException instead of
    // escaping the pool thread.
    thread->fatalException_ = e.what();
  } catch (...) {
    thread->fatalException_ = "TnHttpInThread.Execute > unknown error";
  }
  // The release store comes before SetEvent, so a caller that sees Finished true also sees
  // fatalException_ and everything Execute wrote.
  thread->finished_.store(true, std::memory_order_release);
  SetEvent(done);
  return 0;
}

void TnHttpInThread::Execute() {
  std::string url;
  // DELETE and PATCH use the post callbacks as well; OPTIONS and HEAD are refused and end up in
  // FatalException.
  const bool carriesBody = FhttpMethod == nhM_post || FhttpMethod == nhM_delete || FhttpMethod == nhM_Patch;
  // A callback that is not set is skipped: the request goes out with what the
  // owner set on `http`, and its outcome stays in `http`.
  if (FhttpMethod == nhM_get) {
    if (FonBeforeGet) FonBeforeGet(*http, url);
  } else if (carriesBody) {
    TMultipartFormData* postdatas = nullptr;
    if (FonBeforePost) FonBeforePost(*http, postdatas, url);
    // This is assigned even without a callback, so postDatas becomes null and a POST without raw
    // body or form fields sends an empty form.
    http->postDatas = postdatas;
  } else {
    throw std::runtime_error("TnHttpInThread.Execute > ismeretlen httpMethod");
  }

  std::string error;
  std::string res;
  try {
    // HttpCall is noexcept, so this catch only covers the string handling around the call.
    res = FhttpMethod == nhM_get ? http->GetURLAsString(url, error) : http->PostMessage(url, error, FhttpMethod);
  } catch (...) {
    http->lasterror = error;
  }
  // The after callbacks run even when the call failed; lasterror on http tells them whether it
  // did.
  if (FhttpMethod == nhM_get) {
    if (FonAfterHttpGet) FonAfterHttpGet(*http, res);
  } else if (FonAfterPost) {
    FonAfterPost(*http, res);
  }
}

}  // namespace kv::kvlib
