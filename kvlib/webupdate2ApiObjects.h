// The bootstrapper's two requests to the web-update server, each a worker
// thread making one GET: the installer list (installers.json) as text, and one
// file streamed to disk. The owner creates, starts, waits, reads `Success` and
// `ErrorMessage`, and frees; nothing raises out of them.
#pragma once

#include <cstdint>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>

#include "httpCommonSettings.h"
#include "httpfuncs2.h"
#include "webupdate2ApiObjectsTexts.h"

namespace kv::kvlib {

class TWebUpdate2ApiCommon : public TnHttpInThread {
 public:
  // `iTimeout` (ms) becomes the connection time-out; a value outside the
  // 32-bit signed range is refused with std::out_of_range. The request sends
  // "Content-Type" and "Accept" as "application/json". The critical section is
  // stored, not entered.
  TWebUpdate2ApiCommon(const THttpCommonSettings& settings, std::mutex* criticalSection, std::int64_t iTimeout);
  ~TWebUpdate2ApiCommon() override;

  // "http://<server>/projectSetup/api/" ("api_test" for the test server).
  virtual std::string getBaseURL();
  virtual std::string getUrl() = 0;

  // Final once the thread has finished.
  bool Success() const { return fSuccess; }
  void setSuccess(bool value) { fSuccess = value; }
  // Each problem as CR LF and one line.
  const std::string& ErrorMessage() const { return fErrorMessage; }
  void setErrorMessage(std::string value) { fErrorMessage = std::move(value); }
  const TStrings& ResultStrings() const { return fResultStrings; }
  bool TesztSzerver() const { return fTesztSzerver; }
  void setTesztSzerver(bool value) { fTesztSzerver = value; }
  std::stringstream* RequestDataStream() const { return fRequestDataStream; }
  void setRequestDataStream(std::stringstream* value) { fRequestDataStream = value; }
  const std::string& Authorization() const { return fAuthorization; }
  void setAuthorization(std::string value) { fAuthorization = std::move(value); }
  std::mutex* CriticalSection() const { return fCriticalSection; }
  void setCriticalSection(std::mutex* value) { fCriticalSection = value; }
  const std::string& messageID() const { return fMessageID; }
  void setMessageID(std::string value) { fMessageID = std::move(value); }
  const std::string& correlationID() const { return fCorrelationID; }
  void setCorrelationID(std::string value) { fCorrelationID = std::move(value); }

  // The server (host and optional port) the base address names;
  // kWebUpdate2ServerHost unless set otherwise.
  const std::string& ServerHost() const { return fServerHost; }
  void setServerHost(std::string host) { fServerHost = std::move(host); }

  // One line on the outcome, for a status display.
  std::string getApiStatusText(std::string_view additionalTextWhenSuccess);

 protected:
  void addError(std::string_view line) { appendErrorLine(fErrorMessage, line); }

  bool fSuccess = false;
  std::string fErrorMessage;
  TStrings fResultStrings;
  bool fTesztSzerver = false;
  std::stringstream* fRequestDataStream = nullptr;
  std::string fAuthorization;
  std::mutex* fCriticalSection = nullptr;
  std::string fMessageID;
  std::string fCorrelationID;
  std::string fServerHost{kWebUpdate2ServerHost};
};

// GET <base>/installers.json; `ResponseResultText` holds the list of a
// successful (status 200) request.
class TwebUpdate2Api_getInstallers : public TWebUpdate2ApiCommon {
 public:
  TwebUpdate2Api_getInstallers(const THttpCommonSettings& settings, std::mutex* criticalSection,
                               std::int64_t iTimeout);
  // Waits for a started thread before this object's parts go.
  ~TwebUpdate2Api_getInstallers() override { WaitFor(); }

  static std::string_view getJsonFileName() { return kvlib::getJsonFileName(); }
  std::string getUrl() override;
  const std::string& ResponseResultText() const { return fResponseResultText; }

 protected:
  virtual void fonBeforeGet(TnHttpCommunication& nHttpCommunication, std::string& url);
  virtual void fonAfterHttpGet(TnHttpCommunication& nHttpCommunication, const std::string& res);

 private:
  std::string fResponseResultText;
};

// GET `Url` streamed into the file `DestFn`. `Success` only for status 200
// with the whole announced body stored; otherwise no file is left behind. The
// file stays open, unshared, until the object is freed.
class TwebUpdate2Api_downloadFile : public TWebUpdate2ApiCommon {
 public:
  TwebUpdate2Api_downloadFile(const THttpCommonSettings& settings, std::mutex* criticalSection,
                              TReceiveDataEvent iOnWork, std::int64_t iTimeout);
  ~TwebUpdate2Api_downloadFile() override { WaitFor(); }

  std::string getUrl() override { return fUrl; }
  const std::string& DestFn() const { return fDestFn; }
  void setDestFn(std::string value) { fDestFn = std::move(value); }
  const std::string& Url() const { return fUrl; }
  void setUrl(std::string value) { fUrl = std::move(value); }

  // The destination's stream while `http` holds it; empty otherwise.
  std::iostream* ffilestream = nullptr;

 protected:
  virtual void fonBeforeGet(TnHttpCommunication& nHttpCommunication, std::string& url);
  virtual void fonAfterHttpGet(TnHttpCommunication& nHttpCommunication, const std::string& res);

 private:
  void discardDestination(TnHttpCommunication& nHttpCommunication);

  std::string fDestFn;
  std::string fUrl;
  // The file this request created (trimmed name), empty when none.
  std::string fCreatedFile;
};

}  // namespace kv::kvlib
