// Installer.exe's uninstall wherever an installation put its files: a
// folder chosen through the Destination page's dialog, another drive, the
// system's shared folders and a file two installations share; its own log
// in another spelling, the folders it made, a file in use, and a log edited
// to reach the user's folders.

#include "InstallerExeTestSupport.h"
#include "MachineSnapshot.h"

#include <commctrl.h>
#include <knownfolders.h>

#include <mutex>
#include <set>

#include "GccRestrictWarning.h"

namespace installer_exe {
namespace {

// A shown window of the process other than `except` that holds an edit box.
struct DialogWithEdit {
  DWORD process;
  HWND except;
  HWND found = nullptr;
  HWND edit = nullptr;
};
BOOL CALLBACK FindEditChild(HWND child, LPARAM data) {
  wchar_t cls[16] = {};
  GetClassNameW(child, cls, 16);
  if (std::wstring(cls) != L"Edit" || !IsWindowVisible(child)) return TRUE;
  *reinterpret_cast<HWND*>(data) = child;
  return FALSE;
}
BOOL CALLBACK FindDialogWithEdit(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<DialogWithEdit*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != search->process || window == search->except || !IsWindowVisible(window)) return TRUE;
  HWND edit = nullptr;
  EnumChildWindows(window, FindEditChild, reinterpret_cast<LPARAM>(&edit));
  if (!edit) return TRUE;
  search->found = window;
  search->edit = edit;
  return FALSE;
}


fs::path ShortName(const fs::path& path) {
  wchar_t buffer[MAX_PATH] = {};
  const DWORD length = GetShortPathNameW(path.wstring().c_str(), buffer, MAX_PATH);
  return length > 0 && length < MAX_PATH ? fs::path(buffer) : fs::path();
}

// Runs a program of the host system (Wine starts one like any other) and
// waits until `done` holds: Wine does not wait for a host program itself.
bool RunHostProgram(const char* program, std::string command, const std::function<bool()>& done) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessA(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
    return false;
  kv::win::UniqueHandle process(started.hProcess);
  kv::win::UniqueHandle thread(started.hThread);
  return kv::testkit::WaitUntil(done);
}

// A symbolic link of the host system inside the prefix, which the programs
// under Wine see as a reparse point (a folder) or as the file it leads to:
// made by the host's own ln, as Wine cannot make one itself. True once the
// link is there.
bool HostSymbolicLink(const fs::path& target, const fs::path& link) {
  using UnixName = char*(CDECL*)(LPCWSTR);
  const auto unixName =
      reinterpret_cast<UnixName>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (!unixName) return false;
  char* from = unixName(target.wstring().c_str());
  char* at = unixName(link.wstring().c_str());
  std::string command = std::string("/bin/ln -s \"") + (from ? from : "") + "\" \"" + (at ? at : "") + "\"";
  HeapFree(GetProcessHeap(), 0, from);
  HeapFree(GetProcessHeap(), 0, at);
  // The link's appearance is the sign that ln has done.
  return RunHostProgram("/bin/ln", command, [&] {
    WIN32_FIND_DATAW found;
    const kv::win::UniqueFindHandle search(FindFirstFileW(link.wstring().c_str(), &found));
    return search.Valid();
  });
}

TEST_F(UninstallEverywhereTest, InstallationIntoAFolderChosenOnTheDestinationPageIsRemovedWhole) {
  std::string script = Script("MorvelChosenTest", destination_, false);
  // The destination dialog's OK is named apart from the message boxes' OK.
  script += "[Destination Dialog]\r\nOKButton=Rendben\r\n";
  WritePackageFor("MorvelChosenTest", destination_, false);
  WriteBytes(folder_ / "setup.inf", script);
  const fs::path chosen = folder_ / "Sajat mappa";
  bool typed = false;
  ASSERT_EQ(WalkWizard(L"Morvel 2025 - Installer Dorvane", {},
                       [&](HWND wizard) {
                         // The user presses Change, types another folder than the script's and
                         // confirms it.
                         HWND change = FindButton(wizard, L"Change");
                         if (typed || !change || !IsWindowVisible(change)) return;
                         DWORD process = 0;
                         GetWindowThreadProcessId(wizard, &process);
                         PostMessageW(change, BM_CLICK, 0, 0);
                         DialogWithEdit dialog{process, wizard};
                         HWND ok = nullptr;
                         ASSERT_TRUE(kv::testkit::WaitUntil([&] {
                           dialog = DialogWithEdit{process, wizard};
                           EnumWindows(FindDialogWithEdit, reinterpret_cast<LPARAM>(&dialog));
                           ok = dialog.found ? FindButton(dialog.found, L"Rendben") : nullptr;
                           return ok != nullptr;
                         })) << "the destination dialog did not show";
                         SendMessageW(dialog.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(chosen.wstring().c_str()));
                         SendMessageTimeoutW(ok, BM_CLICK, 0, 0, SMTO_NORMAL, 15000, nullptr);
                         typed = true;
                         // The page takes the folder only after the dialog's own message
                         // loop has ended; a Next sent before that is handled inside the
                         // dialog's loop and leaves the page with the script's folder.
                         // (It shows the folder in capitals.)
                         ASSERT_TRUE(kv::testkit::WaitUntil([&] { return EditShows(wizard, Upper(chosen)); }))
                             << "the page did not take the chosen folder:\n" << DescribeEdits(wizard);
                       }),
            0u);
  ASSERT_TRUE(typed);
  const fs::path log = chosen / "2025" / "uninstall.log";
  ASSERT_TRUE(fs::exists(chosen / "2025" / "olvass_el.txt"));
  std::vector<fs::path> files, folders;
  RecordedPaths(ReadBytes(log), files, folders);
  ASSERT_TRUE(Recorded(files, chosen / "2025" / "Sablonok" / "szamla.txt"));

  EXPECT_EQ(Uninstall(log), 0u);
  for (const fs::path& file : files) EXPECT_FALSE(fs::exists(file)) << file;
  for (const fs::path& made : folders) EXPECT_FALSE(fs::exists(made)) << made;
  EXPECT_FALSE(fs::exists(log));
  EXPECT_FALSE(fs::exists(common_ / "shared.dll"));
}

// A shortcut file names the path among its strings (UTF-16, any letter case).
bool ShortcutNames(const fs::path& shortcut, const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(shortcut, ec)) return false;
  const std::string bytes = ReadBytes(shortcut);
  std::wstring want = path.wstring();
  CharUpperBuffW(want.data(), static_cast<DWORD>(want.size()));
  // The strings need not start at an even offset.
  for (std::size_t offset : {0u, 1u}) {
    std::wstring text((bytes.size() - offset) / 2, L'\0');
    std::memcpy(text.data(), bytes.data() + offset, text.size() * sizeof(wchar_t));
    CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    if (text.find(want) != std::wstring::npos) return true;
  }
  return false;
}

