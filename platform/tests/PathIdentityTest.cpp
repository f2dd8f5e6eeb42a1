// One file in two spellings: the upper case names are compared in, and the
// decision between identity and names.
#include "PathIdentity.h"

#include <gtest/gtest.h>

#include <map>

namespace kv::paths {
namespace {

TEST(UpperPathName, FoldsLettersAsTheFileSystemComparesNames) {
  struct Case {
    const char* name;
    const char* upper;
  };
  const Case cases[] = {
      {"c:\\kelvora.win\\2025", "C:\\KELVORA.WIN\\2025"},
      {"c:\\kvm\xC3\xA1sodik", "C:\\KVM\xC3\x81SODIK"},                  // á
      {"\xC5\x91r\xC3\xBC\xC5\xB1\xC3\xB6", "\xC5\x90R\xC3\x9C\xC5\xB0\xC3\x96"},  // őrüűö
      {"\xC3\xA9\xC3\xAD\xC3\xB3\xC3\xBA", "\xC3\x89\xC3\x8D\xC3\x93\xC3\x9A"},    // éíóú
      {"\xC4\x8D\xC5\x99\xC5\xBE\xC4\xBE", "\xC4\x8C\xC5\x98\xC5\xBD\xC4\xBD"},    // čřžľ
      {"\xC3\xBF", "\xC5\xB8"},                                                     // ÿ
      {"\xCE\xB1\xCF\x82\xCE\xAC", "\xCE\x91\xCE\xA3\xCE\x86"},                    // αςά
      {"\xD0\xB4\xD0\xBE\xD0\xBA\xD1\x91", "\xD0\x94\xD0\x9E\xD0\x9A\xD0\x81"},    // докё
      {"\xC3\x9F\xC3\xB7", "\xC3\x9F\xC3\xB7"},  // ß and ÷ have no capital of their own
      {"C:/a/b", "C:\\A\\B"},
  };
  for (const auto& c : cases) EXPECT_EQ(UpperPathName(c.name), c.upper) << c.name;
}

// The file system as a table: each spelling's full long path, and the
// identities of the files that exist.
class TablePaths : public PathSystem {
 public:
  std::map<std::string, std::string> full;
  std::map<std::string, FileIdentity> identities;

  std::string FullLongPath(const std::string& path) override {
    const auto it = full.find(path);
    return it == full.end() ? path : it->second;
  }
  std::optional<FileIdentity> Identity(const std::string& path) override {
    const auto it = identities.find(path);
    if (it == identities.end()) return std::nullopt;
    return it->second;
  }
};

TEST(SameFile, DecidesByIdentityWhenBothExistElseByTheFullLongName) {
  TablePaths paths;
  const std::string log = "C:\\kvm\xC3\xA1sodik\\2025\\uninstall.log";
  paths.full = {{"C:\\KVMASO~1\\2025\\UNINST~1.LOG", log},
                {"c:\\kvm\xC3\xA1sodik\\.\\2025\\uninstall.log", log},
                {"C:\\other\\..\\kvm\xC3\xA1sodik\\2025\\", "C:\\kvm\xC3\xA1sodik\\2025\\"}};
  paths.identities = {{log, {7, 42}}, {"D:\\link.log", {7, 42}}, {"C:\\copy.log", {7, 43}}};
  struct Case {
    std::string other;
    bool same;
  };
  const Case cases[] = {
      {"C:\\KVMASO~1\\2025\\UNINST~1.LOG", true},                // a short name, resolved to the long one
      {"c:\\kvm\xC3\xA1sodik\\.\\2025\\uninstall.log", true},      // a "." part
      {"C:\\KVM\xC3\x81SODIK\\2025\\UNINSTALL.LOG", true},         // upper case with an accent
      {"D:\\link.log", true},                                       // another name of the same file
      {"C:\\copy.log", false},                                      // another file with the same bytes
      {"C:\\kvmasodik\\2025\\uninstall.log", false},                // the accent is part of the name
  };
  for (const auto& c : cases) EXPECT_EQ(SameFile(log, c.other, paths), c.same) << c.other;

  // Without identities (neither exists), the names decide; a final
  // separator does not make another folder.
  EXPECT_TRUE(SameFile("C:\\kvm\xC3\xA1sodik\\2025", "C:\\other\\..\\kvm\xC3\xA1sodik\\2025\\", paths));
  EXPECT_EQ(PathKey("c:\\", paths), "C:\\");
}

}  // namespace
}  // namespace kv::paths
