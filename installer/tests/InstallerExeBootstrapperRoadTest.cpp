// Installer.exe on the bootstrapper's road: the package unpacked into the
// destination, its failures written to install.dat, the times of the logs,
// the database server's entries, the install modes and the first
// installation's uninstall shortcut.

#include "InstallerExeTestSupport.h"
#include "VersionPatch.h"

namespace installer_exe {
namespace {

TEST_F(BootstrapperRoadTest, UnattendedRunUnpacksThePackageIntoTheDestination) {
  WritePackage();
  ASSERT_FALSE(fs::exists(destination_));
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 0u);
  EXPECT_EQ(ReadBytes(YearFolder() / "olvass_el.txt"), "Morvel 2025\r\n");
  EXPECT_EQ(ReadBytes(YearFolder() / "Sablonok" / "szamla.txt"), std::string(5000, 'x'));
  // The bootstrapper follows the copy through install.dat.
  const std::string status = ReadBytes(YearFolder() / "install.dat");
  EXPECT_EQ(status.rfind("progressBarMax=100\r\nprogressBarPos=", 0), 0u) << status;
  EXPECT_EQ(status.find("ERROR"), std::string::npos) << status;
  // The finish page records what was made for a later uninstall.
  const std::string uninstallLog = ReadBytes(YearFolder() / "uninstall.log");
  EXPECT_NE(uninstallLog.find("olvass_el.txt"), std::string::npos) << uninstallLog;
}

TEST_F(BootstrapperRoadTest, LockedFileFailsTheRunAndIsListedInInstallDat) {
  WritePackage();
  WriteBytes(YearFolder() / "olvass_el.txt", "old");
  kv::win::UniqueHandle held(CreateFileW((YearFolder() / "olvass_el.txt").wstring().c_str(), GENERIC_READ, 0, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_NE(held.Get(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 1u);
  const std::string status = ReadBytes(YearFolder() / "install.dat");
  EXPECT_EQ(status.rfind("errorKind=lockedFiles\r\ninstallStatus=ERROR\r\nlockedFiles.begin\r\n", 0), 0u) << status;
  EXPECT_NE(status.find("olvass_el.txt\r\nlockedFiles.end\r\n"), std::string::npos) << status;
  // Nothing is written while a file is locked.
  EXPECT_FALSE(fs::exists(YearFolder() / "Sablonok"));
  // The event log names the locked file too.
  const std::string events = ReadBytes(EventLog());
  EXPECT_NE(events.find("olvass_el.txt"), std::string::npos) << events;
}

// The local time as the logs write it.
std::string LocalTimeText(const SYSTEMTIME& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04u.%02u.%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  return text;
}

TEST_F(BootstrapperRoadTest, TimesFollowTheSystemClockWhateverTheEnvironmentsTimeZoneSays) {
  WritePackage();
  // A zone eleven hours (or five) away from the system's, as the C runtime
  // reads it from the environment.
  TIME_ZONE_INFORMATION zone{};
  GetTimeZoneInformation(&zone);
  ASSERT_TRUE(SetEnvironmentVariableW(L"TZ", zone.Bias == -660 ? L"KVT+05" : L"KVT-11"));
  SYSTEMTIME before{}, after{};
  GetLocalTime(&before);
  const DWORD code = RunEngine(kBootstrapperArgs);
  GetLocalTime(&after);
  SetEnvironmentVariableW(L"TZ", nullptr);
  ASSERT_EQ(code, 0u);
  const std::string log = ReadBytes(YearFolder() / "uninstall.log");
  const std::size_t at = log.find("Installation Started: ");
  ASSERT_NE(at, std::string::npos) << log;
  const std::string started = log.substr(at + 22, 19);
  EXPECT_LE(LocalTimeText(before), started);
  EXPECT_GE(LocalTimeText(after), started);
}

// A package or destination the run cannot put down fails it (exit code 1),
// with the error in install.dat where the year folder can hold one.
TEST_F(BootstrapperRoadTest, PackageOrDestinationThatCannotBePutDownFailsTheRun) {
  struct Case {
    const char* what;
    std::function<void()> damage;
    bool statusWritten;
    std::vector<fs::path> present, absent;  // below the year folder
  };
  const fs::path dest = destination_;
  const Case cases[] = {
      {"a damaged package", [&] { WriteBytes(folder_ / "data1.dat", "EC2 not an archive"); }, true, {}, {"olvass_el.txt"}},
      // The run goes to the error page and leaves its uninstall log block
      // for whatever it had written.
      {"a folder where a file goes", [&] { fs::create_directories(YearFolder() / "olvass_el.txt"); }, true,
       {"uninstall.log"}, {}},
      {"a file where the destination's folder goes",
       [&] {
         WriteBytes(folder_ / "blocker", "a file, not a folder");
         destination_ = folder_ / "blocker" / "dest";
         WriteBytes(folder_ / "setup.inf", PackageScript());
       },
       false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    destination_ = dest;
    fs::remove_all(destination_);
    fs::remove(folder_ / "blocker");
    WritePackage();
    c.damage();
    EXPECT_EQ(RunEngine(kBootstrapperArgs), 1u);
    if (c.statusWritten) {
      const std::string status = ReadBytes(YearFolder() / "install.dat");
      EXPECT_NE(status.find("errorKind=otherError\r\ninstallStatus=ERROR\r\nerrorMessage.begin\r\n"),
                std::string::npos)
          << status;
    }
    for (const fs::path& p : c.present) EXPECT_TRUE(fs::exists(YearFolder() / p)) << p;
    for (const fs::path& p : c.absent) EXPECT_FALSE(fs::exists(YearFolder() / p)) << p;
  }
  destination_ = dest;
}

TEST_F(BootstrapperRoadTest, WebUpdateThatCannotReachItsSiteFailsInsteadOfFindingNothingToDo) {
  std::string script = PackageScript();
  script.replace(script.find("[Install Type Page]\r\n"), 21, "[Install Type Page]\r\nWebUpdateEnabled=1\r\n");
  script.replace(script.find("[Configuration]\r\n"), 17, "[Configuration]\r\nInternetUpdateSite=http://127.0.0.1:9/\r\n");
  WriteBytes(folder_ / "setup.inf", script);
  EXPECT_EQ(RunEngine("installDrive=C installMode=wwwupdate skipFinishScreen=true /y2025 /silent"), 1u);
}

// A string value of HKLM as the engine's 32-bit process sees it, put back
// as it was afterwards.
class MachineValue {
 public:
  MachineValue(std::string key, std::wstring name) : key_(std::move(key)), name_(std::move(name)), saved_(Read()) {}
  ~MachineValue() {
    if (saved_) {
      Set(*saved_);
    } else {
      Delete();
    }
  }
  std::optional<std::wstring> Read() const {
    kv::win::RegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, key_, KEY_QUERY_VALUE) != ERROR_SUCCESS) return std::nullopt;
    wchar_t data[1024] = {};
    DWORD size = sizeof(data) - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key.Get(), name_.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
      return std::nullopt;
    return std::wstring(data);
  }
  void Set(const std::wstring& value) const {
    kv::win::RegKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, key_, KEY_SET_VALUE), ERROR_SUCCESS) << key_;
    RegSetValueExW(key.Get(), name_.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  void Delete() const {
    kv::win::RegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, key_, KEY_SET_VALUE) == ERROR_SUCCESS) RegDeleteValueW(key.Get(), name_.c_str());
  }

 private:
  std::string key_;
  std::wstring name_;
  std::optional<std::wstring> saved_;
};

TEST_F(BootstrapperRoadTest, CopyPageSeeksThe25ServerItselfAndLeavesAnotherServersEntriesAlone) {
  WritePackage();
  // Another server's default instance and its guardian's start at logon.
  const MachineValue instance("SOFTWARE\\Firebird Project\\Firebird Server\\Instances", L"DefaultInstance");
  const MachineValue startUp("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", L"Firebird");
  const std::wstring other = L"D:\\Other Firebird\\";
  instance.Set(other);
  startUp.Set(L"\"D:\\Other Firebird\\bin\\fbguard.exe\" -a");
  // Under both program folders' FireBird folder only an empty leftover: the
  // Install Type page takes it, the 2.5 server's search finds nothing.
  std::vector<fs::path> made;
  for (const char* base : {"C:\\Program Files\\FireBird", "C:\\Program Files (x86)\\FireBird"}) {
    const fs::path folder = fs::path(base) / "Leftover";
    if (fs::exists(base)) {
      ASSERT_FALSE(fs::exists(folder)) << folder;
      made.push_back(folder);
    } else {
      made.push_back(base);
    }
    fs::create_directories(folder);
  }
  const DWORD code = RunEngine(kBootstrapperArgs);
  for (const fs::path& path : made) fs::remove_all(path);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(instance.Read(), std::optional<std::wstring>(other));
  EXPECT_EQ(startUp.Read(), std::optional<std::wstring>(L"\"D:\\Other Firebird\\bin\\fbguard.exe\" -a"));
  EXPECT_EQ(ReadBytes(YearFolder() / "olvass_el.txt"), "Morvel 2025\r\n");
}

TEST_F(BootstrapperRoadTest, ServerSetUpThatInstallsNothingFailsTheRunNamingTheServer) {
  // An old 2.5 server, the machine's default instance: the run removes it
  // and runs the server's set-up, which exits 0 and installs nothing.
  const fs::path base = "C:\\Program Files (x86)\\FireBird";
  const bool baseMade = !fs::exists(base);
  const fs::path old = base / "Firebird_2_5";
  ASSERT_FALSE(fs::exists(old)) << old;
  std::string server = ReadBytes(ThisProgramFolder() / "kv_stub_service.exe");
  ASSERT_FALSE(server.empty()) << "service stub beside the test";
  const auto version = kv::stubs::ParseFourPartVersion("2.5.2.26540");
  ASSERT_TRUE(version && kv::stubs::PatchFixedVersion(server, *version, *version));
  WriteBytes(old / "bin" / "fbserver.exe", server);
  const MachineValue instance("SOFTWARE\\Firebird Project\\Firebird Server\\Instances", L"DefaultInstance");
  instance.Set(old.wstring() + L"\\");

  WritePackage();
  const std::string setup = "Firebird-2.5.4.26856_0_Win32";
  std::string script = PackageScript();
  script.replace(script.find("[Files]\r\nCount=2\r\n"), 18,
                 "[Files]\r\nCount=3\r\nFile3.SourceFile=" + setup + ".exe\r\nFile3.TargetFile=$TempFolder$\\" +
                     setup + ".exe\r\n");
  WriteBytes(folder_ / "setup.inf", script);
  {
    kv::testkit::ArchiveWriter archive((folder_ / "firebird.dat").string());
    archive.AddFile(setup + ".exe", ReadBytes(ThisProgramFolder() / "kv_recording_stub.exe"),
                    kv::testkit::ArchiveWriter::DosTime(2025, 1, 2, 3, 4, 6));
    archive.Finish();
  }
  const fs::path temp = fs::temp_directory_path();
  fs::remove(temp / (setup + ".args.log"));

  const DWORD code = RunEngine(kBootstrapperArgs);
  const bool setUpRan = !ReadBytes(temp / (setup + ".args.log")).empty();
  std::error_code ec;
  fs::remove_all(baseMade ? base : old, ec);
  for (const char* name : {".exe", ".args.log"}) fs::remove(temp / (setup + name), ec);

  EXPECT_TRUE(setUpRan);
  EXPECT_EQ(code, 1u);
  const std::string status = ReadBytes(YearFolder() / "install.dat");
  EXPECT_EQ(status.rfind("errorKind=otherError\r\ninstallStatus=ERROR\r\nerrorMessage.begin\r\n", 0), 0u) << status;
  // In code page 1250, as the bootstrapper reads it.
  EXPECT_NE(status.find("Sikertelen volt a FireBird 2.5.4.26856 kiszolg\xE1l\xF3" "alkalmaz\xE1s telep\xEDt\xE9se!"),
            std::string::npos)
      << status;
  EXPECT_NE(status.find("nem tal\xE1lhat\xF3 FireBird 2.5 kiszolg\xE1l\xF3 a(z) \"" + base.string() + "\" mapp\xE1" "ban."),
            std::string::npos)
      << status;
}

TEST_F(BootstrapperRoadTest, DebugSwitchIsNotTakenForADrive) {
  WritePackage();
  EXPECT_EQ(RunEngine(std::string(kBootstrapperArgs) + " /debuginfo"), 0u);
  EXPECT_EQ(ReadBytes(YearFolder() / "olvass_el.txt"), "Morvel 2025\r\n");
}

TEST_F(BootstrapperRoadTest, CustomModeInstallsTheComponentsTheScriptChecks) {
  // A component of 3 GB stays in the Custom list like a small one.
  for (const char* size : {"100", "3000000000"}) {
    SCOPED_TRACE(size);
    WritePackage();
    std::string script = PackageScript();
    const std::string kindPage = "[Install Type Page]\r\nVisible=1\r\n";
    script.replace(script.find(kindPage), kindPage.size(), kindPage + "CustomEnabled=1\r\n");
    script.replace(script.find("Component1.Size=100"), 19, std::string("Component1.Size=") + size);
    WriteBytes(folder_ / "setup.inf", script);
    EXPECT_EQ(RunEngine("installDrive=C installMode=custom skipFinishScreen=true /y2025 /silent"), 0u);
    EXPECT_EQ(ReadBytes(YearFolder() / "Sablonok" / "szamla.txt"), std::string(5000, 'x'));
    fs::remove_all(destination_);
  }
}

TEST_F(BootstrapperRoadTest, WelcomeTextWithAHugeCountAndOneFarOutLineDoesNotStopTheRun) {
  WritePackage();
  std::string script = PackageScript();
  script.replace(script.find("[Install Type Page]"), 19,
                 "[Welcome Page]\r\nVisible=1\r\nCount=2000000000\r\nLine0=\xDC" "dv\xF6z\xF6lj\xFC" "k\r\n"
                 "Line1999999999=utols\xF3 sor\r\n[Install Type Page]");
  WriteBytes(folder_ / "setup.inf", script);
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 0u);
  EXPECT_EQ(ReadBytes(YearFolder() / "olvass_el.txt"), "Morvel 2025\r\n");
}