TEST_F(UninstallEverywhereTest, InstallationOnAnotherDriveIsRemovedWholeButASharedFileStays) {
  // The second installation, on the script's drive, shares the file in the
  // common-files folder.
  const fs::path second = folder_ / "second";
  WritePackageFor("MorvelSecondTest", second, false);
  ASSERT_EQ(RunEngine(kBootstrapperArgs), 0u);
  const fs::path secondLog = second / "2025" / "uninstall.log";
  ASSERT_TRUE(fs::exists(secondLog));

  // The installation on D:, while the script's Path is on C:.
  ASSERT_EQ(destination_.string().substr(0, 2), "C:");
  KV_GCC_RESTRICT_FALSE_POSITIVE_BEGIN  // "D" put before the rest of a path
  const fs::path onD = "D" + destination_.string().substr(1);
  KV_GCC_RESTRICT_FALSE_POSITIVE_END
  WritePackageFor("MorvelDriveTest", destination_, true);
  ASSERT_EQ(RunEngine(std::string(kBootstrapperArgs).replace(0, 14, "installDrive=D")), 0u);
  const fs::path log = onD / "2025" / "uninstall.log";
  const std::string recorded = ReadBytes(log);
  std::vector<fs::path> files, folders;
  RecordedPaths(recorded, files, folders);
  for (const fs::path& expected : {onD / "velt2025.exe", onD / "2025" / "olvass_el.txt", system_,
                                   common_ / "shared.dll", programs_ / "Data" / "prog.dat"}) {
    EXPECT_TRUE(Recorded(files, expected)) << expected << "\n" << recorded;
    EXPECT_TRUE(fs::exists(expected)) << expected;
  }
  // The status file belongs to the bootstrapper, not to the installation.
  fs::remove(onD / "2025" / "install.dat");

  EXPECT_EQ(Uninstall(log), 0u);
  for (const fs::path& file : files) {
    if (Lower(file) == Lower(common_ / "shared.dll")) continue;
    EXPECT_FALSE(fs::exists(file)) << file;
  }
  for (const fs::path& made : folders) {
    if (Lower(made) == Lower(common_)) continue;
    EXPECT_FALSE(fs::exists(made)) << made;
  }
  EXPECT_FALSE(fs::exists(log));
  EXPECT_FALSE(fs::exists(onD / "velt2025.exe"));
  EXPECT_FALSE(fs::exists(programs_ / "Data"));
  // Still recorded by the second installation's log.
  EXPECT_EQ(ReadBytes(common_ / "shared.dll"), "shared");

  EXPECT_EQ(Uninstall(secondLog), 0u);
  EXPECT_FALSE(fs::exists(common_ / "shared.dll"));
  EXPECT_FALSE(fs::exists(second / "2025" / "olvass_el.txt"));
  std::error_code ec;
  fs::remove_all(onD, ec);
}


TEST_F(UninstallEverywhereTest, TheOwnLogNamedInAnotherSpellingIsStillTheOwnAndTheInstallationGoesWhole) {
  const fs::path destination = folder_ / L"kvm\u00E1sodik";
  ForgetEntry("MorvelSpellingTest");
  WritePackageFor("MorvelSpellingTest", destination, false);
  ASSERT_EQ(RunEngine(kBootstrapperArgs), 0u);
  const fs::path log = destination / "2025" / "uninstall.log";
  ASSERT_TRUE(fs::exists(log));
  ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey("MorvelSpellingTest")));
  fs::remove(destination / "2025" / "install.dat");
  // "C:\...\KVMÁSODIK\.\2025\UNINSTALL.LOG" with "/" in its middle.
  const std::wstring spelling = Upper(destination) + L"\\.\\2025/UNINSTALL.LOG";
  const fs::path shared = Special(CSIDL_PROGRAM_FILES_COMMON) / "Brindlecor Shared" / "setup.exe";
  EXPECT_EQ(WalkWizard(L"Morvel 2025 - Installer Dorvane", L"\"" + shared.wstring() + L"\" /u /l\"" + spelling + L"\""),
            0u);
  EXPECT_FALSE(fs::exists(destination / "2025" / "olvass_el.txt"));
  EXPECT_FALSE(fs::exists(destination / "2025" / "Sablonok" / "szamla.txt"));
  EXPECT_FALSE(fs::exists(common_ / "shared.dll"));
  EXPECT_FALSE(fs::exists(log));
  EXPECT_FALSE(fs::exists(destination));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey("MorvelSpellingTest")));
}

