// The database server's set-up against Windows under Wine: server trees in
// the program folders as the 32-bit engine sees them, server programs of any
// version (the service stub with a rewritten version block), folder
// deletion, firebird.conf on disk, the registry values, the server windows,
// the main program's connection files and the recording stubs.
#include <windows.h>

#include <gtest/gtest.h>

#include "DbServerWinTestSupport.h"
#include "FBInstall.h"
#include "IBFBFuncs.h"
#include "InstallerScripts.h"
#include "InstallRunLogs.h"
#include "InstallerUtils.h"
#include "OSVersion.h"
#include "Win32Handles.h"
#include "Win32Text.h"
#include "TextEncoding.h"

namespace kv::installer {
namespace {

using testing::Exists;
using testing::MakeServerProgram;
using testing::ReadFile;
using testing::RemoveTree;
using testing::Sandbox;
using testing::SavedRegistryValue;
using testing::WriteFile;

// The version the installer ships; a folder whose server program carries exactly this version
// counts as current, so it is neither reported as differing nor removed as old.
constexpr char kShipped[] = "2.5.4.26856";

// The registry values every test here may change, put back afterwards, and
// the server folders of both program folders, removed before and after.
class DbServerMachine : public ::testing::Test {
 protected:
  // Both registry values are deleted and both FireBird trees removed before each test, so a test
  // that sets neither sees a machine with no default instance, no InterBase folder and no server
  // in the default folders, whatever an earlier run left behind.
  void SetUp() override {
    defaultInstance_.Delete();
    interBase_.Delete();
    RemoveTree(base32_);
    RemoveTree(base64_);
  }
  // Only the folders are removed here; TearDown does not touch the registry values itself.
  void TearDown() override {
    RemoveTree(base32_);
    RemoveTree(base64_);
  }

