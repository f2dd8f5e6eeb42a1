// Shows the engine's language message dialog or a markup label on screen for
// a while, so a screenshot of the real drawing can be taken:
//   installer_dialog_shots dialog|longdialog|markup [milliseconds] [small]
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Application.h"
#include "Form.h"
#include "MessDlgs.h"
#include "ShotCloser.h"
#include "StringsLabel.h"

using namespace kv;

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "dialog";
  const unsigned shownFor = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 4000;
  forms::Application& app = forms::Application::Instance();
  app.SetTitle("Kelvora Telepítő");

  const installer::ShotCloser closer(shownFor);

  // "small": the work area of an 800 × 600 screen for the showing.
  struct WorkArea {
    RECT saved{};
    bool set = false;
    ~WorkArea() {
      if (set) SystemParametersInfoW(SPI_SETWORKAREA, 0, &saved, 0);
    }
  } workArea;
  if (argc > 3 && std::strcmp(argv[3], "small") == 0) {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea.saved, 0);
    RECT small{0, 0, 800, 600};
    workArea.set = SystemParametersInfoW(SPI_SETWORKAREA, 0, &small, 0) != FALSE;
  }
  if (what == "longdialog") {
    // The uninstall's leftovers box: more lines than a small screen holds.
    std::string text = "A következő fájlok nem törölhetők, mert más program használja őket:\r\n";
    for (int i = 0; i < 40; ++i) text += "C:\\KELVORA.WIN\\2025\\Adatok\\ceg" + std::to_string(i) + "\\torzs.fdb\r\n";
    return installer::LangMessageDlg(text, installer::mtWarning, {installer::mbOK}, 0, 11);
  }
  if (what == "dialog") {
    const int result = installer::LangMessageDlg(
        "A célmappa (C:\\KELVORA.WIN\\2025\\) nem létezik.\r\nLétre kívánja hozni a telepítés előtt? "
        "Ha a Nem gombot választja, másik célmappát adhat meg.",
        installer::mtConfirmation, {installer::mbYes, installer::mbNo, installer::mbHelp}, 0, 11);
    return result;
  }

  forms::Form form(nullptr, "MarkupShot", forms::BorderStyle::Single);
  form.SetCaption("Jelölt szöveg");
  form.SetClientSize(360, 260);
  form.CenterOnScreen();
  auto& label = form.Add<installer::TStringsLabel>("slWelcome");
  label.SetBounds(10, 10, 340, 200);
  label.SetBackgroundColor(0xFFFFFF);
  label.SetLinesText(
      "<b>Üdvözöljük</b> a <cnavy>Kelvora</c> telepítőjében!\r\n"
      "Ez a program <i>telepíti</i> a <u>Morvel 2025</u> programot, <s>régi</s> új változatban.\r\n"
      "<li>Első pont: <c#0000ff>piros</c> és <cgreen>zöld</c> szöveg\r\n"
      "<li>Második pont<tab>tabulátorral\r\n"
      "<checked> bejelölt doboz <unchecked> üres doboz\r\n"
      "Egy hosszú sor, amely a címke jobb szélénél több szóban is tördelődik, ahogy kell.");
  app.Run(form);
  return 0;
}