TEST_F(UninstallEverywhereTest, EveryFolderTheInstallationMadeGoesAndOnlyThose) {
  // A destination two new folders deep, and a Start-menu group two new
  // folders deep; the package folder was there before.
  const fs::path destination = folder_ / L"\u00DAj mappa" / "Kelvora";
  const fs::path group = Special(CSIDL_PROGRAMS) / "Kelvora Teszt" / "Morvel";
  fs::remove_all(group.parent_path());
  std::string script = Script("MorvelFoldersTest", destination, false);
  script +=
      "[Icons]\r\nCount=1\r\nIcon1.Placement=$UserPrograms$\\Kelvora Teszt\\Morvel\r\n"
      "Icon1.File=$DefaultDestination$\\2025\\olvass_el.txt\r\nIcon1.IconFile=$DefaultDestination$\\2025\\olvass_el.txt\r\n"
      "Icon1.Title=Olvass el\r\n"
      "[Folders]\r\nCount=1\r\nFolder0=$DefaultDestination$\\2025\\Ment\xE9s\\Napi\r\n";  // code page 1250
  WritePackageFor("MorvelFoldersTest", destination, false);
  WriteBytes(folder_ / "setup.inf", script);
  ASSERT_EQ(RunEngine(kBootstrapperArgs), 0u);
  const fs::path log = destination / "2025" / "uninstall.log";
  std::vector<fs::path> files, folders;
  RecordedPaths(ReadBytes(log), files, folders);
  for (const fs::path& made : {folder_ / L"\u00DAj mappa", destination, destination / "2025",
                               destination / "2025" / "Sablonok", group.parent_path(), group,
                               destination / "2025" / L"Ment\u00E9s", destination / "2025" / L"Ment\u00E9s" / "Napi"}) {
    EXPECT_TRUE(fs::is_directory(made)) << made;
  }
  ASSERT_TRUE(fs::exists(group / "Olvass el.lnk"));
  fs::remove(destination / "2025" / "install.dat");

  EXPECT_EQ(Uninstall(log), 0u);
  EXPECT_FALSE(fs::exists(folder_ / L"\u00DAj mappa"));
  EXPECT_FALSE(fs::exists(group.parent_path()));
  EXPECT_TRUE(fs::is_directory(folder_));
  EXPECT_TRUE(fs::is_directory(Special(CSIDL_PROGRAMS)));
  for (const fs::path& made : folders) EXPECT_FALSE(fs::exists(made)) << made;
}

TEST_F(UninstallEverywhereTest, AFileInUseIsNamedKeptInTheLogWithTheEntryAndTheNextUninstallFinishes) {
  const fs::path destination = folder_ / "dest";
  ForgetEntry("MorvelInUseTest");
  fs::remove_all(SharedFolder() / "MorvelInUseTest");  // what an earlier engine left
  WritePackageFor("MorvelInUseTest", destination, false);
  ASSERT_EQ(RunEngine(kBootstrapperArgs), 0u);
  const fs::path log = destination / "2025" / "uninstall.log";
  const fs::path inUse = destination / "2025" / "olvass_el.txt";
  fs::remove(destination / "2025" / "install.dat");
  const fs::path events = fs::temp_directory_path() / "kelvora-installer.log";
  {
    // Another program holds the file open and lets nobody delete it.
    kv::win::UniqueFileHandle held(CreateFileW(inUse.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                               OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.Valid());
    realClicks_ = true;
    EXPECT_EQ(Uninstall(log), 0u);
    // The message naming what stays, read and clicked away by the user.
    ASSERT_EQ(errorsAnswered_, 1);
    EXPECT_NE(dialogsAnswered_[0].find("olvass_el.txt"), std::string::npos) << dialogsAnswered_[0];
    realClicks_ = false;
    EXPECT_TRUE(fs::exists(inUse));
    EXPECT_FALSE(fs::exists(destination / "2025" / "Sablonok"));
    const std::string kept = ReadBytes(log);
    std::vector<fs::path> keptFiles, keptFolders;
    RecordedPaths(kept, keptFiles, keptFolders);
    // The file in use, the script copy the next uninstall reads and the
    // list of installations beside it (not the name the copy was written
    // under before it took its place: nothing is there).
    EXPECT_EQ(keptFiles.size(), 3u) << kept;
    EXPECT_TRUE(Recorded(keptFiles, SharedFolder() / "MorvelInUseTest" / "installations.lst")) << kept;
    EXPECT_TRUE(Recorded(keptFiles, inUse)) << kept;
    EXPECT_TRUE(Recorded(keptFiles, SharedFolder() / "MorvelInUseTest" / "setup.inf")) << kept;
    EXPECT_TRUE(Recorded(keptFolders, destination / "2025")) << kept;
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey("MorvelInUseTest")));
    EXPECT_NE(ReadBytes(events).find("olvass_el.txt"), std::string::npos);
  }

  EXPECT_EQ(Uninstall(log), 0u);
  EXPECT_EQ(errorsAnswered_, 0);
  EXPECT_FALSE(fs::exists(inUse));
  EXPECT_FALSE(fs::exists(log));
  EXPECT_FALSE(fs::exists(destination));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey("MorvelInUseTest")));
  EXPECT_FALSE(fs::exists(SharedFolder() / "MorvelInUseTest"));
}

