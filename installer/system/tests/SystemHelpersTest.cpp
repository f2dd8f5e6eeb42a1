// The deciding rules of the engine's system helpers, without the system.
#include <gtest/gtest.h>

#include "DriveInfo.h"
#include "OSVersion.h"
#include "w32Utils.h"

namespace kv::installer {
namespace {

// Shaped like the bootstrapper's line: the program path first, then name=value options and
// switches mixed in case.
const std::vector<std::string> kBootstrapperParams = {
    "C:\\Temp\\kelvoraInstaller_2025\\Installer.exe",
    "installDrive=d",
    "acceptEULA=true",
    "installMode=minimal",
    "createShortCut_Morvel=true",
    "skipFinishScreen=true",
    "/y2025",
    "/SILENT",
};

struct WholeCase {
  std::vector<std::string> params;
  const char* switchText;
  bool found;
};

// HasParam compares whole parameters from index 1 on, folding only ASCII case. A longer parameter,
// a trailing space, or the program name at index 0 never match.
TEST(CommandLine, WholeSwitchesIgnoreAsciiCaseOnly) {
  const WholeCase cases[] = {
      {{"Installer.exe", "/SILENT"}, "/silent", true},
      {{"Installer.exe", "-Silent"}, "-silent", true},
      {{"Installer.exe", "-Silent"}, "/silent", false},     // "/" and "-" are two searches
      {{"Installer.exe", "/silently"}, "/silent", false},   // a beginning is not the switch
      {{"Installer.exe", "/silent "}, "/silent", false},
      {{"/silent"}, "/silent", false},                      // the program is never matched
      {{"Installer.exe", "/u", "/all"}, "/ALL", true},
      {{"Installer.exe", "/\xC3\x81LL"}, "/\xC3\xA1ll", false},  // accents are not folded
      {{"Installer.exe"}, "/u", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasParam(c.params, c.switchText), c.found) << c.switchText;
}

// index 0 means not found, since parameter 0 is never examined; value is then empty.
struct PrefixCase {
  const char* prefix;
  int index;
  const char* value;
};

// FindParamPrefix gives the first parameter from index 1 that begins with the prefix in any ASCII
// case. GetParamValue gives the rest of that parameter as typed. For example, "/d" meets
// "/debuginfo" at 1 before "/Devel" at 3, giving "ebuginfo". "-y2024" does not begin with "/y", so
// "/y" lands on index 8 and gives "2025".
TEST(CommandLine, PrefixesFindTheFirstParameterAndKeepTheValueAsTyped) {
  const std::vector<std::string> params = {
      "Installer.exe", "/debuginfo", "INSTALLDRIVE=d", "/Devel", "/dE:", "installDrive=e",
      "/logerrorC:\\log.txt", "-y2024", "/y2025", "installMode=",
  };
  const PrefixCase cases[] = {
      {"installDrive=", 2, "d"},  // written in capitals, first one wins
      {"/d", 1, "ebuginfo"},      // "/d" also finds "/debuginfo"; callers skip
      {"/de", 1, "buginfo"},
      {"/y", 8, "2025"},
      {"-y", 7, "2024"},
      {"/logerror", 6, "C:\\log.txt"},
      {"-logerror", 0, ""},
      {"installMode=", 9, ""},
      {"Installer", 0, ""},       // parameter 0 is never examined
      {"/noicon", 0, ""},
  };
  // Both calls get the same prefix, so the value always comes from the parameter whose index is
  // checked.
  for (const auto& c : cases) {
    EXPECT_EQ(FindParamPrefix(params, c.prefix), c.index) << c.prefix;
    EXPECT_EQ(GetParamValue(params, c.prefix), c.value) << c.prefix;
  }
}

TEST(CommandLine, TheBootstrapperLineGivesItsOptions) {
  const auto& p = kBootstrapperParams;
  EXPECT_TRUE(HasParam(p, "/silent"));
  // Only "/SILENT" is on the line, and the "-" form is a separate search.
  EXPECT_FALSE(HasParam(p, "-silent"));
  EXPECT_EQ(GetParamValue(p, "installDrive="), "d");
  EXPECT_EQ(GetParamValue(p, "acceptEULA="), "true");
  EXPECT_EQ(GetParamValue(p, "installMode="), "minimal");
  EXPECT_EQ(GetParamValue(p, "createShortCut_Morvel="), "true");
  EXPECT_EQ(GetParamValue(p, "skipFinishScreen="), "true");
  EXPECT_EQ(GetParamValue(p, "/y"), "2025");
  // An option absent from the line gives an empty value.
  EXPECT_EQ(GetParamValue(p, "shortcutName_morvel="), "");
}

struct SplitCase {
  const char* line;
  std::vector<std::string> params;
};

// Spaces, tabs, CR and LF separate parameters. A double quote switches quoting on or off and is
// dropped, even in mid-parameter. For example, "a"b"c d" joins a, b and "c d" into "abc d". An
// unclosed quote runs to the end of the line, backslashes stay literal, and bytes above 0x7F pass
// through. A line of blanks gives no parameters at all, not even a program.
TEST(CommandLine, SplittingFollowsTheRuntime) {
  const SplitCase cases[] = {
      {"Installer.exe /silent", {"Installer.exe", "/silent"}},
      {"\"C:\\Program Files\\K\\Installer.exe\"  installDrive=d\t/y2025",
       {"C:\\Program Files\\K\\Installer.exe", "installDrive=d", "/y2025"}},
      {"x /l\"C:\\My Logs\\uninst.log\" -u", {"x", "/lC:\\My Logs\\uninst.log", "-u"}},
      {"x shortcutName_morvel=\"Kelvora Morvel\"", {"x", "shortcutName_morvel=Kelvora Morvel"}},
      {"x \"a\"b\"c d\"", {"x", "abc d"}},
      {"x \"\" \"\"y", {"x", "y"}},           // empty quote pairs before a parameter are skipped
      {"x \"unclosed text", {"x", "unclosed text"}},
      {"  ", {}},
      {"x \\\"quoted\\\"", {"x", "\\quoted\\"}},  // no backslash escapes
      {"x /y2025\r\n", {"x", "/y2025"}},
      {"x C:\\Telep\xC3\xADt\xC3\xA9s", {"x", "C:\\Telep\xC3\xADt\xC3\xA9s"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.params) << c.line;
}

// Program and parameters are joined with one space and only the whole result is trimmed. " /q "
// therefore keeps its leading blank, giving two spaces before /q, and empty parameters leave no
// trailing space.
TEST(RunCommand, ProgramAndParametersJoinedAndTrimmed) {
  EXPECT_EQ(RunCommandLine("C:\\FB\\setup.exe", "/SILENT /SP-"), "C:\\FB\\setup.exe /SILENT /SP-");
  EXPECT_EQ(RunCommandLine("msiexec", ""), "msiexec");
  EXPECT_EQ(RunCommandLine("  \"C:\\Program Files\\x.exe\"", " /q "), "\"C:\\Program Files\\x.exe\"  /q");
}

// SetFolderGlobals appends a backslash only where one is missing. An empty folder stays empty
// instead of becoming "\".
TEST(FolderGlobals, EachFolderEndsWithABackslash) {
  SetFolderGlobals("C:\\WINDOWS", "C:\\WINDOWS\\system32\\", "C:\\Temp", "D:\\Setup\\");
  EXPECT_EQ(WindowsDir(), "C:\\WINDOWS\\");
  EXPECT_EQ(SystemDir(), "C:\\WINDOWS\\system32\\");
  EXPECT_EQ(TempDir(), "C:\\Temp\\");
  EXPECT_EQ(ProgramDir(), "D:\\Setup\\");
  SetFolderGlobals("", "", "", "");
  EXPECT_EQ(WindowsDir(), "");
}

struct OsCase {
  unsigned major, minor, build, platform;
  int code;
};

// The build number decides within a version: 5.1 with build 2600 gives 8 but with 2599 gives 6,
// and 5.2 with 3790 versus 3789 behaves alike. 6.3 and 10.0 also give 6. Platform 3 is accepted
// for 6.1, while 7.0 and 3.10 give 0. The 5.1.2600 row gives 8 under platform 1 as well.
TEST(OSVersion, CodesInTheOrderOfTheTable) {
  const OsCase cases[] = {
      {4, 0, 950, 1, 1},     {4, 10, 1998, 1, 3},  {4, 90, 3000, 1, 5},   {5, 0, 95, 1, 1},
      {4, 0, 1381, 2, 6},    // NT 4
      {5, 0, 2195, 2, 7},    {5, 1, 2600, 2, 8},   {5, 1, 2599, 2, 6},    {5, 2, 3790, 2, 9},
      {5, 2, 3789, 2, 6},    {6, 0, 6002, 2, 10},  {6, 1, 7601, 2, 11},   {6, 2, 9200, 2, 12},
      {6, 3, 9600, 2, 6},    {10, 0, 19045, 2, 6}, {6, 1, 7601, 3, 11},   {7, 0, 0, 3, 0},
      {3, 10, 0, 1, 0},      {5, 1, 2600, 1, 8},
  };
  // The message prints all four inputs so that a failing row can be identified.
  for (const auto& c : cases)
    EXPECT_EQ(OSVersionFrom(c.major, c.minor, c.build, c.platform), c.code)
        << c.major << "." << c.minor << "." << c.build << " platform " << c.platform;
}

TEST(VersionRecords, TextFromProductOrFileVersion) {
  // File version 3.0.1.299, product version 2.5.4.26856.
  const std::uint32_t fms = 3u << 16 | 0u, fls = 1u << 16 | 299u;
  const std::uint32_t pms = 2u << 16 | 5u, pls = 4u << 16 | 26856u;
  const TVersionRecord product = MakeVersionRecord(fms, fls, pms, pls, VersionTextFrom::Product);
  EXPECT_TRUE(product.Valid);
  EXPECT_EQ(product.VersionText, "2.04");
  EXPECT_EQ(product.ProductMajor, 2);
  EXPECT_EQ(product.ProductMinor, 5);
  EXPECT_EQ(product.ProductRelease, 4);
  EXPECT_EQ(product.ProductBuild, 26856);
  EXPECT_EQ(product.FileMajor, 3);
  EXPECT_EQ(product.FileMinor, 0);
  EXPECT_EQ(product.FileRelease, 1);
  EXPECT_EQ(product.FileBuild, 299);
  EXPECT_EQ(MakeVersionRecord(fms, fls, pms, pls, VersionTextFrom::File).VersionText, "3.01");
  // Release 34 already has two digits, and 65535 shows that neither part is cut short.
  EXPECT_EQ(MakeVersionRecord(12u << 16, 34u << 16, 0, 0, VersionTextFrom::File).VersionText, "12.34");
  EXPECT_EQ(MakeVersionRecord(65535u << 16, 65535u << 16, 0, 0, VersionTextFrom::File).VersionText,
            "65535.65535");
  // A default record is invalid, with empty text.
  const TVersionRecord none;
  EXPECT_FALSE(none.Valid);
  EXPECT_EQ(none.VersionText, "");
}

TEST(DottedVersions, CompareNumberByNumberAndBothWays) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"3.0.1.10", "3.0.1.9", 1}, {"2.5.10.1", "2.5.9", 1}, {"2.5", "2.5.0.0", 0},
      {"2.5.4.26856", "2.5.4.26856", 0}, {"", "0.0.1", -1}, {"", "", 0},
      {"010.2", "10.2", 0}, {"1.0 beta", "1.0 gamma", -1},
  };
  // Each pair is also checked reversed, so the sign must flip.
  for (const Case& c : cases) {
    EXPECT_EQ(CompareDottedVersions(c.a, c.b), c.sign) << c.a << " / " << c.b;
    EXPECT_EQ(CompareDottedVersions(c.b, c.a), -c.sign) << c.b << " / " << c.a;
  }
}

// Arguments are sectors per cluster, bytes per sector, free clusters and total clusters. 8 × 512 =
// 4096 bytes per cluster, so 1,000,000 clusters give 4,096,000,000, which is past 32 bits. 250,000
// free clusters give 1,024,000,000.
TEST(DiskSpace, ClusterFiguresDoNotOverflow) {
  // 1 000 000 clusters of 8 sectors of 512 bytes: 4 096 000 000 bytes.
  const DriveSpace s = DriveSpaceFromClusters(8, 512, 250000, 1000000);
  EXPECT_EQ(s.Total, 4096000000LL);
  EXPECT_EQ(s.Free, 1024000000LL);
  const DriveSpace big = DriveSpaceFromClusters(128, 4096, 0xFFFFFFFFu, 0xFFFFFFFFu);
  // 0xFFFFFFFF × 128 × 4096 is about 2.25e15, so it needs 64-bit arithmetic throughout.
  EXPECT_EQ(big.Total, 0xFFFFFFFFLL * 128 * 4096);
  // A default DriveSpace holds −1 for both values, the same figures a missing drive gives.
  EXPECT_EQ(DriveSpace{}.Total, -1);
  EXPECT_EQ(DriveSpace{}.Free, -1);
}

// The letter's case picks the case of the remote name: 'K' gives capitals and 'k' lower case. Only
// ASCII is changed, so the "\xC3\xA1" bytes stay as they are. The label callback is asked only
// when there is no remote name, and it receives the root built from the letter as given ("d:\").
TEST(RemoteName, LetterCaseDecidesAndLabelStandsInForLocalDrives) {
  std::string askedRoot;
  const auto label = [&](const std::string& root) {
    askedRoot = root;
    return std::string("DATA");
  };
  EXPECT_EQ(RemoteNameOrLabel('K', std::string("\\\\server\\Share\\\xC3\xA1"), label),
            "\\\\SERVER\\SHARE\\\xC3\xA1");
  EXPECT_EQ(RemoteNameOrLabel('k', std::string("\\\\Server\\Share"), label), "\\\\server\\share");
  EXPECT_TRUE(askedRoot.empty());
  EXPECT_EQ(RemoteNameOrLabel('d', std::nullopt, label), "DATA");
  EXPECT_EQ(askedRoot, "d:\\");
}

// Fields are colour, height, name, size, bold, italic, underline and strikeout, separated by ';'.
// Colour is decimal or '$' hex.
TEST(FontSpec, FieldsInOrderWithTheirFallbacks) {
  ScriptFont font;
  font.Height = -13;
  ParseFontSpec("255;20;Arial;12;1;0;0;0", font);
  EXPECT_EQ(font.Color, 255u);  // red
  EXPECT_EQ(font.Height, 20);
  EXPECT_EQ(font.Name, "Arial");
  EXPECT_EQ(font.Size, 12);
  EXPECT_TRUE(font.Bold);
  EXPECT_FALSE(font.Italic || font.Underline || font.StrikeOut);

  ScriptFont other;
  other.Height = -13;
  ParseFontSpec("$FF0000;x;Times New Roman;big;0;1;1;true", other);
  EXPECT_EQ(other.Color, 0xFF0000u);
  EXPECT_EQ(other.Height, -13);  // unreadable: stays
  EXPECT_EQ(other.Size, 10);     // unreadable: 10 points
  EXPECT_FALSE(other.Bold);
  EXPECT_TRUE(other.Italic);
  EXPECT_TRUE(other.Underline);
  EXPECT_FALSE(other.StrikeOut);  // only "1" sets a style

  ScriptFont shortSpec;
  shortSpec.Bold = true;
  shortSpec.Name = "old";
  // A one-field spec resets every other field, not just the given ones. An unreadable colour
  // becomes 0, the name becomes empty, size falls back to 10 and Bold is cleared.
  ParseFontSpec("blue", shortSpec);
  EXPECT_EQ(shortSpec.Color, 0u);
  EXPECT_EQ(shortSpec.Name, "");
  EXPECT_EQ(shortSpec.Size, 10);
  EXPECT_FALSE(shortSpec.Bold);

  // Gives the negative pixel height size × dpi / 72: 12 × 96 / 72 = 16, and both 10 × 96 / 72 and
  // 8 × 120 / 72 come to 13.33, giving 13.
  EXPECT_EQ(FontHeightForSize(12, 96), -16);
  EXPECT_EQ(FontHeightForSize(10, 96), -13);
  EXPECT_EQ(FontHeightForSize(8, 120), -13);
}

// ExtractToken returns the text before the first separator and removes it, along with the
// separator, from the string. With no separator it takes everything and leaves the string empty. A
// leading separator gives an empty token and consumes the separator.
TEST(TextHelpers, TokensAndTrailingCharacters) {
  std::string s = "a;b;c";
  EXPECT_EQ(ExtractToken(s, ";"), "a");
  EXPECT_EQ(s, "b;c");
  std::string whole = "abc";
  EXPECT_EQ(ExtractToken(whole, ";"), "abc");
  EXPECT_EQ(whole, "");
  std::string empty;
  EXPECT_EQ(ExtractToken(empty, ";"), "");
  std::string lead = ";x";
  EXPECT_EQ(ExtractToken(lead, ";"), "");
  EXPECT_EQ(lead, "x");

  // An empty string is never given a lone separator. ExcludeTrailingChar removes one only if
  // present.
  EXPECT_EQ(IncludeTrailingChar("", '\\'), "");
  EXPECT_EQ(IncludeTrailingChar("C:\\A", '\\'), "C:\\A\\");
  EXPECT_EQ(IncludeTrailingChar("C:\\A\\", '\\'), "C:\\A\\");
  std::string path = "C:";
  AppendTrailingChar(path, '\\');
  EXPECT_EQ(path, "C:\\");
  EXPECT_EQ(ExcludeTrailingChar("C:\\A\\", '\\'), "C:\\A");
  EXPECT_EQ(ExcludeTrailingChar("C:\\A", '\\'), "C:\\A");
  EXPECT_EQ(ExcludeTrailingChar("", '\\'), "");
  EXPECT_EQ(CollapseRepeatedChar("C:\\\\KELVORA.WIN\\\\\\2025\\", '\\'), "C:\\KELVORA.WIN\\2025\\");
  // Any run collapses to one character, including the leading pair of a network path.
  EXPECT_EQ(CollapseRepeatedChar("\\\\server\\share", '\\'), "\\server\\share");
  EXPECT_EQ(Min(3, -2), -2);
}

// The folder part runs up to and including the last backslash or the drive colon, and the file
// name is the rest. A path ending in a separator has an empty file name.
TEST(PathText, FolderAndFileNamePartsSplitAtTheLastSeparatorOrDriveColon) {
  struct Row {
    const char* path;
    const char* folder;
    const char* file;
  };
  const Row rows[] = {
      {"C:\\KELVORA.WIN\\2025\\startinf.ini", "C:\\KELVORA.WIN\\2025\\", "startinf.ini"},
      {"C:\\KELVORA.WIN\\2025\\", "C:\\KELVORA.WIN\\2025\\", ""},
      {"C:font.ttf", "C:", "font.ttf"},
      {"font.ttf", "", "font.ttf"},
      {"", "", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FolderPartOf(row.path), row.folder) << row.path;
    EXPECT_EQ(FileNameOf(row.path), row.file) << row.path;
  }
}

}  // namespace
}  // namespace kv::installer
