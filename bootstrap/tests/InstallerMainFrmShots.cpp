// Shows the bootstrapper's window in one of its screens for a while, so a
// screenshot of the real drawing can be taken:
//   bootstrap_window_shots main|years|progress|finished|proxy [milliseconds]
// ("years": the main screen with the year list dropped down).
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Application.h"
#include "FakeBootstrap.h"
#include "Timer.h"
#include "uInstallerMain.h"

using namespace kv;

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "main";
  const unsigned shownFor = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 4000;
  auto& app = forms::Application::Instance();
  auto web = std::make_unique<bootstrap::testing::FakeWeb>();
  web->installers = {true, "http://x/projectSetup/api/installers.json",
                     R"({"installerUrl":"installer.zip","installerMD5":"X","installers":[
                         {"year":2023,"defaultExpiration":"2001.01.01"},{"year":2024,"defaultExpiration":"2001.01.01"},
                         {"year":2025,"defaultExpiration":"2099.12.31"}]})",
                     ""};
  bootstrap::TInstallerMainFrm frm({"D:\\Letöltések\\installKelvora.exe", "/Y2024"}, "D:\\Letöltések\\installKelvora.exe",
                                  std::move(web));
  if (!frm.FormCreate()) return 1;
  frm.CenterOnScreen();
  forms::Timer closer("closer", shownFor);
  closer.OnTimer = [&] {
    closer.Stop();
    frm.Close();
  };
  closer.Start();
  forms::Timer screen("screen", 50);
  screen.OnTimer = [&] {
    screen.Stop();
    if (what == "proxy") frm.displayProxySettings();
    if (what == "years") {
      // A click on the drop-down's button, as the mouse gives it.
      HWND button = frm.InstallSettings().YearListButton().Handle();
      SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(15, 15));
      SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(15, 15));
    }
    if (what == "progress") frm.setProgressGui("Fájlok frissítése  ( D:\\KELVORA.WIN\\2024 )", 42);
    if (what == "finished") {
      frm.setProgressGui("", 100);
      frm.State().fInstallResults = {"MORVEL 2025=SUCCESS", "MORVEL 2023=FAIL", "MORVEL 2024=SUCCESS"};
      frm.setFinishedGui();
    }
  };
  screen.Start();
  app.Run(frm);
  return 0;
}