TEST_F(UninstallEverywhereTest, AnEditedLogLeavesTheUsersFoldersAndKeysHoldingOtherValues) {
  const fs::path destination = folder_ / "dest";
  WritePackageFor("MorvelEditedTest", destination, false);
  ASSERT_EQ(RunEngine(kBootstrapperArgs), 0u);
  const fs::path log = destination / "2025" / "uninstall.log";
  fs::remove(destination / "2025" / "install.dat");
  const fs::path startup = Special(CSIDL_STARTUP);
  const fs::path music = Special(CSIDL_MYMUSIC);
  fs::create_directories(startup);
  fs::create_directories(music);
  const fs::path startupShort = ShortName(startup);
  ASSERT_FALSE(startupShort.empty());
  ASSERT_NE(Upper(startupShort), Upper(startup));
  // A key of the user's that holds a value no record names.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\KelvoraEditedTest\\Mouse", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::wstring speed = L"500";
  RegSetValueExW(key, L"DoubleClickSpeed", 0, REG_SZ, reinterpret_cast<const BYTE*>(speed.c_str()),
                 static_cast<DWORD>((speed.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  std::string edited = ReadBytes(log);
  edited += "Make Dir: " + startupShort.string() + "\r\nMake Dir: " + music.string() +
            "\\\r\nCreate Reg Key: HKEY_CURRENT_USER;Software\\KelvoraEditedTest\\Mouse\r\n";
  // Folders the system knows though no hand-made list names them, empty.
  std::vector<fs::path> known;
  for (const KNOWNFOLDERID* id : {&FOLDERID_Contacts, &FOLDERID_Links, &FOLDERID_SavedGames, &FOLDERID_SavedSearches}) {
    PWSTR path = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(*id, KF_FLAG_CREATE, nullptr, &path)) && path) known.emplace_back(path);
    CoTaskMemFree(path);
  }
  ASSERT_FALSE(known.empty());
  for (const fs::path& folder : known) {
    fs::create_directories(folder);
    edited += "Make Dir: " + folder.string() + "\r\n";
  }
  WriteBytes(log, edited);

  EXPECT_EQ(Uninstall(log), 0u);
  EXPECT_FALSE(fs::exists(log));
  EXPECT_FALSE(fs::exists(destination / "2025" / "olvass_el.txt"));
  EXPECT_TRUE(fs::is_directory(startup));
  EXPECT_TRUE(fs::is_directory(music));
  for (const fs::path& folder : known) EXPECT_TRUE(fs::is_directory(folder)) << folder;
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, L"Software\\KelvoraEditedTest\\Mouse"));
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KelvoraEditedTest");
  RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\KelvoraEditedTest");
}

TEST_F(UninstallEverywhereTest, NothingIsDeletedThroughALinkTheUserLeftAndTheUninstallSaysWhatStays) {
  const fs::path destination = folder_ / "dest";
  ForgetEntry("MorvelLinkTest");
  WritePackageFor("MorvelLinkTest", destination, false);
  ASSERT_EQ(RunEngine(kBootstrapperArgs), 0u);
  const fs::path year = destination / "2025";
  const fs::path log = year / "uninstall.log";
  fs::remove(year / "install.dat");
  // The user moves the templates and the read-me to Documents and leaves a
  // link in the place of each.
  const fs::path documents = folder_ / "Documents";
  fs::create_directories(documents);
  fs::rename(year / "Sablonok", documents / "Sablonok");
  fs::rename(year / "olvass_el.txt", documents / "olvass_el.txt");
  ASSERT_TRUE(HostSymbolicLink(documents / "Sablonok", year / "Sablonok"));
  ASSERT_TRUE(HostSymbolicLink(documents / "olvass_el.txt", year / "olvass_el.txt"));
  ASSERT_EQ(GetFileAttributesW((year / "Sablonok").wstring().c_str()) & FILE_ATTRIBUTE_REPARSE_POINT,
            static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT));
  ASSERT_EQ(ReadBytes(year / "Sablonok" / "szamla.txt"), std::string(5000, 'x'));

  realClicks_ = true;
  EXPECT_EQ(Uninstall(log), 0u);
  realClicks_ = false;
  ASSERT_EQ(errorsAnswered_, 1);
  EXPECT_NE(dialogsAnswered_[0].find("szamla.txt"), std::string::npos) << dialogsAnswered_[0];
  EXPECT_NE(dialogsAnswered_[0].find("olvass_el.txt"), std::string::npos) << dialogsAnswered_[0];
  // The user's own files behind the links are untouched.
  EXPECT_EQ(ReadBytes(documents / "Sablonok" / "szamla.txt"), std::string(5000, 'x'));
  EXPECT_EQ(ReadBytes(documents / "olvass_el.txt"), "Morvel 2025\r\n");
  // What the links hide stays recorded, with the entry, for a later run.
  std::vector<fs::path> files, folders;
  RecordedPaths(ReadBytes(log), files, folders);
  EXPECT_TRUE(Recorded(files, year / "Sablonok" / "szamla.txt"));
  EXPECT_TRUE(Recorded(files, year / "olvass_el.txt"));
  EXPECT_FALSE(Recorded(files, common_ / "shared.dll"));
  EXPECT_FALSE(fs::exists(common_ / "shared.dll"));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey("MorvelLinkTest")));
  const std::string events = ReadBytes(EventLog());
  EXPECT_NE(events.find("szamla.txt"), std::string::npos) << events;
  EXPECT_NE(events.find("olvass_el.txt"), std::string::npos) << events;
  ForgetEntry("MorvelLinkTest");
}

TEST_F(UninstallEverywhereTest, TwoInstallationsOfOneNameEachUninstallLeavesTheOtherWholeAndTheEntryLeadsToIt) {
  ForgetEntry("MorvelTwinTest");
  const fs::path first = folder_ / "elso";
  const fs::path second = folder_ / "masodik";
  for (const fs::path& destination : {first, second}) {
    WritePackageFor("MorvelTwinTest", destination, false);
    ASSERT_EQ(RunEngine(kBootstrapperArgs), 0u);
    fs::remove(destination / "2025" / "install.dat");
  }
  const fs::path firstLog = first / "2025" / "uninstall.log";
  const fs::path secondLog = second / "2025" / "uninstall.log";
  const fs::path shortcut = Special(CSIDL_PROGRAMS) / "Uninstall MorvelTwinTest.lnk";
  ASSERT_NE(Upper(UninstallCommand("MorvelTwinTest")).find(Upper(secondLog)), std::wstring::npos);
  ASSERT_TRUE(ShortcutNames(shortcut, secondLog));

  // The entry's uninstall (the newer installation's) leaves the older one
  // whole, and the entry and the shortcut now start the older one's.
  EXPECT_EQ(Uninstall(secondLog), 0u);
  EXPECT_FALSE(fs::exists(second));
  EXPECT_EQ(ReadBytes(common_ / "shared.dll"), "shared");
  EXPECT_TRUE(fs::exists(first / "2025" / "olvass_el.txt"));
  EXPECT_TRUE(fs::exists(firstLog));
  EXPECT_NE(Upper(UninstallCommand("MorvelTwinTest")).find(Upper(firstLog)), std::wstring::npos)
      << kv::win::Narrow(UninstallCommand("MorvelTwinTest"));
  EXPECT_TRUE(ShortcutNames(shortcut, firstLog));

  EXPECT_EQ(Uninstall(firstLog), 0u);
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(common_ / "shared.dll"));
  EXPECT_FALSE(fs::exists(shortcut));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey("MorvelTwinTest")));
}

