// The engine's journal as the shipped program keeps it: two runs of one
// application started together take turns (in either order) and both are
// recorded whole; a run that finds another one busy waits, and unattended
// gives up after its bounded time with the words; a run killed after any of
// its records is undone by the run that completes it and the uninstall; a
// log on a drive that fills stops the run with only whole records of what
// was made; three years sharing one file keep it exactly while one of them
// has it.

#include <array>
#include <atomic>
#include <set>
#include <thread>

#include "EngineSnapshot.h"
#include "InstallerExeTestSupport.h"
#include "SmallDrive.h"

namespace installer_exe {
namespace {

const std::wstring kTitle = L"Morvel 2025 - Installer Dorvane";
// Where the package script keeps its uninstall log.
constexpr std::string_view kLogSetting = "$DefaultDestination$\\2025\\uninstall.log";

class JournalTest : public UninstallEverywhereTest {
 protected:
  fs::path Log() const { return YearFolder() / "uninstall.log"; }
  // Another package folder with the same engine and package, as a second
  // bootstrapper would unpack it.
  fs::path SecondFolder() {
    const fs::path second = folder_.parent_path() / (folder_.filename().string() + "-second");
    fs::create_directories(second);
    for (const char* name : {"Installer.exe", "setup.inf", "data1.dat"})
      fs::copy_file(folder_ / name, second / name, fs::copy_options::overwrite_existing);
    cleanup_.push_back(second);
    return second;
  }
  void TearDown() override {
    std::error_code ec;
    for (const fs::path& path : cleanup_) fs::remove_all(path, ec);
    UninstallEverywhereTest::TearDown();
  }
  Engine StartIn(const fs::path& folder, const std::string& arguments) {
    Engine engine = kv::testkit::StartProgram(
        L"\"" + (folder / "Installer.exe").wstring() + L"\" " + kv::win::Widen(arguments), folder.wstring());
    EXPECT_TRUE(engine.process);
    return engine;
  }
  static std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
  }
  // Every file the year folder holds is recorded in the log as made (in
  // any letter case: the engine names the destination in its own).
  static void ExpectEveryFileRecorded(const fs::path& folder, const std::string& log) {
    const std::wstring upperLog = Upper(kv::win::Widen(log));
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (!it->is_regular_file() || it->path().filename() == "uninstall.log") continue;
      EXPECT_NE(upperLog.find(L"COPY FILE: " + Upper(it->path()) + L"\r\n"), std::wstring::npos)
          << it->path() << " is not recorded:\n" << log;
    }
  }
  std::vector<fs::path> cleanup_;
};

TEST_F(JournalTest, TwoRunsOfOneNameStartedTogetherTakeTurnsInEitherOrderAndBothAreRecordedWhole) {
  WritePackageFor("MorvelTogether", destination_, false);
  const fs::path second = SecondFolder();
  const MachineSnapshot before = TakeEngineSnapshot();
  // Which run's block stands first in the log: the one that finished last.
  std::set<std::string> lastToFinish;
  int rounds = 0;
  while (rounds < 8 && lastToFinish.size() < 2) {
    const bool firstStartsFirst = rounds % 2 == 0;
    ++rounds;
    const Engine a = StartIn(firstStartsFirst ? folder_ : second, kBootstrapperArgs);
    const Engine b = StartIn(firstStartsFirst ? second : folder_, kBootstrapperArgs);
    EXPECT_EQ(ExitCodeOf(a, 60000, "the run started first"), 0u);
    EXPECT_EQ(ExitCodeOf(b, 60000, "the run started second"), 0u);
    const std::string log = ReadBytes(Log());
    ASSERT_TRUE(log.ends_with("\r\n")) << log;
    // Every run of every round recorded each of its files.
    EXPECT_EQ(Count(log, "Installation Started: "), static_cast<std::size_t>(2 * rounds)) << log;
    EXPECT_EQ(Count(log, "\\olvass_el.txt\r\n"), static_cast<std::size_t>(2 * rounds)) << log;
    EXPECT_EQ(Count(log, "\\shared.dll\r\n"), static_cast<std::size_t>(2 * rounds)) << log;
    const std::size_t source = log.find("Source: ");
    ASSERT_NE(source, std::string::npos) << log;
    lastToFinish.insert(log.substr(source, log.find("\r\n", source) - source));
  }
  EXPECT_EQ(lastToFinish.size(), 2u) << "one order only in " << rounds << " rounds";

  EXPECT_EQ(Uninstall(Log()), 0u);
  EXPECT_EQ(SnapshotDifferences(before, TakeEngineSnapshot()), "");
}

