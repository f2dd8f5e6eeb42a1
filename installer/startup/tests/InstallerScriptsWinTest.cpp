// The script variables against the real registry (run under Wine): value
// types, the 32-bit view of HKEY_LOCAL_MACHINE\Software, the shell folders.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "InstallerScripts.h"
#include "OSVersion.h"
#include "TextEncoding.h"
#include "Win32Handles.h"
#include "Win32Text.h"
#include "w32Utils.h"

namespace kv::installer {
namespace {

// The key that every registry test writes below its root. Tests delete it before and after use so
// that each one starts with no key.
constexpr wchar_t kTestKey[] = L"Software\\KelvoraScriptsTest";

using win::RegistryView;

// Creates or opens the test key in the given view and writes one value with raw bytes, so any type
// and size can be stored. A failed ASSERT returns only from this helper.
void SetRaw(HKEY root, RegistryView view, const wchar_t* name, DWORD type, const void* data, DWORD size) {
  win::RegKey key;
  ASSERT_EQ(key.Create(root, win::Narrow(kTestKey), KEY_WRITE, view), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key.Get(), name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
}

// The size includes the terminating null: "abc" is stored as 4 wide characters, 8 bytes.
void SetString(HKEY root, RegistryView view, const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ) {
  SetRaw(root, view, name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// Force64 maps to the 64-bit view, and any other view to the 32-bit one. The result is ignored, so
// deleting a key that is not there does no harm.
void DeleteTestKey(HKEY root, RegistryView view) {
  RegDeleteKeyExW(root, kTestKey, view == RegistryView::Force64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY, 0);
}

std::string ShellFolderPath(int csidl) {
  wchar_t path[MAX_PATH] = {};
  // Gives an empty string on failure, which the shell folder test asserts against.
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
  return win::Narrow(path);
}

// Each test gets a test key under HKEY_CURRENT_USER, in the 32-bit view, with values of many
// registry types.
class RegistryWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DeleteTestKey(HKEY_CURRENT_USER, RegistryView::Default32);
    const DWORD dword = 42;
    const unsigned long long qword = 7;
    const BYTE blob[] = {1, 2, 3};
    // Two strings; the literal's own null adds the final terminator, and sizeof counts it.
    const wchar_t multi[] = L"one\0two\0";
    // Three characters with no null, stored as 6 bytes, so reading must stop at the data size.
    const wchar_t unterminated[] = {L'a', L'b', L'c'};
    SetString(HKEY_CURRENT_USER, RegistryView::Default32, L"InstallPath", L"D:\\KELVORA.WIN");
    SetString(HKEY_CURRENT_USER, RegistryView::Default32, L"Accents", L"K\u00f6nyvel\u0151 \u00e9v");
    SetString(HKEY_CURRENT_USER, RegistryView::Default32, L"Expand", L"%TEMP%\\kelvora", REG_EXPAND_SZ);
    // An empty name writes the key's default value, which a path with no ";name" part reads.
    SetString(HKEY_CURRENT_USER, RegistryView::Default32, L"", L"default value");
    SetRaw(HKEY_CURRENT_USER, RegistryView::Default32, L"Unterminated", REG_SZ, unterminated, sizeof unterminated);
    SetRaw(HKEY_CURRENT_USER, RegistryView::Default32, L"Number", REG_DWORD, &dword, sizeof dword);
    SetRaw(HKEY_CURRENT_USER, RegistryView::Default32, L"Blob", REG_BINARY, blob, sizeof blob);
    SetRaw(HKEY_CURRENT_USER, RegistryView::Default32, L"Multi", REG_MULTI_SZ, multi, sizeof multi);
    SetRaw(HKEY_CURRENT_USER, RegistryView::Default32, L"Quad", REG_QWORD, &qword, sizeof qword);
    SetRaw(HKEY_CURRENT_USER, RegistryView::Default32, L"Nothing", REG_NONE, nullptr, 0);
  }
  void TearDown() override { DeleteTestKey(HKEY_CURRENT_USER, RegistryView::Default32); }
};

// A path is "root\subkey;name", and with no ";" the key's default value is read. Only REG_SZ and
// REG_EXPAND_SZ give String, with "%TEMP%" left unexpanded. REG_DWORD gives Integer, and every
// other type gives None with empty text and number 0, as do a missing value and a missing key. A
// lower-case root name is not matched.
TEST_F(RegistryWinTest, PathValuesByTypeAndUnclassifiedTypesAsNoValue) {
  using Kind = RegistryValue::Kind;
  struct Case {
    const char* path;
    Kind kind;
    const char* text;
    std::uint32_t number;
  };
  const Case cases[] = {
      {"HKEY_CURRENT_USER\\Software\\KelvoraScriptsTest;InstallPath", Kind::String, "D:\\KELVORA.WIN", 0},
      {"HKEY_CURRENT_USER\\Software\\KelvoraScriptsTest;Accents", Kind::String,
       "K\xC3\xB6nyvel\xC5\x91 \xC3\xA9v", 0},
      {"HKEY_CURRENT_USER\\Software\\KelvoraScriptsTest;Expand", Kind::String, "%TEMP%\\kelvora", 0},
      {"HKEY_CURRENT_USER\\Software\\KelvoraScriptsTest", Kind::String, "default value", 0},
      {"HKEY_CURRENT_USER\\Software\\KelvoraScriptsTest;Unterminated", Kind::String, "abc", 0},
      {"HKEY_CURRENT_USER\\Software\\KelvoraScriptsTest;Number", Kind::Integer, "", 42},
      {"HKEY_CURRENT_USER\\Software\\KelvoraScriptsTest;Blob", Kind::None, "", 0},
      {"HKEY_CURRENT_USER\\Software\\KelvoraScriptsTest;Multi", Kind::None, "", 0},
      {"HKEY_CURRENT_USER\\Software\\KelvoraScriptsTest;Quad", Kind::None, "", 0},
      {"HKEY_CURRENT_USER\\Software\\KelvoraScriptsTest;Nothing", Kind::None, "", 0},
      {"HKEY_CURRENT_USER\\Software\\KelvoraScriptsTest;Missing", Kind::None, "", 0},
      {"HKEY_CURRENT_USER\\Software\\KelvoraScriptsMissing;InstallPath", Kind::None, "", 0},
      {"hkey_current_user\\Software\\KelvoraScriptsTest;InstallPath", Kind::None, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const RegistryValue v = ReadRegistryPathValue(SystemRegistry(), c.path);
    EXPECT_EQ(v.kind, c.kind);
    EXPECT_EQ(v.text, c.text);
    EXPECT_EQ(v.number, c.number);
  }
}

// Every value that is not a string, a missing value, and the rkNone root all give the caller's
// default.
TEST_F(RegistryWinTest, StringReadsFallBackForEveryValueThatIsNotAString) {
  const std::string key = "Software\\KelvoraScriptsTest";
  const RegistryReader& reg = SystemRegistry();
  EXPECT_EQ(RegReadStringDef(reg, RootKey::rkCurrentUser, key, "InstallPath", "def"), "D:\\KELVORA.WIN");
  for (const char* name : {"Number", "Blob", "Multi", "Quad", "Nothing", "Missing"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(RegReadStringDef(reg, RootKey::rkCurrentUser, key, name, "def"), "def");
  }
  EXPECT_EQ(RegReadStringDef(reg, RootKey::rkNone, key, "InstallPath", "def"), "def");
}

// Only a WOW64 process sees two views. Each view gets a different "View" value; both are deleted
// before the checks, so a failed expectation leaves no key behind, and they are also deleted first
// to clear any leftovers.
TEST(RegistryWin, LocalMachineReadsSeeThe32BitView) {
  if (!IsWow64()) GTEST_SKIP() << "no 64-bit view on this system";
  DeleteTestKey(HKEY_LOCAL_MACHINE, RegistryView::Force64);
  DeleteTestKey(HKEY_LOCAL_MACHINE, RegistryView::Default32);
  SetString(HKEY_LOCAL_MACHINE, RegistryView::Force64, L"View", L"64");
  SetString(HKEY_LOCAL_MACHINE, RegistryView::Default32, L"View", L"32");
  const RegistryValue v = ReadRegistryPathValue(SystemRegistry(), "HKEY_LOCAL_MACHINE\\Software\\KelvoraScriptsTest;View");
  DeleteTestKey(HKEY_LOCAL_MACHINE, RegistryView::Force64);
  DeleteTestKey(HKEY_LOCAL_MACHINE, RegistryView::Default32);
  EXPECT_EQ(v.kind, RegistryValue::Kind::String);
  EXPECT_EQ(v.text, "32");
}

// The folder globals are set before the variable tables are built, and TearDown empties all four
// folder globals.
class ScriptVariablesWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFolderGlobals();
    InitVariableTables();
  }
  void TearDown() override { SetFolderGlobals("", "", "", ""); }
};

TEST_F(ScriptVariablesWinTest, ProgramFilesFoldersAreThoseOfA32BitProgram) {
  EXPECT_EQ(ExpandVariables("$ProgramFilesFolder$"), ShellFolderPath(CSIDL_PROGRAM_FILES));
  EXPECT_EQ(ExpandVariables("$CommonFilesFolder$"), ShellFolderPath(CSIDL_PROGRAM_FILES_COMMON));
  // ProgramW6432 is set for a 32-bit process on 64-bit Windows, and GetEnvironmentVariableW
  // returns 0 when it is not set.
  if (IsWow64()) {
    wchar_t native[MAX_PATH] = {};
    ASSERT_GT(GetEnvironmentVariableW(L"ProgramW6432", native, MAX_PATH), 0u);
    EXPECT_EQ(ExpandVariables("$ProgramFilesFolder64$"), win::Narrow(native));
    EXPECT_NE(ExpandVariables("$ProgramFilesFolder64$"), ExpandVariables("$ProgramFilesFolder$"));
  }
}

TEST_F(ScriptVariablesWinTest, ShellFoldersComeFromTheShellFoldersKeys) {
  // Asking the shell first makes sure the Shell Folders values are filled in.
  struct Case {
    const char* variable;
    int csidl;
  };
  const Case cases[] = {
      {"$UserDesktop$", CSIDL_DESKTOPDIRECTORY},      {"$UserStartMenu$", CSIDL_STARTMENU},
      {"$UserPrograms$", CSIDL_PROGRAMS},             {"$UserStartup$", CSIDL_STARTUP},
      {"$AllUserDesktop$", CSIDL_COMMON_DESKTOPDIRECTORY}, {"$AllUserStartMenu$", CSIDL_COMMON_STARTMENU},
      {"$AllUserPrograms$", CSIDL_COMMON_PROGRAMS},   {"$AllUserStartup$", CSIDL_COMMON_STARTUP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable);
    const std::string expected = ShellFolderPath(c.csidl);
    ASSERT_FALSE(expected.empty());
    // Compared without regard to case, so only a different folder fails the test, not a difference
    // in letter case.
    EXPECT_TRUE(text::EqualsNoCase(ExpandVariables(c.variable), expected));
  }
}

// $WinDrive$ is the bare letter, so appending ":\" matches the first three characters of the
// Windows folder. $SystemFolder$ keeps its trailing backslash, while $TempFolder$ and
// $EditorStartPath$ have none, so "\" is appended before they are compared.
TEST_F(ScriptVariablesWinTest, FolderVariablesFromTheSystemFolders) {
  const std::string windows = WindowsDir();
  ASSERT_GE(windows.size(), 3u);
  EXPECT_EQ(ExpandVariables("$WinDrive$:\\"), windows.substr(0, 3));
  EXPECT_EQ(ExpandVariables("$SystemFolder$"), SystemDir());
  EXPECT_EQ(ExpandVariables("$SystemFolder$").back(), '\\');
  EXPECT_EQ(ExpandVariables("$TempFolder$") + "\\", TempDir());
  EXPECT_EQ(ExpandVariables("$EditorStartPath$") + "\\", ProgramDir());
}

}  // namespace
}  // namespace kv::installer
