/*
 * Tests the INI text reader and writer with no files on disk: each IniFile is built from a string
 * and inspected through its read calls and ToText. Loading drops comments, blank lines and lines
 * before the first section, trims names and values, and keeps lines without "=" as plain text.
 * Section and key lookups ignore letter case, and the first section or key of a name wins.
 * Numbers, booleans and dates are all read from the stored text, with the fallback used when the
 * text does not parse. Writes replace the first key of a name or append a new line, and Modified
 * reports whether the text changed.
 */
#include "IniFile.h"

#include <gtest/gtest.h>

namespace kv::ini {
namespace {

// The script covers comment lines, a key before any section, a padded section header, a key and
// value separated by tabs, a line without "=", a line ended by a bare CR, a repeated key in
// another letter case and a repeated section.
const char* const kScript =
    "; comment before everything\r\n"
    "orphan=dropped\r\n"
    "  [ Configuration ]  \r\n"
    "TopBanner = Morvel 2025 \r\n"
    "\r\n"
    "; a comment inside\r\n"
    "Empty=\r\n"
    "\tLanguage\t=\t11\r\n"
    "just a line\n"
    "Path=C:\\KELVORA.WIN\\$varProgramYear$=x\r"
    "topbanner=second wins never\r\n"
    "[Variables]\r\n"
    "$varProgramYear$=2025\r\n"
    "[configuration]\r\n"
    "TopBanner=duplicate section\r\n"
    "Extra=only here\r\n";

TEST(IniFileLoading, TrimsDropsCommentsAndKeepsLinesWithoutEquals) {
  const IniFile ini(kScript);
  // Spaces around both the key and the value are trimmed.
  EXPECT_EQ(ini.ReadString("Configuration", "TopBanner", "-"), "Morvel 2025");
  EXPECT_EQ(ini.ReadString("Configuration", "Language", "-"), "11");
  // Only the first "=" splits; the value keeps the rest.
  EXPECT_EQ(ini.ReadString("Configuration", "Path", "-"), "C:\\KELVORA.WIN\\$varProgramYear$=x");
  // Comments and blank lines are gone. Every other line of the section is kept in order in trimmed
  // form, including the line without "=" and the repeated key.
  EXPECT_EQ(ini.ReadSectionValues("Configuration"),
            (std::vector<std::string>{"TopBanner=Morvel 2025", "Empty=", "Language=11",
                                      "just a line", "Path=C:\\KELVORA.WIN\\$varProgramYear$=x",
                                      "topbanner=second wins never"}));
  // A line without "=" is no key.
  EXPECT_EQ(ini.ReadString("Configuration", "just a line", "-"), "-");
  // Lines before the first section are gone.
  EXPECT_EQ(ini.ReadString("", "orphan", "-"), "-");
}

TEST(IniFileLookups, CaseInsensitiveNamesFirstSectionAndFirstKeyWin) {
  const IniFile ini(kScript);
  EXPECT_EQ(ini.ReadString("CONFIGURATION", "topbanner", "-"), "Morvel 2025");
  // The second [configuration] is stored but never found.
  EXPECT_EQ(ini.ReadString("configuration", "Extra", "-"), "-");
  EXPECT_EQ(ini.ReadString("Variables", "$VARPROGRAMYEAR$", "-"), "2025");
  // "Key=" gives the empty text, not the default.
  EXPECT_EQ(ini.ReadString("Configuration", "Empty", "default"), "");
  EXPECT_TRUE(ini.HasValue("Configuration", "Empty"));
  EXPECT_FALSE(ini.HasValue("Configuration", "Missing"));
  EXPECT_EQ(ini.ReadString("Missing", "TopBanner", "default"), "default");
  EXPECT_TRUE(ini.ReadSectionValues("Missing").empty());
}

struct IntCase {
  const char* value;
  int fallback;
  int expected;
};

TEST(IniFileLookups, IntegerForms) {
  // Decimal, 0x or 0X hex, and $ hex are accepted. Anything else, including a bare "0x", trailing
  // letters or a sign after the prefix, gives the fallback. "0xFFFFFFFF" fits in 32 bits and reads
  // as -1.
  const IntCase cases[] = {
      {"16", -1, 16},   {"0x10", -1, 16},  {"0X1f", -1, 31}, {"$10", -1, 16},
      {"-3", -1, -3},   {"0x", -1, -1},    {"0", -1, 0},     {"", 5, 5},
      {"True", 7, 7},   {"12abc", 7, 7},   {"0x-1", 7, 7},   {"0xFFFFFFFF", 7, -1},
  };
  for (const auto& c : cases) {
    // Each value is read from a file of its own with a single key.
    const IniFile ini(std::string("[S]\r\nK=") + c.value + "\r\n");
    EXPECT_EQ(ini.ReadInteger("S", "K", c.fallback), c.expected) << c.value;
  }
  // A missing key also gives the fallback.
  EXPECT_EQ(IniFile("[S]\r\n").ReadInteger("S", "K", 9), 9);
}

TEST(IniFileLookups, SizesReadIn64BitsWhereTheIntegerReadingGivesUp) {
  const IniFile ini("[S]\r\nBig=3000000000\r\nHex=0x100000000\r\nSmall=12\r\nBad=3GB\r\n");
  // 3000000000 is too large for a 32-bit int, so ReadInteger falls back to 0. ReadInt64 reads it,
  // and hex values above 32 bits as well.
  EXPECT_EQ(ini.ReadInteger("S", "Big", 0), 0);
  EXPECT_EQ(ini.ReadInt64("S", "Big", 0), 3000000000LL);
  EXPECT_EQ(ini.ReadInt64("S", "Hex", 0), 0x100000000LL);
  EXPECT_EQ(ini.ReadInt64("S", "Small", 0), 12);
  EXPECT_EQ(ini.ReadInt64("S", "Bad", -1), -1);
  EXPECT_EQ(ini.ReadInt64("S", "Missing", 5), 5);
}

TEST(IniFileLookups, BooleansAreIntegers) {
  const IniFile ini("[Welcome Page]\r\nVisible=True\r\n[License Page]\r\nVisible=1\r\n"
                    "[Password Page]\r\nVisible=0\r\n[Notes]\r\nVisible=2\r\n");
  // "True" is not an integer, so the default is returned. Any nonzero number, such as 2, reads as
  // true.
  EXPECT_FALSE(ini.ReadBool("Welcome Page", "Visible", false));  // unreadable: default
  EXPECT_TRUE(ini.ReadBool("Welcome Page", "Visible", true));
  EXPECT_TRUE(ini.ReadBool("License Page", "Visible", false));
  EXPECT_FALSE(ini.ReadBool("Password Page", "Visible", true));
  EXPECT_TRUE(ini.ReadBool("Notes", "Visible", false));
  EXPECT_TRUE(ini.ReadBool("Absent", "Visible", true));
}

TEST(IniFileLookups, DateTimesUseTheGivenFormats) {
  // With the given format settings, "2025.03.07" parses. Slashes, an empty value and a missing key
  // all give the default of -1.
  const IniFile ini("[General]\r\nLastInstalled=2025.03.07\r\nBad=07/03/2025\r\nBlank=\r\n");
  const auto& hu = delphi::HungarianFormatSettings();
  delphi::DateTime want = 0;
  ASSERT_TRUE(delphi::TryEncodeDate(2025, 3, 7, want));
  EXPECT_EQ(ini.ReadDateTime("General", "LastInstalled", -1, hu), want);
  EXPECT_EQ(ini.ReadDateTime("General", "Bad", -1, hu), -1);
  EXPECT_EQ(ini.ReadDateTime("General", "Blank", -1, hu), -1);
  EXPECT_EQ(ini.ReadDateTime("General", "Missing", -1, hu), -1);
}

TEST(IniFileWriting, ReplacesFirstKeyOrAppendsAndAddsSectionsAtTheEnd) {
  IniFile ini("[A]\r\nx=1\r\nnote\r\nX=2\r\n[B]\r\ny=1\r\n");
  EXPECT_FALSE(ini.Modified());
  // "a" finds section [A]. The first key matching "X", which is "x=1", is replaced and takes the
  // spelling of the write. The later "X=2" stays as it is.
  ini.WriteString("a", "X", "9");
  // A new key is appended at the end of its section, and the written value keeps its spaces.
  ini.WriteString("A", "z", " padded ");
  // A new section goes at the end of the text, and booleans are written as 1 and 0.
  ini.WriteBool("New", "Flag", true);
  ini.WriteBool("New", "Other", false);
  EXPECT_TRUE(ini.Modified());
  EXPECT_EQ(ini.ToText(),
            "[A]\r\nX=9\r\nnote\r\nX=2\r\nz= padded \r\n\r\n"
            "[B]\r\ny=1\r\n\r\n"
            "[New]\r\nFlag=1\r\nOther=0\r\n\r\n");
}

TEST(IniFileWriting, WritingWhatIsStoredChangesNothing) {
  IniFile ini("[A]\r\nx=1\r\n");
  // Writing the same line that is already stored leaves Modified false.
  ini.WriteString("A", "x", "1");
  EXPECT_FALSE(ini.Modified());
  ini.WriteString("A", "X", "1");  // the key's spelling changes the line
  EXPECT_TRUE(ini.Modified());
  ini.ClearModified();
  ini.WriteString("Fresh", "k", "v");
  EXPECT_TRUE(ini.Modified());
}

TEST(IniFileWriting, KeysFoundAfterWritesAreTheFirstOfTheirName) {
  IniFile ini("[A]\r\nk=1\r\nK=2\r\nnew\r\n");
  // The line "new" has no "=", so it is not a key, and the write appends a new line instead.
  ini.WriteString("A", "new", "v");  // a line without "=" is no key
  ini.WriteString("A", "K", "3");
  ini.WriteString("A", "NEW", "w");
  EXPECT_EQ(ini.ReadString("A", "k", "-"), "3");
  EXPECT_EQ(ini.ReadString("a", "New", "-"), "w");
  EXPECT_EQ(ini.ToText(), "[A]\r\nK=3\r\nK=2\r\nnew\r\nNEW=w\r\n\r\n");
}

TEST(IniFileLookups, EveryKeyOfALongSectionIsFoundAndTheFirstOfANameWins) {
  // Enough keys for the index to grow many times; every name twice, in
  // another letter case the second time.
  std::string text = "[Files]\r\n";
  for (int i = 0; i < 5000; ++i) text += "File" + std::to_string(i) + ".Name=first " + std::to_string(i) + "\r\n";
  for (int i = 0; i < 5000; ++i) text += "FILE" + std::to_string(i) + ".NAME=second\r\n";
  IniFile ini(text);
  for (int i = 0; i < 5000; ++i)
    ASSERT_EQ(ini.ReadString("files", "file" + std::to_string(i) + ".name", "-"), "first " + std::to_string(i)) << i;
  EXPECT_FALSE(ini.HasValue("Files", "File5000.Name"));
  // 1000 more keys are appended by writing, and they must be found too.
  for (int i = 5000; i < 6000; ++i) ini.WriteString("Files", "File" + std::to_string(i) + ".Name", "new");
  EXPECT_EQ(ini.ReadString("Files", "FILE5999.NAME", "-"), "new");
  EXPECT_EQ(ini.ReadString("Files", "File0.Name", "-"), "first 0");
}

TEST(IniFileWriting, WriteBackIsTheNormalisedForm) {
  const IniFile ini(kScript);
  // Names and values come out trimmed. Each section is followed by a blank line, and comments and
  // lines before the first section are dropped.
  EXPECT_EQ(ini.ToText(),
            "[Configuration]\r\n"
            "TopBanner=Morvel 2025\r\n"
            "Empty=\r\n"
            "Language=11\r\n"
            "just a line\r\n"
            "Path=C:\\KELVORA.WIN\\$varProgramYear$=x\r\n"
            "topbanner=second wins never\r\n"
            "\r\n"
            "[Variables]\r\n"
            "$varProgramYear$=2025\r\n"
            "\r\n"
            "[configuration]\r\n"
            "TopBanner=duplicate section\r\n"
            "Extra=only here\r\n"
            "\r\n");
  EXPECT_EQ(IniFile("").ToText(), "");
  // Text with no section at all writes back as nothing.
  EXPECT_EQ(IniFile("; only a comment\r\nkey=value\r\n").ToText(), "");
  // A header without a line ending still counts as a section.
  EXPECT_EQ(IniFile("[Empty]").ToText(), "[Empty]\r\n\r\n");
}

TEST(IniFileWriting, BytesOfTheCodePageStayAsTheyAre) {
  // "Telepítés" in code page 1250, plus a byte that is no UTF-8 at all.
  const std::string text = "[Finish Page]\r\nTitle=Telep\xEDt\xE9s\x81\r\n";
  const IniFile ini(text);
  EXPECT_EQ(ini.ReadString("Finish Page", "Title", ""), "Telep\xEDt\xE9s\x81");
  // Bytes are written back as stored; the only addition is the blank line at the end of the
  // section.
  EXPECT_EQ(ini.ToText(), text + "\r\n");
}

}  // namespace
}  // namespace kv::ini