TEST_F(JournalTest, AnUnattendedRunFindingTheNameBusyWaitsItsBoundedTimeThenFailsWithTheWords) {
  const fs::path slow = folder_ / "lassu.exe";
  fs::copy_file(ThisProgramFolder() / "kv_recording_stub.exe", slow);
  const fs::path hold = folder_ / "lassu.hold";
  const fs::path started = folder_ / "lassu.args.log";
  WritePackageStartingFromItsComBatch(Script("MorvelBusy", destination_, false), slow);
  const fs::path second = SecondFolder();
  const MachineSnapshot before = TakeEngineSnapshot();
  WriteBytes(hold, "");

  // The first run holds the name while the outside program it started waits.
  const Engine running = StartIn(folder_, kBootstrapperArgs);
  ASSERT_TRUE(kv::testkit::WaitUntil([&] { return fs::exists(started); }, std::chrono::minutes(1)));
  const std::string logMeanwhile = ReadBytes(Log());

  SetEnvironmentVariableW(L"KV_ENGINE_RUN_LOCK_WAIT_MS", L"500");
  const Engine waiting = StartIn(second, kBootstrapperArgs);
  SetEnvironmentVariableW(L"KV_ENGINE_RUN_LOCK_WAIT_MS", nullptr);
  EXPECT_EQ(ExitCodeOf(waiting, 60000, "the waiting run"), 1u);
  const std::string events = ReadBytes(EventLog());
  EXPECT_NE(events.find("(MorvelBusy) egy m"), std::string::npos) << events;
  // It touched nothing of the running one's.
  EXPECT_EQ(ReadBytes(Log()), logMeanwhile);

  fs::remove(hold);
  EXPECT_EQ(ExitCodeOf(running, 60000, "the running run"), 0u);
  EXPECT_EQ(Uninstall(Log()), 0u);
  fs::remove(started);
  EXPECT_EQ(SnapshotDifferences(before, TakeEngineSnapshot()), "");
}

struct ButtonSearch {
  DWORD except;
  const std::wstring* caption;
  HWND found = nullptr;
};

BOOL CALLBACK MatchShownButton(HWND child, LPARAM data) {
  auto* search = reinterpret_cast<ButtonSearch*>(data);
  wchar_t text[64] = {};
  GetWindowTextW(child, text, 64);
  if (*search->caption != text || !IsWindowVisible(child)) return TRUE;
  search->found = child;
  return FALSE;
}

BOOL CALLBACK SearchOtherProcessWindow(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<ButtonSearch*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == search->except || process == GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
  EnumChildWindows(window, MatchShownButton, data);
  return search->found ? FALSE : TRUE;
}

