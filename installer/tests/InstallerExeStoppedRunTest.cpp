// Installer.exe runs that never reach their end: the engine ended from
// outside (by its process id, as Task Manager or a power cut would end it)
// while an outside program it started waits, or while its disk prompt
// waits in the middle of unpacking, then run again to its end,
// then uninstalled the usual way; and a first installation that fails. The
// machine is then as it was before the first run: its files (a walk of the
// program and user folders) and its registry (the system's uninstall
// entries and the user's software tree).

#include <atomic>
#include <thread>

#include "InstallerExeTestSupport.h"
#include "EngineSnapshot.h"

namespace installer_exe {
namespace {

const std::wstring kTitle = L"Morvel 2025 - Installer Dorvane";

class StoppedRunTest : public UninstallEverywhereTest {
 protected:
  fs::path Log() const { return YearFolder() / "uninstall.log"; }
};

TEST_F(StoppedRunTest, EngineEndedWhileAnOutsideProgramWaitsIsRemovedWithTheRunThatCompletesIt) {
  // The package's COM registration batch starts an outside program, which
  // waits while its hold file exists.
  const fs::path slow = folder_ / "lassu.exe";
  fs::copy_file(ThisProgramFolder() / "kv_recording_stub.exe", slow);
  const fs::path hold = folder_ / "lassu.hold";
  const fs::path started = folder_ / "lassu.args.log";
  WritePackageStartingFromItsComBatch(Script("MorvelStoppedRun", destination_, false), slow);
  const MachineSnapshot before = TakeEngineSnapshot();
  WriteBytes(hold, "");

  // The first run is ended while the outside program waits.
  bool ended = false;
  WalkWizard(kTitle, {}, [&](HWND wizard) {
    if (ended || !fs::exists(started)) return;
    DWORD process = 0;
    GetWindowThreadProcessId(wizard, &process);
    kv::win::UniqueHandle engine(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process));
    ASSERT_TRUE(engine.Valid());
    ASSERT_TRUE(TerminateProcess(engine.Get(), 77));
    WaitForSingleObject(engine.Get(), INFINITE);
    ended = true;
  });
  ASSERT_TRUE(ended) << "the outside program never started";
  fs::remove(hold);
  // What it did so far is in its log already, the entry points at that log.
  ASSERT_TRUE(fs::exists(Log()));
  EXPECT_NE(ReadBytes(Log()).find("olvass_el.txt"), std::string::npos) << ReadBytes(Log());
  ASSERT_FALSE(UninstallCommand("MorvelStoppedRun").empty());

  // The next run completes the installation, then the usual uninstall.
  fs::remove(started);
  EXPECT_EQ(WalkWizard(kTitle), 0u);
  ASSERT_TRUE(fs::exists(YearFolder() / "olvass_el.txt"));
  const std::wstring command = UninstallCommand("MorvelStoppedRun");
  ASSERT_FALSE(command.empty());
  EXPECT_EQ(WalkWizard(kTitle, command), 0u);

  fs::remove(started);
  const MachineSnapshot after = TakeEngineSnapshot();
  EXPECT_EQ(SnapshotDifferences(before, after), "");
}

TEST_F(StoppedRunTest, EngineEndedAtTheDiskPromptIsRemovedWithTheRunThatCompletesIt) {
  // The package's last volume is not there yet: the unpacking asks for it.
  const std::vector<std::string> volumes = WriteSplitPackageFor("MorvelStoppedPrompt");
  ASSERT_GE(volumes.size(), 3u);
  const std::string lastVolume = ReadBytes(volumes.back());
  fs::remove(volumes.back());
  const MachineSnapshot before = TakeEngineSnapshot();

  // The first run is ended while its disk prompt waits for the user.
  std::atomic<bool> walking{true}, ended{false};
  std::thread ender([&] {
    while (walking && !ended) {
      HWND wizard = FindWindowW(L"KvForm", kTitle.c_str());
      DWORD process = 0;
      if (wizard) GetWindowThreadProcessId(wizard, &process);
      if (process && FindProcessButton(process, L"Cancel", wizard)) {
        kv::win::UniqueHandle engine(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process));
        if (engine.Valid() && TerminateProcess(engine.Get(), 77)) {
          WaitForSingleObject(engine.Get(), INFINITE);
          ended = true;
        }
      }
      Sleep(1);
    }
  });
  WalkWizard(kTitle);
  walking = false;
  ender.join();
  ASSERT_TRUE(ended) << "the disk prompt never showed";
  ASSERT_TRUE(fs::exists(Log()));
  EXPECT_NE(ReadBytes(Log()).find("olvass_el.txt"), std::string::npos) << ReadBytes(Log());

  // The volume is found; the next run completes, then the usual uninstall.
  WriteBytes(volumes.back(), lastVolume);
  EXPECT_EQ(WalkWizard(kTitle), 0u);
  ASSERT_TRUE(fs::exists(common_ / "shared.dll"));
  const std::wstring command = UninstallCommand("MorvelStoppedPrompt");
  ASSERT_FALSE(command.empty());
  EXPECT_EQ(WalkWizard(kTitle, command), 0u);

  fs::remove(volumes.back());
  const MachineSnapshot after = TakeEngineSnapshot();
  EXPECT_EQ(SnapshotDifferences(before, after), "");
}

TEST_F(StoppedRunTest, FirstInstallationThatFailsIsRemovedThroughItsEntry) {
  WritePackageFor("MorvelFailedFirst", destination_, false);
  // A folder stands where the archive's second file goes: the unpacking fails.
  const MachineSnapshot before = TakeEngineSnapshot();
  fs::create_directories(YearFolder() / "Sablonok" / "szamla.txt");
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 1u);
  ASSERT_TRUE(fs::exists(YearFolder() / "olvass_el.txt"));

  const std::wstring command = UninstallCommand("MorvelFailedFirst");
  ASSERT_FALSE(command.empty()) << "the failed run left no uninstall entry";
  EXPECT_EQ(WalkWizard(kTitle, command), 0u);
  EXPECT_FALSE(fs::exists(YearFolder() / "olvass_el.txt"));
  EXPECT_TRUE(UninstallCommand("MorvelFailedFirst").empty()) << "the entry stayed";

  // What the test itself put there, and the run's report for its caller, go by hand.
  fs::remove_all(destination_);
  const MachineSnapshot after = TakeEngineSnapshot();
  EXPECT_EQ(SnapshotDifferences(before, after), "");
}

}  // namespace
}  // namespace installer_exe