  // Key and value names come from the installer's own constants, so these values are the ones the
  // code under test reads.
  SavedRegistryValue defaultInstance_{HKEY_LOCAL_MACHINE, kFirebirdInstancesKey, kFirebirdDefaultInstanceValue};
  SavedRegistryValue interBase_{HKEY_LOCAL_MACHINE, kInterBaseCurrentVersionKey, "ServerDirectory"};
  // Expanded once for each fixture; on 64-bit Windows the first resolves to the x86 program
  // folder, as the first test asserts.
  const std::string base32_ = ExpandVariables("$ProgramFilesFolder$\\FireBird");
  const std::string base64_ = ExpandVariables("$ProgramFilesFolder64$\\FireBird");
  Sandbox box_{"kv-dbserver"};
};

// ASSERT fails outright on a 32-bit prefix, because every path expectation in these tests depends
// on the two program folders being different.
TEST_F(DbServerMachine, TheProgramFoldersAreThoseOfA32BitProcessOn64BitWindows) {
  ASSERT_TRUE(IsWow64()) << "the test prefix is a 64-bit Wine";
  EXPECT_EQ(base32_, "C:\\Program Files (x86)\\FireBird");
  EXPECT_EQ(base64_, "C:\\Program Files\\FireBird");
  // The 64-bit default folder is the same string as base64_, FireBird capitals included, so exact
  // string comparisons with it elsewhere hold.
  EXPECT_EQ(base64_, kDefaultFirebirdFolder);
}

// The tree holds a super server (fbserver.exe) only under the 32-bit folder and only the classic
// program (fb_inet_server.exe) under the 64-bit one, so the classic flag shows which tree was
// searched.
TEST_F(DbServerMachine, TheServerFolderIsSoughtWhereTheDefaultInstanceLies) {
  MakeServerProgram(base32_ + "\\Firebird_2_5\\bin\\fbserver.exe", kShipped);
  MakeServerProgram(base32_ + "\\Firebird_2_5\\bin\\fbguard.exe", kShipped);
  MakeServerProgram(base64_ + "\\Firebird_3_0\\bin\\fbserver.exe", "3.0.10.33601");
  MakeServerProgram(base64_ + "\\Firebird_2_5\\bin\\fb_inet_server.exe", kShipped);

  struct Row {
    const char* instance;  // nullptr: no default instance
    bool is64;
    std::string folder;
    bool classic;
  };
  // First row: the instance lies under Program Files (x86), so FirebirdIs64Bit is false and
  // base32_'s tree with fbserver.exe gives classic false. Second and third rows: a 64-bit
  // instance, or none, lead to base64_, where only fb_inet_server.exe lies, so classic is true.
  // The expected folder is spelled like base32_ or base64_ (FireBird), not like the registry value
  // (Firebird).
  const Row rows[] = {
      {"C:\\Program Files (x86)\\Firebird\\Firebird_2_5\\", false, base32_ + "\\Firebird_2_5\\", false},
      {"C:\\Program Files\\Firebird\\Firebird_2_5\\", true, base64_ + "\\Firebird_2_5\\", true},
      {nullptr, true, base64_ + "\\Firebird_2_5\\", true},
  };
  for (const Row& row : rows) {
    if (row.instance) defaultInstance_.Set(row.instance);
    else defaultInstance_.Delete();
    EXPECT_EQ(FirebirdIs64Bit(), row.is64) << (row.instance ? row.instance : "none");
    // The flag starts as the opposite of the expected result, so the check below fails if
    // FindFirebirdServerFolder leaves it untouched instead of setting it.
    bool classic = !row.classic;
    std::string folder;
    // The version numbers 2 and 5 select the Firebird_2_5 subfolder, so the Firebird_3_0 tree
    // under base64_ is never returned even though it also holds fbserver.exe.
    FindFirebirdServerFolder(classic, 2, 5, folder);
    EXPECT_EQ(folder, row.folder);
    EXPECT_EQ(classic, row.classic);
  }

  // Without a version the first folder is taken; here the only one.
  defaultInstance_.Set("C:\\Program Files (x86)\\Firebird\\Firebird_2_5\\");
  // Version 0.0 asks for no particular version; classic starts true to show it is cleared when
  // fbserver.exe is found.
  bool classic = true;
  std::string folder;
  FindFirebirdServerFolder(classic, 0, 0, folder);
  EXPECT_EQ(folder, base32_ + "\\Firebird_2_5\\");
  EXPECT_FALSE(classic);
}

// Without any FireBird tree the folder stays empty and classic is reset to false, not left at its
// starting value.
TEST_F(DbServerMachine, NoFireBirdFolderLeavesTheServerFolderEmpty) {
  bool classic = true;
  std::string folder;
  FindFirebirdServerFolder(classic, 2, 5, folder);
  EXPECT_EQ(folder, "");
  EXPECT_FALSE(classic);
}

TEST_F(DbServerMachine, VersionsOfRealProgramsCompareNumberByNumber) {
  struct Row {
    const char* version;
    bool older;
  };
  const Row rows[] = {{"2.5.2.26540", true},   {"2.5.4.26856", false}, {"3.0.10.33601", false},
                      {"10.0.0.1", false},     {"2.5.10.1", false},    {"2.5.4.9999", true}};
  for (const Row& row : rows) {
    const std::string folder = box_.Path() + row.version + "\\";
    MakeServerProgram(folder + "bin\\fbserver.exe", row.version, "9.9.9.9");
    EXPECT_EQ(ServerVersionOlderThan(folder, kShipped), row.older) << row.version;
    EXPECT_EQ(FirebirdServerOlderThan(folder, kShipped), row.older) << row.version;
    std::string found;
    // ServerVersionDiffers returns the version it read through found in every row, the equal one
    // included.
    EXPECT_EQ(ServerVersionDiffers(folder, kShipped, found), std::string(row.version) != kShipped);
    EXPECT_EQ(found, row.version);
  }
  // A program without a version resource: nothing to compare.
  WriteFile(box_.Path() + "NoVersion\\bin\\fbserver.exe", "MZ");
  // A program without a version and a folder that does not exist both yield false, so an
  // unreadable server is not treated as old.
  EXPECT_FALSE(ServerVersionOlderThan(box_.Path() + "NoVersion", kShipped));
  EXPECT_FALSE(ServerVersionOlderThan(box_.Path() + "Nothing", kShipped));
}

TEST_F(DbServerMachine, AnInstalledServerIsFoundByRegistryOrDefaultFolder) {
  // False here only because SetUp left both registry values absent and both default trees empty.
  EXPECT_FALSE(DatabaseServerInstalled());

  MakeServerProgram(box_.Path() + "FB\\bin\\fbserver.exe");
  // A default instance counts only while its bin\fbserver.exe exists: pointed at the Missing
  // folder, the same value reports no server.
  defaultInstance_.Set(box_.Path() + "FB\\");
  EXPECT_TRUE(DatabaseServerInstalled());
  defaultInstance_.Set(box_.Path() + "Missing\\");
  EXPECT_FALSE(DatabaseServerInstalled());
  defaultInstance_.Delete();

  MakeServerProgram(box_.Path() + "IB\\bin\\ibserver.exe");
  // The InterBase value names the bin folder itself, while the Firebird instance names the server
  // root.
  interBase_.Set(box_.Path() + "IB\\bin\\");
  EXPECT_TRUE(DatabaseServerInstalled());
  interBase_.Delete();

  // With neither registry value set, a guardian alone in a Firebird_1_5 folder under the 64-bit
  // default folder is enough.
  MakeServerProgram(base64_ + "\\Firebird_1_5\\bin\\fbguard.exe");
  EXPECT_TRUE(DatabaseServerInstalled());
}

// ---- Deleting a server folder.

class FolderTree : public DbServerMachine {
 protected:
  // Files at three depths, one read-only and one hidden, system and read-only; deleting read-only
  // files fails on Windows unless their attributes are cleared, so the first test shows the tree
  // goes anyway.
  void MakeServer(const std::string& root) {
    WriteFile(root + "firebird.conf", "x");
    WriteFile(root + "bin\\fbserver.exe", "x");
    WriteFile(root + "doc\\sql\\readme.txt", "x");
    SetFileAttributesW(win::Widen(root + "bin\\fbserver.exe").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW(win::Widen(root + "doc\\sql\\readme.txt").c_str(),
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY);
  }
  // Under the sandbox, whose survival the first test checks, so a deletion that reached past the
  // server folder would show.
  const std::string server_ = box_.Path() + "Firebird_1_5\\";
};

TEST_F(FolderTree, EverythingGoesHiddenAndReadOnlyFilesIncluded) {
  MakeServer(server_);
  DeleteFolderTree(server_);
  EXPECT_FALSE(Exists(server_));
  EXPECT_TRUE(Exists(box_.Path()));
}

// The hidden folder stays with everything under it, and since it is not empty the server root
// stays too, while bin and firebird.conf are still deleted.
TEST_F(FolderTree, AHiddenSubfolderStaysAndWithItTheFolder) {
  MakeServer(server_);
  WriteFile(server_ + "secret\\keep.txt", "x");
  SetFileAttributesW(win::Widen(server_ + "secret").c_str(), FILE_ATTRIBUTE_HIDDEN);
  DeleteFolderTree(server_);
  EXPECT_TRUE(Exists(server_ + "secret\\keep.txt"));
  EXPECT_FALSE(Exists(server_ + "bin"));
  EXPECT_FALSE(Exists(server_ + "firebird.conf"));
}

TEST_F(FolderTree, ALinkedFolderIsRemovedWithoutTouchingWhatItLinksTo) {
  MakeServer(server_);
  WriteFile(box_.Path() + "Databases\\MORVEL.FDB", "the user's data");
  const std::wstring link = win::Widen(server_ + "data");
  // Skipped, not failed, where the prefix cannot make folder links.
  if (!CreateSymbolicLinkW(link.c_str(), win::Widen(box_.Path() + "Databases").c_str(),
                           SYMBOLIC_LINK_FLAG_DIRECTORY | 0x2 /* unprivileged */))
    GTEST_SKIP() << "no folder links here (" << GetLastError() << ")";
  // Confirms a link was made rather than a plain folder.
  ASSERT_TRUE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
  // If the link cannot be followed, a deletion that recursed through it would leave the target
  // intact anyway and the test would prove nothing.
  if (ReadFile(server_ + "data\\MORVEL.FDB") != "the user's data")
    GTEST_SKIP() << "folder links made here lead nowhere, so following one could not be seen";
  DeleteFolderTree(server_);
  EXPECT_EQ(ReadFile(box_.Path() + "Databases\\MORVEL.FDB"), "the user's data");
  EXPECT_FALSE(Exists(server_));
}

// The handle opened with no sharing makes deleting fbclient.dll fail with a sharing violation; bin
// is then not empty, nor is the root, so three entries come back from the innermost outwards: the
// file, its folder, the root.
TEST_F(FolderTree, WhatCannotBeDeletedIsReportedWithTheSystemsWords) {
  MakeServer(server_);
  // A program of the old server still open without delete sharing.
  const std::wstring locked = win::Widen(server_ + "bin\\fbclient.dll");
  WriteFile(server_ + "bin\\fbclient.dll", "x");
  win::UniqueFileHandle open(
      CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(open);
  const std::vector<std::string> left = DeleteFolderTree(server_);
  ASSERT_EQ(left.size(), 3u) << left[0];
  EXPECT_EQ(left[0], server_ + "bin\\fbclient.dll (" + win::ErrorText(ERROR_SHARING_VIOLATION) + ")");
  EXPECT_EQ(left[1], server_ + "bin (" + win::ErrorText(ERROR_DIR_NOT_EMPTY) + ")");
  // The root is reported without its trailing backslash, while the nested entries keep the form
  // they were joined in.
  EXPECT_EQ(left[2], ExcludeTrailingChar(server_, '\\') + " (" + win::ErrorText(ERROR_DIR_NOT_EMPTY) + ")");
  EXPECT_FALSE(Exists(server_ + "firebird.conf"));  // the rest went all the same

  // Closing the handle lets the next call remove what remained.
  open.Reset();
  EXPECT_TRUE(DeleteFolderTree(server_).empty());
  EXPECT_FALSE(Exists(server_));
  EXPECT_TRUE(DeleteFolderTree(server_).empty());  // nothing there: nothing left
  EXPECT_EQ(DeleteFolderTree("bin").size(), 1u);   // refused, and said so
}

// Blank folders and roots are refused by the same rule (see the portable
// table); they are not tried here, where a fault would empty the test drive.
TEST_F(FolderTree, ARelativeOrClimbingFolderDeletesNothing) {
  // The current directory is the server folder, so a relative path, if it were resolved, would
  // land on real server files.
  MakeServer(server_);
  SetCurrentDirectoryW(win::Widen(server_).c_str());
  for (const char* folder : {"bin", "bin\\", ".", "..\\Firebird_1_5"}) DeleteFolderTree(folder);
  // Set back before the checks so the process no longer sits in the server folder.
  SetCurrentDirectoryW(win::Widen(ProgramDir()).c_str());
  EXPECT_TRUE(Exists(server_ + "bin\\fbserver.exe"));
  EXPECT_TRUE(Exists(server_ + "firebird.conf"));
  // A path that climbs with .. is refused even though it is absolute and resolves to the server
  // folder itself.
  DeleteFolderTree(server_ + "bin\\..\\");
  EXPECT_TRUE(Exists(server_ + "firebird.conf"));
}

// ---- firebird.conf.

TEST_F(DbServerMachine, ConfigurationLinesAreSetInPlace) {
  // The file has a commented-out CpuAffinityMask and GCPolicy; each is uncommented in place and
  // given its new value, keeping the order, the blank line and the CRLF endings.
  const std::string folder = box_.Path() + "Firebird_2_5\\";
  WriteFile(folder + "firebird.conf",
            "#\r\n# Firebird configuration\r\n#CpuAffinityMask = 1\r\n\r\n#GCPolicy = combined\r\nRemoteServicePort = "
            "3050\r\n");
  SetFirebirdConfValue(folder, "CpuAffinityMask", "255");
  // The folder without a trailing backslash works the same.
  SetFirebirdConfValue(ExcludeTrailingChar(folder, '\\'), "GCPolicy", "background");
  SetFirebirdConfValue(folder, "DeadlockTimeout", "10");  // no such line: saved unchanged
  EXPECT_EQ(ReadFile(folder + "firebird.conf"),
            "#\r\n# Firebird configuration\r\nCpuAffinityMask = 255\r\n\r\nGCPolicy = background\r\n"
            "RemoteServicePort = 3050\r\n");
}

TEST_F(DbServerMachine, AMissingOrUnwritableConfigurationFileIsAnError) {
  const std::string folder = box_.Path() + "Firebird_2_5\\";
  // A missing file throws FileOpenError and is not created; an empty folder gives the same error.
  EXPECT_THROW(SetFirebirdConfValue(folder, "GCPolicy", "background"), FileOpenError);
  EXPECT_THROW(SetFirebirdConfValue("", "GCPolicy", "background"), FileOpenError);
  EXPECT_FALSE(Exists(folder + "firebird.conf"));

  // The running server holds the file open for reading only.
  WriteFile(folder + "firebird.conf", "#GCPolicy = combined\r\n");
  {
    // This handle allows others to read only, so the file can still be read but rewriting it fails
    // with FileCreateError, and its content stays as it was.
    const win::UniqueFileHandle held(CreateFileW(win::Widen(folder + "firebird.conf").c_str(), GENERIC_READ,
                                                 FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    EXPECT_THROW(SetFirebirdConfValue(folder, "GCPolicy", "background"), FileCreateError);
  }
  EXPECT_EQ(ReadFile(folder + "firebird.conf"), "#GCPolicy = combined\r\n");
}

// ---- Registry values.

TEST_F(DbServerMachine, DefaultInstanceIsRecordedAndTheStartUpEntryRemoved) {
  // The server's start-up entry as its 32-bit set-up writes it.
  const SavedRegistryValue run(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "Firebird");
  // The start-up entry names the guardian with -a; recording the default instance deletes the
  // whole Run value, not just this text.
  run.Set("\"C:\\Program Files (x86)\\Firebird\\Firebird_2_5\\bin\\fbguard.exe\" -a");
  SetFirebirdDefaultInstance("C:\\Program Files (x86)\\Firebird\\Firebird_2_5\\");
  EXPECT_EQ(run.Read(), std::nullopt);
  // The folder is stored as given, trailing backslash included.
  EXPECT_EQ(defaultInstance_.Read(), "C:\\Program Files (x86)\\Firebird\\Firebird_2_5\\");

  // No server folder found: nothing changes, another server's guardian keeps
  // its start at logon and its instance stays.
  run.Set("fbguard.exe");
  // An empty or whitespace-only folder changes nothing at all: neither the Run value nor the
  // instance is touched.
  for (const char* blank : {"", "  "}) {
    SetFirebirdDefaultInstance(blank);
    EXPECT_EQ(run.Read(), "fbguard.exe");
    EXPECT_EQ(defaultInstance_.Read(), "C:\\Program Files (x86)\\Firebird\\Firebird_2_5\\");
  }
}

class CompatLayers : public DbServerMachine {
 protected:
  // The per-user layers key is deleted before and after each test, so values from an earlier run
  // cannot be matched or counted.
  void SetUp() override {
    DbServerMachine::SetUp();
    RegDeleteKeyW(HKEY_CURRENT_USER, win::Widen(kCompatLayersKey).c_str());
  }
  void TearDown() override {
    RegDeleteKeyW(HKEY_CURRENT_USER, win::Widen(kCompatLayersKey).c_str());
    DbServerMachine::TearDown();
  }
  static void SetLayer(const std::string& program, const std::string& layer) {
    testing::SetRegistryString(HKEY_CURRENT_USER, kCompatLayersKey, program, layer);
  }
  static std::optional<std::string> Layer(const std::string& program) {
    return testing::ReadRegistryString(HKEY_CURRENT_USER, kCompatLayersKey, program);
  }
};

// No default instance is set and the paths lie in no server folder, so ClearFirebirdCompatFlags
// must match the values by program name; the capitalised FBGUARD.EXE under another folder keeps
// its layer.
TEST_F(CompatLayers, TheServersProgramsLoseTheirLayersAndOthersKeepThem) {
  const char* server[] = {"C:\\FB\\bin\\fbguard.exe", "C:\\FB\\bin\\fbserver.exe", "C:\\FB\\bin\\fb_inet_server.exe",
                          "C:\\FB\\bin\\instsvc.exe", "C:\\FB\\bin\\instreg.exe"};
  // Names match case-sensitively (the value names themselves are not).
  const char* others[] = {"C:\\FB2\\bin\\FBGUARD.EXE", "C:\\Morvel\\velt2025.exe"};
  for (const char* name : server) SetLayer(name, "WINXPSP3");
  for (const char* name : others) SetLayer(name, "RUNASADMIN");
  ClearFirebirdCompatFlags();
  for (const char* name : server) EXPECT_EQ(Layer(name), std::nullopt) << name;
  for (const char* name : others) EXPECT_EQ(Layer(name), "RUNASADMIN") << name;
}

// The four programs are marked under the instance folder's bin; fb_inet_server.exe is not, so a
// classic server gets no layer.
TEST_F(CompatLayers, RunAsAdminMarksTheDefaultServersPrograms) {
  defaultInstance_.Set("D:\\FB25\\");
  SetFirebirdRunAsAdmin();
  for (const char* program : {"fbguard.exe", "fbserver.exe", "instsvc.exe", "instreg.exe"})
    EXPECT_EQ(Layer(std::string("D:\\FB25\\bin\\") + program), "RUNASADMIN") << program;
  EXPECT_EQ(Layer("D:\\FB25\\bin\\fb_inet_server.exe"), std::nullopt);

  // No default instance on 64-bit Windows: the 64-bit server's usual folder.
  defaultInstance_.Delete();
  SetFirebirdRunAsAdmin();
  // The fallback folder is kDefaultFirebirdFolder plus Firebird_2_5, spelled with the FireBird
  // capitals.
  EXPECT_EQ(Layer("C:\\Program Files\\FireBird\\Firebird_2_5\\bin\\fbguard.exe"), "RUNASADMIN");
}

// ---- Server windows.

LRESULT CALLBACK ClosableProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }
// Swallowing WM_CLOSE keeps the window alive, like a server that ignores a request to close.
LRESULT CALLBACK StubbornProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return m == WM_CLOSE ? 0 : DefWindowProcW(w, m, wp, lp);
}

// A hidden top-level window of a server's class, in this process.
class ServerWindow {
 public:
  // Any earlier registration of the class is dropped first, because RegisterClassW fails while a
  // class of that name is still registered and the window would then get the earlier procedure.
  ServerWindow(const wchar_t* windowClass, bool closable) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = closable ? &ClosableProc : &StubbornProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = windowClass;
    UnregisterClassW(windowClass, wc.hInstance);
    RegisterClassW(&wc);
    // No WS_VISIBLE keeps it hidden; with no parent it is a top-level window.
    hwnd_ = CreateWindowExW(0, windowClass, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
  }
  // DefWindowProcW destroys a closable window on WM_CLOSE, so the handle may already be gone here.
  ~ServerWindow() {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
  bool Alive() const { return IsWindow(hwnd_) != FALSE; }

 private:
  HWND hwnd_;
};

// No server window at all counts as stopped; a closable window is closed and the call returns
// true.
TEST_F(DbServerMachine, TheServerCountsAsStoppedWhenItsWindowIsGone) {
  EXPECT_TRUE(StopDatabaseServer());
  {
    ServerWindow firebird(L"FB_Server", true);
    ASSERT_TRUE(firebird.Alive());
    EXPECT_TRUE(StopDatabaseServer());
    EXPECT_FALSE(firebird.Alive());
  }
  {
    ServerWindow firebird(L"FB_Server", false);
    // The window that refuses to close keeps the server counted as running, so the call returns
    // false.
    EXPECT_FALSE(StopDatabaseServer());
    EXPECT_TRUE(firebird.Alive());
    // An InterBase window is looked at first, and only its class decides.
    ServerWindow interBase(L"IB_Server", true);
    EXPECT_TRUE(StopDatabaseServer());
    EXPECT_FALSE(interBase.Alive());
    EXPECT_TRUE(firebird.Alive());
  }
}

// The default instance points at the old folder so a server counts as installed. While a window
// refuses to close, removal returns false and touches no file; once the window's scope ends the
// whole folder goes.
TEST_F(DbServerMachine, AnOldServerIsRemovedOnlyOnceItHasStopped) {
  const std::string old = box_.Path() + "Firebird_2_1\\";
  MakeServerProgram(old + "bin\\fbserver.exe", "2.1.5.18497");
  WriteFile(old + "firebird.conf", "x");
  defaultInstance_.Set(old);
  {
    ServerWindow running(L"FB_Server", false);
    EXPECT_FALSE(RemoveOldFirebirdServer(old, kShipped));
    EXPECT_TRUE(Exists(old + "firebird.conf"));
  }
  EXPECT_TRUE(RemoveOldFirebirdServer(old, kShipped));
  EXPECT_FALSE(Exists(old));
}

// fbserver.exe can go but firebird.log is held open without sharing, so it stays and with it the
// root; the error names both leftovers in the order DeleteFolderTree returns them.
TEST_F(DbServerMachine, AnOldServerFolderThatStaysIsAnErrorNamingWhatStayed) {
  const std::string old = box_.Path() + "Firebird_2_1\\";
  MakeServerProgram(old + "bin\\fbserver.exe", "2.1.5.18497");
  WriteFile(old + "firebird.log", "x");
  defaultInstance_.Set(old);
  const std::string eventLog = EventLogPath(TempDir());
  // The event log is deleted first, so the search below can only match a line written in this
  // test.
  DeleteFileW(win::Widen(eventLog).c_str());
  win::UniqueFileHandle open(CreateFileW(win::Widen(old + "firebird.log").c_str(), GENERIC_READ, 0, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(open);
  const std::string leftover = old + "firebird.log (" + win::ErrorText(ERROR_SHARING_VIOLATION) + ")";
  try {
    RemoveOldFirebirdServer(old, kShipped);
    ADD_FAILURE() << "a folder that stayed counted as removed";
  } catch (const OldServerFolderError& e) {
    const std::string root = ExcludeTrailingChar(old, '\\') + " (" + win::ErrorText(ERROR_DIR_NOT_EMPTY) + ")";
    EXPECT_EQ(e.what(), OldServerFolderLeftText(old, {leftover, root}));
  }
  const std::string log = ReadFile(eventLog);
  // The event log is written in code page 1250.
  EXPECT_NE(log.find(text::Utf8ToCp1250("Could not delete from the old server folder " + old + ": " + leftover + "\r\n")),
            std::string::npos)
      << log;
  // The rest of the tree is deleted even though the call throws.
  EXPECT_FALSE(Exists(old + "bin\\fbserver.exe"));
}

// A server with the shipped version is not old and is kept. An older folder is kept too once no
// default instance is set, since with empty default folders no server counts as installed.
TEST_F(DbServerMachine, ACurrentOrUninstalledServerIsLeftAlone) {
  const std::string current = box_.Path() + "Firebird_2_5\\";
  MakeServerProgram(current + "bin\\fbserver.exe", kShipped);
  defaultInstance_.Set(current);
  EXPECT_FALSE(RemoveOldFirebirdServer(current, kShipped));
  EXPECT_TRUE(Exists(current + "bin\\fbserver.exe"));

  const std::string old = box_.Path() + "Firebird_2_1\\";
  MakeServerProgram(old + "bin\\fbserver.exe", "2.1.5.18497");
  defaultInstance_.Delete();
  EXPECT_FALSE(RemoveOldFirebirdServer(old, kShipped));  // no server counts as installed
  EXPECT_TRUE(Exists(old + "bin\\fbserver.exe"));
}

// ---- Connection files of the main program.

class ConnectionFiles : public DbServerMachine {
 protected:
  // SetDefaultDestination and the user variables keep their values after the test, so TearDown
  // resets both before the next one.
  void SetUp() override {
    DbServerMachine::SetUp();
    SetDefaultDestination(destination_);
    // $varProgramYear$ names the year folder and the velt ini file; $varPastProgYear$ names last
    // year's folder and file checked in the second test.
    SetUserVariables({"$varProgramYear$=2025", "$varPastProgYear$=2024"});
  }
  void TearDown() override {
    SetDefaultDestination("");
    SetUserVariables({});
    DbServerMachine::TearDown();
  }
  // The destination holds letters outside ASCII: the files are code page 1250.
  const std::string destination_ = box_.Path() + "KELVORA K\u00f6nyvel\u00e9s";
  const std::string startInf_ = destination_ + "\\2025\\startinf.ini";
  const std::string yearIni_ = destination_ + "\\2025\\velt2025.ini";
  // The expected Path line is converted to code page 1250, so the files are compared as the bytes
  // written, not as UTF-8.
  const std::string pathLine_ = text::Utf8ToCp1250("Path=" + destination_ + "\\2025\r\n");
};

TEST_F(ConnectionFiles, AFreshInstallWritesBothFilesInCodePage1250) {
  // Both files hold the same section and end with a blank line; only the program's ini has Use=1,
  // before Path.
  KelvoraIniUpdate(true, true);
  EXPECT_EQ(ReadFile(startInf_),
            "[Local InterBase]\r\n" + pathLine_ + "UserName=KELVORA1\r\nPassWord=kelvoradbase\r\n\r\n");
  EXPECT_EQ(ReadFile(yearIni_),
            "[Local InterBase]\r\nUse=1\r\n" + pathLine_ + "UserName=KELVORA1\r\nPassWord=kelvoradbase\r\n\r\n");
  // The converted line must hold the single-byte forms of the accented letters, so a file written
  // in UTF-8 would not match.
  EXPECT_NE(pathLine_.find("K\xF6nyvel\xE9s"), std::string::npos);
}

TEST_F(ConnectionFiles, LastYearsProgramIniMeansOnlyStartinfIsWritten) {
  // When last year's program ini exists, only startinf.ini is written for the new year.
  WriteFile(destination_ + "\\2024\\velt2024.ini", "[Local InterBase]\r\n");
  KelvoraIniUpdate(true, true);
  EXPECT_TRUE(Exists(startInf_));
  EXPECT_FALSE(Exists(yearIni_));
}

// Files already there are kept byte for byte, even one without the section.
TEST_F(ConnectionFiles, ExistingFilesAreNeverChanged) {
  WriteFile(startInf_, "[Local InterBase]\r\nPath=E:\\Data\r\n");
  WriteFile(yearIni_, "; own\r\n");
  KelvoraIniUpdate(true, true);
  EXPECT_EQ(ReadFile(startInf_), "[Local InterBase]\r\nPath=E:\\Data\r\n");
  EXPECT_EQ(ReadFile(yearIni_), "; own\r\n");
}

// Either flag false writes nothing, not even the destination folder.
TEST_F(ConnectionFiles, NothingUnlessBothFlagsAreSet) {
  KelvoraIniUpdate(true, false);
  KelvoraIniUpdate(false, true);
  EXPECT_FALSE(Exists(destination_));
}

// A file stands where the destination folder should be, so making the folders below it fails with
// FileCreateError.
TEST_F(ConnectionFiles, AFolderThatCannotBeMadeIsAnError) {
  WriteFile(box_.Path() + "blocked", "a file where the year folder's parent should be");
  SetDefaultDestination(box_.Path() + "blocked");
  EXPECT_THROW(KelvoraIniUpdate(true, true), FileCreateError);
}

// ---- The outside programs' stubs.

TEST_F(DbServerMachine, TheSetUpStubRecordsItsArgumentsAndExitsAsTold) {
  // The stub is copied under the setup program's name, because it names its exit-code file and its
  // argument log after its own file name.
  const std::string setup = box_.Path() + "Firebird-2.5.4.26856_0_Win32.exe";
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(ProgramDir() + "kv_stub_firebird_setup.exe", bytes));
  WriteFile(setup, bytes);
  // The exit code comes from this file beside the program, read as 32767.
  WriteFile(box_.Path() + "Firebird-2.5.4.26856_0_Win32.exitcode", "32767");
  // The argument line is recorded unchanged, quotes and % included, after the program's file name
  // and a tab.
  EXPECT_EQ(RunAndWait(setup, "/SP- /LOG=\"C:\\KELVORA.WIN\\fbsetup.log%\" /FORCE"), 32767);
  EXPECT_EQ(ReadFile(box_.Path() + "Firebird-2.5.4.26856_0_Win32.args.log"),
            "Firebird-2.5.4.26856_0_Win32.exe\t/SP- /LOG=\"C:\\KELVORA.WIN\\fbsetup.log%\" /FORCE\r\n");

  // Without a file beside it, the environment tells; the log may be named there too.
  DeleteFileW(win::Widen(box_.Path() + "Firebird-2.5.4.26856_0_Win32.exitcode").c_str());
  // The child process inherits these variables; they are cleared afterwards so later runs of the
  // stub do not see them.
  SetEnvironmentVariableW(L"KV_STUB_EXIT_CODE", L"1");
  SetEnvironmentVariableW(L"KV_STUB_LOG", win::Widen(box_.Path() + "all.log").c_str());
  EXPECT_EQ(RunAndWait(setup, "/VERYSILENT"), 1);
  SetEnvironmentVariableW(L"KV_STUB_EXIT_CODE", nullptr);
  SetEnvironmentVariableW(L"KV_STUB_LOG", nullptr);
  EXPECT_EQ(ReadFile(box_.Path() + "all.log"), "Firebird-2.5.4.26856_0_Win32.exe\t/VERYSILENT\r\n");
}

}  // namespace
}  // namespace kv::installer