// A shown button `caption` in a window of a process other than `except`.
HWND ShownButtonOutside(DWORD except, const std::wstring& caption) {
  ButtonSearch search{except, &caption};
  EnumWindows(SearchOtherProcessWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A user starts a second run of a name another run holds: the message says
// so and offers Cancel; it goes away by itself once the other run ends, or
// the user's Cancel ends the run on the error page with nothing changed.
TEST_F(JournalTest, AUserFindingTheNameBusySeesTheWaitAndEitherGoesOnOrCancels) {
  const fs::path slow = folder_ / "lassu.exe";
  fs::copy_file(ThisProgramFolder() / "kv_recording_stub.exe", slow);
  const fs::path hold = folder_ / "lassu.hold";
  const fs::path started = folder_ / "lassu.args.log";
  WritePackageStartingFromItsComBatch(Script("MorvelBusyUser", destination_, false), slow);
  const fs::path second = SecondFolder();
  const MachineSnapshot before = TakeEngineSnapshot();
  const std::wstring cancel = L"&M\u00E9gsem";
  for (const bool cancels : {true, false}) {
    SCOPED_TRACE(cancels ? "the user cancels" : "the other run ends");
    fs::remove(started);
    WriteBytes(hold, "");
    const Engine running = StartIn(folder_, kBootstrapperArgs);
    ASSERT_TRUE(kv::testkit::WaitUntil([&] { return fs::exists(started); }, std::chrono::minutes(1)));
    const std::string logMeanwhile = ReadBytes(Log());

    std::atomic<bool> walking{true}, waitShown{false};
    std::thread user([&] {
      HWND button = nullptr;
      kv::testkit::WaitUntil([&] { return !walking || (button = ShownButtonOutside(running.id, cancel)) != nullptr; },
                             std::chrono::minutes(1));
      if (!button) return;
      waitShown = true;
      if (cancels) {
        RealClick(button);
      } else {
        fs::remove(hold);
      }
    });
    bool wordsShown = false;
    const DWORD code = WalkWizard(kTitle, L"\"" + (second / "Installer.exe").wstring() + L"\"", [&](HWND wizard) {
      if (EditShows(wizard, L"Ugyanennek az alkalmaz")) wordsShown = true;
    });
    walking = false;
    user.join();
    EXPECT_TRUE(waitShown);
    if (cancels) {
      EXPECT_TRUE(wordsShown) << "the error page does not say why";
      EXPECT_EQ(ReadBytes(Log()), logMeanwhile);
      fs::remove(hold);
    } else {
      EXPECT_EQ(code, 0u);
    }
    EXPECT_EQ(ExitCodeOf(running, 60000, "the running run"), 0u);
  }
  EXPECT_EQ(Uninstall(Log()), 0u);
  fs::remove(started);
  EXPECT_EQ(SnapshotDifferences(before, TakeEngineSnapshot()), "");
}

// An uninstall started while the installation still runs (its entry is
// there from the copy step's start) waits for it, then takes all it made.
TEST_F(JournalTest, AnUninstallStartedWhileTheInstallationRunsWaitsForItThenTakesAll) {
  const fs::path slow = folder_ / "lassu.exe";
  fs::copy_file(ThisProgramFolder() / "kv_recording_stub.exe", slow);
  const fs::path hold = folder_ / "lassu.hold";
  const fs::path started = folder_ / "lassu.args.log";
  WritePackageStartingFromItsComBatch(Script("MorvelUninstallMeanwhile", destination_, false), slow);
  const MachineSnapshot before = TakeEngineSnapshot();
  WriteBytes(hold, "");
  const Engine installing = StartIn(folder_, kBootstrapperArgs);
  ASSERT_TRUE(kv::testkit::WaitUntil([&] { return fs::exists(started); }, std::chrono::minutes(1)));
  const std::wstring command = UninstallCommand("MorvelUninstallMeanwhile");
  ASSERT_FALSE(command.empty());

  std::atomic<bool> walking{true}, waitShown{false};
  std::thread user([&] {
    kv::testkit::WaitUntil([&] { return !walking || ShownButtonOutside(installing.id, L"&M\u00E9gsem") != nullptr; },
                           std::chrono::minutes(1));
    waitShown = walking.load();
    fs::remove(hold);
  });
  EXPECT_EQ(WalkWizard(kTitle, command), 0u);
  walking = false;
  user.join();
  EXPECT_TRUE(waitShown);
  EXPECT_EQ(ExitCodeOf(installing, 60000, "the installation"), 0u);
  EXPECT_TRUE(UninstallCommand("MorvelUninstallMeanwhile").empty());
  fs::remove(started);
  EXPECT_EQ(SnapshotDifferences(before, TakeEngineSnapshot()), "");
}

TEST_F(JournalTest, ARunKilledAfterAnyOfItsRecordsIsUndoneByTheRunThatCompletesItAndTheUninstall) {
  WritePackageFor("MorvelKilledRecord", destination_, false);
  const MachineSnapshot before = TakeEngineSnapshot();
  // Records in the order the run writes them: the entry's command, the
  // uninstall shortcut, a file's temporary, a file in a folder made for it;
  // after each, a run that completes the installation and the uninstall, or
  // the uninstall alone.
  const struct {
    const char* record;
    bool completed;
  } kills[] = {
      {";UninstallString\r\n", true},        {"Create Icon: ", true},
      {"\\olvass_el.txt.~kv\r\n", true},     {"\\szamla.txt\r\n", true},
      {";UninstallString\r\n", false},       {"\\szamla.txt\r\n", false},
  };
  for (const auto& [record, completed] : kills) {
    SCOPED_TRACE(std::string(record) + (completed ? ", completed" : ", uninstalled alone"));
    const Engine engine = StartEngine(L"\"" + (folder_ / "Installer.exe").wstring() + L"\" " +
                                      kv::win::Widen(kBootstrapperArgs));
    const bool seen = kv::testkit::WaitUntil(
        [&] {
          std::error_code ec;
          return (fs::exists(Log(), ec) && ReadBytes(Log()).find(record) != std::string::npos) ||
                 WaitForSingleObject(engine.process.Get(), 0) == WAIT_OBJECT_0;
        },
        std::chrono::minutes(1));
    ASSERT_TRUE(seen);
    TerminateProcess(engine.process.Get(), 77);
    WaitForSingleObject(engine.process.Get(), INFINITE);
    EXPECT_TRUE(ReadBytes(Log()).ends_with("\r\n"));

    if (completed) {
      EXPECT_EQ(RunEngine(kBootstrapperArgs), 0u);
    }
    EXPECT_EQ(Uninstall(Log()), 0u);
    // The run's report for its caller is the caller's to take.
    std::error_code ec;
    if (!completed) fs::remove(YearFolder() / "install.dat", ec);
    EXPECT_EQ(SnapshotDifferences(before, TakeEngineSnapshot()), "");
  }
}

TEST_F(JournalTest, ALogOnADriveThatFillsStopsTheRunWithWholeRecordsOfEverythingMade) {
  std::string whyNot;
  const std::optional<fs::path> drive = kv::testkit::SmallDrive(whyNot);
  if (!drive) GTEST_SKIP() << whyNot;
  // Many small files: the log takes a few of the drive's pages.
  std::string script = Script("MorvelFullLog", destination_, false);
  const fs::path log = *drive / "kvjournal" / "uninstall.log";
  script.replace(script.find(kLogSetting), kLogSetting.size(), log.string());
  std::string files;
  kv::testkit::ArchiveWriter archive((folder_ / "data1.dat").string());
  const int32_t time = kv::testkit::ArchiveWriter::DosTime(2025, 1, 2, 3, 4, 6);
  archive.AddFile("olvass_el.txt", "Morvel 2025\r\n", time);
  archive.AddFile("Sablonok\\szamla.txt", std::string(50, 'x'), time);
  archive.AddFile("shared.dll", "shared", time);
  constexpr int kMany = 300;
  for (int i = 0; i < kMany; ++i) {
    const std::string name = "Adat\\f" + std::to_string(1000 + i) + ".txt";
    archive.AddFile(name, "f", time);
    files += "File" + std::to_string(4 + i) + ".CompID=1\r\nFile" + std::to_string(4 + i) + ".SourceFile=" + name +
             "\r\nFile" + std::to_string(4 + i) + ".TargetFile=$DefaultDestination$\\2025\\" + name + "\r\n";
  }
  archive.Finish();
  script.replace(script.find("[Files]\r\nCount=3\r\n"), 18, "[Files]\r\nCount=" + std::to_string(3 + kMany) + "\r\n" + files);
  WriteBytes(folder_ / "setup.inf", script);
  cleanup_.push_back(*drive / "kvjournal");
  cleanup_.push_back(*drive / "kvfill");

  const MachineSnapshot before = TakeEngineSnapshot();
  for (const std::uintmax_t pagesLeft : {1u, 3u}) {
    SCOPED_TRACE(std::to_string(pagesLeft) + " pages left");
    // The drive filled up to the pages left.
    fs::remove(*drive / "kvfill");
    ULARGE_INTEGER free = {};
    ASSERT_TRUE(GetDiskFreeSpaceExW(drive->wstring().c_str(), &free, nullptr, nullptr));
    ASSERT_GT(free.QuadPart, pagesLeft * 4096);
    {
      HANDLE fill = CreateFileW((*drive / "kvfill").wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(fill, INVALID_HANDLE_VALUE);
      const std::string block(4096, 'z');
      for (std::uintmax_t left = free.QuadPart - pagesLeft * 4096; left >= 4096; left -= 4096) {
        DWORD written = 0;
        if (!WriteFile(fill, block.data(), 4096, &written, nullptr) || written != 4096) break;
      }
      CloseHandle(fill);
    }

    EXPECT_EQ(RunEngine(kBootstrapperArgs), 1u);
    const std::string recorded = fs::exists(log) ? ReadBytes(log) : std::string();
    EXPECT_TRUE(recorded.empty() || recorded.ends_with("\r\n")) << recorded;
    ExpectEveryFileRecorded(YearFolder(), recorded);
    const std::string status = ReadBytes(YearFolder() / "install.dat");
    EXPECT_NE(status.find("installStatus=ERROR"), std::string::npos) << status;
    EXPECT_NE(status.find(log.string()), std::string::npos) << status;
    // Fewer files than the package holds: the run stopped at the refused record.
    EXPECT_FALSE(fs::exists(YearFolder() / "Adat" / ("f" + std::to_string(1000 + kMany - 1) + ".txt")));

    fs::remove(*drive / "kvfill");
    if (!recorded.empty()) {
      EXPECT_EQ(Uninstall(log), 0u);
    }
    // The run's report for its caller is the caller's to take.
    std::error_code ec;
    fs::remove(YearFolder() / "install.dat", ec);
    fs::remove(YearFolder(), ec);
    fs::remove(destination_, ec);
    EXPECT_EQ(SnapshotDifferences(before, TakeEngineSnapshot()), "");
  }
}

// 2023 writes the shared file (rule 0), 2024 keeps it (rule 1, it is there),
// 2025 keeps it (rule 2, the packed file is no newer); each year is
// uninstalled first, in the middle and last once.
TEST_F(JournalTest, AFileThreeYearsShareIsThereExactlyWhileOneOfThemHasIt) {
  const fs::path shared = common_ / "kozos.dll";
  const std::array<int, 3> years = {2023, 2024, 2025};
  const auto script = [&](int year, int rule) {
    std::string text = Script("MorvelShare" + std::to_string(year), destination_, false);
    text.replace(text.find(kLogSetting), kLogSetting.size(),
                 "$DefaultDestination$\\" + std::to_string(year) + "\\uninstall.log");
    text.replace(text.find("[Files]\r\nCount=3\r\n"), 18,
                 "[Files]\r\nCount=4\r\nFile4.CompID=1\r\nFile4.SourceFile=kozos.dll\r\nFile4.TargetFile=" +
                     shared.string() + "\r\nFile4.FileUpdateRule=" + std::to_string(rule) + "\r\n");
    return text;
  };
  const auto log = [&](int year) { return destination_ / std::to_string(year) / "uninstall.log"; };
  WritePackageFor("MorvelShare2023", destination_, false);
  {
    kv::testkit::ArchiveWriter archive((folder_ / "data1.dat").string());
    const int32_t time = kv::testkit::ArchiveWriter::DosTime(2025, 1, 2, 3, 4, 6);
    for (const char* name : {"olvass_el.txt", "Sablonok\\szamla.txt", "shared.dll", "kozos.dll"})
      archive.AddFile(name, name, time);
    archive.Finish();
  }
  const MachineSnapshot before = TakeEngineSnapshot();
  for (const std::array<int, 3>& order : {std::array<int, 3>{2023, 2024, 2025}, std::array<int, 3>{2024, 2025, 2023},
                                          std::array<int, 3>{2025, 2023, 2024}}) {
    SCOPED_TRACE("uninstalled " + std::to_string(order[0]) + " " + std::to_string(order[1]) + " " +
                 std::to_string(order[2]));
    for (std::size_t i = 0; i < years.size(); ++i) {
      WriteBytes(folder_ / "setup.inf", script(years[i], static_cast<int>(i)));
      ASSERT_EQ(RunEngine(kBootstrapperArgs), 0u) << years[i];
    }
    ASSERT_TRUE(fs::exists(shared));
    for (const int year : {2024, 2025})
      EXPECT_NE(ReadBytes(log(year)).find("Used File: " + shared.string() + "\r\n"), std::string::npos) << year;
    std::set<int> remaining(years.begin(), years.end());
    for (const int year : order) {
      remaining.erase(year);
      EXPECT_EQ(Uninstall(log(year)), 0u) << year;
      EXPECT_EQ(fs::exists(shared), !remaining.empty()) << "after " << year;
    }
    EXPECT_EQ(SnapshotDifferences(before, TakeEngineSnapshot()), "");
  }
}

}  // namespace
}  // namespace installer_exe
