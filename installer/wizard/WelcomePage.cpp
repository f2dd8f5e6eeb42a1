/*
 * Builds the Welcome page's picture and its markup label. When a run starts, the picture is loaded
 * from the program's resources; on showing, the label is filled from the script section for
 * install or uninstall mode, with variables expanded.
 */
#include "WelcomePage.h"

#include <windows.h>

#include "CustomControl.h"
#include "ExtIniFiles.h"
#include "Gdi.h"
#include "InstallerScripts.h"
#include "StringsLabel.h"
#include "WizardPageList.h"
#include "WizardShell.h"
#include "main.h"

namespace kv::installer {

void WelcomePage::Build(forms::Panel& welcome, int width) {
  welcomeImage_ = &welcome.Add<forms::Image>("WelcomeImage");
  welcomeImage_->SetBounds(0, 0, 164, 314);
  slWelcome_ = &welcome.Add<TStringsLabel>("slWelcome");
  slWelcome_->SetBounds(176, 16, width - 192, 280);
}

void WelcomePage::Clear() {
  // When the bitmap resource cannot be loaded, the image is left as it was.
  if (HBITMAP bitmap = LoadBitmapW(GetModuleHandleW(nullptr), L"WIZARD_BITMAP")) {
    welcomeImage_->SetBitmap(forms::UniqueBitmap(bitmap));
  }
}

bool WelcomePage::Show(TExtIniFile& script) {
  const std::string section = PageSection(pgWelcome, Run().UninstallMode);
  std::string text;
  const std::vector<std::string> lines = script.ReadSectionLines(section);
  // Lines are joined with CRLF and with no break after the last one, so ["a","b"] becomes
  // "a\r\nb"; variables are then expanded over the whole joined text.
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
  slWelcome_->SetLinesText(ExpandVariables(text));
  // The Welcome page goes on by itself in an unattended run like a page without work.
  return WizardPage::Show(script);
}

KV_WIZARD_PAGE_MAKER(WelcomePage)

}  // namespace kv::installer
