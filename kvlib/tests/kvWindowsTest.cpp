/*
 * Checks the Windows helpers against the real system: reading and writing registry strings,
 * starting programs without waiting, reading options from the process command line, finding the
 * local application data folder, listing drives by type, and reading version resources. The
 * registry tests work in a per-process key under HKEY_CURRENT_USER that ScratchKey makes and
 * deletes. The shell folder test saves and puts back the one user value it changes, through
 * ShellFolderValue. The command-line test starts this same executable again with its own
 * arguments, so that a disabled child test can read them. The drive tests skip when their drives
 * are not prepared; the version tests assert that their fixture files can be read.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <optional>

#include "KvBaseTestSupport.h"
#include "Win32Text.h"
#include "kvBaseNoDbFileFuncs.h"
#include "kvBaseNoDbStringFuncs.h"
#include "kvBaseNoDbSystemFuncs.h"
#include "kvRegistry.h"
#include "kvWindowsUtils.h"

namespace kv::kvlib {
namespace {

using testing::ScratchFolder;
using testing::writeBytes;

// A registry key of its own under HKCU, removed with the object.
class ScratchKey {
 public:
  // The key name ends in the process id, so runs in separate processes each get their own key.
  ScratchKey() : path_("Software\\KvBaseTests\\" + std::to_string(GetCurrentProcessId())) {
    HKEY key = nullptr;
    // The result of the create is not checked here; a failure shows up later, when the open in set
    // is asserted.
    RegCreateKeyExW(HKEY_CURRENT_USER, win::Widen(path_).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
    RegCloseKey(key);
  }
  // Deletes the whole Software\KvBaseTests tree, not only this object's key, so every subkey and
  // value a test made goes with it.
  ~ScratchKey() { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KvBaseTests"); }
  const std::string& path() const { return path_; }

  // Writes raw bytes of any registry type, so tests can store values that a string reader must
  // reject or tolerate. The ASSERT returns only from set, and the test then goes on with its
  // cases.
  void set(const std::string& name, DWORD type, const void* data, DWORD size) const {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, win::Widen(path_).c_str(), 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    RegSetValueExW(key, win::Widen(name).c_str(), 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
  }
  // The size counts the terminating null: L"D" stores 2 wide characters, which is 4 bytes.
  void setText(const std::string& name, DWORD type, const std::wstring& text) const {
    set(name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  }
  // The type of a value, or nothing when it is absent.
  std::optional<DWORD> typeOf(const std::string& key, const std::string& name) const {
    DWORD type = 0;
    // Passing no data buffer asks only for the type. RRF_RT_ANY lets every type through, so the
    // result reports the stored type rather than filtering it.
    if (RegGetValueW(HKEY_CURRENT_USER, win::Widen(key).c_str(), win::Widen(name).c_str(), RRF_RT_ANY, &type, nullptr,
                     nullptr) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    return type;
  }

 private:
  std::string path_;
};

// Opens with read access only and closes the key at once, since only its presence matters.
bool keyExists(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, win::Widen(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

TEST(Registry, ReadsStringValuesAndFallsBackToTheDefault) {
  ScratchKey key;
  key.setText("drive", REG_SZ, L"D");
  // Non-ASCII letters must come back as UTF-8, which shows that the reader converts from the wide
  // registry form.
  key.setText("accented", REG_SZ, L"\u00e1rv\u00edz \u0151");
  key.setText("empty", REG_SZ, L"");
  // REG_EXPAND_SZ still counts as a string, and the case below expects it back without %TEMP%
  // expanded.
  key.setText("expand", REG_EXPAND_SZ, L"%TEMP%\\x");
  const DWORD number = 5;
  key.set("number", REG_DWORD, &number, sizeof number);
  key.set("binary", REG_BINARY, "\x41\x00\x42\x00", 4);
  // Five wide characters are a, null, b, null and the literal's own null: the double null that
  // ends a multi-string.
  key.set("multi", REG_MULTI_SZ, L"a\0b\0", 5 * sizeof(wchar_t));
  // Three characters without the terminator store a string with no null, and it must still read as
  // "abc".
  key.set("unterminated", REG_SZ, L"abc", 3 * sizeof(wchar_t));

  const struct {
    std::string key, value, result;
  } cases[] = {
      {key.path(), "drive", "D"},
      {key.path(), "DRIVE", "D"},
      {key.path(), "accented", "árvíz ő"},
      {key.path(), "empty", ""},
      {key.path(), "expand", "%TEMP%\\x"},
      {key.path(), "unterminated", "abc"},
      {key.path(), "missing", "default"},
      {key.path() + "\\missing", "drive", "default"},
      // Values of another type are not strings: the default, not their bytes.
      {key.path(), "number", "default"},
      {key.path(), "binary", "default"},
      {key.path(), "multi", "default"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(regReadString(HKEY_CURRENT_USER, c.key, c.value, "default"), c.result) << c.value;
  }
}

TEST(Registry, WritesStringsOnlyUnderAnExistingKey) {
  ScratchKey key;
  // The subkey does not exist, so this write must do nothing rather than create it, as the next
  // check shows.
  regWriteString(HKEY_CURRENT_USER, key.path() + "\\Kelvora", "lastUpdateDrive", "N");
  EXPECT_FALSE(keyExists(key.path() + "\\Kelvora"));

  regWriteString(HKEY_CURRENT_USER, key.path(), "lastUpdateDrive", "N");
  // typeOf confirms the stored type directly, because regReadString alone would hide a value that
  // is not a string.
  EXPECT_EQ(key.typeOf(key.path(), "lastUpdateDrive"), std::optional<DWORD>(REG_SZ));
  EXPECT_EQ(regReadString(HKEY_CURRENT_USER, key.path(), "lastUpdateDrive", ""), "N");

  const DWORD number = 1;
  // A DWORD under the same name must be replaced by a REG_SZ value that holds the UTF-8 text
  // written.
  key.set("flag", REG_DWORD, &number, sizeof number);
  regWriteString(HKEY_CURRENT_USER, key.path(), "flag", "ő");
  EXPECT_EQ(key.typeOf(key.path(), "flag"), std::optional<DWORD>(REG_SZ));
  EXPECT_EQ(regReadString(HKEY_CURRENT_USER, key.path(), "flag", ""), "ő");
}

TEST(RunAsync, MissingProgramGivesZero) {
  PROCESS_INFORMATION info;
  // A program that cannot be started gives a null handle.
  EXPECT_EQ(RunProgramASync("\"C:\\no such folder\\Installer.exe\" /silent", info, SW_SHOWMINNOACTIVE), nullptr);
}

TEST(RunAsync, StartsWithoutWaitingAndHandsOverTheProcessHandle) {
  PROCESS_INFORMATION info;
  // cmd ends at once with exit code 7, which proves the command line reached it unchanged.
  HANDLE process = RunProgramASync("cmd.exe /c exit 7", info, SW_HIDE);
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(info.hProcess, process);
  // The thread handle is expected to be null, which leaves the process handle as the only one the
  // caller must close; that is done at the end.
  EXPECT_EQ(info.hThread, nullptr);
  EXPECT_NE(info.dwProcessId, 0u);
  // Waits at most 30 seconds, so a hung child fails the test instead of stalling it.
  ASSERT_EQ(WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(process, &code));
  EXPECT_EQ(code, 7u);
  CloseHandle(process);
}

// Run by the next test in a child process with a command line of its own.
TEST(CommandLineChild, DISABLED_SeesItsOwnOptions) {
  std::string value;
  // The command line holds both "MODE=INSTALLER EXE" and "mode=other". Expecting the first value
  // shows that names match regardless of case and that the earlier option wins.
  EXPECT_TRUE(checkAppParam("mode", value));
  EXPECT_EQ(value, "INSTALLER EXE");
  // The single quotes around the path on the command line must be stripped from the value.
  EXPECT_EQ(getAppParamValue("DESTFOLDER", ""), "C:\\Temp\\x");
  // An option with nothing after the equals sign yields an empty value, not the default; only an
  // absent option, as on the next line, gives the default.
  EXPECT_EQ(getAppParamValue("NEWINSTALLERZIPFN", "absent"), "");
  EXPECT_EQ(getAppParamValue("WINSCPEXEFN", "absent"), "absent");
}

TEST(CommandLine, OptionsAreReadFromTheProcessCommandLine) {
  // The child is this same test executable, expected under this name in the program folder.
  const std::string self = programFolder() + "kvbase_win_tests.exe";
  // gtest skips DISABLED_ tests unless this flag asks for them, and the filter limits the run to
  // the child test. The remaining tokens are the options the child reads.
  const std::string command = "\"" + self +
                              "\" --gtest_also_run_disabled_tests --gtest_filter=CommandLineChild.* "
                              "\"MODE=INSTALLER EXE\" mode=other DESTFOLDER='C:\\Temp\\x' NEWINSTALLERZIPFN=";
  PROCESS_INFORMATION info;
  HANDLE process = RunProgramASync(command, info, SW_HIDE);
  ASSERT_NE(process, nullptr);
  ASSERT_EQ(WaitForSingleObject(process, 60000), WAIT_OBJECT_0);
  // Starts at 1 so that an exit code that cannot be read counts as failure. gtest exits with 0
  // only when every selected test passed.
  DWORD code = 1;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  EXPECT_EQ(code, 0u) << "the child's checks failed";
}

// Sets or removes the user's "Local AppData" shell folder, and puts it back.
class ShellFolderValue {
 public:
  static constexpr const char* kKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  ShellFolderValue() {
    // A value with a leading control byte is not expected as a stored folder, so getting it back
    // means the registry value is absent.
    const std::string none = "\x01none";
    const std::string old = regReadString(HKEY_CURRENT_USER, kKey, "Local AppData", none);
    if (old != none) original_ = old;
  }
  // Restoring matters because this value lives in the real user profile, not in a scratch key.
  ~ShellFolderValue() {
    if (original_) {
      set(*original_);
    } else {
      RegDeleteKeyValueW(HKEY_CURRENT_USER, win::Widen(kKey).c_str(), L"Local AppData");
    }
  }
  void set(const std::string& value) const {
    HKEY key = nullptr;
    // Creates the key when it is missing and opens it when present, so set also works where
    // neither the key nor the value existed.
    RegCreateKeyExW(HKEY_CURRENT_USER, win::Widen(kKey).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
    const std::wstring w = win::Widen(value);
    RegSetValueExW(key, L"Local AppData", 0, REG_SZ, reinterpret_cast<const BYTE*>(w.c_str()),
                   static_cast<DWORD>((w.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }

 private:
  // The value found before the test, or nothing when it was absent; in that case the destructor
  // deletes the value.
  std::optional<std::string> original_;
};

TEST(LocalAppData, ShellFolderValueFirstThenTheSystemAnswer) {
  const std::string byApi = GetWindowsUserLocalAppDataFolderByApi();
  ASSERT_FALSE(byApi.empty());
  EXPECT_TRUE(DirectoryExists(byApi));
  // Special folder 28 must name the same folder as the API lookup, and the negative number on the
  // next line must give an empty string.
  EXPECT_EQ(byApi, GetSpecialFolderPathByApi(28));
  EXPECT_EQ(GetSpecialFolderPathByApi(-5), "");

  ScratchFolder dir;
  ShellFolderValue value;
  // The surrounding spaces must be trimmed. The folder read back equals dir.path(), which ends in
  // a backslash, as the temp path built from it shows.
  value.set("  " + dir.path() + "  ");
  EXPECT_EQ(GetWindowsUserLocalAppDataFolder(), dir.path());
  EXPECT_EQ(GetWindowsUserLocalAppDataTempFolder(), dir.path() + "temp\\");
  // Asking for the temp folder path must not create that folder.
  EXPECT_FALSE(DirectoryExists(dir.path() + "temp\\"));

  // This folder was never created, so the registry value is passed over for the API answer with a
  // backslash appended.
  value.set(dir / "gone");
  EXPECT_EQ(GetWindowsUserLocalAppDataFolder(), byApi + "\\");
  value.set("");
  EXPECT_EQ(GetWindowsUserLocalAppDataFolder(), byApi + "\\");
  EXPECT_EQ(GetWindowsUserLocalAppDataTempFolder(), byApi + "\\temp\\");
}

bool contains(const TStrings& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(Drives, ListsTheLettersOfOneTypeInOrder) {
  // The prefix's test drives (testkit/wine-drives.sh): D: fixed, E: CD-ROM, N: network.
  const DWORD mask = GetLogicalDrives();
  // GetLogicalDrives sets bit 0 for A:, so 'D' - 'A' = 3 tests bit 3; all three prepared letters
  // must be present.
  const bool prepared = (mask & (1u << ('D' - 'A'))) && (mask & (1u << ('E' - 'A'))) && (mask & (1u << ('N' - 'A')));
  if (!prepared) GTEST_SKIP() << "the test drives D:, E: and N: are not set up (testkit/wine-drives.sh)";

  // The list starts with a stray entry, to show that the call replaces the contents rather than
  // appending to them.
  TStrings fixed = {"stale"};
  ListDrivesOfType(DRIVE_FIXED, fixed);
  EXPECT_TRUE(contains(fixed, "C:"));
  EXPECT_TRUE(contains(fixed, "D:"));
  EXPECT_FALSE(contains(fixed, "E:"));
  EXPECT_FALSE(contains(fixed, "N:"));
  EXPECT_FALSE(contains(fixed, "stale"));
  EXPECT_TRUE(std::is_sorted(fixed.begin(), fixed.end()));

  TStrings list;
  ListDrivesOfType(DRIVE_CDROM, list);
  EXPECT_EQ(list, TStrings{"E:"});
  // The same list is reused, so each call must leave only the drives of the new type.
  ListDrivesOfType(DRIVE_REMOTE, list);
  EXPECT_EQ(list, TStrings{"N:"});
  // Just after the remote drive was listed, -1 and 99 match no drive type and must empty the list.
  ListDrivesOfType(-1, list);
  EXPECT_TRUE(list.empty());
  ListDrivesOfType(99, list);
  EXPECT_TRUE(list.empty());
}

TEST(VersionInfo, ReadsFileAndProductVersionsAndStrings) {
  const std::string dll = programFolder() + "kvVersionFixture.dll";
  TFullFileVersionInfo info;
  ASSERT_TRUE(GetFullFileVersionInfo(dll, info));
  EXPECT_EQ(info.FixedFileInfo.dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(info.FixedFileInfo.dwFileType, static_cast<DWORD>(VFT_DLL));
  EXPECT_EQ(info.FileMajor, 1);
  EXPECT_EQ(info.FileMinor, 2);
  EXPECT_EQ(info.FileRelease, 3);
  EXPECT_EQ(info.FileBuild, 4);
  EXPECT_EQ(info.ProductMajor, 2025);
  EXPECT_EQ(info.ProductMinor, 10);
  // 65535 is the largest value a 16-bit version part holds, so it must come out as 65535, not as a
  // negative number.
  EXPECT_EQ(info.ProductRelease, 65535);
  EXPECT_EQ(info.ProductBuild, 7);
  EXPECT_EQ(info.FileVersionStr, "1.2.3.4");
  // These two strings match the fixed numbers, while FileVersion and ProductVersion below are
  // string-table entries taken as written; that is why ProductVersion is only "2025.10".
  EXPECT_EQ(info.ProductVersionStr, "2025.10.65535.7");
  EXPECT_EQ(info.CompanyName, "Kelvora Kft.");
  EXPECT_EQ(info.FileDescription, "Verzióadat-próba");
  EXPECT_EQ(info.FileVersion, "1.2.3.4");
  EXPECT_EQ(info.InternalName, "kvVersionFixture");
  EXPECT_EQ(info.LegalCopyright, "© Kelvora");
  EXPECT_EQ(info.OriginalFilename, "kvVersionFixture.dll");
  EXPECT_EQ(info.ProductName, "Morvel");
  EXPECT_EQ(info.ProductVersion, "2025.10");
  EXPECT_EQ(GetFileVersion4Digits(dll), "1.2.3.4");
}

TEST(VersionInfo, OtherStringTableLeavesTheStringsEmpty) {
  const std::string exe = programFolder() + "kvVersionFixtureHungarian.exe";
  TFullFileVersionInfo info;
  // This executable's string table is under another language, so the read succeeds and the fixed
  // numbers arrive while the strings checked stay empty.
  ASSERT_TRUE(GetFullFileVersionInfo(exe, info));
  EXPECT_EQ(info.FileVersionStr, "9.8.7.6");
  EXPECT_EQ(info.CompanyName, "");
  EXPECT_EQ(info.ProductName, "");
  EXPECT_EQ(GetFileVersion4Digits(exe), "9.8.7.6");
}

TEST(VersionInfo, FilesWithoutAResourceGiveNothing) {
  ScratchFolder dir;
  writeBytes(dir / "readme.txt", "not a program");
  // The folder path plus 304 more characters is longer than the 260-character MAX_PATH limit.
  const std::string tooLong = dir.path() + std::string(300, 'x') + ".dll";
  for (const std::string& fn : {dir / "readme.txt", dir / "missing.dll", std::string(), tooLong}) {
    TFullFileVersionInfo info;
    // The stale values show that a failed read clears the record as well as returning false.
    info.FileMajor = 9;
    info.CompanyName = "stale";
    EXPECT_FALSE(GetFullFileVersionInfo(fn, info)) << fn;
    EXPECT_EQ(info.FileMajor, 0) << fn;
    EXPECT_EQ(info.CompanyName, "") << fn;
    // The same empty result is expected for plain text, a missing file, an empty name and a name
    // that is too long.
    EXPECT_EQ(GetFileVersion4Digits(fn), "") << fn;
  }
}

}  // namespace
}  // namespace kv::kvlib
