// Installer.exe with names and paths the system holds to its own rules: an
// application name a key or folder name cannot hold as written, and a
// destination beyond the length the system's own calls take.

#include "InstallerExeTestSupport.h"
#include "MachineSnapshot.h"

namespace installer_exe {
namespace {

// Where the installations of these tests go, and what they may change.
class NamesAndPathsTest : public UninstallEverywhereTest {
 protected:
  void SetUp() override {
    UninstallEverywhereTest::SetUp();
    targets_ = folder_ / "celok";
    fs::create_directories(targets_);
  }
  SnapshotScope Scope() const {
    SnapshotScope scope;
    scope.folders = {Special(CSIDL_PROGRAM_FILES_COMMON), Special(CSIDL_PROGRAMS), targets_};
    scope.keys = {{HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"}};
    // The engine copy serves the installations other tests left too.
    scope.leftOut = [](const std::wstring& lower) {
      return lower.ends_with(L"\\brindlecor shared") || lower.ends_with(L"\\brindlecor shared\\setup.exe");
    };
    return scope;
  }
  static std::wstring EntryValue(const std::string& keyName, const wchar_t* value) {
    wchar_t text[1024] = {};
    DWORD size = sizeof text;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, EntryKey(keyName).c_str(), value, RRF_RT_REG_SZ, nullptr, text, &size) !=
        ERROR_SUCCESS)
      return {};
    return text;
  }

  fs::path targets_;
};

TEST_F(NamesAndPathsTest, NamesWithSlashesMakeOneEntryBothInstallationsKnowAndTheLastUninstallLeavesNothing) {
  // Both name one key and one script folder, "Kelvora-Morvel".
  const std::string keyName = "Kelvora-Morvel";
  for (const std::string application : {"Kelvora\\Morvel", "Kelvora/Morvel"}) {
    ForgetEntry(keyName);
    fs::remove_all(SharedFolder() / keyName);
    const fs::path first = targets_ / "elso";
    const fs::path second = targets_ / "masodik";
    const MachineSnapshot before = TakeSnapshot(Scope());
    for (const fs::path& destination : {first, second}) {
      WritePackageFor(application, destination, false);
      ASSERT_EQ(RunEngine(kBootstrapperArgs), 0u) << application;
    }
    const fs::path firstLog = first / "2025" / "uninstall.log";
    const fs::path secondLog = second / "2025" / "uninstall.log";
    EXPECT_EQ(kv::win::Narrow(EntryValue(keyName, L"DisplayName")), application);
    EXPECT_NE(Upper(EntryValue(keyName, L"UninstallString")).find(Upper(secondLog)), std::wstring::npos);
    EXPECT_TRUE(fs::exists(SharedFolder() / keyName / "setup.inf")) << application;

    // The newer one goes; the older one's files, the file both use and the
    // entry leading to the older one stay.
    EXPECT_EQ(Uninstall(secondLog), 0u) << application;
    EXPECT_FALSE(fs::exists(second)) << application;
    EXPECT_TRUE(fs::exists(first / "2025" / "olvass_el.txt")) << application;
    EXPECT_EQ(ReadBytes(common_ / "shared.dll"), "shared") << application;
    EXPECT_NE(Upper(EntryValue(keyName, L"UninstallString")).find(Upper(firstLog)), std::wstring::npos)
        << application;

    EXPECT_EQ(Uninstall(firstLog), 0u) << application;
    EXPECT_EQ(errorsAnswered_, 0) << application;
    EXPECT_EQ(SnapshotDifferences(before, TakeSnapshot(Scope())), "") << application;
  }
}

TEST_F(NamesAndPathsTest, ATargetBeyondTheSystemsPathLimitIsRefusedBeforeAnythingIsMade) {
  const std::string application = "MorvelLongPathTest";
  // A destination of 300 characters is refused as the destination page is
  // left; one of 240 holds a file of 259 characters, which the copy page
  // refuses before it writes anything, taking the folder made for it again.
  for (const std::size_t length : {300u, 240u}) {
    ForgetEntry(application);
    fs::remove_all(SharedFolder() / application);
    fs::path destination = targets_;
    while (destination.wstring().size() < length) destination /= std::string(40, 'h');
    destination = fs::path(destination.wstring().substr(0, length));
    ASSERT_EQ(destination.wstring().size(), length);
    const MachineSnapshot before = TakeSnapshot(Scope());
    WritePackageFor(application, destination, false);
    // Without installMode= no status file is asked for, which a run writes
    // into its destination even when it fails.
    EXPECT_EQ(RunEngine("acceptEULA=true skipFinishScreen=true /y2025 /silent"), 1u) << length;
    const std::string events = ReadBytes(EventLog());
    EXPECT_NE(events.find(length == 300 ? "(300 karakter, legfeljebb 247 lehet)" : "(259 karakter, legfeljebb 255 lehet)"),
              std::string::npos)
        << length << ": " << events;
    EXPECT_EQ(SnapshotDifferences(before, TakeSnapshot(Scope())), "") << length;
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey(application))) << length;
  }
}

}  // namespace
}  // namespace installer_exe
