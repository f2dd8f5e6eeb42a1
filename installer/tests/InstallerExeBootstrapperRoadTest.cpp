// Installer.exe on the bootstrapper's road: the package unpacked into the
// destination, its failures written to install.dat, the times of the logs,
// the database server's entries, the install modes and the first
// installation's uninstall shortcut.

#include "InstallerExeTestSupport.h"

namespace installer_exe {
namespace {

TEST_F(BootstrapperRoadTest, UnattendedRunUnpacksThePackageIntoTheDestination) {
  WritePackage();
  ASSERT_FALSE(fs::exists(destination_));
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 0u);
  EXPECT_EQ(ReadAll(YearFolder() / "olvass_el.txt"), "Morvel 2025\r\n");
  EXPECT_EQ(ReadAll(YearFolder() / "Sablonok" / "szamla.txt"), std::string(5000, 'x'));
  // The bootstrapper follows the copy through install.dat.
  const std::string status = ReadAll(YearFolder() / "install.dat");
  EXPECT_EQ(status.rfind("progressBarMax=100\r\nprogressBarPos=", 0), 0u) << status;
  EXPECT_EQ(status.find("ERROR"), std::string::npos) << status;
  // The finish page records what was made for a later uninstall.
  const std::string uninstallLog = ReadAll(YearFolder() / "uninstall.log");
  EXPECT_NE(uninstallLog.find("olvass_el.txt"), std::string::npos) << uninstallLog;
}

TEST_F(BootstrapperRoadTest, DamagedPackageFailsTheRunWithTheErrorInInstallDat) {
  WritePackage();
  WriteAll(folder_ / "data1.dat", "EC2 not an archive");
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 1u);
  const std::string status = ReadAll(YearFolder() / "install.dat");
  EXPECT_NE(status.find("errorKind=otherError\r\ninstallStatus=ERROR\r\nerrorMessage.begin\r\n"), std::string::npos)
      << status;
  EXPECT_FALSE(fs::exists(YearFolder() / "olvass_el.txt"));
}

TEST_F(BootstrapperRoadTest, LockedFileFailsTheRunAndIsListedInInstallDat) {
  WritePackage();
  WriteAll(YearFolder() / "olvass_el.txt", "old");
  kv::win::UniqueHandle held(CreateFileW((YearFolder() / "olvass_el.txt").wstring().c_str(), GENERIC_READ, 0, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_NE(held.Get(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 1u);
  const std::string status = ReadAll(YearFolder() / "install.dat");
  EXPECT_EQ(status.rfind("errorKind=lockedFiles\r\ninstallStatus=ERROR\r\nlockedFiles.begin\r\n", 0), 0u) << status;
  EXPECT_NE(status.find("olvass_el.txt\r\nlockedFiles.end\r\n"), std::string::npos) << status;
  // Nothing is written while a file is locked.
  EXPECT_FALSE(fs::exists(YearFolder() / "Sablonok"));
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
  const std::string log = ReadAll(YearFolder() / "uninstall.log");
  const std::size_t at = log.find("Installation Started: ");
  ASSERT_NE(at, std::string::npos) << log;
  const std::string started = log.substr(at + 22, 19);
  EXPECT_LE(LocalTimeText(before), started);
  EXPECT_GE(LocalTimeText(after), started);
}

TEST_F(BootstrapperRoadTest, FileThatCannotBeWrittenFailsTheRun) {
  WritePackage();
  // A folder stands where the file goes.
  fs::create_directories(YearFolder() / "olvass_el.txt");
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 1u);
  const std::string status = ReadAll(YearFolder() / "install.dat");
  EXPECT_NE(status.find("errorKind=otherError\r\ninstallStatus=ERROR\r\nerrorMessage.begin\r\n"), std::string::npos)
      << status;
  // The run went to the error page, and left its uninstall log block for
  // whatever it had written.
  EXPECT_TRUE(fs::exists(YearFolder() / "uninstall.log"));
}

TEST_F(BootstrapperRoadTest, DestinationThatCannotBeCreatedFailsTheRun) {
  WritePackage();
  WriteAll(folder_ / "blocker", "a file, not a folder");
  destination_ = folder_ / "blocker" / "dest";
  WriteAll(folder_ / "setup.inf", PackageScript());
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 1u);
}

TEST_F(BootstrapperRoadTest, WebUpdateThatCannotReachItsSiteFailsInsteadOfFindingNothingToDo) {
  std::string script = PackageScript();
  script.replace(script.find("[Install Type Page]\r\n"), 21, "[Install Type Page]\r\nWebUpdateEnabled=1\r\n");
  script.replace(script.find("[Configuration]\r\n"), 17, "[Configuration]\r\nInternetUpdateSite=http://127.0.0.1:9/\r\n");
  WriteAll(folder_ / "setup.inf", script);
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
  EXPECT_EQ(ReadAll(YearFolder() / "olvass_el.txt"), "Morvel 2025\r\n");
}

TEST_F(BootstrapperRoadTest, DebugSwitchIsNotTakenForADrive) {
  WritePackage();
  EXPECT_EQ(RunEngine(std::string(kBootstrapperArgs) + " /debuginfo"), 0u);
  EXPECT_EQ(ReadAll(YearFolder() / "olvass_el.txt"), "Morvel 2025\r\n");
}

TEST_F(BootstrapperRoadTest, CustomModeInstallsTheComponentsTheScriptChecks) {
  WritePackage();
  std::string script = PackageScript();
  const std::string kindPage = "[Install Type Page]\r\nVisible=1\r\n";
  script.replace(script.find(kindPage), kindPage.size(), kindPage + "CustomEnabled=1\r\n");
  WriteAll(folder_ / "setup.inf", script);
  EXPECT_EQ(RunEngine("installDrive=C installMode=custom skipFinishScreen=true /y2025 /silent"), 0u);
  EXPECT_EQ(ReadAll(YearFolder() / "Sablonok" / "szamla.txt"), std::string(5000, 'x'));
}

TEST_F(BootstrapperRoadTest, YearTheListLacksStopsTheRunBeforeCopying) {
  WritePackage();
  EXPECT_EQ(RunEngine("installDrive=C installMode=minimal skipFinishScreen=true /y1999 /silent"), 1u);
  EXPECT_FALSE(fs::exists(YearFolder() / "olvass_el.txt"));
}

TEST_F(BootstrapperRoadTest, DriveSwitchNamingNoDriveInstallsNothing) {
  WritePackage();
  EXPECT_EQ(RunEngine("installMode=minimal skipFinishScreen=true /y2025 /dQ /silent"), 1u);
  EXPECT_FALSE(fs::exists(YearFolder() / "olvass_el.txt"));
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
  WriteAll(folder_ / "setup.inf", script);
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 0u);

  const fs::path link = fs::path(programs) / L"Elt\u00E1vol\u00EDt\u00E1s - MorvelShortcutTest (100%).lnk";
  EXPECT_TRUE(fs::exists(link));
  const std::string log = ReadAll(YearFolder() / "uninstall.log");
  const std::string recorded = "\\Elt\xE1vol\xEDt\xE1s - MorvelShortcutTest (100%).lnk\r\n";
  const std::size_t line = log.find("Create Icon: ");
  ASSERT_NE(line, std::string::npos) << log;
  EXPECT_EQ(log.substr(log.find("\r\n", line) + 2 - recorded.size(), recorded.size()), recorded) << log;
  fs::remove(link, ec);
}

}  // namespace
}  // namespace installer_exe
