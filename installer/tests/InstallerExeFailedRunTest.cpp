// Installer.exe runs that fail once copying has begun: an archive error, a
// volume the user cancels at the disk prompt, a step that raises, the
// database server's set-up. Each ends on the error page (an unattended one
// with exit code 1 and the error block in install.dat), starts none of the
// finished run's programs, and leaves what it wrote removable: its uninstall
// log block and the engine copy in the shared folder. A close box clicked
// while a slow step works waits for the work, for a run that fails and one
// that succeeds.

#include <atomic>
#include <cstdlib>
#include <thread>

#include "InstallerExeTestSupport.h"
#include "SmallDrive.h"
#include "VersionPatch.h"

namespace installer_exe {
namespace {

const std::wstring kTitle = L"Morvel 2025 - Installer Dorvane";

class FailedRunTest : public UninstallEverywhereTest {
 protected:
  void SetUp() override {
    UninstallEverywhereTest::SetUp();
    std::error_code ec;
    fs::remove(SharedEngine(), ec);
  }

  static fs::path SharedEngine() { return SharedFolder() / "setup.exe"; }
  fs::path Log() const { return YearFolder() / "uninstall.log"; }

  // What every failed run leaves: the files it wrote in its uninstall log
  // block, the engine copy and the script copy in the shared folder, and no
  // program of a finished run started.
  void ExpectRecordedForTheUninstall(const std::string& application, const std::vector<fs::path>& written) {
    std::vector<fs::path> files, folders;
    RecordedPaths(ReadBytes(Log()), files, folders);
    for (const fs::path& file : written) {
      EXPECT_TRUE(fs::exists(file)) << file;
      EXPECT_TRUE(Recorded(files, file)) << file << " not in\n" << ReadBytes(Log());
    }
    EXPECT_TRUE(fs::exists(SharedEngine()));
    EXPECT_TRUE(fs::exists(SharedEngine().parent_path() / application / "setup.inf"));
    EXPECT_EQ(ReadBytes(EventLog()).find("Starting application on finished installation"), std::string::npos)
        << ReadBytes(EventLog());
  }
  // An unattended run's ending: the error block, naming what failed.
  void ExpectErrorBlock(const std::string& words) {
    const std::string status = ReadBytes(YearFolder() / "install.dat");
    EXPECT_NE(status.find("installStatus=ERROR"), std::string::npos) << status;
    EXPECT_NE(status.find(words), std::string::npos) << status;
  }
  // Uninstalls through the shared engine copy and finds the files gone.
  void ExpectRemovedByTheUninstall(const std::vector<fs::path>& written) {
    EXPECT_EQ(Uninstall(Log()), 0u);
    for (const fs::path& file : written) EXPECT_FALSE(fs::exists(file)) << file;
  }
};

TEST_F(FailedRunTest, ArchiveErrorLeavesWhatItWroteRemovable) {
  WritePackageFor("MorvelFailedArchive", destination_, false);
  // A folder stands where the archive's second file goes.
  fs::create_directories(YearFolder() / "Sablonok" / "szamla.txt");
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 1u);
  // The rest of the archive was never written.
  EXPECT_FALSE(fs::exists(common_ / "shared.dll"));
  ExpectErrorBlock("szamla.txt");
  ExpectRecordedForTheUninstall("MorvelFailedArchive", {YearFolder() / "olvass_el.txt"});
  ExpectRemovedByTheUninstall({YearFolder() / "olvass_el.txt"});
}

TEST_F(FailedRunTest, StepThatRaisesLeavesWhatItWroteRemovable) {
  WritePackageFor("MorvelFailedStep", destination_, false);
  // A folder of the script that cannot be made: a file of the package
  // stands where its parent would go.
  WriteBytes(folder_ / "setup.inf", Script("MorvelFailedStep", destination_, false) +
                                      "[Folders]\r\nCount=1\r\nFolder0=$DefaultDestination$\\2025\\olvass_el.txt\\Alatta\r\n");
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 1u);
  // In the engine's words, with the system's reason after the folder.
  ExpectErrorBlock("A mappa nem hozhat\xF3 l\xE9tre: ");
  ExpectErrorBlock("\\olvass_el.txt\\Alatta (");
  EXPECT_NE(ReadBytes(EventLog()).find("Alatta"), std::string::npos) << ReadBytes(EventLog());
  const std::vector<fs::path> written{YearFolder() / "olvass_el.txt", YearFolder() / "Sablonok" / "szamla.txt",
                                      common_ / "shared.dll"};
  ExpectRecordedForTheUninstall("MorvelFailedStep", written);
  ExpectRemovedByTheUninstall(written);
}

