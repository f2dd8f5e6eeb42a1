// Installer.exe with names and paths the system holds to its own rules: an
// application name a key or folder name cannot hold as written, and a
// destination beyond the length the system's own calls take; and an entry
// whose installation is no longer found.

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

  // The shortcut that starts the uninstall of the name.
  static fs::path UninstallShortcut(const std::string& application) {
    return Special(CSIDL_PROGRAMS) / ("Uninstall " + application + ".lnk");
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

TEST_F(NamesAndPathsTest, AnEntryWhoseInstallationIsGoneSaysWhichLetsItGoAndLeadsToTheOneThatRemains) {
  const std::string application = "MorvelUnfoundTest";
  // The title of a run that has no script to read.
  const std::wstring scriptless = L"Installer Dorvane - Installer Dorvane";
  for (const bool anotherRemains : {true, false}) {
    ForgetEntry(application);
    fs::remove_all(SharedFolder() / application);
    const fs::path first = targets_ / "elso";
    const fs::path second = targets_ / "masodik";
    const MachineSnapshot before = TakeSnapshot(Scope());
    std::vector<fs::path> installed = {second};
    if (anotherRemains) installed.insert(installed.begin(), first);
    for (const fs::path& destination : installed) {
      WritePackageFor(application, destination, false);
      ASSERT_EQ(RunEngine(kBootstrapperArgs), 0u) << anotherRemains;
    }
    const fs::path secondLog = second / "2025" / "uninstall.log";
    ASSERT_NE(Upper(UninstallCommand(application)).find(Upper(secondLog)), std::wstring::npos);
    // The user deletes the newer installation's folder.
    fs::remove_all(second);

    // Its entry's uninstall names it, and on Yes lets it go.
    const fs::path shared = SharedFolder() / "setup.exe";
    const Engine engine = StartEngine(L"\"" + shared.wstring() + L"\" /u /l\"" + secondLog.wstring() + L"\"");
    EXPECT_EQ(WalkStartedWizard(engine, scriptless, {}), 0u) << anotherRemains;
    const std::string events = kv::text::Cp1250ToUtf8(ReadBytes(EventLog()));
    EXPECT_NE(events.find("nem tal\xC3\xA1lhat\xC3\xB3"), std::string::npos) << events;
    ASSERT_EQ(dialogsAnswered_.size(), 0u);  // Yes is not counted; no error showed
    if (anotherRemains) {
      // The entry and the shortcut lead to the first installation, whose
      // uninstall starts at once and leaves nothing.
      EXPECT_EQ(WalkNextWizard(L"Morvel 2025 - Installer Dorvane", engine.id), 0u);
      EXPECT_EQ(errorsAnswered_, 0);
      EXPECT_EQ(SnapshotDifferences(before, TakeSnapshot(Scope())), "");
    } else {
      // None remains: the entry, its shortcut and the script copy go; what
      // only the lost log recorded elsewhere stays (nothing says it is
      // this installation's alone).
      EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey(application)));
      EXPECT_FALSE(fs::exists(UninstallShortcut(application)));
      EXPECT_FALSE(fs::exists(SharedFolder() / application));
      EXPECT_TRUE(fs::exists(common_ / "shared.dll"));
      fs::remove_all(common_);
      EXPECT_EQ(SnapshotDifferences(before, TakeSnapshot(Scope())), "");
    }
  }
}

TEST_F(NamesAndPathsTest, AnUnattendedUninstallOfAnUnfoundInstallationChangesNothingAndFails) {
  const std::string application = "MorvelUnfoundSilentTest";
  ForgetEntry(application);
  fs::remove_all(SharedFolder() / application);
  WritePackageFor(application, destination_, false);
  ASSERT_EQ(RunEngine(kBootstrapperArgs), 0u);
  const fs::path log = destination_ / "2025" / "uninstall.log";
  fs::remove_all(destination_);
  const fs::path shared = SharedFolder() / "setup.exe";
  const Engine engine = StartEngine(L"\"" + shared.wstring() + L"\" /u /l\"" + log.wstring() + L"\" /silent");
  EXPECT_EQ(ExitCodeOf(engine, 30000, "unattended uninstall"), 1u);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey(application)));
  EXPECT_TRUE(fs::exists(UninstallShortcut(application)));
  const std::string events = ReadBytes(EventLog());
  EXPECT_NE(Upper(kv::win::Widen(kv::text::Cp1250ToUtf8(events))).find(Upper(log)), std::wstring::npos) << events;
  // Interactively the user lets it go.
  EXPECT_EQ(WalkWizard(L"Installer Dorvane - Installer Dorvane",
                       L"\"" + shared.wstring() + L"\" /u /l\"" + log.wstring() + L"\""),
            0u);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey(application)));
  EXPECT_FALSE(fs::exists(UninstallShortcut(application)));
}

