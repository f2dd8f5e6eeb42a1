// The screen's fonts and a font installed from a file, against Windows under
// Wine: the Fonts folder, the font table, the registry's font list and the
// news every window gets.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "FontWriter.h"
#include "Fonts.h"
#include "Registry.h"
#include "SystemWinTestSupport.h"
#include "TextEncoding.h"
#include "Win32Handles.h"
#include "Win32Text.h"
#include "w32Utils.h"

namespace kv::installer {
namespace {

using testing::ReadFile;
using testing::Sandbox;

// Each family from GetInstalledFonts is fed back through AddUniqueFaceName. A name listed twice in
// differing case would be dropped, so the rebuilt list would be shorter than the original. The
// first family is then looked up in capitals to check that FontInstalled ignores case.
TEST(Fonts, ScreenFamiliesAreListedOnceAndFoundInAnyCase) {
  std::vector<std::string> fonts;
  GetInstalledFonts(fonts);
  // An ASSERT and not an EXPECT, because fonts.front() below needs at least one entry.
  ASSERT_FALSE(fonts.empty());
  std::vector<std::string> unique;
  for (const std::string& f : fonts) AddUniqueFaceName(unique, f);
  EXPECT_EQ(unique, fonts);
  EXPECT_TRUE(FontInstalled(text::AsciiUpper(fonts.front())));
  EXPECT_FALSE(FontInstalled("Kv No Such Family"));
}

// A font family no system has, built in code: its regular style, and a
// bold one beside it in the same folder.
class FontInstall : public ::testing::Test {
 protected:
  // kFace is the family written into both generated font files. kValue and kBoldValue are the
  // registry value names the tests expect: the font's full name followed by " (TrueType)".
  static constexpr char kFace[] = "KvTest Sans Mono";
  static constexpr char kValue[] = "KvTest Sans Mono (TrueType)";
  static constexpr char kBoldValue[] = "KvTest Sans Mono Bold (TrueType)";
  // Fills the folder globals once for the suite; WindowsDir() in the fallback test reads them.
  static void SetUpTestSuite() { InitFolderGlobals(); }
  void SetUp() override {
    // font_ keeps the regular file's bytes so tests can compare the copy in the Fonts folder
    // against them.
    font_ = testkit::TrueTypeFont(kFace, "Regular");
    source_ = box_.Path() + "kvtestmono.ttf";
    testing::WriteFile(source_, font_);
    testing::WriteFile(box_.Path() + "kvtestmonob.ttf", testkit::TrueTypeFont(kFace, "Bold"));
    // The target folder is the current user's Shell Folders "Fonts" value. The fallback test
    // asserts that this resolves to WindowsDir() + "Fonts", so both tests clean up the same file.
    const std::string folder =
        RegReadStringDef(SystemRegistry(), RootKey::rkCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                         "Fonts", "");
    target_ = folder + "\\kvtestmono.ttf";
    boldTarget_ = folder + "\\kvtestmonob.ttf";
    // TearDown also runs here to clear what an earlier run may have left: loaded font resources,
    // copied files and registry values. Without it, the ASSERT_FALSE(FontInstalled(kFace)) at the
    // start of a test could fail.
    TearDown();
  }
  void TearDown() override {
    for (const std::string& target : {target_, boldTarget_}) {
      // Each successful RemoveFontResourceW undoes one addition, so looping until it fails undoes
      // repeated additions of the same file. The file is taken out of the font table before it is
      // deleted.
      while (RemoveFontResourceW(win::Widen(target).c_str())) {
      }
      DeleteFileW(win::Widen(target).c_str());
    }
    win::RegKey fonts;
    // Force64 opens the native view, the same one RegisteredFile reads. If the key cannot be
    // opened for writing, the values stay.
    if (fonts.Open(HKEY_LOCAL_MACHINE, kFontsRegistryKey, KEY_SET_VALUE, win::RegistryView::Force64) == ERROR_SUCCESS) {
      // The value named after the file is deleted too, because the non-font test checks that
      // nothing was registered under that form either.
      for (const char* value : {kValue, kBoldValue, "kvtestmono.ttf (TrueType)"})
        RegDeleteValueW(fonts.Get(), win::Widen(value).c_str());
    }
  }
  // A value of the font list in the native view of the registry; none when absent.
  static std::optional<std::string> RegisteredFile(const std::string& valueName = kValue) {
    win::RegKey fonts;
    if (fonts.Open(HKEY_LOCAL_MACHINE, kFontsRegistryKey, KEY_READ, win::RegistryView::Force64) != ERROR_SUCCESS)
      return std::nullopt;
    wchar_t data[MAX_PATH] = {};
    // size is one wchar_t less than the buffer (520 − 2 = 518 bytes for MAX_PATH). The zero-filled
    // last element therefore stays as a terminator even when the stored string has none.
    DWORD size = sizeof(data) - sizeof(wchar_t), type = 0;
    // Only a REG_SZ value counts; a value of any other type also gives nullopt.
    if (RegQueryValueExW(fonts.Get(), win::Widen(valueName).c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS || type != REG_SZ)
      return std::nullopt;
    return win::Narrow(data);
  }

  // As a member, box_ is built before SetUp runs, so its Path() is ready there.
  Sandbox box_{"kv-fonts"};
  std::string font_, source_, target_, boldTarget_;
};

// A top-level window of this thread that counts the font-change news.
struct FontChangeListener {
  // Static because Proc is a plain callback with no pointer back to the listener. The constructor
  // zeroes it so each listener starts from zero.
  static inline int changes = 0;
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_FONTCHANGE) ++changes;
    return DefWindowProcW(window, message, w, l);
  }
  FontChangeListener() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KvFontChangeListener";
    // The result is not checked: when a second listener registers the class again, the class
    // registered the first time still serves CreateWindowExW.
    RegisterClassW(&wc);
    // A top-level window (no parent, not HWND_MESSAGE), because message-only windows receive no
    // broadcasts.
    window = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance,
                             nullptr);
    // Zeroed after creation, so nothing sent while the window was being made is counted.
    changes = 0;
  }
  ~FontChangeListener() { DestroyWindow(window); }
  // Posted notifications reach Proc only once they are dispatched, so the count is read after this
  // thread's queue is drained.
  int Pumped() const {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    return changes;
  }
  HWND window = nullptr;
};