TEST_F(FailedRunTest, RegistryKeyTheSystemRefusesFailsTheRunNamingTheKeyInTheSystemsWords) {
  WritePackageFor("MorvelRefusedKey", destination_, false);
  // A key level longer than the registry takes: the system refuses to make it.
  const std::string level(300, 'k');
  const std::string key = "Software\\KelvoraRefusedKey\\" + level;
  WriteBytes(folder_ / "setup.inf", Script("MorvelRefusedKey", destination_, false) +
                                      "[Registry]\r\nCount=1\r\nReg1.SubKey=" + key +
                                      "\r\nReg1.ValueName=Path\r\nReg1.ValueData=x\r\nReg1.CreateKey=1\r\n");
  HKEY made = nullptr;
  const LONG code = RegCreateKeyExW(HKEY_CURRENT_USER, kv::win::Widen(key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                    nullptr, &made, nullptr);
  ASSERT_NE(code, ERROR_SUCCESS);
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 1u);
  // The key and the value as the script names them, then the call that
  // failed in Hungarian with the system's reason (install.dat is in code
  // page 1250).
  const std::string reason = kv::text::Utf8ToCp1250("A kulcs nem hozhat\xC3\xB3 l\xC3\xA9tre (" +
                                                    kv::win::ErrorText(static_cast<unsigned long>(code)) + ")");
  ExpectErrorBlock("A Regisztr\xE1" "ci\xF3s Adatb\xE1zis bejegyz\xE9s t\xE1rol\xE1sa sikertelen! (HKEY_CURRENT_USER\\" +
                   key + ": Path)");
  ExpectErrorBlock(reason);
  // The event log has the same line, unattended as the run is.
  EXPECT_NE(ReadBytes(EventLog()).find(reason), std::string::npos) << ReadBytes(EventLog());
  const std::vector<fs::path> written{YearFolder() / "olvass_el.txt", common_ / "shared.dll"};
  ExpectRecordedForTheUninstall("MorvelRefusedKey", written);
  ExpectRemovedByTheUninstall(written);
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KelvoraRefusedKey");
  RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\KelvoraRefusedKey");
}

TEST_F(FailedRunTest, CancelAtTheDiskPromptEndsOnTheErrorPage) {
  const std::vector<std::string> volumes = WriteSplitPackageFor("MorvelCancelledVolume");
  ASSERT_GE(volumes.size(), 3u);
  fs::remove(volumes.back());
  fs::create_directories(destination_);

  // The user answers the prompt for the missing volume with Cancel.
  answerFirst_ = L"Cancel";
  bool errorPageSeen = false;
  EXPECT_EQ(WalkWizard(kTitle, {},
                       [&](HWND wizard) {
                         errorPageSeen = errorPageSeen || EditShows(wizard, L"A csomag kicsomagol\u00E1sa f\u00E9lbeszakadt");
                       }),
            0u);
  EXPECT_GE(firstAnswered_, 1);
  EXPECT_TRUE(errorPageSeen) << "the run did not end on the error page";
  EXPECT_FALSE(fs::exists(common_ / "shared.dll"));
  ExpectRecordedForTheUninstall("MorvelCancelledVolume", {YearFolder() / "olvass_el.txt"});
}