// The engine, killed just before its n-th change of the machine in each
// run started meanwhile.
struct UninstallStopsAt {
  explicit UninstallStopsAt(int change) {
    SetEnvironmentVariableW(L"KV_ENGINE_UNINSTALL_STOP_AT", std::to_wstring(change).c_str());
  }
  ~UninstallStopsAt() { SetEnvironmentVariableW(L"KV_ENGINE_UNINSTALL_STOP_AT", nullptr); }
};

TEST_F(NamesAndPathsTest, AnUninstallKilledAtAnyStepIsFinishedByTheUninstallItsEntryStartsThen) {
  const std::string application = "MorvelKilledTest";
  // Two installations of the name: the entry's (the newer) is uninstalled
  // and killed at each of its changes in turn, then started again from the
  // entry; the older one then goes as the last.
  ForgetEntry(application);
  fs::remove_all(SharedFolder() / application);
  const fs::path older = targets_ / "regi";
  const fs::path newer = targets_ / "uj";
  const fs::path olderLog = older / "2025" / "uninstall.log";
  const MachineSnapshot before = TakeSnapshot(Scope());
  auto fromEntry = [&] {
    const std::wstring command = UninstallCommand(application);
    // ... /u /l"<log>"
    const std::size_t at = command.find(L"/l\"");
    const fs::path named = at == std::wstring::npos ? fs::path() : fs::path(command.substr(at + 3, command.find(L'"', at + 3) - at - 3));
    return WalkWizard(fs::exists(named) ? L"Morvel 2025 - Installer Dorvane" : L"Installer Dorvane - Installer Dorvane",
                      command);
  };
  auto install = [&](const fs::path& destination) {
    WritePackageFor(application, destination, false);
    ASSERT_EQ(RunEngine(kBootstrapperArgs), 0u);
  };
  install(older);
  const MachineSnapshot olderInstalled = TakeSnapshot(Scope());
  install(newer);
  const MachineSnapshot bothInstalled = TakeSnapshot(Scope());
  for (int change = 1;; ++change) {
    DWORD killed = 0;
    {
      const UninstallStopsAt stop(change);
      killed = fromEntry();
    }
    if (killed == 0) break;  // it made fewer changes than that
    ASSERT_EQ(killed, 99u) << change;
    ASSERT_FALSE(UninstallCommand(application).empty()) << "stopped before change " << change;
    // Until the entry leads to the older installation, its uninstall is the
    // newer one's, and finishes it.
    if (Upper(UninstallCommand(application)).find(Upper(olderLog)) == std::wstring::npos) {
      EXPECT_EQ(fromEntry(), 0u) << "stopped before change " << change;
      EXPECT_EQ(errorsAnswered_, 0) << change;
      EXPECT_NE(Upper(UninstallCommand(application)).find(Upper(olderLog)), std::wstring::npos) << change;
    }
    EXPECT_FALSE(fs::exists(newer)) << change;
    EXPECT_TRUE(fs::exists(older / "2025" / "olvass_el.txt")) << change;
    EXPECT_EQ(ReadBytes(common_ / "shared.dll"), "shared") << change;
    if (SnapshotDifferences(olderInstalled, TakeSnapshot(Scope())) != "") {
      // Stopped once the entry led on: what is left of the newer one (its
      // mark in the entry's list) the older one's uninstall takes too.
      EXPECT_EQ(fromEntry(), 0u) << "stopped before change " << change;
      EXPECT_EQ(SnapshotDifferences(before, TakeSnapshot(Scope())), "") << "stopped before change " << change;
      install(older);
    }
    if (::testing::Test::HasFailure()) return;
    install(newer);
    ASSERT_EQ(SnapshotDifferences(bothInstalled, TakeSnapshot(Scope())), "") << change;
  }
  EXPECT_EQ(SnapshotDifferences(olderInstalled, TakeSnapshot(Scope())), "");
  // The last one, killed at each step too.
  for (int change = 1;; ++change) {
    DWORD killed = 0;
    {
      const UninstallStopsAt stop(change);
      killed = fromEntry();
    }
    if (killed == 0) break;
    ASSERT_EQ(killed, 99u) << change;
    // An entry is left while anything is; once it went, nothing is.
    if (!UninstallCommand(application).empty()) {
      EXPECT_EQ(fromEntry(), 0u) << "stopped before change " << change;
      EXPECT_EQ(errorsAnswered_, 0) << change;
    }
    EXPECT_EQ(SnapshotDifferences(before, TakeSnapshot(Scope())), "") << "stopped before change " << change;
    if (::testing::Test::HasFailure()) return;
    install(older);
    ASSERT_EQ(SnapshotDifferences(olderInstalled, TakeSnapshot(Scope())), "") << change;
  }
  EXPECT_EQ(SnapshotDifferences(before, TakeSnapshot(Scope())), "");
}