// A year the list lacks, or a drive switch naming no drive, stops the run
// before anything is copied.
TEST_F(BootstrapperRoadTest, ACommandLineNamingNoYearOrDriveOfTheMachineInstallsNothing) {
  WritePackage();
  for (const char* arguments : {"installDrive=C installMode=minimal skipFinishScreen=true /y1999 /silent",
                                "installMode=minimal skipFinishScreen=true /y2025 /dQ /silent"}) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(RunEngine(arguments), 1u);
    EXPECT_FALSE(fs::exists(YearFolder() / "olvass_el.txt"));
  }
}

TEST_F(BootstrapperRoadTest, FirstInstallationGetsItsUninstallShortcutAndRecordsIt) {
  wchar_t common[MAX_PATH] = {}, programs[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, common, CSIDL_PROGRAM_FILES_COMMON, FALSE));
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, programs, CSIDL_PROGRAMS, FALSE));
  // No engine copy in the shared folder yet: the Finish page places it,
  // after the shortcuts were made.
  std::error_code ec;
  fs::remove(fs::path(common) / "Brindlecor Shared" / "setup.exe", ec);
  WritePackage();
  std::string script = PackageScript();
  // The script is in code page 1250; the title's other "%" stays as typed.
  script.replace(script.find("Language=11"), 11,
                 "Language=11\r\nApplication=MorvelShortcutTest\r\n"
                 "UnInstallIconTitle=Elt\xE1vol\xEDt\xE1s - %s (100%)");
  WriteBytes(folder_ / "setup.inf", script);
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 0u);

  const fs::path link = fs::path(programs) / L"Elt\u00E1vol\u00EDt\u00E1s - MorvelShortcutTest (100%).lnk";
  EXPECT_TRUE(fs::exists(link));
  const std::string log = ReadBytes(YearFolder() / "uninstall.log");
  const std::string recorded = "\\Elt\xE1vol\xEDt\xE1s - MorvelShortcutTest (100%).lnk\r\n";
  const std::size_t line = log.find("Create Icon: ");
  ASSERT_NE(line, std::string::npos) << log;
  EXPECT_EQ(log.substr(log.find("\r\n", line) + 2 - recorded.size(), recorded.size()), recorded) << log;
  fs::remove(link, ec);
}

}  // namespace
}  // namespace installer_exe
