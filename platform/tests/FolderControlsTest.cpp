// The folder tree list and the drive box under Wine, over real folders and
// the test drives (D: fixed, E: CD-ROM, N: network).
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>

#include "Application.h"
#include "FolderControls.h"
#include "Form.h"
#include "ScratchFolder.h"
#include "Win32Text.h"

namespace kv::forms {
namespace {

namespace fs = std::filesystem;

class FolderControlsTest : public ::testing::Test {
 protected:
  // Builds Morvel with four visible subfolders, one more that is marked hidden, and a file. The
  // list must show only the four, and the file lets a non-folder path be tried.
  void SetUp() override {
    root_ = scratch_.Path();
    for (const char* sub : {"Morvel\\2025", "Morvel\\2024", "Morvel\\archiv", "Morvel\\Beta", "Morvel\\rejtett"})
      fs::create_directories(root_ / sub);
    SetFileAttributesW((root_ / "Morvel\\rejtett").wstring().c_str(), FILE_ATTRIBUTE_HIDDEN);
    std::ofstream((root_ / "Morvel\\readme.txt").string()) << "x";
  }
  std::string Folder(const char* sub = "") const { return win::Narrow((root_ / sub).wstring()); }

  testkit::ScratchFolder scratch_{"kv-folders"};
  fs::path root_;
};

// SetDirectory takes the path with a trailing backslash, and Directory gives it back without one.
// Sorting ignores letter case: "archiv" comes before "Beta", which is not byte order.
TEST_F(FolderControlsTest, TheListShowsThePathAsATreeWithTheVisibleSubFoldersSorted) {
  Form form(nullptr, "F");
  DirectoryListBox& list = form.Add<DirectoryListBox>("FolderList");
  list.SetDirectory(Folder("Morvel") + "\\");
  const std::string folder = Folder("Morvel");
  EXPECT_EQ(list.Directory(), folder);

  std::vector<std::string> parts;
  // Splits the folder on backslashes; start moves past each separator. For "C:\\T\\Morvel", parts
  // is {"C:", "T", "Morvel"}, so open is 2 and the list holds 2 + 1 + 4 = 7 items.
  for (size_t start = 0; start < folder.size();) {
    size_t end = folder.find('\\', start);
    if (end == std::string::npos) end = folder.size();
    parts.push_back(folder.substr(start, end - start));
    start = end + 1;
  }
  const int open = static_cast<int>(parts.size()) - 1;
  ASSERT_EQ(list.ItemCount(), open + 1 + 4);
  EXPECT_EQ(list.Item(0), parts[0] + "\\");
  EXPECT_EQ(list.Item(open), "Morvel");
  EXPECT_EQ(list.ItemIndex(), open);
  const std::vector<std::string> subs{list.Item(open + 1), list.Item(open + 2), list.Item(open + 3), list.Item(open + 4)};
  EXPECT_EQ(subs, (std::vector<std::string>{"2024", "2025", "archiv", "Beta"}));
  // Each item on the path sits at its own depth, and the subfolders sit one level below the opened
  // folder. Only the drive's item and path keep a trailing backslash.
  EXPECT_EQ(list.ItemLevel(0), 0);
  EXPECT_EQ(list.ItemLevel(open), open);
  EXPECT_EQ(list.ItemLevel(open + 1), open + 1);
  EXPECT_EQ(list.ItemPath(0), parts[0] + "\\");
  EXPECT_EQ(list.ItemPath(open + 2), folder + "\\2025");
}

TEST_F(FolderControlsTest, ADoubleClickOpensTheFolderAndTellsTheOwner) {
  Form form(nullptr, "F");
  DirectoryListBox& list = form.Add<DirectoryListBox>("FolderList");
  std::vector<std::string> seen;
  // seen also receives the first SetDirectory below, so each directory change is reported, the
  // first one included.
  list.OnDirectoryChange = [&] { seen.push_back(list.Directory()); };
  list.SetDirectory(Folder("Morvel"));
  list.SetItemIndex(list.IndexOf("2025"));
  // The double click reaches the list as a command to the form, carrying the list's id and handle;
  // the form routes it to the list, which opens the selected folder.
  SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(list.Id(), LBN_DBLCLK), reinterpret_cast<LPARAM>(list.Handle()));
  EXPECT_EQ(list.Directory(), Folder("Morvel\\2025"));
  // Up again through the parent's item.
  list.SetItemIndex(list.IndexOf("Morvel"));
  list.OpenSelected();
  EXPECT_EQ(seen, (std::vector<std::string>{Folder("Morvel"), Folder("Morvel\\2025"), Folder("Morvel")}));
}

TEST_F(FolderControlsTest, AFolderThatDoesNotExistIsRefusedAndTheOldOneKept) {
  Form form(nullptr, "F");
  DirectoryListBox& list = form.Add<DirectoryListBox>("FolderList");
  list.SetDirectory(Folder("Morvel"));
  int changes = 0;
  // The handler is attached after the first SetDirectory, so only the refused calls could count.
  list.OnDirectoryChange = [&] { ++changes; };
  // A folder that does not exist, a file and an empty path each throw. None of them changes
  // Directory or raises OnDirectoryChange.
  EXPECT_THROW(list.SetDirectory(Folder("Morvel\\nincs")), std::runtime_error);
  EXPECT_THROW(list.SetDirectory(Folder("Morvel\\readme.txt")), std::runtime_error);
  EXPECT_THROW(list.SetDirectory(""), std::runtime_error);
  EXPECT_EQ(list.Directory(), Folder("Morvel"));
  EXPECT_EQ(changes, 0);
}

// A plain test without the fixture. Before SetDrive, Drive() is '\0'. Only the N: item carries the
// text from DriveDescription after its letter.
TEST(DriveComboBox, ListsTheDrivesUpperCaseAndLeadsTheFolderList) {
  Form form(nullptr, "F");
  DirectoryListBox& list = form.Add<DirectoryListBox>("FolderList");
  DriveComboBox& drives = form.Add<DriveComboBox>("DriveList");
  drives.DriveDescription = [](char letter) { return letter == 'N' ? std::string("\\\\SZERVER\\KOZOS") : ""; };
  drives.FillDrives();
  drives.SetDirList(&list);
  EXPECT_EQ(drives.Drive(), '\0');
  for (const char* item : {"C:", "D:", "E:", "N: \\\\SZERVER\\KOZOS"})
    EXPECT_GE(drives.IndexOf(item), 0) << item;

  int changes = 0;
  drives.OnChange = [&] { ++changes; };
  // A lower-case letter is taken as upper case, sends the folder list to the drive's root and
  // raises OnChange once. An unknown letter is ignored and raises no event.
  drives.SetDrive('d');
  EXPECT_EQ(drives.Drive(), 'D');
  EXPECT_EQ(list.Directory(), "D:\\");
  EXPECT_EQ(changes, 1);
  drives.SetDrive('Q');  // no such drive
  EXPECT_EQ(drives.Drive(), 'D');
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(DriveCurrentDirectory('n'), "N:\\");
}

}  // namespace
}  // namespace kv::forms