TEST_F(FailedRunTest, UninstallLogThatCannotBeWrittenFailsTheRunBeforeAnythingIsPutDown) {
  WritePackageFor("MorvelUnwritableLog", destination_, false);
  // A folder stands where the uninstall log goes.
  fs::create_directories(Log());
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 1u);
  ExpectErrorBlock("uninstall.log");
  // Nothing the log could not record was put down.
  EXPECT_FALSE(fs::exists(YearFolder() / "olvass_el.txt"));
  EXPECT_FALSE(fs::exists(SharedEngine()));
  EXPECT_EQ(ReadBytes(EventLog()).find("Starting application on finished installation"), std::string::npos);
  // The failure is in the event log too, with the system's words.
  EXPECT_NE(ReadBytes(EventLog()).find("Event: Az elt\xE1vol\xEDt\xE1si napl\xF3 nem \xEDrhat\xF3: "), std::string::npos)
      << ReadBytes(EventLog());
}

TEST_F(FailedRunTest, SharedFolderThatCannotBeMadeFailsTheRunInTheSystemsWords) {
  WritePackageFor("MorvelBlockedShared", destination_, false);
  // A file stands where the script copy's folder goes.
  fs::create_directories(SharedFolder());
  WriteBytes(SharedFolder() / "MorvelBlockedShared", "");
  EXPECT_EQ(RunEngine(kBootstrapperArgs), 1u);
  fs::remove(SharedFolder() / "MorvelBlockedShared");
  ExpectErrorBlock("A mappa nem hozhat\xF3 l\xE9tre: ");
  ExpectErrorBlock("\\Brindlecor Shared\\MorvelBlockedShared (");
  // Not the runtime's English words, and no separator at the end of the folder.
  const std::string status = ReadBytes(YearFolder() / "install.dat");
  EXPECT_EQ(status.find("Not a directory"), std::string::npos) << status;
  EXPECT_EQ(status.find("MorvelBlockedShared\\ "), std::string::npos) << status;
  // Nothing was installed that the uninstall could not find.
  EXPECT_FALSE(fs::exists(YearFolder() / "olvass_el.txt"));
}

// A database-server package damaged on its way (a few bytes flipped inside
// the server program's data): the run ends on the error page before any
// server step or component is installed, and starts none
// of a finished run's programs (the 4.0 server's settings program among
// them); the usual uninstall, through the entry the run made at its start,
// removes what it put down.
TEST_F(FailedRunTest, DamagedServerPackageEndsTheRunAndStartsNothing) {
  // The user walks the wizard: the 4.0 package is offered when the wizard
  // shows, and the 2.5 server is set up on a fresh machine when the run
  // writes the database settings (an unattended run does neither).
  struct Case {
    const char* name;
    const char* package;
    const char* application;
  };
  const Case cases[] = {
      {"4.0", "firebird40.dat", "MorvelDamaged40"},
      {"2.5", "firebird.dat", "MorvelDamaged25"},
  };
  const fs::path temp = fs::temp_directory_path();
  // Where the 2.5 set-up would run from: a recording stub notes any start.
  const std::vector<fs::path> setups{temp / "Firebird-2.5.4.26856_0_Win32.exe", temp / "Firebird-2.5.4.26856_0_x64.exe"};
  for (const fs::path& setup : setups) {
    fs::copy_file(ThisProgramFolder() / "kv_recording_stub.exe", setup, fs::copy_options::overwrite_existing);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* other : {"firebird40.dat", "firebird.dat"}) fs::remove(folder_ / other);
    WritePackageFor(c.application, destination_, false);
    // The file list names the server package's entry, as a real script does.
    std::string script = Script(c.application, destination_, false);
    script.replace(script.find("[Files]\r\nCount=3\r\n"), 18,
                   "[Files]\r\nCount=4\r\nFile4.CompID=1\r\nFile4.SourceFile=bin\\fbserver.exe\r\n"
                   "File4.TargetFile=$TempFolder$\\kv-damaged-server\\fbserver.exe\r\n");
    WriteBytes(folder_ / "setup.inf", script);
    {
      kv::testkit::ArchiveWriter server((folder_ / c.package).string());
      std::string program;
      for (int i = 0; i < 20000; ++i) program += static_cast<char>('A' + (i * 7919 + i / 13) % 53);
      server.AddFile("bin\\fbserver.exe", program, kv::testkit::ArchiveWriter::DosTime(2025, 1, 2, 3, 4, 6));
      server.Finish();
    }
    std::string bytes = ReadBytes(folder_ / c.package);
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 4; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    WriteBytes(folder_ / c.package, bytes);

    bool errorPageSeen = false;
    EXPECT_EQ(WalkWizard(kTitle, {},
                         [&](HWND wizard) { errorPageSeen = errorPageSeen || EditShows(wizard, L"fbserver.exe"); }),
              0u);
    EXPECT_TRUE(errorPageSeen) << "the run did not end on the error page";
    EXPECT_EQ(errorsAnswered_, 0);
    EXPECT_EQ(ReadBytes(EventLog()).find("Starting application on finished installation"), std::string::npos)
        << ReadBytes(EventLog());
    EXPECT_FALSE(fs::exists(temp / "kv-damaged-server" / "fbserver.exe"));
    for (const fs::path& setup : setups) EXPECT_FALSE(fs::exists(fs::path(setup).replace_extension(".args.log")));
    // No component was installed after the failed server step.
    EXPECT_FALSE(fs::exists(YearFolder() / "olvass_el.txt"));

    // The usual uninstall: the command line of the entry the run made.
    const std::wstring command = UninstallCommand(c.application);
    ASSERT_FALSE(command.empty()) << "the failed run left no uninstall entry";
    EXPECT_EQ(WalkWizard(kTitle, command), 0u);
    EXPECT_TRUE(UninstallCommand(c.application).empty()) << "the entry stayed";
    EXPECT_FALSE(fs::exists(Log()));
  }
  std::error_code ec;
  for (const fs::path& setup : setups) fs::remove(setup, ec);
  fs::remove_all(temp / "kv-damaged-server", ec);
}

