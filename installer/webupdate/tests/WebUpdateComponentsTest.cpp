// The web update's verdict on a component against a table of installed files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "FileList.h"
#include "ScratchFolder.h"
#include "WebUpdateComponents.h"

namespace kv::installer {
namespace {

// 2025.03.04 10:00:00 and a day later as DOS date and time.
constexpr std::int32_t kMarch4 = (45 << 25) | (3 << 21) | (4 << 16) | (10 << 11);
// Differs from kMarch4 only in the day bits, so it is the later stamp of the pair. The cases give
// one stamp to the script and the other to the disk.
constexpr std::int32_t kMarch5 = (45 << 25) | (3 << 21) | (5 << 16) | (10 << 11);

// One row of the probe's table. The defaults describe a file with no digest, a zero time stamp and
// no version information.
struct InstalledFile {
  InstalledFile(std::string md5 = {}, std::int32_t time = 0, std::string module = {},
                std::string product = {})
      : md5(std::move(md5)), time(time), module(std::move(module)), product(std::move(product)) {}
  std::string md5;
  std::int32_t time;
  std::string module;   // "" : no version information
  std::string product;
};

// Probe over an in-memory table keyed by exact path text. Md5Text uses at(), which throws for an
// absent path, so a case passes only if the verdict asks for digests of present files alone.
// FileTimeStamp answers 0 for absent files, as the interface promises.
class TableProbe : public ComponentFileProbe {
 public:
  std::map<std::string, InstalledFile> files;
  bool FileExists(const std::string& path) const override { return files.count(path) != 0; }
  std::string Md5Text(const std::string& path) const override { return files.at(path).md5; }
  std::int32_t FileTimeStamp(const std::string& path) const override {
    return files.count(path) ? files.at(path).time : 0;
  }
  TVersionRecord VersionRecord(const std::string& path) const override {
    TVersionRecord r;
    // An absent file, or one with an empty module text, gets the default record, which is not
    // Valid.
    if (!files.count(path) || files.at(path).module.empty()) return r;
    const InstalledFile& f = files.at(path);
    r.Valid = true;
    r.VersionText = f.product;
    std::sscanf(f.module.c_str(), "%hu.%hu.%hu.%hu", &r.FileMajor, &r.FileMinor, &r.FileRelease, &r.FileBuild);
    return r;
  }
};

// A script whose [Files] section holds the given "File<i>." key lines.
class ScriptFile {
 public:
  // Writes Count as the number of entries and prefixes entry i's lines with File<i+1>., so the
  // first entry becomes File1. Binary mode keeps the CRLF endings as written.
  explicit ScriptFile(const std::vector<std::vector<std::string>>& files) {
    std::ofstream out(path_, std::ios::binary);
    out << "[Files]\r\nCount=" << files.size() << "\r\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
      for (const std::string& line : files[i]) out << "File" << i + 1 << "." << line << "\r\n";
    }
  }
  const std::string& Path() const { return path_; }