// The title of the process's shown wizard window; empty while it shows none.
struct ShownForm {
  DWORD process;
  std::wstring title;
};
BOOL CALLBACK MatchShownForm(HWND window, LPARAM data) {
  auto* form = reinterpret_cast<ShownForm*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (process != form->process || std::wstring(name) != L"KvForm" || !IsWindowVisible(window)) return TRUE;
  wchar_t title[256] = {};
  GetWindowTextW(window, title, 256);
  form->title = title;
  return FALSE;
}
std::wstring ShownFormTitle(DWORD process) {
  ShownForm form{process, {}};
  EnumWindows(MatchShownForm, reinterpret_cast<LPARAM>(&form));
  return form.title;
}

TEST_F(UninstallEverywhereTest, TheUninstallWindowNamesTheInstallationItRemovesNotTheLatestOfTheName) {
  ForgetEntry("MorvelBannerTest");
  const fs::path older = folder_ / "ev2024";
  const fs::path newer = folder_ / "ev2025";
  // The older year's banner has letters of code page 1250 (the script's).
  for (const auto& [destination, banner] : {std::pair{older, std::string("Morvel 2024 telep\xEDt\xE9se")},
                                            std::pair{newer, std::string("Morvel 2025")}}) {
    std::string script = Script("MorvelBannerTest", destination, false);
    script.replace(script.find("TopBanner=Morvel 2025"), 21, "TopBanner=" + banner);
    WritePackageFor("MorvelBannerTest", destination, false);
    WriteBytes(folder_ / "setup.inf", script);
    ASSERT_EQ(RunEngine(kBootstrapperArgs), 0u);
    fs::remove(destination / "2025" / "install.dat");
  }
  const fs::path shared = Special(CSIDL_PROGRAM_FILES_COMMON) / "Brindlecor Shared" / "setup.exe";
  // The window the user sees when the older one's uninstall starts.
  const std::wstring olderTitle = L"Morvel 2024 telep\u00EDt\u00E9se - Installer Dorvane";
  const Engine engine = StartEngine(L"\"" + shared.wstring() + L"\" /u /l\"" + (older / "2025" / "uninstall.log").wstring() + L"\"");
  std::wstring shown;
  kv::testkit::WaitUntil([&] {
    shown = ShownFormTitle(engine.id);
    return !shown.empty();
  });
  EXPECT_EQ(kv::win::Narrow(shown), kv::win::Narrow(olderTitle));
  EXPECT_EQ(WalkStartedWizard(engine, shown, {}), 0u);
  EXPECT_FALSE(fs::exists(older));
  EXPECT_TRUE(fs::exists(newer / "2025" / "olvass_el.txt"));

  EXPECT_EQ(WalkWizard(L"Morvel 2025 - Installer Dorvane",
                       L"\"" + shared.wstring() + L"\" /u /l\"" + (newer / "2025" / "uninstall.log").wstring() + L"\""),
            0u);
  EXPECT_FALSE(fs::exists(newer));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey("MorvelBannerTest")));
}

TEST_F(UninstallEverywhereTest, TheBootstrapperInAYearFolderLeavesNothingThereAfterItsUninstall) {
  // The year's package puts the bootstrapper in its year folder as
  // SETUP.EXE; started from there it ran from a time-stamped copy of itself
  // and kept its daily log beside it, none of which any log records.
  ForgetEntry("MorvelRelaunchTest");
  const fs::path destination = folder_ / "KELVORA.WIN" / "kv2025";
  std::string script = Script("MorvelRelaunchTest", destination, false);
  script.replace(script.find("[Files]\r\nCount=3\r\n"), 18,
                 "[Files]\r\nCount=4\r\nFile4.CompID=1\r\nFile4.SourceFile=SETUP.EXE\r\n"
                 "File4.TargetFile=$DefaultDestination$\\2025\\SETUP.EXE\r\n");
  const std::string bootstrapper = "MZ the bootstrapper";
  {
    kv::testkit::ArchiveWriter archive((folder_ / "data1.dat").string());
    const int32_t time = kv::testkit::ArchiveWriter::DosTime(2025, 1, 2, 3, 4, 6);
    archive.AddFile("olvass_el.txt", "Morvel 2025\r\n", time);
    archive.AddFile("Sablonok\\szamla.txt", std::string(5000, 'x'), time);
    archive.AddFile("shared.dll", "shared", time);
    archive.AddFile("SETUP.EXE", bootstrapper, time);
    archive.Finish();
  }
  WriteBytes(folder_ / "setup.inf", script);
  ASSERT_EQ(RunEngine(kBootstrapperArgs), 0u);
  const fs::path year = destination / "2025";
  fs::remove(year / "install.dat");
  ASSERT_EQ(ReadBytes(year / "SETUP.EXE"), bootstrapper);
  WriteBytes(year / "setup_20251213_101112013.exe", bootstrapper);
  WriteBytes(year / "SETUP_20251213_111112013.exe", bootstrapper);
  fs::create_directories(year / "Log");
  WriteBytes(year / "Log" / "kelvoraInstaller_20251213.log", "2025.12.13 10:11:12.013 start\r\n");

  EXPECT_EQ(Uninstall(year / "uninstall.log"), 0u);
  EXPECT_EQ(errorsAnswered_, 0);
  EXPECT_FALSE(fs::exists(destination)) << (fs::exists(year) ? "the year folder stays" : "");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey("MorvelRelaunchTest")));
}

