// Installer.exe's uninstall wherever an installation put its files: a
// folder chosen through the Destination page's dialog, another drive, the
// system's shared folders and a file two installations share.

#include "InstallerExeTestSupport.h"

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

TEST_F(UninstallEverywhereTest, InstallationIntoAFolderChosenOnTheDestinationPageIsRemovedWhole) {
  std::string script = Script("MorvelChosenTest", destination_, false);
  // The destination dialog's OK is named apart from the message boxes' OK.
  script += "[Destination Dialog]\r\nOKButton=Rendben\r\n";
  WritePackageFor("MorvelChosenTest", destination_, false);
  WriteAll(folder_ / "setup.inf", script);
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
                         for (int tick = 0; tick < 100 && !typed; ++tick) {
                           Sleep(50);
                           DialogWithEdit dialog{process, wizard};
                           EnumWindows(FindDialogWithEdit, reinterpret_cast<LPARAM>(&dialog));
                           HWND ok = dialog.found ? FindButton(dialog.found, L"Rendben") : nullptr;
                           if (!ok) continue;
                           SendMessageW(dialog.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(chosen.wstring().c_str()));
                           SendMessageTimeoutW(ok, BM_CLICK, 0, 0, SMTO_NORMAL, 15000, nullptr);
                           typed = true;
                         }
                       }),
            0u);
  ASSERT_TRUE(typed);
  const fs::path log = chosen / "2025" / "uninstall.log";
  ASSERT_TRUE(fs::exists(chosen / "2025" / "olvass_el.txt"));
  std::vector<fs::path> files, folders;
  RecordedPaths(ReadAll(log), files, folders);
  ASSERT_TRUE(Recorded(files, chosen / "2025" / "Sablonok" / "szamla.txt"));

  EXPECT_EQ(Uninstall(log), 0u);
  for (const fs::path& file : files) EXPECT_FALSE(fs::exists(file)) << file;
  for (const fs::path& made : folders) EXPECT_FALSE(fs::exists(made)) << made;
  EXPECT_FALSE(fs::exists(log));
  EXPECT_FALSE(fs::exists(common_ / "shared.dll"));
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
  const fs::path onD = "D" + destination_.string().substr(1);
  WritePackageFor("MorvelDriveTest", destination_, true);
  ASSERT_EQ(RunEngine(std::string(kBootstrapperArgs).replace(0, 14, "installDrive=D")), 0u);
  const fs::path log = onD / "2025" / "uninstall.log";
  const std::string recorded = ReadAll(log);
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
  EXPECT_EQ(ReadAll(common_ / "shared.dll"), "shared");

  EXPECT_EQ(Uninstall(secondLog), 0u);
  EXPECT_FALSE(fs::exists(common_ / "shared.dll"));
  EXPECT_FALSE(fs::exists(second / "2025" / "olvass_el.txt"));
  std::error_code ec;
  fs::remove_all(onD, ec);
}

}  // namespace
}  // namespace installer_exe
