// The program block of the web bootstrapper: the application, the one window
// (whose creation runs the start-up sequence) and the message loop. Whatever
// fails on the way (a window that cannot be created without a display, a
// failure in the loop) ends the program with words in the daily log and exit
// code 1, never with the runtime's abort and its box, which would hold a
// /SILENT caller.
#include <windows.h>

#include <exception>
#include <memory>

#include "Application.h"
#include "BootstrapUi.h"
#include "DelphiFormat.h"
#include "WebUpdateClientWin.h"
#include "kvBaseNoDbFileFuncs.h"
#include "kvBaseNoDbStringFuncs.h"
#include "uInstallerMain.h"

namespace {

constexpr int kFailedExitCode = 1;

std::string todaysLogFileName() {
  return kv::bootstrap::dailyLogFileName(
      kv::kvlib::programFolder(),
      kv::delphi::FormatDateTime("yyyymmdd", kv::delphi::NowLocal(), kv::delphi::DefaultFormatSettings()));
}

void logFailure(std::string_view words) {
  kv::bootstrap::logErrorOutsideWindow(todaysLogFileName(), "installKelvora >>> " + std::string(words));
}

// An exception that no frame takes (one thrown through a window procedure of
// the system's) ends here instead of in abort().
[[noreturn]] void endWithWords() {
  std::string words = "a program váratlan hiba miatt leáll";
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      words += ": " + kv::kvlib::utf8OrSystemAnsiToUtf8(e.what());
    } catch (...) {
    }
  }
  logFailure(words);
  ExitProcess(kFailedExitCode);
}

int runProgram(HINSTANCE instance) {
  auto& app = kv::forms::Application::Instance();
  app.SetTitle("Morvel telepítő");
  app.SetIcon(LoadIconW(instance, L"MAINICON"));
  kv::bootstrap::TInstallerMainFrm frm(kv::kvlib::appArguments(), kv::kvlib::programPath(),
                                       std::make_unique<kv::bootstrap::TWebUpdateClientWin>());
  if (!frm.FormCreate()) return frm.StartupExitCode();
  // A window without a border still belongs on the task bar.
  SetWindowLongPtrW(frm.Handle(), GWL_EXSTYLE, GetWindowLongPtrW(frm.Handle(), GWL_EXSTYLE) | WS_EX_APPWINDOW);
  frm.placeOnScreen();
  app.Run(frm);
  frm.removeFoldersOfEndedEngines();
  return frm.RunExitCode();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  std::set_terminate(endWithWords);
  try {
    return runProgram(instance);
  } catch (const std::exception& e) {
    logFailure("a program nem indítható vagy futása megszakadt: " + kv::kvlib::utf8OrSystemAnsiToUtf8(e.what()));
  } catch (...) {
    logFailure("a program nem indítható vagy futása megszakadt: ismeretlen hiba");
  }
  return kFailedExitCode;
}