TEST_F(NamesAndPathsTest, TheLastUninstallOfAnyNameLeavesNoSharedEngineCopyNorItsFolder) {
  // The machine before its first installation of this engine.
  const std::wstring uninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
  {
    HKEY entries = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, uninstallKey.c_str(), 0, KEY_READ, &entries), ERROR_SUCCESS);
    std::vector<std::wstring> ours;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
      DWORD length = 256;
      if (RegEnumKeyExW(entries, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      wchar_t command[2048] = {};
      DWORD size = sizeof command;
      if (RegGetValueW(entries, name, L"UninstallString", RRF_RT_REG_SZ, nullptr, command, &size) == ERROR_SUCCESS &&
          std::wstring(command).find(L"Brindlecor Shared") != std::wstring::npos)
        ours.push_back(name);
    }
    RegCloseKey(entries);
    for (const auto& entry : ours) ForgetEntry(kv::win::Narrow(entry));
  }
  fs::remove_all(SharedFolder());
  SnapshotScope scope = Scope();
  scope.leftOut = nullptr;
  const MachineSnapshot before = TakeSnapshot(scope);

  const std::string application = "MorvelLastTest";
  WritePackageFor(application, targets_ / "utolso", false);
  ASSERT_EQ(RunEngine(kBootstrapperArgs), 0u);
  ASSERT_TRUE(fs::exists(SharedFolder() / "setup.exe"));
  EXPECT_EQ(Uninstall(targets_ / "utolso" / "2025" / "uninstall.log"), 0u);
  EXPECT_EQ(errorsAnswered_, 0);
  // The copy that removes it waits for the uninstall to end.
  EXPECT_TRUE(kv::testkit::WaitUntil([&] { return !fs::exists(SharedFolder()); }));
  EXPECT_EQ(SnapshotDifferences(before, TakeSnapshot(scope)), "");
}

TEST_F(NamesAndPathsTest, AfterARegistryCleanerDeletedTheEntryTheInstallationsStillKnowEachOther) {
  const std::string application = "MorvelCleanedTest";
  ForgetEntry(application);
  fs::remove_all(SharedFolder() / application);
  const fs::path older = targets_ / "regi";
  const fs::path newer = targets_ / "uj";
  const MachineSnapshot before = TakeSnapshot(Scope());
  for (const fs::path& destination : {older, newer}) {
    WritePackageFor(application, destination, false);
    ASSERT_EQ(RunEngine(kBootstrapperArgs), 0u);
  }
  // The cleaner takes the entry, its list of installations with it.
  ForgetEntry(application);
  // The uninstall shortcut still starts the newer one's uninstall: what the
  // older one records stays.
  EXPECT_EQ(Uninstall(newer / "2025" / "uninstall.log"), 0u);
  EXPECT_FALSE(fs::exists(newer));
  EXPECT_EQ(ReadBytes(common_ / "shared.dll"), "shared");
  EXPECT_TRUE(fs::exists(older / "2025" / "olvass_el.txt"));
  EXPECT_TRUE(fs::exists(SharedFolder() / application / "setup.inf"));
  // The older one, the last, leaves nothing.
  EXPECT_EQ(Uninstall(older / "2025" / "uninstall.log"), 0u);
  EXPECT_EQ(errorsAnswered_, 0);
  EXPECT_EQ(SnapshotDifferences(before, TakeSnapshot(Scope())), "");
}

}  // namespace
}  // namespace installer_exe
