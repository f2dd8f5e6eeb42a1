// Installer.exe's texts as the user sees them: a description and a page text
// with room for two lines are drawn on two, wrapped at a blank (the Icon
// Folder page's Info too).

#include "Gdi.h"
#include "InstallerExeTestSupport.h"

namespace installer_exe {
namespace {

class TextFitTest : public InteractiveRunTest {
 protected:
  // Rows of the control's rectangle, on the screen, that hold a pixel other
  // than the first row's background: the drawn lines of its text.
  static std::vector<bool> InkedRows(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    const kv::forms::WindowDc screen;
    const COLORREF background = GetPixel(screen.Get(), r.right - 1, r.top);
    std::vector<bool> rows;
    for (int y = r.top; y < r.bottom; ++y) {
      bool inked = false;
      for (int x = r.left; x < r.right && !inked; ++x) inked = GetPixel(screen.Get(), x, y) != background;
      rows.push_back(inked);
    }
    return rows;
  }
  struct Found {
    const std::wstring* text;
    std::vector<HWND> windows;
  };
  static BOOL CALLBACK MatchText(HWND child, LPARAM data) {
    auto* f = reinterpret_cast<Found*>(data);
    if (IsWindowVisible(child) && TextOf(child) == *f->text) f->windows.push_back(child);
    return TRUE;
  }
  // Whether ink stands in the upper and in the lower half of the control.
  static bool TwoLines(HWND control) {
    const std::vector<bool> rows = InkedRows(control);
    const std::size_t half = rows.size() / 2;
    return std::find(rows.begin(), rows.begin() + static_cast<long>(half), true) != rows.begin() + static_cast<long>(half) &&
           std::find(rows.begin() + static_cast<long>(half), rows.end(), true) != rows.end();
  }
};

TEST_F(TextFitTest, ADescriptionAndThePagesTextWithRoomForTwoLinesWrapOntoTheSecond) {
  WritePackage();
  // The script is in code page 1250; the text names no accented letter.
  const std::string longText =
      "A program a kivalasztott mappaba kerul, ahonnan a felhasznalok a halozaton keresztul is "
      "elerhetik; a mappa kesobb a Change gombbal megvaltoztathato.";
  std::string script = PackageScript();
  const std::string destinationPage = "[Destination Page]\r\nVisible=1\r\n";
  script.replace(script.find(destinationPage), destinationPage.size(),
                 destinationPage + "Title=Celmappa\r\nDescription=" + longText + "\r\nInfo=" + longText + "\r\n");
  const std::string kindPage = "[Install Type Page]\r\nVisible=1";
  script.replace(script.find(kindPage), kindPage.size(), "[Install Type Page]\r\nVisible=0");
  WriteBytes(folder_ / "setup.inf", script);
  fs::create_directories(destination_);

  const Engine engine = StartEngine(L"\"" + (folder_ / "Installer.exe").wstring() + L"\"");
  const EndsWithTheTest end{engine.process.Get()};
  HWND wizard = ShownWizard(L"Morvel 2025 - Installer Dorvane");
  ASSERT_TRUE(wizard) << "the wizard did not show";
  const std::wstring shownText = kv::win::Widen(longText);
  // The description in the top band, then the page's own text.
  HWND labels[2] = {};
  ASSERT_TRUE(kv::testkit::WaitUntil([&] {
    Found found{&shownText, {}};
    EnumChildWindows(wizard, MatchText, reinterpret_cast<LPARAM>(&found));
    if (found.windows.size() < 2) return false;
    labels[0] = found.windows[0];
    labels[1] = found.windows[1];
    return true;
  })) << DescribeWindows(engine.id);
  HWND next = FindButton(wizard, L"Next");
  ASSERT_TRUE(next && PostedHandled(next));
  SetForegroundWindow(wizard);
  for (HWND label : labels) {
    // Painted once the wizard has handled what was pending before the look.
    EXPECT_TRUE(kv::testkit::WaitUntil([&] { return TwoLines(label); }, std::chrono::milliseconds(5000)))
        << kv::win::Narrow(TextOf(label)) << " is drawn on one line";
  }
}

TEST_F(TextFitTest, TheIconPagesInfoWrapsOntoItsSecondLine) {
  WritePackage();
  const std::string longText =
      "A parancsikonok ebbe a programcsoportba kerulnek; valasszon egy meglevot a listabol, vagy irja be "
      "egy uj csoport nevet, amelyet a telepito letrehoz.";
  std::string script = PackageScript();
  const std::string kindPage = "[Install Type Page]\r\nVisible=1";
  script.replace(script.find(kindPage), kindPage.size(), "[Install Type Page]\r\nVisible=0");
  const std::string destinationPage = "[Destination Page]\r\nVisible=1\r\n";
  script.replace(script.find(destinationPage), destinationPage.size(),
                 "[Destination Page]\r\nVisible=0\r\n[Icon Folder Page]\r\nVisible=1\r\nDefaultIconFolder=Kelvora "
                 "teszt\r\nInfo=" + longText + "\r\n");
  WriteBytes(folder_ / "setup.inf", script);
  fs::create_directories(destination_);

  const Engine engine = StartEngine(L"\"" + (folder_ / "Installer.exe").wstring() + L"\"");
  const EndsWithTheTest end{engine.process.Get()};
  HWND wizard = ShownWizard(L"Morvel 2025 - Installer Dorvane");
  ASSERT_TRUE(wizard) << "the wizard did not show";
  const std::wstring shownText = kv::win::Widen(longText);
  HWND label = nullptr;
  ASSERT_TRUE(kv::testkit::WaitUntil([&] {
    Found found{&shownText, {}};
    EnumChildWindows(wizard, MatchText, reinterpret_cast<LPARAM>(&found));
    return !found.windows.empty() && (label = found.windows[0]) != nullptr;
  })) << DescribeWindows(engine.id);
  HWND next = FindButton(wizard, L"Next");
  ASSERT_TRUE(next && PostedHandled(next));
  SetForegroundWindow(wizard);
  EXPECT_TRUE(kv::testkit::WaitUntil([&] { return TwoLines(label); }, std::chrono::milliseconds(5000)))
      << kv::win::Narrow(TextOf(label)) << " is drawn on one line";
}

}  // namespace
}  // namespace installer_exe
