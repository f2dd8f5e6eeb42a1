// Offline mode and the self-relaunch of TInstallerMainFrm: the package folder
// beside the program replaces the web-update server, and SETUP.EXE started
// from an installation's year folder runs as a time-stamped copy instead.
#include <windows.h>
#include <shellapi.h>

#include <exception>

#include "FileCopy.h"
#include "OfflineMode.h"
#include "Win32Text.h"
#include "kvBaseNoDbFileFuncs.h"
#include "kvBaseNoDbStringFuncs.h"
#include "uInstallerMain.h"

namespace kv::bootstrap {

void TInstallerMainFrm::checkLocalOfflineInstall() {
  try {
    const std::string folder = kvlib::ExtractFilePath(selfPath_);
    const int year = offlineInstallYear(folder);
    if (year < 0) return;
    state_.fLocalInstallYear = year;
    state_.fLocalInstallPath = folder;
    state_.fDownloadInstallersJson = false;
  } catch (const std::exception& e) {
    logError(std::string("checkLocalOfflineInstall > ") + kvlib::utf8OrSystemAnsiToUtf8(e.what()), true);
  }
}

bool TInstallerMainFrm::startMyselfAnotherExename() {
  const std::string folder = kvlib::ExtractFilePath(selfPath_);
  eraseOlderRelaunchCopies(folder);
  const std::string copy = relaunchExeName(selfPath_, ctx_->now());
  // When the copy cannot be made or started this process runs on itself
  // rather than ending with nothing started.
  if (const auto failure = files::CopyFileChecked(selfPath_, copy, files::SystemFileCopy())) {
    logError("startMyselfAnotherExename > " + copy + " > a másolat nem hozható létre (" + failure->Reason + ")");
    return false;
  }
  const auto answer = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", win::Widen(copy).c_str(), win::Widen(relaunchParameters(args_)).c_str(),
                    win::Widen(folder).c_str(), SW_SHOWNORMAL));
  if (answer <= 32) {
    logError("startMyselfAnotherExename > " + copy + " > a másolat nem indítható (hibakód " +
             std::to_string(answer) + ")");
    return false;
  }
  return true;
}

}  // namespace kv::bootstrap