TEST_F(UninstallEverywhereTest, AnInstallationByAnOlderEngineIsListedWhenAnotherTakesTheEntryAndBothGoWhole) {
  ForgetEntry("MorvelOlderTest");
  const fs::path older = folder_ / "regi";
  const fs::path newer = folder_ / "uj";
  WritePackageFor("MorvelOlderTest", older, false);
  ASSERT_EQ(RunEngine(kBootstrapperArgs), 0u);
  fs::remove(older / "2025" / "install.dat");
  // As an engine older than the list of installations left it: no list, and
  // no record of one in its log.
  const fs::path olderLog = older / "2025" / "uninstall.log";
  const std::wstring list = EntryKey("MorvelOlderTest") + L"\\Installations";
  ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, list.c_str()), ERROR_SUCCESS);
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, list.c_str());
  std::string kept;
  {
    std::istringstream lines(ReadBytes(olderLog));
    for (std::string line; std::getline(lines, line);) {
      if (line.find("\\Installations") == std::string::npos) kept += line + "\n";
    }
  }
  WriteBytes(olderLog, kept);

  WritePackageFor("MorvelOlderTest", newer, false);
  ASSERT_EQ(RunEngine(kBootstrapperArgs), 0u);
  fs::remove(newer / "2025" / "install.dat");
  const fs::path newerLog = newer / "2025" / "uninstall.log";
  ASSERT_NE(Upper(UninstallCommand("MorvelOlderTest")).find(Upper(newerLog)), std::wstring::npos);

  // The entry named the older one's log: it is listed, so the newer one's
  // uninstall keeps what the older one records and leads the entry to it.
  EXPECT_EQ(Uninstall(newerLog), 0u);
  EXPECT_FALSE(fs::exists(newer));
  EXPECT_EQ(ReadBytes(common_ / "shared.dll"), "shared");
  EXPECT_NE(Upper(UninstallCommand("MorvelOlderTest")).find(Upper(olderLog)), std::wstring::npos)
      << kv::win::Narrow(UninstallCommand("MorvelOlderTest"));
  // Its own uninstall then takes its listing, and the entry with it.
  EXPECT_EQ(Uninstall(olderLog), 0u);
  EXPECT_EQ(errorsAnswered_, 0);
  EXPECT_FALSE(fs::exists(older));
  EXPECT_FALSE(fs::exists(common_ / "shared.dll"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey("MorvelOlderTest")));
}

TEST_F(UninstallEverywhereTest, AScriptPathWithDotsIsRecordedInItsFullFormAndTheUninstallRemovesIt) {
  const fs::path destination = folder_ / "dest";
  ForgetEntry("MorvelDotsTest");
  WritePackageFor("MorvelDotsTest", destination, false);
  std::string script = ReadBytes(folder_ / "setup.inf");
  script.replace(script.find("[Files]\r\nCount=3\r\n"), 18,
                 "[Files]\r\nCount=4\r\nFile4.CompID=1\r\nFile4.SourceFile=prog.dat\r\n"
                 "File4.TargetFile=$DefaultDestination$\\2025\\..\\Kozos\\/kozos.dll\r\n");
  WriteBytes(folder_ / "setup.inf", script);
  ASSERT_EQ(RunEngine(kBootstrapperArgs), 0u);
  const fs::path log = destination / "2025" / "uninstall.log";
  fs::remove(destination / "2025" / "install.dat");
  ASSERT_EQ(ReadBytes(destination / "Kozos" / "kozos.dll"), "program data") << ReadBytes(log);
  const std::string recorded = ReadBytes(log);
  std::vector<fs::path> files, folders;
  RecordedPaths(recorded, files, folders);
  EXPECT_TRUE(Recorded(files, destination / "Kozos" / "kozos.dll")) << recorded;
  EXPECT_EQ(recorded.find(".."), std::string::npos) << recorded;
  EXPECT_EQ(recorded.find('/'), std::string::npos) << recorded;

  EXPECT_EQ(Uninstall(log), 0u);
  EXPECT_EQ(errorsAnswered_, 0);
  EXPECT_FALSE(fs::exists(destination));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey("MorvelDotsTest")));
}

