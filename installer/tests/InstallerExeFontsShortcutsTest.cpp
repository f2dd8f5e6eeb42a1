// Installer.exe placing what the system lists by name: the styles of one
// font family, each registered for the next start, and a shortcut whose
// title holds characters a file name cannot, made a file of its own and
// removed by the uninstall through the shared engine copy.

#include "FontWriter.h"
#include "InstallerExeTestSupport.h"
#include "TextEncoding.h"

namespace installer_exe {
namespace {

constexpr const char* kFontsKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

// Text lower-cased as Windows compares names.
std::wstring LowerW(std::wstring text) {
  CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// A value of the system's font list (the native view); none when absent.
std::optional<std::wstring> FontListValue(const std::wstring& name) {
  kv::win::RegKey fonts;
  if (fonts.Open(HKEY_LOCAL_MACHINE, kFontsKey, KEY_READ, kv::win::RegistryView::Force64) != ERROR_SUCCESS)
    return std::nullopt;
  wchar_t data[MAX_PATH] = {};
  DWORD size = sizeof(data) - sizeof(wchar_t), type = 0;
  if (RegQueryValueExW(fonts.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ)
    return std::nullopt;
  return std::wstring(data);
}

class FontsAndShortcutsTest : public UninstallEverywhereTest {
 protected:
  void SetUp() override {
    UninstallEverywhereTest::SetUp();
    RemoveFonts();
  }
  void TearDown() override {
    RemoveFonts();
    UninstallEverywhereTest::TearDown();
  }
  // The fonts of the test gone from the Fonts folder and the font list, so
  // no later process loads them.
  static void RemoveFonts() {
    std::error_code ec;
    for (const char* file : {"kvprob.ttf", "kvprobb.ttf"}) fs::remove(Special(CSIDL_FONTS) / file, ec);
    kv::win::RegKey fonts;
    if (fonts.Open(HKEY_LOCAL_MACHINE, kFontsKey, KEY_SET_VALUE, kv::win::RegistryView::Force64) != ERROR_SUCCESS)
      return;
    for (const wchar_t* value : {L"Kvprob Sans (TrueType)", L"Kvprob Sans Bold (TrueType)"})
      RegDeleteValueW(fonts.Get(), value);
  }
};

TEST_F(FontsAndShortcutsTest, BothStylesOfAFontFamilyAreRegisteredForTheNextStart) {
  std::string script = PackageScript();
  script.replace(script.find("Language=11"), 11, "Language=11\r\nApplication=MorvelFontTest");
  script.replace(script.find("[Files]\r\nCount=2\r\n"), 18,
                 "[Files]\r\nCount=4\r\n"
                 "File3.CompID=1\r\nFile3.SourceFile=kvprob.ttf\r\nFile3.TargetFile=$DefaultDestination$\\2025\\kvprob.ttf\r\n"
                 "File4.CompID=1\r\nFile4.SourceFile=kvprobb.ttf\r\nFile4.TargetFile=$DefaultDestination$\\2025\\kvprobb.ttf\r\n");
  // Both files name the family: the step installs every file of a family
  // that is not installed yet.
  script +=
      "[Fonts]\r\nCount=2\r\n"
      "Font0.FontName=Kvprob Sans\r\nFont0.FontFile=$DefaultDestination$\\2025\\kvprob.ttf\r\n"
      "Font1.FontName=Kvprob Sans\r\nFont1.FontFile=$DefaultDestination$\\2025\\kvprobb.ttf\r\n";
  WriteBytes(folder_ / "setup.inf", script);
  kv::testkit::ArchiveWriter archive((folder_ / "data1.dat").string());
  const int32_t time = kv::testkit::ArchiveWriter::DosTime(2025, 1, 2, 3, 4, 6);
  archive.AddFile("olvass_el.txt", "Morvel 2025\r\n", time);
  archive.AddFile("Sablonok\\szamla.txt", "x", time);
  archive.AddFile("kvprob.ttf", kv::testkit::TrueTypeFont("Kvprob Sans", "Regular"), time);
  archive.AddFile("kvprobb.ttf", kv::testkit::TrueTypeFont("Kvprob Sans", "Bold"), time);
  archive.Finish();

  ASSERT_EQ(RunEngine(kBootstrapperArgs), 0u);
  EXPECT_TRUE(fs::exists(Special(CSIDL_FONTS) / "kvprob.ttf"));
  EXPECT_TRUE(fs::exists(Special(CSIDL_FONTS) / "kvprobb.ttf"));
  EXPECT_EQ(FontListValue(L"Kvprob Sans (TrueType)"), L"kvprob.ttf");
  EXPECT_EQ(FontListValue(L"Kvprob Sans Bold (TrueType)"), L"kvprobb.ttf");
}

TEST_F(FontsAndShortcutsTest, AShortcutTitleWithAColonIsAFileOfItsOwnAndTheUninstallRemovesIt) {
  std::string script = Script("MorvelColonTest", destination_, false);
  // "Eltávolítás: %s", in the script's code page 1250.
  script.replace(script.find("Language=11"), 11, "Language=11\r\nUnInstallIconTitle=Elt\xE1vol\xEDt\xE1s: %s");
  WritePackageFor("MorvelColonTest", destination_, false);
  WriteBytes(folder_ / "setup.inf", script);
  ASSERT_EQ(RunEngine(kBootstrapperArgs), 0u);

  const fs::path programs = Special(CSIDL_PROGRAMS);
  const fs::path link = programs / L"Elt\u00E1vol\u00EDt\u00E1s- MorvelColonTest.lnk";
  const fs::path log = YearFolder() / "uninstall.log";
  // The log is in code page 1250.
  const std::wstring recorded = kv::win::Widen(kv::text::Cp1250ToUtf8(ReadBytes(log)));
  EXPECT_TRUE(fs::is_regular_file(link)) << kv::win::Narrow(link.wstring());
  EXPECT_NE(LowerW(recorded).find(LowerW(L"Create Icon: " + link.wstring() + L"\r\n")), std::wstring::npos)
      << kv::win::Narrow(recorded);
  // No file named by the title's part before the colon.
  EXPECT_FALSE(fs::exists(programs / L"Elt\u00E1vol\u00EDt\u00E1s"));

  EXPECT_EQ(Uninstall(log), 0u);
  EXPECT_FALSE(fs::exists(link));
  EXPECT_FALSE(fs::exists(log));
}

}  // namespace
}  // namespace installer_exe
