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

TGetInstallersAnswer TWebUpdateClientWin::getInstallers(const kvlib::THttpCommonSettings& settings, bool teszt,
                                                        std::int64_t timeoutMs) {
  kvlib::TwebUpdate2Api_getInstallers api(settings, &fGlobalCriticalSection, timeoutMs);
  api.setTesztSzerver(teszt);
  if (!serverHost_.empty()) api.setServerHost(serverHost_);
  api.Start();
  // No progress comes from this request, so the window need not be served.
  while (!api.Finished()) Sleep(static_cast<DWORD>(Timings().listWaitMs));
  api.WaitFor();
  TGetInstallersAnswer answer;
  answer.success = api.Success();
  answer.url = api.getUrl();
  answer.text = api.ResponseResultText();
  answer.errorMessage = api.ErrorMessage();
  return answer;
}

bool TWebUpdateClientWin::downloadFile(const kvlib::THttpCommonSettings& settings, const std::string& url,
                                       const std::string& destFn, std::int64_t timeoutMs, const TReceiveDataEvent& progress,
                                       std::string& errorMessage) {
  kvlib::TwebUpdate2Api_downloadFile api(
      settings, &fGlobalCriticalSection,
      [progress](kvlib::TNetHTTPClient*, std::int64_t length, std::int64_t read, bool& abort) {
        if (progress) progress(length, read, abort);
      },
      timeoutMs);
  api.setUrl(url);
  api.setDestFn(destFn);
  api.Start();
  // The progress steps reach this thread as posted messages: serve them (and
  // the window) every message-pump period until the transfer ends. The user's
  // input, painting and the transfer's end wake the wait at once; a progress
  // step alone does not.
  HANDLE transfer = api.ThreadHandle();
  while (!api.Finished()) {
    pumpMessages_();
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // delivers the messages sent to this thread
    MsgWaitForMultipleObjects(1, &transfer, FALSE, static_cast<DWORD>(Timings().messagePumpMs),
                              QS_INPUT | QS_PAINT | QS_TIMER | QS_HOTKEY | QS_SENDMESSAGE);
  }
  api.WaitFor();
  errorMessage = api.ErrorMessage();
  // The network's reason (no connection, a time-out) stays in the request's
  // HTTP object; it goes into the log line with the request's own problems.
  if (!kvlib::trimControls(api.http->lasterror).empty()) errorMessage += "\r\n" + api.http->lasterror;
  return api.Success();
}

}  // namespace kv::bootstrap
