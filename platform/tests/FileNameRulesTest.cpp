// The one rule for a name part from outside that becomes a file: devices in
// every spelling Windows accepts, and the parts that would not stay a name of
// their own.
#include <gtest/gtest.h>

#include "FileNameRules.h"

namespace kv::names {
namespace {

// Each case is one name part. A device stem counts whatever its letter case and whatever follows
// it: a dot, a run of dots and blanks, an extension or a colon stream. "NUL.tar.gz" counts because
// only the stem before the first dot is compared. A blank before the stem, a longer or shorter
// stem, or a number outside the listed ones does not count, and neither does a device word that
// comes after the dot ("a.con").
TEST(FileNameRulesTest, DeviceNamesInEverySpellingWindowsOpensAsADevice) {
  struct Case {
    const char* part;
    bool device;
  } cases[] = {
      {"CON", true},          {"con", true},           {"Prn", true},          {"aux", true},
      {"NUL", true},          {"nul.txt", true},       {"NUL.tar.gz", true},   {"aux.dat", true},
      {"COM1", true},         {"com9", true},          {"LPT1", true},         {"lpt9.log", true},
      {"com1.log", true},     {"con.", true},          {"con..", true},        {"con ", true},
      {"con . .", true},      {"nul .txt", true},      {"CON:stream", true},   {"com\xC2\xB9", true},
      {"COM\xC2\xB2.txt", true}, {"lpt\xC2\xB3", true}, {"LPT\xC2\xB9.", true},
      // Not devices: other numbers, longer or shorter stems, a blank before.
      {"COM0", false},        {"LPT0", false},         {"COM10", false},       {"com", false},
      {"lpt", false},         {"console", false},      {"nul1", false},        {"connect.txt", false},
      {" con", false},        {"auxiliary.dat", false}, {"a.con", false},      {"com\xC2\xB9" "0", false},
      {"COM\xC2\xB4", false}, {"", false},             {"x.nul", false},
  };
  // The quotes around the part in the failure message make an empty part, or one with blanks at
  // its ends, visible.
  for (const auto& c : cases) EXPECT_EQ(IsDeviceName(c.part), c.device) << '"' << c.part << '"';
}

// Every part of the path is checked, with both backslash and slash as separators ("D:/x/..."). The
// device-namespace form "\\\\.\\COM1" is found through its last part. A drive root, an empty path
// and a share with a longer stem ("console.txt") are not found.
TEST(FileNameRulesTest, APathWithADevicePartAnywhereIsFound) {
  struct Case {
    const char* path;
    bool device;
  } cases[] = {
      {"C:\\KELVORA.WIN\\2025\\nul.txt", true}, {"C:\\KELVORA.WIN\\COM1\\a.txt", true},
      {"con", true},                            {"\\\\.\\COM1", true},
      {"D:/x/Lpt\xC2\xB3 .log", true},           {"C:\\KELVORA.WIN\\2025\\Morvel.exe", false},
      {"C:\\", false},                          {"\\\\server\\share\\console.txt", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasDevicePart(c.path), c.device) << '"' << c.path << '"';
}

// A part is refused when it is empty or made only of dots and blanks, when it ends in a dot or
// blank, when it holds a colon, a slash, a reserved character or a control byte, or when
// IsDeviceName accepts it. "con.txt.bak~" is refused by that last rule, since its stem before the
// first dot is "con". A leading dot and inner blanks are allowed.
TEST(FileNameRulesTest, APartIsSafeOnlyWhenItStaysAFileOfItsOwn) {
  struct Case {
    const char* part;
    bool safe;
  } cases[] = {
      {"a.dat", true},       {"Morvel.exe", true},   {"\xC3\xA1rv\xC3\xADz.txt", true}, {".hidden", true},
      {"a b.txt", true},     {"con.txt.bak~", false}, {"", false},           {".", false},
      {"..", false},         {"...", false},          {". .", false},        {"a.", false},
      {"a ", false},         {"C:", false},           {"a:b", false},        {"a/b", false},
      {"a\\b", false},       {"a<b", false},          {"a>b", false},        {"a\"b", false},
      {"a|b", false},        {"a?b", false},          {"a*b", false},        {"a\tb", false},
      {"a\x01", false},      {"nul.txt", false},      {"COM1", false},       {"Lpt\xC2\xB2.x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSafeNamePart(c.part), c.safe) << '"' << c.part << '"';
}

}  // namespace
}  // namespace kv::names
