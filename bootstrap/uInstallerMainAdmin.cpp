// The administrator mode of TInstallerMainFrm: run once during start-up with
// the installer list just fetched; the process ends when it returns, with
// exit code 1 when the mode did not do everything it was asked for.
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>

#include "AdminMode.h"
#include "Win32Text.h"
#include "uInstallerMain.h"

namespace kv::bootstrap {

void TInstallerMainFrm::doUpdateInstallersJson() {
  TAdminModeContext ctx{args_, ctx_->ui, files::SystemFileCopy(), state_.fLogFn, false, false, delphi::NowLocal, nullptr, nullptr};
  ctx.showCommandWindow = state_.fShowFtpCommandWindow;
  ctx.runScript = state_.fUpladToFtp;
  ctx.now = ctx_->now;
  ctx.startShell = [](const std::string& parameters, const std::string& folder, bool show) {
    const auto answer = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", L"cmd",
                                                                win::Widen(parameters).c_str(),
                                                                win::Widen(folder).c_str(), show ? SW_SHOWNORMAL : SW_HIDE));
    return answer > 32;
  };
  // For the tests that end a publish from outside between its renames: while
  // the file the variable names exists, the new package waits in place for
  // its list.
  if (const wchar_t* hold = _wgetenv(L"KV_PUBLISH_HOLD_FILE"); hold && *hold) {
    const std::wstring holdFile = hold;
    ctx.beforeList = [holdFile] {
      while (GetFileAttributesW(holdFile.c_str()) != INVALID_FILE_ATTRIBUTES) Sleep(20);
    };
  }
  startupExitCode_ = bootstrap::doUpdateInstallersJson(ctx, state_.fLastInstallersJsonText) ? 0 : 1;
}

}  // namespace kv::bootstrap
