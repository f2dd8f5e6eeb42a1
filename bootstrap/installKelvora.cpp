// The program block of the web bootstrapper: the application, the one window
// (whose creation runs the start-up sequence) and the message loop.
#include <windows.h>

#include <memory>

#include "Application.h"
#include "WebUpdateClientWin.h"
#include "kvBaseNoDbFileFuncs.h"
#include "kvBaseNoDbStringFuncs.h"
#include "uInstallerMain.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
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
