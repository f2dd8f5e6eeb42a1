// The font rules that need no system: the folder fonts go to and the list
// of face names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fonts.h"

namespace kv::installer {
namespace {

TEST(FontPlaces, TheShellsFontsFolderOrTheWindowsFolders) {
  const struct {
    const char* shell;
    const char* windows;
    const char* folder;
  } cases[] = {
      {"C:\\Windows\\Fonts", "C:\\Windows\\", "C:\\Windows\\Fonts\\"},
      {"D:\\Betuk\\", "C:\\Windows\\", "D:\\Betuk\\"},
      {"", "C:\\WINDOWS\\", "C:\\WINDOWS\\Fonts\\"},
      {"  ", "C:\\Windows", "C:\\Windows\\Fonts\\"},
      {"", "", ""},  // before start-up: nowhere, rather than beside the process
  };
  for (const auto& c : cases) EXPECT_EQ(FontsFolder(c.shell, c.windows), c.folder) << c.shell << "|" << c.windows;
}

TEST(FontList, EachFaceNameOnceWhateverItsCase) {
  std::vector<std::string> list;
  for (const char* name : {"Arial", "ARIAL", "Tahoma", "arial", "Tahoma Bold"}) AddUniqueFaceName(list, name);
  EXPECT_EQ(list, (std::vector<std::string>{"Arial", "Tahoma", "Tahoma Bold"}));
}

}  // namespace
}  // namespace kv::installer