TEST_F(UninstallEverywhereTest, TwoYearsUninstalledInEitherOrderLeaveTheMachineAsItWasBeforeTheFirst) {
  // Two installations nested in a folder both make, sharing a common file,
  // the Start-menu folder, the shared script folder and a registry key each
  // one's key needs; of one application name they share the entry, its
  // shortcut and the script copy too.
  const struct {
    const char* what;
    const char* application2024;
    const char* application2025;
    // The folder both are nested in is a Start-menu folder whose name has
    // letters code page 1250 lacks (the destination read from the registry).
    bool startMenuFolder;
  } cases[] = {
      {"one name", "MorvelSnapshotTest", "MorvelSnapshotTest", false},
      {"two names", "MorvelSnapshotKetto", "MorvelSnapshotHarom", false},
      {"one name in a Start-menu folder", "MorvelSnapshotTest", "MorvelSnapshotTest", true},
  };
  const std::wstring userKey = L"Software\\KelvoraSnapshot";
  for (const auto& c : cases) {
    const fs::path parent = c.startMenuFolder ? Special(CSIDL_PROGRAMS) / L"Men\u00FC \u03A9m\u00E9ga"
                                              : folder_ / "KELVORA.WIN";
    auto application = [&](const std::string& year) { return year == "2024" ? c.application2024 : c.application2025; };
    auto destination = [&](const std::string& year) { return parent / ("kv" + year); };
    auto log = [&](const std::string& year) { return destination(year) / "2025" / "uninstall.log"; };
    auto install = [&](const std::string& year) {
      WritePackageFor(application(year), destination(year), false);
      std::string script = ReadBytes(folder_ / "setup.inf");
      if (c.startMenuFolder) {
        script.replace(script.find("[Configuration]\r\n"), 17,
                       "[Configuration]\r\nRegistryDefaultPath=HKEY_CURRENT_USER\\Software\\KelvoraSnapshot;Dest" +
                           year + "\r\n");
      }
      script += "[Registry]\r\nCount=1\r\nReg1.SubKey=Software\\KelvoraSnapshot\\" + year +
                "\r\nReg1.ValueName=Path\r\nReg1.ValueData=x\r\nReg1.CreateKey=1\r\n";
      WriteBytes(folder_ / "setup.inf", script);
      ASSERT_EQ(RunEngine(kBootstrapperArgs), 0u);
      // The status file and the install log a bootstrapper reads stay for it.
      ASSERT_TRUE(fs::exists(destination(year) / "2025" / "install.dat"));
    };
    for (const bool newerFirst : {false, true}) {
      const std::string row = std::string(c.what) + (newerFirst ? ", newer first" : ", older first");
      for (const char* name : {c.application2024, c.application2025}) {
        ForgetEntry(name);
        fs::remove_all(SharedFolder() / name);
      }
      RegDeleteTreeW(HKEY_CURRENT_USER, userKey.c_str());
      RegDeleteKeyW(HKEY_CURRENT_USER, userKey.c_str());
      if (c.startMenuFolder) {
        for (const std::string year : {"2024", "2025"}) {
          const std::wstring path = destination(year).wstring();
          ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, userKey.c_str(), kv::win::Widen("Dest" + year).c_str(), REG_SZ,
                                    path.c_str(), static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t))),
                    ERROR_SUCCESS);
        }
      }
      WritePackageFor(c.application2024, parent, false);  // the package folder as it stands during the runs
      SnapshotScope scope;
      // The package folder is the bootstrapper's (the engine's run logs stay
      // there for it); the engine copy in the shared folder serves every
      // installation of the machine.
      scope.folders = {Special(CSIDL_PROGRAM_FILES_COMMON), Special(CSIDL_PROGRAMS)};
      if (!c.startMenuFolder) scope.folders.push_back(parent);
      scope.keys = {{HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
                    {HKEY_CURRENT_USER, userKey}};
      scope.leftOut = [](const std::wstring& lower) {
        return lower.ends_with(L"\\brindlecor shared") || lower.ends_with(L"\\brindlecor shared\\setup.exe");
      };
      const MachineSnapshot before = TakeSnapshot(scope);
      install("2024");
      install("2025");
      const MachineSnapshot installed = TakeSnapshot(scope);
      for (const char* name : {c.application2024, c.application2025}) {
        ASSERT_TRUE(fs::exists(SharedFolder() / name / "setup.inf")) << row;
        ASSERT_TRUE(installed.HasKey(L"hklm\\software\\microsoft\\windows\\currentversion\\uninstall\\" +
                                     snapshot_detail::Lower(kv::win::Widen(name)) + L"\\installations"))
            << row;
      }
      ASSERT_TRUE(installed.HasKey(L"hkcu\\software\\kelvorasnapshot\\2024")) << row;
      if (c.startMenuFolder) {
        ASSERT_TRUE(fs::exists(destination("2024") / "2025" / "olvass_el.txt")) << row;
        // The log holds the folder's letters whole: UTF-8 after its mark.
        ASSERT_EQ(ReadBytes(log("2024")).substr(0, 3), "\xEF\xBB\xBF") << row;
      }
      for (const std::string& year : newerFirst ? std::vector<std::string>{"2025", "2024"}
                                              : std::vector<std::string>{"2024", "2025"}) {
        EXPECT_EQ(Uninstall(log(year)), 0u) << row << ": " << year;
        EXPECT_EQ(errorsAnswered_, 0) << row << ": " << year;
      }
      EXPECT_EQ(SnapshotDifferences(before, TakeSnapshot(scope)), "") << row;
    }
  }
  RegDeleteTreeW(HKEY_CURRENT_USER, userKey.c_str());
  RegDeleteKeyW(HKEY_CURRENT_USER, userKey.c_str());
}

