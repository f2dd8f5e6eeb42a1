// Offline mode from a package folder's setup.inf, and the self-relaunch test,
// the copy's name and its parameters.
#include <gtest/gtest.h>

#include "FakeBootstrap.h"
#include "OfflineMode.h"
#include "kvBaseNoDbFileFuncs.h"

namespace kv::bootstrap {
namespace {

using testing::TempDir;

TEST(OfflineModeTest, YearComesFromTheFirstProgramYearLineWhenAPackageLiesBeside) {
  struct Case {
    const char* setupInf;
    int year;
  };
  // Key and section names match regardless of case and blanks, and the digits after a leading word
  // are still taken. The first such line in any section wins. 2000 and below are refused, as is a
  // number too big to read. An empty first value gives -1 even when a valid line follows.
  const Case cases[] = {
      {"[Setup]\r\nAppName=Morvel\r\n[Variables]\r\n$varProgramYear$=2024\r\n", 2024},
      {"[Variables]\r\n $VARPROGRAMYEAR$ = 2024\r\n", 2024},
      {"[Variables]\r\n$varProgramYear$=év 2024\r\n", 2024},
      {"[A]\r\n$varProgramYear$=2023\r\n[Variables]\r\n$varProgramYear$=2024\r\n", 2023},
      {"[Variables]\r\n$varProgramYear$=2000\r\n", -1},
      {"[Variables]\r\n$varProgramYear$=1999\r\n", -1},
      {"[Variables]\r\n$varProgramYear$=\r\n$varProgramYear$=2024\r\n", -1},
      {"[Variables]\r\n$varProgramYear$=99999999999\r\n", -1},
      {"[Variables]\r\n$varProgramYearX$=2024\r\n", -1},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // Each case gets a fresh folder, with data1.dat beside setup.inf as the package.
    testing::writeFile(dir.path() + "setup.inf", c.setupInf);
    testing::writeFile(dir.path() + "data1.dat", "EC2");
    EXPECT_EQ(offlineInstallYear(dir.path()), c.year) << c.setupInf;
  }
}

TEST(OfflineModeTest, WithoutAPackageOrScriptTheRunStaysOnline) {
  TempDir dir;
  testing::writeFile(dir.path() + "setup.inf", "[Variables]\r\n$varProgramYear$=2024\r\n");
  testing::writeFile(dir.path() + "data1.txt", "x");
  // data1.txt does not count as the package, and a package without setup.inf gives -1 too.
  EXPECT_EQ(offlineInstallYear(dir.path()), -1);
  TempDir noScript;
  testing::writeFile(noScript.path() + "data1.dat", "EC2");
  EXPECT_EQ(offlineInstallYear(noScript.path()), -1);
}

TEST(OfflineModeTest, OnlySetupExeInAYearFolderOfAnInstallationIsRelaunched) {
  struct Case {
    const char* path;
    bool relaunch;
  };
  const Case cases[] = {
      {"C:\\KELVORA.WIN\\2024\\SETUP.EXE", true},
      {"C:\\Kelvora.win\\2024\\setup.exe", true},
      {"C:\\KELVORA.WIN\\2024\\sub\\SETUP.EXE", true},
      {"C:\\KELVORA.WIN\\SETUP.EXE", false},
      {"C:\\KELVORA.WIN\\archiv\\SETUP.EXE", false},
      {"C:\\Temp\\SETUP.EXE", false},
      {"C:\\KELVORA.WIN\\2024\\installKelvora.exe", false},
      {"C:\\KELVORA.WIN\\99999999999\\SETUP.EXE", false},
  };
  // Only SETUP.EXE, in any case, is relaunched, and only under KELVORA.WIN in a year folder,
  // subfolders included. A numeric folder too big to be a year does not count.
  for (const auto& c : cases) EXPECT_EQ(needsRelaunch(c.path), c.relaunch) << c.path;
}

TEST(OfflineModeTest, CopyIsNamedAfterTheProgramWithATimeStamp) {
  delphi::DateTime t = 0;
  ASSERT_TRUE(delphi::TryEncodeDateTime({2025, 3, 7, 14, 5, 9, 42}, t));
  // The copy keeps the base name's case and adds _date_time with milliseconds; 14:05:09 with 42 ms
  // becomes 140509042. The extension is always a lower-case .exe.
  EXPECT_EQ(relaunchExeName("C:\\KELVORA.WIN\\2024\\SETUP.EXE", t),
            "C:\\KELVORA.WIN\\2024\\SETUP_20250307_140509042.exe");
  EXPECT_EQ(relaunchExeName("C:\\KELVORA.WIN\\2024\\setup.exe", t),
            "C:\\KELVORA.WIN\\2024\\setup_20250307_140509042.exe");
}

TEST(OfflineModeTest, ArgumentsReachTheCopyWholeEvenWithABlank) {
  // Arguments after the program's own name are joined with blanks, one holding a blank is quoted
  // whole, and no arguments give an empty text.
  EXPECT_EQ(relaunchParameters({"SETUP.EXE", "/YEARS=2024", "/SILENT"}), "/YEARS=2024 /SILENT");
  EXPECT_EQ(relaunchParameters({"SETUP.EXE", "/SOURCEFOLDER=D:\\Csomag mappa", "/SILENT"}),
            "\"/SOURCEFOLDER=D:\\Csomag mappa\" /SILENT");
  EXPECT_EQ(relaunchParameters({"SETUP.EXE"}), "");
}

TEST(OfflineModeTest, OlderCopiesAreErasedOthersStay) {
  TempDir dir;
  for (const char* name : {"setup_20240101_000000000.exe", "SETUP_20250101_000000000.exe", "SETUP.EXE", "setup.inf"})
    testing::writeFile(dir.path() + name, "x");
  // Only timestamped copies, in either case, are erased. The original SETUP.EXE and setup.inf
  // stay.
  eraseOlderRelaunchCopies(dir.path());
  EXPECT_FALSE(kvlib::FileExists(dir.path() + "setup_20240101_000000000.exe"));
  EXPECT_FALSE(kvlib::FileExists(dir.path() + "SETUP_20250101_000000000.exe"));
  EXPECT_TRUE(kvlib::FileExists(dir.path() + "SETUP.EXE"));
  EXPECT_TRUE(kvlib::FileExists(dir.path() + "setup.inf"));
}

}  // namespace
}  // namespace kv::bootstrap
