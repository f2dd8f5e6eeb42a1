// The one sub-folder lister: folders only, with their hidden or system mark,
// the dot entries as the search gives them, a closing backslash or none.
#include "ScratchFolder.h"
#include "SubFolders.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Win32Text.h"

namespace kv::win {
namespace {

TEST(SubFolders, ListsFoldersOnlyWithTheirHiddenMarkAndTheDotEntries) {
  const testkit::ScratchFolder scratch("kv-subfolders");
  const std::filesystem::path& root = scratch.Path();
  std::filesystem::create_directories(root / L"Visible");
  std::filesystem::create_directories(root / L"Hidden");
  SetFileAttributesW((root / L"Hidden").c_str(), FILE_ATTRIBUTE_HIDDEN);
  CloseHandle(CreateFileW((root / L"file.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));

  const std::string folder = Narrow(root.wstring());
  for (const std::string& asked : {folder, folder + "\\"}) {
    std::vector<SubFolder> found = ListSubFolders(asked);
    std::sort(found.begin(), found.end(), [](const SubFolder& a, const SubFolder& b) { return a.name < b.name; });
    ASSERT_EQ(found.size(), 4u) << asked;
    EXPECT_EQ(found[0].name, ".");
    EXPECT_TRUE(found[0].DotEntry());
    EXPECT_EQ(found[1].name, "..");
    EXPECT_EQ(found[2].name, "Hidden");
    EXPECT_TRUE(found[2].hiddenOrSystem);
    EXPECT_FALSE(found[2].DotEntry());
    EXPECT_EQ(found[3].name, "Visible");
    EXPECT_FALSE(found[3].hiddenOrSystem);
  }
  EXPECT_TRUE(ListSubFolders(folder + "\\Missing").empty());
}

}  // namespace
}  // namespace kv::win