TEST_F(FontInstall, CopiesIntoTheFontsFolderAddsTheFamilyAndRegistersItForTheNextStart) {
  ASSERT_FALSE(FontInstalled(kFace));
  // Built before InstallFont so that the notification the install sends is counted.
  const FontChangeListener listener;
  ASSERT_NE(listener.window, nullptr);
  // With true, InstallFont adds a font only when the family is missing. A positive result means
  // something was added; the second call below gives 0.
  EXPECT_GT(InstallFont(source_, kFace, true), 0);
  EXPECT_EQ(ReadFile(target_), font_);
  EXPECT_TRUE(FontInstalled(kFace));
  EXPECT_TRUE(FontInstalled("kvtest sans mono"));
  // The registry value holds the bare file name, not the path inside the Fonts folder.
  EXPECT_EQ(RegisteredFile(), "kvtestmono.ttf");
  // Exactly one WM_FONTCHANGE for one installed file.
  EXPECT_EQ(listener.Pumped(), 1);
  // Installed already: nothing to do when only a missing font is wanted.
  EXPECT_EQ(InstallFont(source_, kFace, true), 0);
}

// With false, the bold file is added even though the family is already present. Each file is
// registered under its own full name, so two values exist side by side.
TEST_F(FontInstall, EveryStyleOfTheFamilyIsRegisteredUnderItsOwnFullName) {
  EXPECT_GT(InstallFont(source_, kFace, false), 0);
  EXPECT_GT(InstallFont(box_.Path() + "kvtestmonob.ttf", kFace, false), 0);
  EXPECT_EQ(RegisteredFile(kValue), "kvtestmono.ttf");
  EXPECT_EQ(RegisteredFile(kBoldValue), "kvtestmonob.ttf");
}

TEST_F(FontInstall, AFilePresentInTheFontsFolderIsNotCopiedAgainButStillAdded) {
  testing::WriteFile(target_, font_);
  std::string changed = font_;
  // Flipping the lowest bit of the last byte keeps the length but makes the source differ from the
  // target. An unchanged target therefore proves no copy was made.
  changed.back() ^= 1;
  testing::WriteFile(source_, changed);
  EXPECT_GT(InstallFont(source_, kFace, false), 0);
  EXPECT_EQ(ReadFile(target_), font_);
  EXPECT_TRUE(FontInstalled(kFace));
}

TEST_F(FontInstall, WithoutTheShellsFontsFolderTheWindowsFoldersFontsIsUsed) {
  // Compared in lower case, because the shell value and WindowsDir() may spell the folder in
  // different cases.
  ASSERT_EQ(text::AsciiLower(target_), text::AsciiLower(WindowsDir() + "Fonts\\kvtestmono.ttf"));
  const char* shellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  win::RegKey key;
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, shellFolders, KEY_ALL_ACCESS), ERROR_SUCCESS);
  // The old value is kept and written back right after InstallFont, before any check can stop the
  // test, so the user's Shell Folders entry is not left empty.
  const std::string saved = RegReadStringDef(SystemRegistry(), RootKey::rkCurrentUser, shellFolders, "Fonts", "");
  ASSERT_EQ(win::WriteStringValue(key, "Fonts", ""), ERROR_SUCCESS);
  const int added = InstallFont(source_, kFace, false);
  win::WriteStringValue(key, "Fonts", saved);
  EXPECT_GT(added, 0);
  EXPECT_EQ(ReadFile(target_), font_);
  EXPECT_EQ(RegisteredFile(), "kvtestmono.ttf");
}

// A file that is not a font adds no family and leaves no value under either the full-name form or
// the file-name form.
TEST_F(FontInstall, AFileThatIsNoFontAddsNothing) {
  testing::WriteFile(source_, "not a font");
  EXPECT_EQ(InstallFont(source_, kFace, false), 0);
  EXPECT_FALSE(FontInstalled(kFace));
  EXPECT_EQ(RegisteredFile(), std::nullopt);
  EXPECT_EQ(RegisteredFile("kvtestmono.ttf (TrueType)"), std::nullopt);
}

}  // namespace
}  // namespace kv::installer