TEST_F(UninstallEverywhereTest, WhileAnotherInstallationsDriveIsMissingWhatItMayRecordStaysAndTheEventLogSaysSo) {
  const std::string application = "MorvelDriveGoneTest";
  KV_GCC_RESTRICT_FALSE_POSITIVE_BEGIN  // "D" put before the rest of a path
  const fs::path onD = "D" + destination_.string().substr(1);
  KV_GCC_RESTRICT_FALSE_POSITIVE_END
  wchar_t prefix[MAX_PATH] = {};
  ASSERT_GT(GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH), 0u);
  const std::string drive = kv::win::Narrow(prefix) + "/dosdevices/d:";
  const std::string elsewhere = kv::win::Narrow(prefix) + "/kv-drives/elsewhere";
  // A folder only the first installation made tells which D: answers.
  auto driveThere = [] { return GetFileAttributesW(L"D:\\") != INVALID_FILE_ATTRIBUTES; };
  auto firstThere = [&] { return GetFileAttributesW(onD.wstring().c_str()) != INVALID_FILE_ATTRIBUTES; };
  // The drive is unplugged (a USB disk), or mapped to another share: the
  // log is not found either way, and that installation may still be there.
  for (const bool remapped : {false, true}) {
    ForgetEntry(application);
    fs::remove_all(SharedFolder() / application);  // what an earlier engine left
    WritePackageFor(application, destination_, false);
    ASSERT_EQ(RunEngine(std::string(kBootstrapperArgs).replace(0, 14, "installDrive=D")), 0u);
    const fs::path second = folder_ / "second";
    WritePackageFor(application, second, false);
    ASSERT_EQ(RunEngine(kBootstrapperArgs), 0u);
    const fs::path log = second / "2025" / "uninstall.log";

    DWORD uninstalled = 99;
    std::string events, kept;
    {
      // The drive comes back whatever happens in between: the other tests use it.
      struct DriveBack {
        std::function<void()> put;
        ~DriveBack() { put(); }
      } driveBack{[&] {
        if (firstThere()) return;
        RunHostProgram("/bin/rm", "/bin/rm -f \"" + drive + "\"", [&] { return !driveThere(); });
        RunHostProgram("/bin/mv", "/bin/mv \"" + drive + ".gone\" \"" + drive + "\"", firstThere);
      }};
      ASSERT_TRUE(RunHostProgram("/bin/mv", "/bin/mv \"" + drive + "\" \"" + drive + ".gone\"",
                                 [&] { return !driveThere(); }));
      if (remapped) {
        ASSERT_TRUE(RunHostProgram("/bin/mkdir", "/bin/mkdir -p \"" + elsewhere + "\"", [] { return true; }));
        ASSERT_TRUE(RunHostProgram("/bin/ln", "/bin/ln -s \"" + elsewhere + "\" \"" + drive + "\"", driveThere));
      }
      uninstalled = Uninstall(log);
      events = ReadBytes(EventLog());
      kept = fs::exists(log) ? ReadBytes(log) : std::string();
    }
    ASSERT_TRUE(firstThere()) << remapped;

    EXPECT_EQ(uninstalled, 0u) << remapped;
    EXPECT_EQ(errorsAnswered_, 0) << remapped;
    // Its own folder goes; what the unfound log may record too stays
    // recorded, with the entry, for a run once the drive is back.
    EXPECT_FALSE(fs::exists(second / "2025" / "olvass_el.txt")) << remapped;
    EXPECT_EQ(ReadBytes(common_ / "shared.dll"), "shared") << remapped;
    std::vector<fs::path> files, folders;
    RecordedPaths(kept, files, folders);
    EXPECT_TRUE(Recorded(files, common_ / "shared.dll")) << kept;
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey(application))) << remapped;
    EXPECT_TRUE(Recorded(files, SharedFolder() / application / "setup.inf")) << kept;
    EXPECT_NE(events.find("nem olvashat"), std::string::npos) << events;
    EXPECT_NE(Upper(kv::win::Widen(kv::text::Cp1250ToUtf8(events))).find(Upper(onD / "2025" / "uninstall.log")),
              std::wstring::npos)
        << events;

    // Back again: the first installation's uninstall, then this one's, finish.
    EXPECT_EQ(Uninstall(onD / "2025" / "uninstall.log"), 0u) << remapped;
    EXPECT_EQ(Uninstall(log), 0u) << remapped;
    EXPECT_FALSE(fs::exists(common_ / "shared.dll")) << remapped;
    EXPECT_FALSE(fs::exists(onD)) << remapped;
    EXPECT_FALSE(fs::exists(second)) << remapped;
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey(application))) << remapped;
    if (::testing::Test::HasFailure()) return;
  }
}

// The copy page's progress bar of the wizard, when it shows.
BOOL CALLBACK FindShownProgressBar(HWND child, LPARAM data) {
  wchar_t cls[32] = {};
  GetClassNameW(child, cls, 32);
  if (std::wstring(cls) != PROGRESS_CLASSW || !IsWindowVisible(child)) return TRUE;
  *reinterpret_cast<HWND*>(data) = child;
  return FALSE;
}
HWND ProgressBarOf(HWND wizard) {
  HWND found = nullptr;
  EnumChildWindows(wizard, FindShownProgressBar, reinterpret_cast<LPARAM>(&found));
  return found;
}

TEST_F(UninstallEverywhereTest, ALogOfTwoHundredRunsIsUndoneWhileTheWindowAnswersAndTheBarMoves) {
  const fs::path destination = folder_ / "dest";
  ForgetEntry("MorvelLongLogTest");
  WritePackageFor("MorvelLongLogTest", destination, false);
  ASSERT_EQ(RunEngine(kBootstrapperArgs), 0u);
  const fs::path year = destination / "2025";
  const fs::path log = year / "uninstall.log";
  // 500 files, recorded again by each of 200 more runs (100,000 lines).
  fs::create_directories(year / "Adatok");
  std::string block = "[45600.5]\r\nInstallation Started: 2024.11.04 00:00:00\r\nSource: C:\\x\r\nTitle: MorvelLongLogTest\r\n"
                      "Make Dir: " + (year / "Adatok").string() + "\r\n";
  for (int i = 0; i < 500; ++i) {
    const fs::path file = year / "Adatok" / (std::to_string(i) + ".dat");
    WriteBytes(file, "x");
    block += "Copy File: " + file.string() + "\r\n";
  }
  std::string bytes = ReadBytes(log);
  for (int run = 0; run < 200; ++run) bytes += block;
  WriteBytes(log, bytes);

  // A user's eye on the window meanwhile: the window answers while the work
  // is under way, again and again, and the bar shows the work between its
  // ends. (How long it may go without answering is the benchmark's:
  // uninstall_bench reports the longest stretch.)
  std::atomic<bool> watching{true};
  std::mutex seenLock;
  std::set<DWORD_PTR> answeredBetween;  // bar positions the window answered with mid-work
  std::thread eye([&] {
    while (watching) {
      HWND wizard = FindWindowW(nullptr, L"Morvel 2025 - Installer Dorvane");
      HWND bar = wizard ? ProgressBarOf(wizard) : nullptr;
      DWORD_PTR position = 0;
      DWORD_PTR high = 0;
      // A window that stopped answering is asked again; it is never waited
      // for without end.
      if (bar && SendMessageTimeoutW(bar, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 10000, &position) &&
          SendMessageTimeoutW(bar, PBM_GETRANGE, FALSE, 0, SMTO_ABORTIFHUNG, 10000, &high) && position > 0 &&
          position < high) {
        std::lock_guard<std::mutex> hold(seenLock);
        answeredBetween.insert(position);
      }
      Sleep(20);
    }
  });
  const DWORD uninstalled = Uninstall(log);
  watching = false;
  eye.join();
  EXPECT_EQ(uninstalled, 0u);
  // Answers at two different places of the bar: the window served its
  // messages during the work, not only before and after it.
  EXPECT_GE(answeredBetween.size(), 2u);
  EXPECT_FALSE(fs::exists(destination));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey("MorvelLongLogTest")));
}

}  // namespace
}  // namespace installer_exe
