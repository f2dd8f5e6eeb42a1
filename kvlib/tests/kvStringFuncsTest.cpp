/*
 * Checks the string helpers of kvlib on text held as UTF-8: trimming and ASCII-only upper-casing
 * for comparison keys, character filters that count and keep whole characters, suffix handling,
 * splitting, character ranges, and key and name=value lookups in string lists. It also covers
 * command-line splitting and option lookup, timestamps, line splitting, and the text files written
 * in code page 1250 and read back as UTF-8 or code page 1250. Many lookups take an output
 * parameter, and the tests preset it to tell "left untouched" from "written".
 */
#include "kvBaseNoDbStringFuncs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <regex>
#include <stdexcept>

#include "KvBaseTestSupport.h"
#include "SystemErrors.h"

namespace kv::kvlib {
namespace {

using testing::ScratchFolder;
using testing::readBytes;
using testing::writeBytes;

// Control characters count as blanks at both ends, while only a to z are upper-cased, so accented
// letters keep their case.
TEST(ComparisonKey, TrimsControlsAndUppercasesOnlyAsciiLetters) {
  const struct {
    const char* in;
    const char* key;
  } cases[] = {
      {"  abc\t", "ABC"},
      {"\x01\x1F x y \r\n", "X Y"},
      {"árvíztűrő tükörfúrógép", "áRVíZTűRő TüKöRFúRóGéP"},
      {"", ""},
      {" \t ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(uppercaseTrim(c.in), c.key) << c.in;
}

// A multi-byte letter such as ő counts and filters as one character; charFilter drops the listed
// characters and charFilterPositive keeps only them.
TEST(CharacterFilters, CountKeepAndDropWholeCharacters) {
  EXPECT_EQ(charCount(u'a', "banana"), 3);
  EXPECT_EQ(charCount(u'ő', "őrző"), 2);
  EXPECT_EQ(charCount(u'x', ""), 0);
  EXPECT_EQ(charFilter("\\/:", "C:\\a/b"), "Cab");
  EXPECT_EQ(charFilter("ő", "őrző kő"), "rz k");
  EXPECT_EQ(charFilterPositive("0123456789.", "v1.2-b3"), "1.23");
  EXPECT_EQ(charFilterPositive("áé", "kávé"), "áé");
}

// Only the ten ASCII digits survive; digits from other scripts are dropped like any letter.
TEST(CharacterFilters, OnlyNumbersKeepsAsciiDigitsOnly) {
  EXPECT_EQ(OnlyNumbers("2025.12.31"), "20251231");
  EXPECT_EQ(OnlyNumbers(""), "");
  EXPECT_EQ(OnlyNumbers("-12a3"), "123");
  EXPECT_EQ(OnlyNumbers("\xEF\xBC\x91\xD9\xA2"), "");  // full-width one, Arabic-Indic two
}

// Legyenavege appends the suffix unless the text already ends with it, compared without regard to
// ASCII case; a trailing blank is not trimmed, so it blocks the match. neLegyenAVege strips the
// suffix over and over, also caseless, so "xABabAb" loses "Ab", "ab" and "AB" in turn, and an
// empty suffix changes nothing.
TEST(Suffixes, EnsureAndStripTrailingText) {
  EXPECT_EQ(Legyenavege("\\", "C:\\x"), "C:\\x\\");
  EXPECT_EQ(Legyenavege("\\", "C:\\x\\"), "C:\\x\\");
  EXPECT_EQ(Legyenavege("\\", ""), "\\");
  EXPECT_EQ(Legyenavege(".INF", "setup.inf"), "setup.inf");
  EXPECT_EQ(Legyenavege(".inf", "setup.inf "), "setup.inf .inf");  // no trimming
  EXPECT_EQ(neLegyenAVege("\\", "C:\\x\\\\\\"), "C:\\x");
  EXPECT_EQ(neLegyenAVege("\\", "C:\\x"), "C:\\x");
  EXPECT_EQ(neLegyenAVege("ab", "xABabAb"), "x");
  EXPECT_EQ(neLegyenAVege("\\", "\\\\"), "");
  EXPECT_EQ(neLegyenAVege("", "abc"), "abc");
}

// The separator is matched exactly and case matters, so "X" is no "x"; without a match, or with an
// empty separator, the whole text is the head.
TEST(SeparateStr, SplitsAtTheFirstExactSeparator) {
  const struct {
    const char* whole;
    const char* sep;
    const char* head;
    const char* rest;
  } cases[] = {
      {"a=b=c", "=", "a", "b=c"},
      {"abc", "=", "abc", ""},
      {"abc", "", "abc", ""},
      {"=x", "=", "", "x"},
      {"aXbxc", "x", "aXb", "c"},
      {"key::value", "::", "key", "value"},
  };
  for (const auto& c : cases) {
    // Every case clears the stale rest, even when no separator is found.
    std::string rest = "stale";
    EXPECT_EQ(separateStr(c.whole, c.sep, rest), c.head) << c.whole;
    EXPECT_EQ(rest, c.rest) << c.whole;
  }
}

// Positions are one-based, inclusive and counted in characters, so "őrző" from 2 to 3 gives "rz";
// an end past the text is cut back, and an end before the start gives nothing.
TEST(CopyByFirstPosLastPos, TakesAnInclusiveRangeClippedToTheText) {
  const struct {
    const char* s;
    int first, last;
    const char* out;
  } cases[] = {
      {"abcdef", 2, 4, "bcd"}, {"abcdef", 1, 1, "a"},   {"abcdef", 5, 10, "ef"},
      {"abcdef", 4, 3, ""},    {"abcdef", 0, 2, "abc"}, {"abcdef", -5, -1, "abcde"},
      {"abcdef", 7, 9, ""},    {"őrző", 2, 3, "rz"},    {"", 1, 5, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(copyByFirstPosLastPos(c.s, c.first, c.last), c.out) << c.s << " " << c.first << ".." << c.last;
  }
}

// Each line is keyed as uppercaseTrim keys it and compared whole, the first match wins, and the
// found key comes back in its upper-cased, trimmed form.
TEST(ListLookup, WholeLineComparesKeysAndReturnsTheFoundKey) {
  std::string found = "untouched";
  EXPECT_EQ(getListIndex_caseInSensitive({"x", "  2024 ", "2024"}, "2024", found), 1);
  EXPECT_EQ(found, "2024");
  EXPECT_EQ(getListIndex_caseInSensitive({"Kelvora Setup"}, "kelvora setup", found), 0);
  EXPECT_EQ(found, "KELVORA SETUP");
  found = "untouched";
  // Since only ASCII letters are upper-cased, "árvíz" and "ÁRVÍZ" keep different keys and do not
  // match, and the output stays untouched.
  EXPECT_EQ(getListIndex_caseInSensitive({"árvíz"}, "ÁRVÍZ", found), -1);
  EXPECT_EQ(found, "untouched");
  EXPECT_EQ(getListIndex_caseInSensitive({}, "a"), -1);
  EXPECT_EQ(getListIndex_caseInSensitive({"a", "B"}, " b"), 1);
}

// The name is the part before the first "=", keyed the same caseless way, but the value is the raw
// rest after that "=", untrimmed, so " 7" keeps its blank. A line with no "=" is all name with an
// empty value, and a name that only begins a key does not match.
TEST(ListLookup, ByNameFindsTheFirstNameAndKeepsTheRawValue) {
  const TStrings status = {"progressBarMax=120", "  ProgressBarPos = 7", "progressBarPos=8", "errorMessage.begin"};
  std::string value = "untouched";
  EXPECT_EQ(getListIndexByItemName_caseInSensitive(status, "progressbarpos", value), 1);
  EXPECT_EQ(value, " 7");
  EXPECT_EQ(getListIndexByItemName_caseInSensitive(status, "ERRORMESSAGE.BEGIN", value), 3);
  EXPECT_EQ(value, "");
  EXPECT_EQ(getListIndexByItemName_caseInSensitive({"a=b=c"}, "A", value), 0);
  EXPECT_EQ(value, "b=c");
  value = "untouched";
  EXPECT_EQ(getListIndexByItemName_caseInSensitive(status, "progressBar", value), -1);
  EXPECT_EQ(getListIndexByItemName_caseInSensitive({}, "x", value), -1);
  EXPECT_EQ(value, "untouched");
}

TEST(SmallTexts, BoolTextsAndQuoteRemoval) {
  // The second argument picks words over the digits 1 and 0.
  EXPECT_EQ(bool2str(true, true), "true");
  EXPECT_EQ(bool2str(false, true), "false");
  EXPECT_EQ(bool2str(true, false), "1");
  EXPECT_EQ(bool2str(false, false), "0");
  // ", ' and U+201D go; U+201C, U+201E, U+2018 and U+2019 stay.
  EXPECT_EQ(removeAllQuoteChar("\"a'b\u201Dc\u201Cd\u201Ee\u2018f\u2019\""), "abc\u201Cd\u201Ee\u2018f\u2019");
}

// The system's own GUIDs; their text form is tested over a table of answers.
TEST(Guid, IsBracedUpperCaseHexAndNewEachTime) {
#ifndef _WIN32
  // Off Windows the test is skipped, since the GUIDs are only checked as the Windows system makes
  // them.
  GTEST_SKIP() << "the host's stand-in makes the GUIDs here; the Windows run asks the system";
#endif
  const std::string a = getGuid();
  const std::string b = getGuid();
  // Braces around upper-case hex groups of 8-4-4-4-12 digits.
  const std::regex shape("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
  EXPECT_TRUE(std::regex_match(a, shape)) << a;
  EXPECT_TRUE(std::regex_match(b, shape)) << b;
  EXPECT_NE(a, b);
}

// Blanks, tabs and other control characters separate arguments; quotes group text and are dropped,
// so a"b c"d gives "ab cd". A backslash before a quote stays as itself and the quote still closes,
// an empty pair of quotes yields no argument, an unclosed quote runs to the end, and a line of
// blanks gives no arguments.
TEST(CommandLine, SplitsAsTheRuntimeDoes) {
  const struct {
    const char* line;
    TStrings args;
  } cases[] = {
      {"prog.exe a  b", {"prog.exe", "a", "b"}},
      {"\"C:\\Program Files\\k.exe\" /SILENT", {"C:\\Program Files\\k.exe", "/SILENT"}},
      {"p DESTFOLDER=\"C:\\a b\\\" x", {"p", "DESTFOLDER=C:\\a b\\", "x"}},
      {"p a\"b c\"d", {"p", "ab cd"}},
      {"p \"\" b", {"p", "b"}},
      {"p\ta\x01" "b", {"p", "a", "b"}},
      {"p \"unclosed x", {"p", "unclosed x"}},
      {"   ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.args) << c.line;
}

// The first argument is taken as the program and skipped; each other is split at its first "=",
// its key trimmed and compared caselessly with the trimmed name, and the earliest match wins. Its
// value loses the quotes that removeAllQuoteChar removes but keeps the blanks and later "=" signs.
TEST(CommandLine, OptionsMatchByKeyFirstWinsAndLoseTheirQuotes) {
  const TStrings args = {"mode=fromProgramPath",          "MODE=INSTALLER_EXE_UPDATE", "mode=other",
                         "DESTFOLDER='C:\\Temp\\x'",      "NEWINSTALLERZIPFN=",        "DESTFOLDERX=1",
                         "  ftpCommandFn=C:\\A b=c\u201D", "/YEARS=2024,2025"};
  const struct {
    const char* name;
    bool found;
    const char* value;
  } cases[] = {
      {"mode", true, "INSTALLER_EXE_UPDATE"},
      {" Mode ", true, "INSTALLER_EXE_UPDATE"},
      {"destfolder", true, "C:\\Temp\\x"},
      {"NEWINSTALLERZIPFN", true, ""},
      {"DESTFOLDERX", true, "1"},
      {"FTPCOMMANDFN", true, "C:\\A b=c"},  // value untrimmed past the first "="
      {"/years", true, "2024,2025"},
      {"DEST", false, "kept"},
      {"WINSCPEXEFN", false, "kept"},
  };
  for (const auto& c : cases) {
    std::string value = "kept";
    EXPECT_EQ(checkAppParam(args, c.name, value), c.found) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
  }
  // DESTFOLDERX=1 alone does not answer DESTFOLDER.
  std::string value = "kept";
  // The key must match whole, so a longer key sharing the prefix does not answer.
  EXPECT_FALSE(checkAppParam({"p", "DESTFOLDERX=1"}, "DESTFOLDER", value));
  EXPECT_EQ(value, "kept");
  // The program itself is never an option.
  EXPECT_FALSE(checkAppParam({"mode=x"}, "mode", value));
  // getAppParamValue returns the default only when the option is absent; a present but empty value
  // comes back empty.
  EXPECT_EQ(getAppParamValue(args, "WINSCPEXEFN", "default"), "default");
  EXPECT_EQ(getAppParamValue(args, "NEWINSTALLERZIPFN", "default"), "");
}

TEST(CommandLine, ThisProcessHasNoSuchOption) {
  std::string value = "kept";
  // These overloads read the running process's own arguments, which always hold at least the
  // program.
  EXPECT_FALSE(checkAppParam("KVBASE_NO_SUCH_OPTION", value));
  EXPECT_EQ(value, "kept");
  EXPECT_EQ(getAppParamValue("KVBASE_NO_SUCH_OPTION", "def"), "def");
  EXPECT_FALSE(appArguments().empty());
}

TEST(TimeStamp, IsYearFirstWithMilliseconds) {
  delphi::DateTime t = 0;
  ASSERT_TRUE(delphi::TryEncodeDateTime({2024, 3, 7, 14, 5, 9, 42}, t));
  // Year first, dots between date parts, and the milliseconds padded to three digits, so 42
  // becomes "042".
  EXPECT_EQ(getActTs(t), "2024.03.07 14:05:09.042");
  ASSERT_TRUE(delphi::TryEncodeDateTime({1999, 12, 31, 0, 0, 0, 999}, t));
  EXPECT_EQ(getActTs(t), "1999.12.31 00:00:00.999");
  // Without an argument the current time is used, and the form always has 23 characters.
  EXPECT_EQ(getActTs().size(), 23u);
}

TEST(TextLines, SplitAtEveryKindOfLineBreak) {
  // CRLF, a lone CR and a lone LF each end a line; a final break adds no empty line, though a
  // blank line before it is kept.
  EXPECT_EQ(textToLines("a\r\nb\rc\nd"), (TStrings{"a", "b", "c", "d"}));
  EXPECT_EQ(textToLines("a\r\n"), (TStrings{"a"}));
  EXPECT_EQ(textToLines("a\n\n"), (TStrings{"a", ""}));
  EXPECT_EQ(textToLines("\r\n"), (TStrings{""}));
  EXPECT_EQ(textToLines(""), TStrings{});
}

// The file is overwritten and the text stored in code page 1250; every line, the last included,
// ends with CRLF, whatever break it had, and an empty text leaves an empty file.
TEST(SaveText, WritesAnsiLinesEachEndedByCrLf) {
  ScratchFolder dir;
  const struct {
    const char* text;
    std::string bytes;
  } cases[] = {
      {"egy sor", "egy sor\r\n"},
      {"első\nmásodik ŐŰ\r\n", "els\xF5\r\nm\xE1sodik \xD5\xDB\r\n"},
      {"a\r\n\r\nb\r", "a\r\n\r\nb\r\n"},
      {"", ""},
      // Characters the code page lacks become "?", never a look-alike letter.
      {"ñ € ☃", "? \x80 ?\r\n"},
  };
  for (const auto& c : cases) {
    const std::string fn = dir / "out.txt";
    writeBytes(fn, "old content that must go");
    EXPECT_TRUE(StrSaveToFile(c.text, fn));
    EXPECT_EQ(readBytes(fn), c.bytes) << c.text;
  }
}

// System error texts come in the ANSI code page (1250 in the test bed);
// UTF-8 texts pass unchanged.
TEST(SystemText, Utf8StaysAndTheCodePageIsConverted) {
  // Text that is valid UTF-8 passes unchanged; anything else is read as the ANSI code page and
  // converted.
  const struct {
    std::string bytes;
    const char* text;
  } cases[] = {
      {"Hozz\xE1" "f\xE9r\xE9s megtagadva.", "Hozzáférés megtagadva."},
      {"Hozzáférés megtagadva.", "Hozzáférés megtagadva."},
      {"A k\xF6nyvt\xE1r nem \xFCres.", "A könyvtár nem üres."},
      {"pw-жx€", "pw-жx€"},
      {"plain", "plain"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8OrSystemAnsiToUtf8(c.bytes), c.text) << c.bytes;
}

// The message names the function, the path and the system's words for the missing folder, in
// Hungarian.
TEST(SaveText, ThrowsWhenTheFileCannotBeCreated) {
  ScratchFolder dir;
  const std::string missing = dir / "missing\\folder\\out.txt";
  try {
    StrSaveToFile("x", missing);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    // In Hungarian, with the system's words for the missing folder.
#ifdef _WIN32
    const unsigned long noSuchFolder = ERROR_PATH_NOT_FOUND;
#else
    const unsigned long noSuchFolder = ENOENT;
#endif
    EXPECT_EQ(std::string(e.what()), "StrSaveToFile > A f\xC3\xA1jl nem hozhat\xC3\xB3 l\xC3\xA9tre: " + missing + " (" +
                                         sys::ErrorWords(noSuchFolder) + ")");
  }
}

// A file that is valid UTF-8, with or without its leading mark, is read as UTF-8 and the mark
// dropped; otherwise every byte, a leading mark included, is read as code page 1250 and isAnsi is
// set. An overlong form is not valid UTF-8, so it falls back too.
TEST(LoadText, ReadsUtf8OrFallsBackToCodePage1250) {
  ScratchFolder dir;
  const struct {
    const char* name;
    std::string bytes;
    TStrings lines;
    bool isAnsi;
  } cases[] = {
      {"ascii", "abc\r\ndef", {"abc", "def"}, false},
      {"utf-8", "\xC5\x91rz\xC5\x91\nk\xC5\x91", {"őrző", "kő"}, false},
      {"utf-8 with mark", "\xEF\xBB\xBF\xC3\xA1rv\xC3\xADz\r\nx\r\n", {"árvíz", "x"}, false},
      {"cp1250", "\xF5rz\xF5\r\n\x8A\x9E", {"őrző", "Šž"}, true},
      {"mark then cp1250", "\xEF\xBB\xBF\xF5", {"ď»żő"}, true},
      {"overlong form", "\xC0\xAF", {"ŔŻ"}, true},
      {"one line break", "\r\n", {""}, false},
      // A file holding only the UTF-8 mark is an empty UTF-8 text.
      {"mark only", "\xEF\xBB\xBF", {}, false},
  };
  for (const auto& c : cases) {
    const std::string fn = dir / "in.txt";
    writeBytes(fn, c.bytes);
    // The lines are preset and isAnsi set to the opposite answer, so the check proves both are
    // written.
    TStrings lines = {"stale"};
    bool isAnsi = !c.isAnsi;
    loadTextFile(fn, lines, isAnsi);
    EXPECT_EQ(lines, c.lines) << c.name;
    EXPECT_EQ(isAnsi, c.isAnsi) << c.name;
  }
}

// An empty file, a missing file and a folder all give no lines, no error and isAnsi set.
TEST(LoadText, EmptyOrMissingFileGivesNoLinesAndNoError) {
  ScratchFolder dir;
  writeBytes(dir / "empty.txt", "");
  for (const std::string& fn : {dir / "empty.txt", dir / "missing.txt", dir.path()}) {
    TStrings lines = {"stale"};
    bool isAnsi = false;
    EXPECT_NO_THROW(loadTextFile(fn, lines, isAnsi)) << fn;
    EXPECT_TRUE(lines.empty()) << fn;
    EXPECT_TRUE(isAnsi) << fn;
  }
}

#ifdef _WIN32
// A file another program holds open throws, with the function name, the path and the system's
// words for a sharing violation.
TEST(LoadText, FileThatCannotBeOpenedThrows) {
  ScratchFolder dir;
  writeBytes(dir / "locked.txt", "x");
  testing::HeldFile held(dir / "locked.txt", false);
  ASSERT_TRUE(held.held());
  TStrings lines;
  try {
    loadTextFile(dir / "locked.txt", lines);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    // In Hungarian, with the system's words for a file another program holds.
    EXPECT_EQ(std::string(e.what()), "loadTextFile > A f\xC3\xA1jl nem nyithat\xC3\xB3 meg: " + (dir / "locked.txt") + " (" +
                                         sys::ErrorWords(ERROR_SHARING_VIOLATION) + ")");
  }
}
#endif

// What StrSaveToFile writes in code page 1250 loadTextFile reads back as the same lines.
TEST(LoadText, ReadsBackWhatSaveWrote) {
  ScratchFolder dir;
  const std::string fn = dir / "round.txt";
  StrSaveToFile("EnableEraseTempFiles=0\r\nMegjegyzés: árvíztűrő", fn);
  TStrings lines;
  loadTextFile(fn, lines);
  EXPECT_EQ(lines, (TStrings{"EnableEraseTempFiles=0", "Megjegyzés: árvíztűrő"}));
}

}  // namespace
}  // namespace kv::kvlib