TEST_F(FailedRunTest, EngineCopyThatCannotBePlacedFailsTheRunAndKeepsTheOldOne) {
  WritePackageFor("MorvelEngineCopy", destination_, false);
  // The uninstaller other installations rely on, held open by another
  // program that lets it be read but not replaced.
  WriteBytes(SharedEngine(), "the old engine");
  {
    kv::win::UniqueHandle held(CreateFileW(SharedEngine().wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held.Valid());
    EXPECT_EQ(RunEngine(kBootstrapperArgs), 1u);
  }
  ExpectErrorBlock("setup.exe");
  EXPECT_EQ(ReadBytes(SharedEngine()), "the old engine");
  EXPECT_FALSE(fs::exists(SharedEngine().string() + ".new"));
  // The uninstall log of the run is written all the same.
  EXPECT_TRUE(fs::exists(Log()));
  fs::remove(SharedEngine());
}

TEST_F(FailedRunTest, EngineCopyAlreadyInPlaceIsNoObstacleWhileItRuns) {
  WritePackageFor("MorvelEngineInPlace", destination_, false);
  // The shared uninstaller is this very engine, held the way a running
  // program holds its file.
  fs::create_directories(SharedFolder());
  fs::copy_file(folder_ / "Installer.exe", SharedEngine(), fs::copy_options::overwrite_existing);
  {
    kv::win::UniqueHandle running(CreateFileW(SharedEngine().wstring().c_str(), GENERIC_READ, FILE_SHARE_READ,
                                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(running.Valid());
    EXPECT_EQ(RunEngine(kBootstrapperArgs), 0u);
  }
  EXPECT_EQ(ReadBytes(SharedEngine()), ReadBytes(folder_ / "Installer.exe"));
  EXPECT_FALSE(fs::exists(SharedEngine().string() + ".new"));
  EXPECT_EQ(ReadBytes(YearFolder() / "install.dat").find("installStatus=ERROR"), std::string::npos);
  fs::remove(SharedEngine());
}

// Points the engine's common files folder ($CommonFilesFolder$, where the
// shared uninstaller goes) at another folder while it lives.
class CommonFilesMoved {
 public:
  explicit CommonFilesMoved(const fs::path& folder) {
    key_.Open(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", KEY_QUERY_VALUE | KEY_SET_VALUE);
    wchar_t value[MAX_PATH] = {};
    DWORD size = sizeof(value) - sizeof(wchar_t);
    if (RegQueryValueExW(key_.Get(), L"CommonFilesDir", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) ==
        ERROR_SUCCESS)
      old_ = kv::win::Narrow(value);
    kv::win::WriteStringValue(key_, "CommonFilesDir", kv::win::Narrow(folder.wstring()));
  }
  ~CommonFilesMoved() {
    if (old_) {
      kv::win::WriteStringValue(key_, "CommonFilesDir", *old_);
    } else {
      RegDeleteValueW(key_.Get(), L"CommonFilesDir");
    }
  }
  CommonFilesMoved(const CommonFilesMoved&) = delete;
  CommonFilesMoved& operator=(const CommonFilesMoved&) = delete;

 private:
  kv::win::RegKey key_;
  std::optional<std::string> old_;
};

TEST_F(FailedRunTest, FullDiskAtTheSharedFolderKeepsTheOldUninstallerAndFailsTheRun) {
  std::string whyNot;
  const std::optional<fs::path> drive = kv::testkit::SmallDrive(whyNot);
  if (!drive) GTEST_SKIP() << whyNot;
  // The shared folder on a disk of 1 MiB, smaller than the engine.
  const fs::path common = *drive / "Common Files";
  const fs::path sharedEngine = common / "Brindlecor Shared" / "setup.exe";
  WriteBytes(sharedEngine, "the old engine");
  ASSERT_GT(fs::file_size(folder_ / "Installer.exe"), 2u << 20);
  WritePackageFor("MorvelFullDisk", destination_, false);
  {
    CommonFilesMoved moved(common);
    EXPECT_EQ(RunEngine(kBootstrapperArgs), 1u);
  }
  ExpectErrorBlock("setup.exe");
  EXPECT_EQ(ReadBytes(sharedEngine), "the old engine");
  EXPECT_FALSE(fs::exists(sharedEngine.wstring() + L".new"));
  // The system's own words say why.
  EXPECT_NE(ReadBytes(YearFolder() / "install.dat").find(kv::text::Utf8ToCp1250(kv::win::ErrorText(ERROR_DISK_FULL))),
            std::string::npos)
      << ReadBytes(YearFolder() / "install.dat");
  // The engine is placed before anything else is put down: the run stops
  // there, with its uninstall log begun.
  EXPECT_FALSE(fs::exists(YearFolder() / "olvass_el.txt"));
  EXPECT_TRUE(fs::exists(Log()));
  std::error_code ec;
  fs::remove_all(common, ec);
}

// A slow outside program: the recording stub waits while its hold file
// exists; the test clicks the wizard's close box meanwhile.
class CloseDuringWorkTest : public FailedRunTest {
 protected:
  void TearDown() override {
    std::error_code ec;
    for (const fs::path& path : cleanup_) fs::remove_all(path, ec);
    FailedRunTest::TearDown();
  }
  // A copy of the recording stub at `program`, held until released.
  fs::path HeldStub(const fs::path& program) {
    fs::create_directories(program.parent_path());
    fs::copy_file(ThisProgramFolder() / "kv_recording_stub.exe", program, fs::copy_options::overwrite_existing);
    fs::path hold = program;
    hold.replace_extension(".hold");
    WriteBytes(hold, "");
    fs::path log = program;
    log.replace_extension(".args.log");
    fs::remove(log);
    for (const fs::path& p : {program, hold, log}) cleanup_.push_back(p);
    return log;
  }
  static fs::path Temp() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return fs::path(temp);
  }
  // What the close box did to the run, as the walk saw its pages.
  struct CloseClick {
    std::atomic<bool> clicked{false};
    bool handled = false;        // the click was taken (tracked and released)
    bool wizardStayed = false;   // the close waited for the step
    bool cancelSeen = false;     // the exit question's Yes ended the run
    bool finishPageSeen = false;
  };
  // Beside the walk (whose click that started the work waits for it): once
  // a held stub has started, a real click on the wizard's close box, which
  // the wizard handles while the step holds; then `whileHeld`, and the stubs
  // are released. The walk's end releases them too.
  std::thread CloseWhenStarted(CloseClick& state, const std::vector<fs::path>& started,
                               std::function<void()> whileHeld = {}) {
    walkEnded_ = false;
    boxFound_ = false;
    return std::thread([this, &state, started, whileHeld] {
      const auto running = [&] {
        return std::any_of(started.begin(), started.end(), [](const fs::path& p) { return fs::exists(p); });
      };
      kv::testkit::WaitUntil([&] { return (running() && boxFound_) || walkEnded_; }, std::chrono::minutes(2));
      HWND wizard = running() && boxFound_ ? FindWindowW(L"KvForm", kTitle.c_str()) : nullptr;
      if (wizard) {
        state.handled = CloseBoxClicked(wizard, box_);
        state.wizardStayed = IsWindow(wizard) != FALSE;
        state.clicked = true;
        if (whileHeld) whileHeld();
      }
      for (const fs::path& hold : cleanup_) {
        if (hold.extension() == ".hold") fs::remove(hold);
      }
    });
  }
  // The pages the walk shows: the exit question's answer and the Finish page.
  static void WatchPage(HWND wizard, CloseClick& state) {
    if (EditShows(wizard, L"A Telep\u00EDt\u00E9st annak teljes")) state.cancelSeen = true;
    HWND finish = FindButton(wizard, L"Finish");
    if (finish && IsWindowEnabled(finish) && FindShownText(wizard, L"K\u00E9sz")) state.finishPageSeen = true;
  }
  // Walks the wizard while the close box is clicked beside it.
  DWORD WalkWithCloseClick(CloseClick& state, const std::vector<fs::path>& started,
                           const std::function<void(HWND wizard)>& onPage, std::function<void()> whileHeld = {}) {
    std::thread closing = CloseWhenStarted(state, started, std::move(whileHeld));
    const DWORD code = WalkWizard(kTitle, {}, [&](HWND wizard) {
      // The close box is found while the wizard has nothing else to do: a
      // wizard at work answers each of the many questions it takes slowly.
      if (!boxFound_) {
        const std::optional<POINT> box = CloseBoxPoint(wizard);
        ASSERT_TRUE(box) << "no close box";
        box_ = *box;
        boxFound_ = true;
      }
      WatchPage(wizard, state);
      if (onPage) onPage(wizard);
    });
    walkEnded_ = true;
    closing.join();
    EXPECT_TRUE(state.handled) << "the close box click was not taken";
    EXPECT_TRUE(state.wizardStayed) << "the close did not wait for the step";
    return code;
  }

  std::atomic<bool> walkEnded_{false};
  // Where the close box is, once found (set before `boxFound_`).
  POINT box_{};
  std::atomic<bool> boxFound_{false};
  std::vector<fs::path> cleanup_;
};

TEST_F(CloseDuringWorkTest, ServerSetUpThatFailsEndsOnTheErrorPageDespiteTheClose) {
  // A package with the database server's archive: the fresh machine gets the
  // 2.5 server, whose set-up program (the held stub) runs from TEMP.
  WritePackageFor("MorvelServerStep", destination_, false);
  std::string script = Script("MorvelServerStep", destination_, false);
  script.replace(script.find("[Finish Page]\r\nVisible=1"), 24, "[Finish Page]\r\nVisible=1\r\nInfo=K\xE9sz");
  WriteBytes(folder_ / "setup.inf", script);
  {
    kv::testkit::ArchiveWriter server((folder_ / "firebird.dat").string());
    server.AddFile("readme.txt", "server", kv::testkit::ArchiveWriter::DosTime(2025, 1, 2, 3, 4, 6));
    server.Finish();
  }
  const std::vector<fs::path> started{HeldStub(Temp() / "Firebird-2.5.4.26856_0_Win32.exe"),
                                      HeldStub(Temp() / "Firebird-2.5.4.26856_0_x64.exe")};
  // The set-up leaves a 2.5 server of another version, made while it runs
  // (before it, the machine would count as having a server).
  std::vector<fs::path> bases{Special(CSIDL_PROGRAM_FILES) / "FireBird"};
  if (const char* wide = std::getenv("ProgramW6432")) bases.push_back(fs::path(wide) / "FireBird");
  for (const fs::path& base : bases) ASSERT_FALSE(fs::exists(base)) << base << " is left from elsewhere";
  for (const fs::path& base : bases) cleanup_.push_back(base);
  const auto placeWrongServer = [&] {
    std::string program = ReadBytes(ThisProgramFolder() / "kv_version_fixture.exe");
    const auto version = kv::stubs::ParseFourPartVersion("2.5.0.1");
    ASSERT_TRUE(kv::stubs::PatchFixedVersion(program, *version, *version));
    for (const fs::path& base : bases) WriteBytes(base / "Firebird_2_5" / "bin" / "fbserver.exe", program);
  };

  CloseClick state;
  bool serverErrorSeen = false;
  EXPECT_EQ(WalkWithCloseClick(
                state, started,
                [&](HWND wizard) {
                  serverErrorSeen = serverErrorSeen || EditShows(wizard, L"Sikertelen volt a FireBird");
                },
                placeWrongServer),
            0u);
  EXPECT_TRUE(state.clicked) << "the set-up program never started";
  EXPECT_EQ(errorsAnswered_, 0);  // the step shows no box of its own: the error page names it
  EXPECT_TRUE(serverErrorSeen) << "the run did not end on the error page";
  EXPECT_FALSE(state.cancelSeen) << "the held close was taken as the exit question on the error page";
  EXPECT_FALSE(state.finishPageSeen);
  ExpectRecordedForTheUninstall("MorvelServerStep", {});
}

TEST_F(CloseDuringWorkTest, RunThatSucceedsReachesTheFinishPageDespiteTheClose) {
  // The package's COM registration batch starts the held stub.
  const fs::path slow = folder_ / "lassu.exe";
  const std::vector<fs::path> started{HeldStub(slow)};
  std::string script = Script("MorvelSlowStep", destination_, false);
  script.replace(script.find("[Finish Page]\r\nVisible=1"), 24, "[Finish Page]\r\nVisible=1\r\nInfo=K\xE9sz");
  WritePackageStartingFromItsComBatch(script, slow);
  // The main program a finished run starts.
  fs::create_directories(destination_);
  fs::copy_file(ThisProgramFolder() / "kv_recording_stub.exe", destination_ / "velt2025.exe");

  CloseClick state;
  bool checked = false, stayed = false, startedBeforeFinish = false;
  EXPECT_EQ(WalkWithCloseClick(state, started,
                               [&](HWND wizard) {
                                 if (!state.finishPageSeen || checked) return;
                                 // Once the wizard has handled all that was pending, it
                                 // still shows the Finish page, and nothing has started.
                                 checked = true;
                                 HWND finish = FindButton(wizard, L"Finish");
                                 ASSERT_TRUE(finish && PostedHandled(finish));
                                 stayed = IsWindow(wizard) && IsWindowVisible(wizard);
                                 startedBeforeFinish = fs::exists(destination_ / "velt2025.args.log");
                               }),
            0u);
  EXPECT_TRUE(state.clicked) << "the batch never started the slow program";
  EXPECT_TRUE(state.finishPageSeen);
  EXPECT_TRUE(stayed) << "the held close took the window past the Finish page";
  EXPECT_FALSE(state.cancelSeen);
  EXPECT_FALSE(startedBeforeFinish);
  EXPECT_TRUE(fs::exists(Log()));
  // The user's own Finish starts the main program.
  kv::testkit::WaitUntil([&] { return !ReadBytes(destination_ / "velt2025.args.log").empty(); });
  EXPECT_EQ(ReadBytes(destination_ / "velt2025.args.log"), "velt2025.exe\tHOTUPDATE\r\n");
}

}  // namespace
}  // namespace installer_exe
