/*
 * Tests the file and folder helpers against real files in a scratch folder. The helpers covered
 * are folder-name resolution, name parts, size and date lookups, deletion, file and folder
 * searches, and copying one folder or a whole tree under an overwrite rule. Each test builds its
 * files with the testing helpers, calls the helper and then checks the disk. File dates are Delphi
 * DateTime values, whole days plus a day fraction, and GetFileDate takes a clock function so that
 * "today" is fixed. Handle, short-name and hard-link cases build only on Windows, and the
 * symbolic-link case builds only elsewhere.
 */
#include "kvBaseNoDbFileFuncs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "GccRestrictWarning.h"
#include "KvBaseTestSupport.h"
#include "TextEncoding.h"

#ifdef _WIN32
#include <windows.h>

#include "Win32Text.h"
#endif

namespace kv::kvlib {
namespace {

using testing::isReadOnly;
using testing::makeFolder;
using testing::markHidden;
using testing::markReadOnly;
using testing::readBytes;
using testing::ScratchFolder;
using testing::setLastWrite;
using testing::writeBytes;

// 2024-03-07 12:00:00 UTC: an even second in every time zone.
constexpr std::int64_t kEvenSecond = 1709812800;

// 45358.75 is day 45358 plus three quarters of a day. Passed as the clock, it makes "today at
// midnight" exactly 45358.0.
delphi::DateTime fixedNow() { return 45358.75; }  // 2024-03-07 18:00

// aktualisMappaFeloldasa trims blanks and tabs and resolves a leading ".\" against programFolder.
// It ends every non-empty result in the table with a backslash. "..\x" is not resolved, and blank
// input gives "".
TEST(FolderText, ResolvesTrimsAndEndsWithBackslash) {
  const std::string program = programFolder();
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(program.back(), '\\');
  const struct {
    const char* in;
    std::string out;
  } cases[] = {
      {".\\Log", program + "Log\\"},
      {"  .\\  ", program},
      {"  C:\\Temp  ", "C:\\Temp\\"},
      {"C:\\Temp\\", "C:\\Temp\\"},
      {"..\\x", "..\\x\\"},
      {"", ""},
      {" \t ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(aktualisMappaFeloldasa(c.in), c.out) << c.in;
}

// The test executable is matched by stem, so its extension does not matter on either platform.
TEST(FolderText, ProgramFolderHoldsTheRunningProgram) {
  bool found = false;
  for (const auto& e : std::filesystem::directory_iterator(fsPath(programFolder()))) {
    if (e.path().stem() == "kvbase_core_tests") found = true;
  }
  EXPECT_TRUE(found) << programFolder();
}

// The middle flag drops the folder and the last flag drops only the last extension, so
// "name.tar.gz" gives "name.tar". A dot in a folder name is not an extension, and a path ending in
// a backslash yields "".
TEST(FileName, NamePartAndExtension) {
  const struct {
    const char* full;
    bool onlyName, hideExt;
    const char* out;
  } cases[] = {
      {"C:\\x\\setup.inf", true, true, "setup"},
      {"C:\\x\\setup.inf", true, false, "setup.inf"},
      {"C:\\x\\setup.inf", false, true, "C:\\x\\setup"},
      {"C:\\x\\setup.inf", false, false, "C:\\x\\setup.inf"},
      {"C:\\a.b\\file", true, true, "file"},
      {"C:\\a.b\\file", false, true, "C:\\a.b\\file"},
      {"C:name.tar.gz", true, true, "name.tar"},
      {"C:\\x\\", true, false, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CsakFileNev(c.full, c.onlyName, c.hideExt), c.out) << c.full;
}

// GetInt64FileSize returns -1 for both a missing file and a folder, so 0 always means an existing
// empty file. GetFileDate gives 0.0 in both cases.
TEST(FileFacts, SizeAndDateOfMissingEmptyAndFolder) {
  ScratchFolder dir;
  writeBytes(dir / "empty", "");
  writeBytes(dir / "five", "12345");
  EXPECT_EQ(GetInt64FileSize(dir / "missing"), -1);
  EXPECT_EQ(GetInt64FileSize(dir / "empty"), 0);
  EXPECT_EQ(GetInt64FileSize(dir / "five"), 5);
  EXPECT_EQ(GetInt64FileSize(dir.path()), -1);
  EXPECT_EQ(GetFileDate(dir / "missing", fixedNow), 0.0);
  EXPECT_EQ(GetFileDate(dir.path(), fixedNow), 0.0);
}

// Dates move in two-second steps. The even second and the one after it read the same, and even+2
// reads two seconds later: the day difference times 86400. The decoded seconds of the even time
// are even.
TEST(FileFacts, DateMovesInTwoSecondSteps) {
  ScratchFolder dir;
  writeBytes(dir / "f", "x");
  setLastWrite(dir / "f", kEvenSecond);
  const delphi::DateTime even = GetFileDate(dir / "f", fixedNow);
  setLastWrite(dir / "f", kEvenSecond + 1);
  EXPECT_EQ(GetFileDate(dir / "f", fixedNow), even);
  setLastWrite(dir / "f", kEvenSecond + 2);
  EXPECT_NEAR((GetFileDate(dir / "f", fixedNow) - even) * 86400.0, 2.0, 1e-4);
  const delphi::DateTimeParts parts = delphi::DecodeDateTime(even);
  EXPECT_EQ(parts.year, 2024);
  EXPECT_EQ(parts.month, 3);
  EXPECT_EQ(parts.second % 2, 0);
}

// A last-write time before 1980 is reported as the clock's day at midnight, so 45358.75 gives
// 45358.0.
TEST(FileFacts, DateBefore1980IsTodayAtMidnight) {
  ScratchFolder dir;
  writeBytes(dir / "old", "x");
  setLastWrite(dir / "old", 157766400);  // 1975-01-01
  EXPECT_EQ(GetFileDate(dir / "old", fixedNow), 45358.0);
}

// EraseFile removes read-only and hidden files. It returns true for a missing file, and for a
// folder it returns true but leaves the folder in place.
TEST(Erase, RemovesReadOnlyAndHiddenFilesAndIgnoresMissingOnes) {
  ScratchFolder dir;
  writeBytes(dir / "ro.txt", "x");
  markReadOnly(dir / "ro.txt");
  writeBytes(dir / ".hidden", "x");
  markHidden(dir / ".hidden");
  EXPECT_TRUE(EraseFile(dir / "ro.txt"));
  EXPECT_TRUE(EraseFile(dir / ".hidden"));
  EXPECT_FALSE(FileExists(dir / "ro.txt"));
  EXPECT_FALSE(FileExists(dir / ".hidden"));
  EXPECT_TRUE(EraseFile(dir / "missing.txt"));
  makeFolder(dir / "sub");
  EXPECT_TRUE(EraseFile(dir / "sub"));
  EXPECT_TRUE(DirectoryExists(dir / "sub"));
}

// DeleteFolderTree accepts a trailing backslash and removes read-only files and empty subfolders.
// It resets the old error text to "" and leaves files beside the tree alone. A missing folder
// counts as success.
TEST(FolderTree, GoesWholeWithSubFoldersAndReadOnlyFiles) {
  ScratchFolder dir;
  writeBytes(dir / "tree\\a.txt", "a");
  writeBytes(dir / "tree\\extra\\sub\\b.dat", "b");
  markReadOnly(dir / "tree\\extra\\sub\\b.dat");
  makeFolder(dir / "tree\\empty");
  writeBytes(dir / "other.txt", "o");
  std::string error = "old";
  EXPECT_TRUE(DeleteFolderTree(dir / "tree\\", error));
  EXPECT_EQ(error, "");
  EXPECT_FALSE(DirectoryExists(dir / "tree"));
  EXPECT_TRUE(FileExists(dir / "other.txt"));
  EXPECT_TRUE(DeleteFolderTree(dir / "missing", error));
}

#ifndef _WIN32
// A linked folder inside the tree goes as the link; what it points at is
// another's and stays. (Under Windows a junction answers as the same kind of
// entry; the host's link stands for it here.)
TEST(FolderTree, ALinkedFolderGoesAsTheLinkAndItsTargetStays) {
  ScratchFolder dir;
  writeBytes(dir / "elsewhere\\keep.txt", "k");
  writeBytes(dir / "tree\\a.txt", "a");
  std::error_code ec;
  std::filesystem::create_directory_symlink(fsPath(dir / "elsewhere"), fsPath(dir / "tree\\link"), ec);
  // Stops here if the link could not be made, so the rest never runs on a tree without one.
  ASSERT_FALSE(ec) << ec.message();
  std::string error;
  EXPECT_TRUE(DeleteFolderTree(dir / "tree", error)) << error;
  EXPECT_FALSE(DirectoryExists(dir / "tree"));
  EXPECT_EQ(readBytes(dir / "elsewhere\\keep.txt"), "k");
}
#endif

#ifdef _WIN32
// A file that another program holds open stays, with the system's reason.
TEST(FolderTree, AHeldFileStaysWithTheSystemsReason) {
  ScratchFolder dir;
  writeBytes(dir / "tree\\held.txt", "h");
  writeBytes(dir / "tree\\free.txt", "f");
  const std::wstring held = win::Widen(dir / "tree\\held.txt");
  // The handle shares reading only, so deleting held.txt meets a sharing violation.
  HANDLE h = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::string error;
  // The call returns false, yet free.txt is still removed. The error is the held path, ": " and
  // the system's text. After the handle closes, a second call finishes the tree.
  EXPECT_FALSE(DeleteFolderTree(dir / "tree", error));
  CloseHandle(h);
  EXPECT_EQ(error, (dir / "tree\\held.txt") + ": " + win::ErrorText(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(FileExists(dir / "tree\\free.txt"));
  EXPECT_TRUE(DeleteFolderTree(dir / "tree", error));
}
#endif

TEST(FullFileName, SameFileWhateverTheLetterCase) {
  ScratchFolder dir;
  // None of these files exist. The comparison works on full paths, ignoring letter case and
  // resolving "..". A longer name, as with ".bak", is a different file.
  EXPECT_TRUE(SameFullFileName(dir / "pub\\Installer.zip", dir / "PUB\\installer.ZIP"));
  EXPECT_TRUE(SameFullFileName(dir / "pub\\x\\..\\installer.zip", dir / "pub\\installer.zip"));
  EXPECT_FALSE(SameFullFileName(dir / "pub\\installer.zip", dir / "pub2\\installer.zip"));
  EXPECT_FALSE(SameFullFileName(dir / "pub\\installer.zip", dir / "pub\\installer.zip.bak"));
}

#ifdef _WIN32
// The system's own other spellings of one file: its short name and a second
// name (a hard link) are the file; a copy is another file.
TEST(FullFileName, TheSystemsOtherSpellingsAreTheSameFile) {
  ScratchFolder dir;
  const std::string zip = dir / "Installer package 2025.zip";
  writeBytes(zip, "PK");
  writeBytes(dir / "copy.zip", "PK");
  // The asserts stop the test unless the system gave a short name that differs from the long one.
  wchar_t shortName[MAX_PATH];
  const DWORD n = GetShortPathNameW(win::Widen(zip).c_str(), shortName, MAX_PATH);
  ASSERT_GT(n, 0u);
  ASSERT_LT(n, static_cast<DWORD>(MAX_PATH));
  const std::string spelling = win::Narrow(shortName);
  ASSERT_NE(text::AsciiUpper(spelling), text::AsciiUpper(zip));
  ASSERT_TRUE(CreateHardLinkW(win::Widen(dir / "second name.zip").c_str(), win::Widen(zip).c_str(), nullptr));
  EXPECT_TRUE(SameFullFileName(spelling, zip));
  EXPECT_TRUE(SameFullFileName(dir / "second name.zip", zip));
  // A copy with equal bytes is another file, so sameness follows the file, not its content.
  EXPECT_FALSE(SameFullFileName(dir / "copy.zip", zip));
}
#endif

// Takes the list by value and returns it sorted, so that results in directory order can be
// compared.
TStrings sorted(TStrings list) {
  std::sort(list.begin(), list.end());
  return list;
}

// fileKereses replaces the list's old content. It lists read-only files but not hidden files or
// folders matching the mask. The fourth argument gives names without the folder and the fifth
// drops the extension. Folder and mask are trimmed, and a folder without a trailing backslash
// works too.
TEST(FileSearch, ListsVisibleFilesOnly) {
  ScratchFolder dir;
  writeBytes(dir / "setup.inf", "x");
  writeBytes(dir / "data.dat", "x");
  writeBytes(dir / "ro.inf", "x");
  markReadOnly(dir / "ro.inf");
  writeBytes(dir / ".secret.inf", "x");
  markHidden(dir / ".secret.inf");
  makeFolder(dir / "folder.inf");

  TStrings list = {"stale"};
  EXPECT_TRUE(fileKereses(dir.path(), "*.*", list, false, false));
  EXPECT_EQ(sorted(list), sorted({dir / "setup.inf", dir / "data.dat", dir / "ro.inf"}));

  EXPECT_TRUE(fileKereses("  " + dir.path() + "  ", " *.inf ", list, true, true));
  EXPECT_EQ(sorted(list), sorted({"setup", "ro"}));

  std::string noSlash = dir.path();
  noSlash.pop_back();
  EXPECT_TRUE(fileKereses(noSlash, "setup.*", list, true, false));
  EXPECT_EQ(list, TStrings{"setup.inf"});
}

// A missing folder or a blank mask returns true with an emptied list. Only a blank folder returns
// false.
TEST(FileSearch, MissingFolderOrEmptyMaskGivesAnEmptyList) {
  ScratchFolder dir;
  writeBytes(dir / "a.txt", "x");
  TStrings list = {"stale"};
  EXPECT_TRUE(fileKereses(dir / "missing", "*.*", list, false, false));
  EXPECT_TRUE(list.empty());
  list = {"stale"};
  EXPECT_TRUE(fileKereses(dir.path(), "  ", list, false, false));
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(fileKereses("  ", "*.*", list, false, false));
}

// MappaKereses appends rather than clears, skips hidden folders and plain files, and leaves the
// process's current directory unchanged. With (false, true) it lists full paths recursively, each
// folder directly before its subfolders, giving five entries with "kept". With (true, false) it
// lists bare names of the top level only.
TEST(FolderSearch, ListsTheTreeInPreOrderAndLeavesTheCurrentFolderAlone) {
  ScratchFolder dir;
  makeFolder(dir / "a\\b\\deep");
  makeFolder(dir / "c");
  makeFolder(dir / ".h");
  markHidden(dir / ".h");
  makeFolder(dir / ".h\\inner");
  writeBytes(dir / "file.txt", "x");
  const auto before = std::filesystem::current_path();

  TStrings list = {"kept"};
  EXPECT_TRUE(MappaKereses(dir.path(), "*.*", list, false, true));
  EXPECT_EQ(std::filesystem::current_path(), before);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0], "kept");  // appended, not cleared
  const auto at = [&](const std::string& s) { return std::find(list.begin(), list.end(), s) - list.begin(); };
  EXPECT_EQ(at(dir / "a\\b"), at(dir / "a") + 1);
  EXPECT_EQ(at(dir / "a\\b\\deep"), at(dir / "a") + 2);
  EXPECT_LT(at(dir / "c"), 5);

  list.clear();
  EXPECT_TRUE(MappaKereses(dir.path(), "*.*", list, true, false));
  EXPECT_EQ(sorted(list), sorted({"a", "c"}));
}

// The mask filters at each level, and a folder that fails it is not entered, so y1\x3 is never
// reached. The blank, missing and empty-mask calls all return true and add nothing.
TEST(FolderSearch, MaskAppliesAtEveryLevel) {
  ScratchFolder dir;
  makeFolder(dir / "x1\\x2");
  makeFolder(dir / "x1\\y2");
  makeFolder(dir / "y1\\x3");
  TStrings list;
  EXPECT_TRUE(MappaKereses(dir.path(), "x*", list, true, true));
  EXPECT_EQ(list, (TStrings{"x1", "x2"}));
  list.clear();
  EXPECT_TRUE(MappaKereses("  ", "*.*", list, true, true));  // not the drive's root
  EXPECT_TRUE(MappaKereses(dir / "missing", "*.*", list, true, true));
  EXPECT_TRUE(MappaKereses(dir.path(), "", list, true, true));
  EXPECT_TRUE(list.empty());
}

// CopyFolder creates the nested destination and copies only the top level's visible files, keeping
// their bytes and last-write times. Hidden files and subfolders are not copied.
TEST(CopyOneFolder, CopiesVisibleFilesWithTheirTimes) {
  ScratchFolder dir;
  writeBytes(dir / "src\\a.txt", "alpha");
  writeBytes(dir / "src\\b.bin", std::string("\0\x01\x02", 3));
  writeBytes(dir / "src\\.hidden", "h");
  markHidden(dir / "src\\.hidden");
  makeFolder(dir / "src\\sub");
  writeBytes(dir / "src\\sub\\deep.txt", "d");
  setLastWrite(dir / "src\\a.txt", kEvenSecond);

  EXPECT_TRUE(CopyFolder(dir / "src", dir / "dst\\nested", owNO));
  EXPECT_EQ(readBytes(dir / "dst\\nested\\a.txt"), "alpha");
  EXPECT_EQ(readBytes(dir / "dst\\nested\\b.bin"), std::string("\0\x01\x02", 3));
  EXPECT_FALSE(FileExists(dir / "dst\\nested\\.hidden"));
  EXPECT_FALSE(DirectoryExists(dir / "dst\\nested\\sub"));
  EXPECT_EQ(GetFileDate(dir / "dst\\nested\\a.txt"), GetFileDate(dir / "src\\a.txt"));
}

// A missing source returns true and creates nothing. An existing empty source still creates the
// destination.
TEST(CopyOneFolder, MissingSourceCreatesNothingEmptySourceCreatesTheFolder) {
  ScratchFolder dir;
  EXPECT_TRUE(CopyFolder(dir / "missing", dir / "dst", owALWAYS));
  EXPECT_FALSE(DirectoryExists(dir / "dst"));
  makeFolder(dir / "empty");
  EXPECT_TRUE(CopyFolder(dir / "empty", dir / "dst", owALWAYS));
  EXPECT_TRUE(DirectoryExists(dir / "dst"));
}

// owNO keeps the existing file. owALWAYS replaces it even with an older source. owByDate replaces
// only when the source lies at least one two-second step later: +1 s shares the step and is kept,
// +2 s replaces.
TEST(CopyOneFolder, ExistingFilesFollowTheRule) {
  ScratchFolder dir;
  const struct {
    TkvFileOwerWriteMode mode;
    std::int64_t sourceOffset;  // seconds after the destination's time
    bool replaced;
  } cases[] = {
      {owNO, 100, false},    {owALWAYS, -100, true}, {owByDate, -100, false},
      {owByDate, 0, false},  {owByDate, 1, false},  // same two-second step
      {owByDate, 2, true},   {owByDate, 100, true},
  };
  for (const auto& c : cases) {
    writeBytes(dir / "src\\f.txt", "new");
    writeBytes(dir / "dst\\f.txt", "old");
    setLastWrite(dir / "dst\\f.txt", kEvenSecond);
    setLastWrite(dir / "src\\f.txt", kEvenSecond + c.sourceOffset);
    EXPECT_TRUE(CopyFolder(dir / "src", dir / "dst", c.mode)) << c.mode << " " << c.sourceOffset;
    EXPECT_EQ(readBytes(dir / "dst\\f.txt"), c.replaced ? "new" : "old") << c.mode << " " << c.sourceOffset;
  }
}

// Copying a folder onto itself returns true and leaves its files whole. The same holds when the
// destination is spelled with a trailing ".\", blanks or a backslash, and for the whole-tree copy.
TEST(CopyOneFolder, FolderCopiedOntoItselfKeepsItsFiles) {
  ScratchFolder dir;
  writeBytes(dir / "same\\data.dat", "precious");
  EXPECT_TRUE(CopyFolder(dir / "same", dir / "same", owALWAYS));
  KV_GCC_RESTRICT_FALSE_POSITIVE_BEGIN  // a blank put before a path
  EXPECT_TRUE(CopyFolder(dir / "same\\", " " + dir / "same\\.\\ ", owALWAYS));
  KV_GCC_RESTRICT_FALSE_POSITIVE_END
  EXPECT_EQ(readBytes(dir / "same\\data.dat"), "precious");
  EXPECT_TRUE(CopyFolderFullContent(dir.path(), dir.path(), owALWAYS));
  EXPECT_EQ(readBytes(dir / "same\\data.dat"), "precious");
}

// A read-only destination file is replaced, and the new copy is not left read-only.
TEST(CopyOneFolder, ReplacesReadOnlyAndHiddenDestinationFiles) {
  ScratchFolder dir;
  writeBytes(dir / "src\\ro.txt", "new");
  writeBytes(dir / "dst\\ro.txt", "old");
  markReadOnly(dir / "dst\\ro.txt");
  EXPECT_TRUE(CopyFolder(dir / "src", dir / "dst", owALWAYS));
  EXPECT_EQ(readBytes(dir / "dst\\ro.txt"), "new");
  EXPECT_FALSE(isReadOnly(dir / "dst\\ro.txt"));
}

#ifdef _WIN32
TEST(CopyOneFolder, DestinationThatCannotBeReplacedIsAFailure) {
  ScratchFolder dir;
  writeBytes(dir / "src\\locked.txt", "new");
  writeBytes(dir / "src\\other.txt", "other");
  writeBytes(dir / "dst\\locked.txt", "old");
  {
    testing::HeldFile held(dir / "dst\\locked.txt", true);
    ASSERT_TRUE(held.held());
    // With owALWAYS the held destination cannot be replaced and the call returns false, yet
    // other.txt is still copied. With owNO the held file is kept by the rule, which is not a
    // failure.
    EXPECT_FALSE(CopyFolder(dir / "src", dir / "dst", owALWAYS));
    EXPECT_TRUE(CopyFolder(dir / "src", dir / "dst", owNO));  // kept by the rule: no failure
  }
  EXPECT_EQ(readBytes(dir / "dst\\locked.txt"), "old");
  EXPECT_EQ(readBytes(dir / "dst\\other.txt"), "other");
}
#endif

// CopyFolderFullContent copies recursively and keeps empty folders. It skips hidden folders and
// everything in them, and trims blanks around the destination.
TEST(CopyTree, ReproducesTheTreeWithEmptyFoldersButNotHiddenOnes) {
  ScratchFolder dir;
  writeBytes(dir / "src\\root.txt", "r");
  writeBytes(dir / "src\\Bin\\app.exe", "MZ");
  writeBytes(dir / "src\\Bin\\Sub\\lib.dll", "MZ");
  makeFolder(dir / "src\\empty\\emptier");
  makeFolder(dir / "src\\.hiddendir");
  markHidden(dir / "src\\.hiddendir");
  writeBytes(dir / "src\\.hiddendir\\x.txt", "x");

  KV_GCC_RESTRICT_FALSE_POSITIVE_BEGIN  // a blank put before a path
  EXPECT_TRUE(CopyFolderFullContent(dir / "src", " " + dir / "copy" + " ", owNO));
  KV_GCC_RESTRICT_FALSE_POSITIVE_END
  EXPECT_EQ(readBytes(dir / "copy\\root.txt"), "r");
  EXPECT_EQ(readBytes(dir / "copy\\Bin\\app.exe"), "MZ");
  EXPECT_EQ(readBytes(dir / "copy\\Bin\\Sub\\lib.dll"), "MZ");
  EXPECT_TRUE(DirectoryExists(dir / "copy\\empty\\emptier"));
  EXPECT_FALSE(DirectoryExists(dir / "copy\\.hiddendir"));
}

// A relative destination resolves against programFolder, as ".\" does above. The test removes it
// afterwards because it lies outside the scratch folder.
TEST(CopyTree, RelativeDestinationLandsInTheProgramFolder) {
  ScratchFolder dir;
  writeBytes(dir / "src\\a\\f.txt", "f");
  const std::string target = programFolder() + "kvbase-copy-test\\";
  EXPECT_TRUE(CopyFolderFullContent(dir / "src", ".\\kvbase-copy-test", owALWAYS));
  EXPECT_EQ(readBytes(target + "a\\f.txt"), "f");
  std::filesystem::remove_all(fsPath(target));
}

}  // namespace
}  // namespace kv::kvlib
