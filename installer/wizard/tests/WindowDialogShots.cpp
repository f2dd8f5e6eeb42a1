// Shows the backdrop (with a form in the wizard's place), the destination dialog or the
// proxy dialog for a while, so a screenshot of the real drawing can be taken:
//   installer_window_dialog_shots backdrop|destination|proxy <settings file> [milliseconds]
#include <cstdlib>
#include <fstream>
#include <string>

#include "Application.h"
#include "ProxySettings.h"
#include "SetupDestination.h"
#include "ShotCloser.h"
#include "StdControls.h"
#include "background.h"

using namespace kv;

int main(int argc, char** argv) {
  // The first argument picks the window; any value other than "backdrop" or "destination" falls
  // through to the proxy dialog.
  const std::string what = argc > 1 ? argv[1] : "backdrop";
  const std::string script = argc > 2 ? argv[2] : "C:\\windows\\temp\\shot.inf";
  // Without a third argument the window stays up for 4000 milliseconds; std::atoi gives 0 for text
  // that is not a number.
  const unsigned shownFor = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 4000;
  forms::Application& app = forms::Application::Instance();
  app.SetTitle("Kelvora Telepítő");

  // The closer is built before any ShowModal call and lives until main returns, so it covers
  // whichever window is shown.
  const installer::ShotCloser closer(shownFor);

  if (what == "backdrop") {
    // Binary mode writes the \r\n line ends and the single-byte escapes unchanged, replacing any
    // file already at the script path.
    std::ofstream(script, std::ios::binary)
        << "[Configuration]\r\nBackground=1\r\nGrad Start=8388608\r\nGrad End=16744576\r\n"
           "TopBanner=Morvel 2025 telep\xEDt\xE9se\r\nBanner Alignment=1\r\n"
           "BannerFont=16777215;0;Arial;28;1;1;0;0\r\n"
           "CopyrightText=\xA9 Kelvora Kft. Minden jog fenntartva.\r\nCopyright Alignment=2\r\n"
           "CopyrightFont=14737632;0;Arial;12;0;0;0;0\r\n";
    // The lambda builds the form the backdrop shows in the wizard's place, and hands it over
    // through a unique_ptr.
    installer::TInstallerBackForm backdrop(script, [] {
      auto wizard = std::make_unique<forms::Form>(nullptr, "InstallerMainForm", forms::BorderStyle::Single);
      wizard->SetCaption("Kelvora Telepítő");
      wizard->SetClientSize(480, 340);
      wizard->CenterOnScreen();
      wizard->Add<forms::Label>("Welcome", "Üdvözöljük!").SetBounds(20, 20, 300, 20);
      return wizard;
    });
    backdrop.ShowModal();
    return 0;
  }
  if (what == "destination") {
    std::ofstream(script, std::ios::binary)
        << "[Destination Dialog]\r\nTitle=C\xE9lmappa kiv\xE1laszt\xE1sa\r\nSelectedFolder=Telep\xEDt\xE9si mappa:\r\n"
           "Folders=Mapp\xE1k:\r\nDrives=Meghajt\xF3k:\r\nAvailableSpace=Szabad hely:\r\n"
           "RequiredSpace=Sz\xFCks\xE9ges ter\xFClet:\r\nOKButton=OK\r\nCancelButton=M\xE9gsem\r\n"
           "[Configuration]\r\nPath=C:\\KELVORA.WIN\\2025\\\r\n";
    installer::TDestinationChangeForm dialog(nullptr, script, false, 11);
    // The product is computed in long long, since 734 x 1024 x 1024 bytes is worked out before the
    // call.
    dialog.SetRequiredSpace(734LL * 1024 * 1024);
    dialog.SetFolder("C:\\windows\\system32\\KELVORA");
    // The dialog's modal result becomes the process exit code.
    return dialog.ShowModal();
  }
  installer::TProxySettingsForm dialog;
  return dialog.ShowModal();
}
