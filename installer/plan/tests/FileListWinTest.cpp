// The file list against real files (run under Wine): a file another handle
// holds open is reported locked, read-only files are not, and the time stamps
// and version resources of the files on disk decide urWhenOlder.
#include <windows.h>

#include <gtest/gtest.h>

#include "DelphiFormat.h"
#include "FileList.h"
#include "InstallModules.h"
#include "InstallerScripts.h"
#include "PlanTestSupport.h"
#include "Win32Handles.h"
#include "Win32Text.h"
#include "w32Utils.h"

namespace kv::installer {
namespace {

using test::FileBytes;
using test::PlanFolder;
using test::WriteScript;

class FileListWin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitFolderGlobals(); }

  // Each test starts from a fresh destination folder and its 2025 subfolder, and points the
  // default destination and every path in settings at them, so the script targets written by
  // Script resolve into year.
  void SetUp() override {
    // A destination with an accented name: the logs must hold it in code page 1250.
    destination = folder.Dir() + "KELVORA \xC3\x89V";  // KELVORA ÉV
    // year ends in a backslash, so year + "a.dll" is the same path a target written as
    // $DefaultDestination$\2025\a.dll names.
    year = destination + "\\2025\\";
    ASSERT_TRUE(CreateDirectoryW(win::Widen(destination).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(win::Widen(year).c_str(), nullptr));
    SetDefaultDestination(destination);
    settings.SetupInfPath = folder.File("setup.inf");
    settings.ProgramDir = folder.Dir();
    settings.Params = {"Installer.exe"};
    settings.Destination = destination;
    settings.ProgramYear = "2025";
  }
  void TearDown() override {
    // The tests leave hidden and read-only files behind, so each name they may create is set back
    // to normal attributes; the call simply fails on a name that was never written.
    SetDefaultDestination("");
    for (const char* name : {"a.dll", "b.dll", "gds32.dll", "Velt2025.exe"}) {
      SetFileAttributesW(win::Widen(year + name).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  }

  // Writes the four bytes "data" first and sets the attributes afterwards, because writing into a
  // file that is already read-only would fail.
  void WriteBytes(const std::string& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    WriteFileBytes(path, "data");
    ASSERT_TRUE(SetFileAttributesW(win::Widen(path).c_str(), attributes));
  }
  static DWORD Attributes(const std::string& path) { return GetFileAttributesW(win::Widen(path).c_str()); }

  // One bare [Files] entry per (target, rule, time, version).
  void Script(const std::vector<std::tuple<std::string, int, std::int32_t, std::string>>& entries) {
    // For {{"a.dll", 0, 0, ""}} this writes Count=1,
    // File1.TargetFile=$DefaultDestination$\2025\a.dll, File1.FileUpdateRule=0, File1.FileTime=0
    // and an empty File1.ModuleVersion.
    std::vector<std::string> lines = {"[Files]", "Count=" + std::to_string(entries.size())};
    int i = 0;
    for (const auto& [target, rule, time, version] : entries) {
      const std::string p = "File" + std::to_string(++i) + ".";
      lines.push_back(p + "TargetFile=$DefaultDestination$\\2025\\" + target);
      lines.push_back(p + "FileUpdateRule=" + std::to_string(rule));
      lines.push_back(p + "FileTime=" + std::to_string(time));
      lines.push_back(p + "ModuleVersion=" + version);
    }
    WriteScript(settings.SetupInfPath, lines);
  }

  // Reads the modules before building the file list, as a run does, then returns the result of
  // BuildFileList. The server flag from ReadInstallModules is thrown away.
  bool Build() {
    bool install25 = false;
    plan.ReadInstallModules(settings, install25, SystemFileProbe());
    return plan.BuildFileList(settings, run, SystemFileProbe());
  }

  // Opens for reading only but shares read, write and delete, so it is the open handle itself that
  // the tests rely on to mark the file as locked. Callers check Valid() because the handle is
  // invalid when the file cannot be opened.
  static win::UniqueFileHandle HoldOpen(const std::string& path) {
    return win::UniqueFileHandle(CreateFileW(win::Widen(path).c_str(), GENERIC_READ,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  }

  PlanFolder folder;
  std::string destination, year;
  PlanSettings settings;
  InstallPlan plan;
  std::string logErrorPath;
  std::vector<std::string> lockedFiles;
  std::vector<std::string> debugInfo;
  // Binds the run's outputs to the three fields above, which are declared and built first, so each
  // test reads Build's results straight from them.
  FileListRun run{logErrorPath, lockedFiles, &debugInfo};
};

// a.dll is hidden and b.dll is read-only, and the script asks for both with rule 0.
TEST_F(FileListWin, AFileHeldOpenIsLockedAndAReadOnlyOneIsNot) {
  WriteBytes(year + "a.dll", FILE_ATTRIBUTE_HIDDEN);
  WriteBytes(year + "b.dll", FILE_ATTRIBUTE_READONLY);
  const DWORD attributesA = Attributes(year + "a.dll");
  ASSERT_NE(attributesA & FILE_ATTRIBUTE_HIDDEN, 0u);
  Script({{"a.dll", 0, 0, ""}, {"b.dll", 0, 0, ""}});
  settings.LogErrorRequested = true;
  // A fixed clock makes the default error log name predictable: 2025-11-30 23:59:58 becomes the
  // suffix 20251130_235958.
  settings.Now = [] {
    delphi::DateTime t = 0;
    delphi::TryEncodeDateTime({2025, 11, 30, 23, 59, 58, 0}, t);
    return t;
  };
  {
    // The handle lives only inside this block, so the second Build further down sees a.dll closed
    // again.
    const win::UniqueFileHandle held = HoldOpen(year + "a.dll");
    ASSERT_TRUE(held.Valid());
    EXPECT_FALSE(Build());
  }
  // The expected path spells the accented letter in lower case and is compared ASCII-lowered. The
  // next check also ties the stored form to LowerCasePath.
  const std::string lowerA = folder.Dir() + "kelvora \xC3\xA9v\\2025\\a.dll";
  EXPECT_EQ(text::AsciiLower(lockedFiles.at(0)), text::AsciiLower(lowerA));
  EXPECT_EQ(lockedFiles.at(0), LowerCasePath(year + "a.dll"));
  EXPECT_EQ(lockedFiles.size(), 1u);
  EXPECT_TRUE(plan.FileList[0].Has(ffLocked));
  EXPECT_FALSE(plan.FileList[0].Has(ffNeedsUpdate));
  EXPECT_TRUE(plan.FileList[1].Has(ffNeedsUpdate));
  EXPECT_FALSE(plan.FileList[1].Has(ffLocked));
  // The locked file stays as it was; the one to be replaced is writable now.
  EXPECT_EQ(Attributes(year + "a.dll"), attributesA);
  // The read-only bit on b.dll has been cleared by Build, while a.dll, being locked, keeps its
  // hidden bit untouched.
  EXPECT_EQ(Attributes(year + "b.dll") & FILE_ATTRIBUTE_READONLY, 0u);

  // "/logerror" without a value: the default name in the destination folder.
  EXPECT_EQ(logErrorPath, destination + "\\errorLog_kelvora2025-setup_20251130_235958.txt");
  // The error log holds exactly the locked path in code page 1250, followed by CRLF. The search on
  // the next line looks for the one-byte code-page form of the accented letter, not the two-byte
  // UTF-8 one.
  EXPECT_EQ(FileBytes(logErrorPath), text::Utf8ToCp1250(lockedFiles[0]) + "\r\n");
  EXPECT_NE(FileBytes(logErrorPath).find("kelvora \xE9v\\2025\\a.dll\r\n"), std::string::npos);
  // setuplck.log, in the program folder, lists every file that was examined, in list order and in
  // original case, and not only the one that was locked.
  EXPECT_EQ(FileBytes(folder.File("setuplck.log")),
            text::Utf8ToCp1250("Locking file: " + year + "a.dll\r\nLocking file: " + year + "b.dll\r\n"));

  // Let go, the same list has nothing locked.
  lockedFiles.clear();
  // lockedFiles was cleared just above so that this run's empty result is not hidden by the
  // earlier entry.
  EXPECT_TRUE(Build());
  EXPECT_TRUE(lockedFiles.empty());
  EXPECT_TRUE(plan.FileList[0].Has(ffNeedsUpdate));
}

// The fixture executable carries a version resource. Its write time is set to a known moment, and
// rule 2 is then run against several packed times and versions.
TEST_F(FileListWin, TheVersionAndTimeOfTheFileOnDiskDecideRuleTwo) {
  const std::string target = year + "Velt2025.exe";
  ASSERT_TRUE(CopyFileW(win::Widen(ProgramDir() + "kv_version_fixture.exe").c_str(), win::Widen(target).c_str(),
                        FALSE));
  // The file's last write at a known local moment.
  const std::int32_t stamp = test::DosTime(2025, 4, 5, 6, 7, 8);
  // A DOS stamp holds the date in its high word and the time in its low word. It is read as local
  // time and converted to UTC, so that FileTimeStamp, reading it back as local time, returns the
  // same value.
  FILETIME local{}, utc{};
  ASSERT_TRUE(DosDateTimeToFileTime(static_cast<WORD>(stamp >> 16), static_cast<WORD>(stamp & 0xFFFF), &local));
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
  {
    win::UniqueFileHandle file(CreateFileW(win::Widen(target).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file.Valid());
    ASSERT_TRUE(SetFileTime(file.Get(), nullptr, nullptr, &utc));
  }
  EXPECT_EQ(SystemFileProbe().FileTimeStamp(target), stamp);
  // The file version (3.0.1.299), not the product version (2.5.4.26856).
  EXPECT_EQ(SystemFileProbe().FileVersionText(target), "3.0.1.299");
  // The script file has no version resource, so its version text is empty.
  EXPECT_EQ(SystemFileProbe().FileVersionText(settings.SetupInfPath), "");

  struct Case {
    std::int32_t packTime;
    const char* packVersion;
    bool update;
  };
  for (const Case c : {Case{stamp, "3.0.1.299", false}, Case{stamp, "3.0.1.300", true},
                       Case{stamp, "3.0.1.1000", true}, Case{stamp, "2.9.9.9", false},
                       Case{test::DosTime(2025, 4, 5, 6, 7, 10), "3.0.1.299", true}}) {
    Script({{"Velt2025.exe", 2, c.packTime, c.packVersion}});
    // Cleared on every pass, so the fixed indexes below refer to this Build's eight debug lines
    // only.
    debugInfo.clear();
    EXPECT_TRUE(Build());
    EXPECT_EQ(plan.FileList[0].Has(ffNeedsUpdate), c.update) << c.packVersion << " " << c.packTime;
    EXPECT_EQ(plan.FileList[0].ExeKind, kExeKindExe);
    ASSERT_EQ(debugInfo.size(), 8u);
    EXPECT_EQ(debugInfo[1], "TimeOnDisk: " + std::to_string(stamp));
    EXPECT_EQ(debugInfo[3], "VersionOnDisk: 3.0.1.299");
  }
}

// gds32.dll is held open, just as in the lock test, but a window bearing the development
// environment's title makes Build skip it instead of reporting it.
TEST_F(FileListWin, TheDatabaseClientHeldByTheDevelopmentEnvironmentIsLeftAlone) {
  WriteBytes(year + "gds32.dll");
  Script({{"gds32.dll", 0, 0, ""}});
  const win::UniqueFileHandle held = HoldOpen(year + "gds32.dll");
  ASSERT_TRUE(held.Valid());

  // A plain STATIC window with the expected title is enough for DevelopmentEnvironmentOpen to
  // answer true.
  HWND window = CreateWindowExW(0, L"STATIC", win::Widen(kDevelopmentWindowTitle).c_str(), WS_OVERLAPPED, 0, 0,
                                10, 10, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(SystemFileProbe().DevelopmentEnvironmentOpen());
  // With the window present, the held file is neither locked nor marked for update, and Build
  // succeeds.
  EXPECT_TRUE(Build());
  EXPECT_TRUE(lockedFiles.empty());
  EXPECT_FALSE(plan.FileList[0].Has(ffNeedsUpdate));
  DestroyWindow(window);

  EXPECT_FALSE(SystemFileProbe().DevelopmentEnvironmentOpen());
  // Once the window is gone, the same held file is reported locked, in lower case.
  EXPECT_FALSE(Build());
  EXPECT_EQ(lockedFiles, std::vector<std::string>{LowerCasePath(year + "gds32.dll")});
}

}  // namespace
}  // namespace kv::installer