 private:
  // Declared before path_, so the scratch folder already exists when path_ is computed from it.
  testkit::ScratchFolder folder_{"kv-webupdate"};
  std::string path_ = (folder_ / "setup.inf").string();
};

// One [Files] entry as key=value lines. The defaults make a 100-byte file stamped kMarch4 with no
// digest and no versions.
std::vector<std::string> Entry(int comp, const std::string& target, int rule, int size = 100,
                               std::int32_t time = kMarch4, const std::string& md5 = "",
                               const std::string& module = "", const std::string& product = "") {
  return {"CompID=" + std::to_string(comp), "TargetFile=" + target, "FileSize=" + std::to_string(size),
          "FileTime=" + std::to_string(time), "FileUpdateRule=" + std::to_string(rule), "MD5HashInfo=" + md5,
          "ModuleVersion=" + module, "ProductVersion=" + product};
}

// The table also shows: urNever decides by date as urWhenOlder does; a size of -1 or another
// component's entry never needs an update; a missing empty file under urWhenOlder does not need
// one either.
TEST(ComponentNeedsUpdate, EachRuleDecidesFromTheInstalledFile) {
  const std::string data = "C:\\KELVORA.WIN\\2025\\adat.txt";
  struct Case {
    const char* name;
    std::vector<std::string> entry;
    bool installed;
    InstalledFile file;
    bool needsUpdate;
  } cases[] = {
      {"urOnlyWhenMissing, present", Entry(1, data, urOnlyWhenMissing), true, {"X", 0, "", ""}, false},
      {"urOnlyWhenMissing, missing", Entry(1, data, urOnlyWhenMissing), false, {}, true},
      {"urAlways, same digest and date", Entry(1, data, urAlways, 100, kMarch4, "ABC"), true, {"ABC", kMarch4}, false},
      {"urAlways, other digest", Entry(1, data, urAlways, 100, kMarch4, "ABC"), true, {"ABD", kMarch4}, true},
      // Hex digests name the same digest in either letter case.
      {"urAlways, lower-case digest matches",
       Entry(1, data, urAlways, 100, kMarch4, "abc"), true, {"ABC", kMarch4}, false},
      {"urAlways, lower-case other digest",
       Entry(1, data, urAlways, 100, kMarch4, "abd"), true, {"ABC", kMarch4}, true},
      {"urAlways, same digest, older date",
       Entry(1, data, urAlways, 100, kMarch5, "ABC"), true, {"ABC", kMarch4}, true},
      {"urWhenOlder, newer on disk", Entry(1, data, urWhenOlder, 100, kMarch4), true, {"", kMarch5}, false},
      {"urWhenOlder, older on disk", Entry(1, data, urWhenOlder, 100, kMarch5), true, {"", kMarch4}, true},
      {"urNever takes the date test", Entry(1, data, urNever, 100, kMarch5), true, {"", kMarch4}, true},
      // Module versions compare part by part as numbers.
      {"urWhenOlder, module older by number", Entry(1, data, urWhenOlder, 100, kMarch4, "", "3.0.1.10"), true,
       {"", kMarch4, "3.0.1.9", "3.01"}, true},
      {"urWhenOlder, module newer by number though lower as text",
       Entry(1, data, urWhenOlder, 100, kMarch4, "", "3.0.1.9"), true,
       {"", kMarch4, "3.0.1.10", "3.01"}, false},
      {"urWhenOlder, same module with fewer parts", Entry(1, data, urWhenOlder, 100, kMarch4, "", "3.0.1"), true,
       {"", kMarch4, "3.0.1.0", "3.01"}, false},
      {"urWhenOlder, script without a module version", Entry(1, data, urWhenOlder, 100, kMarch4, "", ""), true,
       {"", kMarch4, "3.0.1.9", "3.01"}, false},
      {"urWhenOlder, missing empty file", Entry(1, data, urWhenOlder, 0, 0), false, {}, false},
      {"size -1 never needs an update", Entry(1, data, urOnlyWhenMissing, -1), false, {}, false},
      {"another component's file", Entry(2, data, urOnlyWhenMissing), false, {}, false},
      // A file without version information is older than any module text.
      {"urWhenOlder, unversioned file against a module text",
       Entry(1, data, urWhenOlder, 100, kMarch4, "", "1.0.0.0"), true,
       {"", kMarch4}, true},
  };
  // Each case gets a fresh probe and a one-entry script, then asks about component 1.
  for (const Case& c : cases) {
    TableProbe probe;
    // Without this line the target is absent, so FileExists is false and FileTimeStamp is 0.
    if (c.installed) probe.files[data] = c.file;
    ScriptFile script({c.entry});
    EXPECT_EQ(ComponentNeedsUpdate(script.Path(), 1, probe).NeedsUpdate, c.needsUpdate) << c.name;
  }
}

// The first entry is older both by date and by module, so it needs the update and ends the search
// before the missing DLL. The report names it by file name only, lower-cased, followed by both
// dates and both version pairs. Each line ends in CRLF, with one blank line at the end.
TEST(ComponentNeedsUpdate, ReportNamesTheFirstProgramFileThatNeedsAnUpdate) {
  TableProbe probe;
  const std::string exe = "C:\\KELVORA.WIN\\2025\\VELT2025.EXE";
  probe.files[exe] = {"", kMarch4, "3.0.1.9", "3.00"};
  // Backslash runs in the target collapse to one.
  ScriptFile script(
      {Entry(1, "C:\\KELVORA.WIN\\\\2025\\VELT2025.EXE", urWhenOlder, 100, kMarch5, "", "3.0.1.10", "3.01"),
       Entry(1, "C:\\KELVORA.WIN\\2025\\other.dll", urOnlyWhenMissing)});
  const ComponentUpdateAnswer answer = ComponentNeedsUpdate(script.Path(), 1, probe);
  EXPECT_TRUE(answer.NeedsUpdate);
  EXPECT_EQ(answer.Description,
            "velt2025.exe\r\nOldDate=2025.03.04 10:00:00\r\nNewDate=2025.03.05 10:00:00\r\n"
            "OldVerM=3.0.1.9\r\nNewVerM=3.0.1.10\r\nOldVerP=3.00\r\nNewVerP=3.01\r\n\r\n");
  EXPECT_TRUE(answer.Force);  // installed product 3.00 < 3.01
}

// A missing file and a script time of 0 both print as N/A, and the installed versions print empty.
// Because the script names no product version, Force stays false.
TEST(ComponentNeedsUpdate, MissingProgramReportsNoOldDate) {
  TableProbe probe;
  ScriptFile script({Entry(1, "C:\\P\\new.dll", urOnlyWhenMissing, 100, 0, "", "1.0.0.0", "")});
  const ComponentUpdateAnswer answer = ComponentNeedsUpdate(script.Path(), 1, probe);
  EXPECT_EQ(answer.Description,
            "new.dll\r\nOldDate=N/A\r\nNewDate=N/A\r\nOldVerM=\r\nNewVerM=1.0.0.0\r\nOldVerP=\r\nNewVerP=\r\n\r\n");
  EXPECT_FALSE(answer.Force);
}

TEST(ComponentNeedsUpdate, ATargetNamingADeviceIsNeitherProbedNorRead) {
  // The probe would answer for the device; the verdict treats it as missing,
  // and nothing asks the device for a digest, a date or a version.
  class DeviceProbe : public TableProbe {
   public:
    std::string Md5Text(const std::string& path) const override {
      ADD_FAILURE() << "read " << path;
      return {};
    }
    TVersionRecord VersionRecord(const std::string& path) const override {
      ADD_FAILURE() << "read " << path;
      return {};
    }
  } probe;
  // COM1 and nul.dll name devices with and without an extension, and AUX does so as a folder. Each
  // target is in the table with a matching digest and a newer stamp, yet it still needs an update.
  for (const char* target : {"C:\\P\\COM1", "C:\\P\\nul.dll", "C:\\AUX\\a.exe"}) {
    probe.files[target] = InstalledFile("AB", kMarch5, "9.0.0.0", "9.0");
    ScriptFile script({Entry(1, target, 0, 100, kMarch4, "AB", "1.0.0.0", "")});
    EXPECT_TRUE(ComponentNeedsUpdate(script.Path(), 1, probe).NeedsUpdate) << target;
  }
}

// Force follows the product versions compared as numbers. The disk stamp is newer and the module
// versions are equal, so only the product texts differ between cases.
TEST(ComponentNeedsUpdate, ProductVersionsForceTheComponentByNumber) {
  const std::string data = "C:\\KELVORA.WIN\\2025\\adat.txt";
  struct Case {
    const char* installed;  // empty: the file has no version information
    const char* script;
    bool force;
  } cases[] = {
      {"3.10", "3.9", false},  // newer by number, lower as text
      {"3.9", "3.10", true},
      {"3.01", "3.1", false},  // the same number
      {"", "3.01", true},      // a file without a version is older than any
      {"3.01", "", false},     // a script without a version never forces
  };
  for (const Case& c : cases) {
    TableProbe probe;
    probe.files[data] = {"", kMarch5, "1.0.0.0", c.installed};
    ScriptFile script({Entry(1, data, urWhenOlder, 100, kMarch4, "", "1.0.0.0", c.script)});
    EXPECT_EQ(ComponentNeedsUpdate(script.Path(), 1, probe).Force, c.force) << c.installed << " / " << c.script;
  }
}

// Rule 7 matches no known rule, so the second file inherits the first file's rule. The expected
// false holds only if that inheritance happens.
TEST(ComponentNeedsUpdate, AnUnknownRuleKeepsThePreviousFilesRule) {
  TableProbe probe;
  const std::string a = "C:\\P\\a.txt", b = "C:\\P\\b.txt";
  probe.files[a] = {"", kMarch4};
  probe.files[b] = {"", kMarch4};  // older than the script's date, but urOnlyWhenMissing only asks whether it exists
  ScriptFile script({Entry(1, a, urOnlyWhenMissing), Entry(1, b, 7, 100, kMarch5)});
  EXPECT_FALSE(ComponentNeedsUpdate(script.Path(), 1, probe).NeedsUpdate);
}

TEST(ComponentNeedsUpdate, OnePassAsksEachComponentAboutItsOwnFilesOnly) {
  // Files of three components interleaved; a missing file of component 2
  // decides component 2 alone, whatever order the components are asked in.
  TableProbe probe;
  const std::string present = "C:\\P\\here.txt", missing = "C:\\P\\gone.txt";
  probe.files[present] = {"", kMarch5};
  ScriptFile file({Entry(1, present, urWhenOlder), Entry(2, present, urWhenOlder), Entry(3, present, urWhenOlder),
                   Entry(2, missing, urOnlyWhenMissing), Entry(1, present, urWhenOlder)});
  const TExtIniFile script(file.Path());
  // ComponentFiles reads the script once and groups file numbers by CompID in file order.
  // Component 1 owns files 1 and 5, component 2 owns files 2 and 4, and an unknown number gets an
  // empty list.
  const ComponentFiles files(script);
  EXPECT_EQ(files.Of(1), (std::vector<int>{1, 5}));
  EXPECT_EQ(files.Of(2), (std::vector<int>{2, 4}));
  EXPECT_TRUE(files.Of(9).empty());
  // ComponentUpdateChecksWith binds the probe; applied to the script, it gives the per-component
  // check. Asking in the order 3, 2, 9, 1 shows that no answer carries over into the next.
  const ComponentUpdateCheck check = ComponentUpdateChecksWith(probe)(script);
  for (const int number : {3, 2, 9, 1})
    EXPECT_EQ(check(number).NeedsUpdate, number == 2) << number;
}

}  // namespace
}  // namespace kv::installer
