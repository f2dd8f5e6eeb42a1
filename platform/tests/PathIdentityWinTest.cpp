// Spellings of one file on this machine's file system.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PathIdentity.h"
#include "ScratchFolder.h"
#include "Win32Text.h"

namespace kv::paths {
namespace {

namespace fs = std::filesystem;

// Returns the 8.3 short form of an existing path, or an empty string when the call fails (0) or
// reports a size that does not fit MAX_PATH.
std::string ShortName(const std::string& path) {
  wchar_t buffer[MAX_PATH] = {};
  const DWORD length = GetShortPathNameW(win::Widen(path).c_str(), buffer, MAX_PATH);
  return length > 0 && length < MAX_PATH ? win::Narrow(buffer) : std::string();
}

// Builds two log files with the same bytes under a folder whose name has an accent and a space.
// Only file identity or the name, never the content, can tell them apart.
class PathSpellings : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = scratch_.Path();
    fs::create_directories(root_ / L"kvm\u00E1sodik mappa" / L"2025");
    std::ofstream(root_ / L"kvm\u00E1sodik mappa" / L"2025" / L"uninstall.log") << "log";
    std::ofstream(root_ / L"kvm\u00E1sodik mappa" / L"2025" / L"other.log") << "log";
    // base_ is the scratch root in UTF-8, the form SameFile and PathKey take.
    base_ = win::Narrow(root_.wstring());
  }
  testkit::ScratchFolder scratch_{"kv-paths"};
  fs::path root_;
  std::string base_;
};

TEST_F(PathSpellings, EverySpellingOfTheLogIsTheLogAndNoOtherFileIs) {
  const std::string folder = base_ + "\\kvm\xC3\xA1sodik mappa";
  const std::string log = folder + "\\2025\\uninstall.log";
  std::string upper = base_ + "\\KVM\xC3\x81SODIK MAPPA\\2025\\UNINSTALL.LOG";
  const std::string shortName = ShortName(log);
  // The short-name case needs a real short name, so these asserts stop the test when the volume
  // gives none or gives the long path back.
  ASSERT_FALSE(shortName.empty());
  ASSERT_NE(shortName, log);
  std::string slashes = log;
  for (char& c : slashes) c = c == '\\' ? '/' : c;
  struct Case {
    std::string spelling;
    bool same;
  };
  const Case cases[] = {
      {upper, true},
      {folder + "\\.\\2025\\uninstall.log", true},
      {folder + "\\..\\kvm\xC3\xA1sodik mappa\\x\\..\\2025\\uninstall.log", true},
      {slashes, true},
      {folder + "\\\\2025\\\\uninstall.log", true},
      {shortName, true},
      {folder + "\\2025\\other.log", false},
      {folder + "\\2025\\missing.log", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SameFile(log, c.spelling, SystemPaths()), c.same) << c.spelling;
    // PathKey equality must agree with SameFile for every spelling. missing.log has no identity,
    // so only its key can decide it.
    EXPECT_EQ(PathKey(log, SystemPaths()) == PathKey(c.spelling, SystemPaths()), c.same) << c.spelling;
  }
}

TEST_F(PathSpellings, AShortNameOfAFolderTakesItsLongNameAlsoForPartsThatDoNotExist) {
  const std::string folder = base_ + "\\kvm\xC3\xA1sodik mappa";
  const std::string shortFolder = ShortName(folder);
  ASSERT_FALSE(shortFolder.empty());
  // The short folder name is resolved to its long name even though "nincs" does not exist. A
  // trailing separator and letter case change nothing, and a child key differs from its parent's.
  EXPECT_EQ(PathKey(shortFolder + "\\nincs\\", SystemPaths()), PathKey(folder + "\\NINCS", SystemPaths()));
  EXPECT_NE(PathKey(shortFolder + "\\nincs", SystemPaths()), PathKey(folder, SystemPaths()));
}

}  // namespace
}  // namespace kv::paths
