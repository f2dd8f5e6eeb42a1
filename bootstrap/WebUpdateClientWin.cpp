#include "WebUpdateClientWin.h"

#include <windows.h>

#include "Application.h"
#include "BootstrapTimings.h"
#include "kvBaseNoDbStringFuncs.h"
#include "webupdate2ApiObjects.h"

namespace kv::bootstrap {

TWebUpdateClientWin::TWebUpdateClientWin(std::string serverHost, std::function<void()> pumpMessages)
    : serverHost_(std::move(serverHost)), pumpMessages_(std::move(pumpMessages)) {
  if (!pumpMessages_) pumpMessages_ = [] { forms::Application::Instance().ProcessMessages(); };
}

namespace {

net::LowSpeedLimit lowSpeedLimit() {
  return net::LowSpeedLimit{Timings().lowSpeedBytesPerSecond, Timings().lowSpeedWindowMs};
}

}  // namespace

void TWebUpdateClientWin::waitServingWindow(kvlib::TnHttpInThread& request, const TCancelCheck& cancelled) {
  // The progress steps reach this thread as posted messages: serve them (and
  // the window) once a progress period until the transfer ends, as often as
  // the display may change (each wake costs the transfer a little of the
  // processor). The user's input, painting, timers and the transfer's end
  // wake the wait at once; a progress step alone does not. A cancel clicked
  // meanwhile reaches the request at once; it ends within its own poll.
  HANDLE transfer = request.ThreadHandle();
  bool told = false;
  while (!request.Finished()) {
    pumpMessages_();
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // delivers the messages sent to this thread
    if (!told && cancelled && cancelled()) {
      request.http->cancelTransfer();
      told = true;
    }
    MsgWaitForMultipleObjects(1, &transfer, FALSE, static_cast<DWORD>(Timings().progressPeriodMs),
                              QS_INPUT | QS_PAINT | QS_TIMER | QS_HOTKEY | QS_SENDMESSAGE);
  }
  request.WaitFor();
}

TGetInstallersAnswer TWebUpdateClientWin::getInstallers(const kvlib::THttpCommonSettings& settings, bool teszt,
                                                        std::int64_t timeoutMs, const TCancelCheck& cancelled) {
  kvlib::TwebUpdate2Api_getInstallers api(settings, &fGlobalCriticalSection, timeoutMs);
  api.setTesztSzerver(teszt);
  if (!serverHost_.empty()) api.setServerHost(serverHost_);
  api.http->setLowSpeedLimit(lowSpeedLimit());
  api.Start();
  // The window may show meanwhile (an interactive start): it is served, so
  // that the user can cancel.
  waitServingWindow(api, cancelled);
  TGetInstallersAnswer answer;
  answer.success = api.Success();
  answer.url = api.getUrl();
  answer.text = api.ResponseResultText();
  answer.errorMessage = api.ErrorMessage();
  // The network's reason (no connection, a server too slow, a cancel) goes
  // into the log line with the request's own problems.
  if (!kvlib::trimControls(api.http->lasterror).empty()) answer.errorMessage += "\r\n" + api.http->lasterror;
  return answer;
}

bool TWebUpdateClientWin::downloadFile(const kvlib::THttpCommonSettings& settings, const std::string& url,
                                       const std::string& destFn, std::int64_t timeoutMs, std::int64_t ceiling,
                                       const TReceiveDataEvent& progress,
                                       const TCancelCheck& cancelled, std::string& errorMessage) {
  kvlib::TwebUpdate2Api_downloadFile api(
      settings, &fGlobalCriticalSection,
      [progress](kvlib::TNetHTTPClient*, std::int64_t length, std::int64_t read, bool& abort) {
        if (progress) progress(length, read, abort);
      },
      timeoutMs);
  api.setUrl(url);
  api.setDestFn(destFn);
  api.http->setLowSpeedLimit(lowSpeedLimit());
  api.http->setBodyCeiling(ceiling);
  api.Start();
  waitServingWindow(api, cancelled);
  errorMessage = api.ErrorMessage();
  // The network's reason (no connection, a time-out) stays in the request's
  // HTTP object; it goes into the log line with the request's own problems.
  if (!kvlib::trimControls(api.http->lasterror).empty()) errorMessage += "\r\n" + api.http->lasterror;
  // A server that answered with another status has said why in it.
  if (!api.Success() && kvlib::trimControls(errorMessage).empty()) {
    if (const auto response = api.http->lastresponse(); response && response->StatusCode() != 200)
      errorMessage = "a kiszolgáló válasza: HTTP " + std::to_string(response->StatusCode()) + " " +
                     kvlib::trimControls(response->StatusText());
  }
  return api.Success();
}

}  // namespace kv::bootstrap
