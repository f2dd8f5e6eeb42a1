// The one sub-folder lister: folders only, with their hidden or system mark,
// the dot entries as the search gives them, a closing backslash or none.
#include "SubFolders.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Win32Text.h"

namespace kv::win {
namespace {

TEST(SubFolders, ListsFoldersOnlyWithTheirHiddenMarkAndTheDotEntries) {
  wchar_t temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const std::filesystem::path root =
      std::filesystem::path(temp) / (L"kv_subfolders_" + std::to_wstring(GetCurrentProcessId()));
  std::filesystem::remove_all(root);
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

  SetFileAttributesW((root / L"Hidden").c_str(), FILE_ATTRIBUTE_NORMAL);
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace kv::win
