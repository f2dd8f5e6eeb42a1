// The web update's deciding rules and texts, and the engine's MD5 digest.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CopyProgress.h"
#include "FileMd5.h"
#include "WebUpdateRules.h"

namespace kv::installer {
namespace {

// The slash is added only when the base lacks it, so it is never doubled.
TEST(WebUpdateRules, BaseUrlGetsOneSlashBeforeTheFileName) {
  EXPECT_EQ(WebFileUrl("http://h/webupdate2/2025", "download.inf"), "http://h/webupdate2/2025/download.inf");
  EXPECT_EQ(WebFileUrl("http://h/webupdate2/2025/", "morvel.dat"), "http://h/webupdate2/2025/morvel.dat");
}

TEST(WebUpdateRules, RequiredEngineVersionComparesNumberByNumber) {
  struct Case {
    const char* own;
    const char* required;
    bool older;
  } cases[] = {
      {"3.0.1.10", "3.0.1.9", false},  // newer by number, though lower as text
      {"3.0.1.9", "3.0.1.10", true},
      {"3.0.1.299", "3.0.1.3", false},
      {"3.0.1.3", "3.0.1.3", false},
      {"3.0.1.3", "3.0.1.3.0", false},  // a missing part counts 0
      {"3.0.1.3", "0.0.0.0", false},    // the default never asks for an update
      {"2.9.9.9", "3.0.0.0", true},
      {"3.0.1.3", "", false},           // an empty requirement never asks
      {"", "0.0.0.1", true},            // an engine without a version is older than any
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InstallerOlderThanRequired(c.own, c.required), c.older) << c.own << " vs " << c.required;
  }
}

// Refused names: path separators, any "..", even inside a name like a..b, drive prefixes, the
// characters * ? " < > |, tabs, an empty name, and a trailing dot or space. Reserved device names
// are refused with or without an extension, including the two escaped-byte variants. Accented
// letters, inner spaces, and names that merely begin like a device, such as console or com10,
// pass.
TEST(WebUpdateRules, PackageNameMustBeAPlainFileName) {
  struct Case {
    const char* name;
    bool safe;
  } cases[] = {
      {"data1", true},
      {"morvel_2025-v3.01", true},
      {"ékezetes név", true},
      {"..\\..\\..\\victim", false},
      {"..", false},
      {"a..b", false},
      {"C:victim", false},
      {"C:\\victim", false},
      {"\\victim", false},
      {"/victim", false},
      {"sub\\data1", false},
      {"sub/data1", false},
      {"da*ta", false},
      {"da?ta", false},
      {"da\"ta", false},
      {"a<b", false},
      {"a>b", false},
      {"a|b", false},
      {"tab\tname", false},
      {"", false},
      {"trailing.", false},
      {"trailing ", false},
      {"CON", false},
      {"nul", false},
      {"com1.x", false},
      {"Aux .dat", false},
      {"lpt9", false},
      {"COM\xC2\xB9", false},
      {"lpt\xC2\xB3.pkg", false},
      {"console", true},
      {"com10", true},
  };
  for (const Case& c : cases) EXPECT_EQ(SafePackName(c.name), c.safe) << c.name;
  // The report keeps the refused name quoted exactly as given, after the download error text and a
  // blank line.
  EXPECT_EQ(UnsafePackNameReport("Letöltési hiba", "..\\victim"),
            "Letöltési hiba\r\n\r\nA(z) \"..\\victim\" csomagnév nem érvényes fájlnév, ezért a csomag nem tölthető le.");
}

// The test takes 0x7FFFFFFF as the bar's upper bound, so sizes up to it keep a divisor of 1. For
// 2^32 + 10000, a divisor of 2 still leaves 2^31 + 5000, which is beyond range. The lower bound of
// 0x3FFFFFFF then allows only a divisor of 3 or 4.
TEST(WebUpdateRules, ProgressBarDividesSizesBeyondItsRange) {
  EXPECT_EQ(ProgressBarDivisor(0), 1);
  EXPECT_EQ(ProgressBarDivisor(0x7FFFFFFF), 1);
  const std::int64_t big = (std::int64_t{1} << 32) + 10000;
  const std::int64_t divisor = ProgressBarDivisor(big);
  EXPECT_LE(big / divisor, 0x7FFFFFFF);
  EXPECT_GT(big / divisor, 0x3FFFFFFF);  // the bar keeps its resolution
}

// Header files match on their Last-Modified lines compared without regard to case. Two files that
// both lack the line match, but an empty list, standing for a missing file, never matches.
TEST(WebUpdateRules, HeaderFilesMatchOnTheirLastModifiedLine) {
  using Lines = std::vector<std::string>;
  const Lines a{"HTTP/1.1 200 OK", "  Last-Modified: Tue, 04 Mar 2025 10:00:00 GMT", "Content-Length: 5"};
  const Lines sameOtherCase{"last-modified: TUE, 04 MAR 2025 10:00:00 GMT"};
  const Lines other{"Last-Modified: Wed, 05 Mar 2025 10:00:00 GMT"};
  const Lines noLine{"HTTP/1.1 200 OK"};
  struct Case {
    Lines first, second;
    bool same;
  } cases[] = {
      {a, a, true},
      {{"Last-Modified: X"}, {"last-modified: x"}, true},
      {a, other, false},
      {noLine, {"Content-Type: x"}, true},  // neither names a date
      {a, noLine, false},
      {a, {}, false},                       // a missing header file
      {{}, {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(SameLastModified(c.first, c.second), c.same);
  // The leading blanks stay in the line compared.
  EXPECT_FALSE(SameLastModified(a, sameOtherCase));
  EXPECT_EQ(LastModifiedLine(a), "  Last-Modified: Tue, 04 Mar 2025 10:00:00 GMT");
}

// 6000000 / 1024 = 5859.375, rounded to two places and grouped with a space as the engine's number
// format does, gives "5 859.38 KB". 2048 bytes in 2000 ms is 2 KB over 2 s, so 1.00 KB/s.
TEST(WebUpdateRules, SizeAndSpeedTextsUseTheEngineNumberFormat) {
  EXPECT_EQ(KiloBytesText(0), "0.00 KB");
  EXPECT_EQ(KiloBytesText(1536), "1.50 KB");
  EXPECT_EQ(KiloBytesText(6000000), "5 859.38 KB");
  EXPECT_EQ(AverageSpeedText(2048, 2000), "1.00 KB/s");
  // Right at the start the speed is large, never infinite.
  EXPECT_EQ(AverageSpeedText(0, 0), "0.00 KB/s");
  // At 0 ms the elapsed time counts as 1 ms, so 1024 bytes reads as a finite 1000 KB/s; only the
  // unit is checked.
  EXPECT_NE(AverageSpeedText(1024, 0).find("KB/s"), std::string::npos);
}

TEST(WebUpdateRules, EachStepHasItsDialogAndReportText) {
  struct Case {
    DownloadStep step;
    const char* dialog;
    const char* report;
  } cases[] = {
      {DownloadStep::Script, "Hiba\r\n\nHTTP/1.1 404 Not Found", "Hiba\r\n\r\nHTTP/1.1 404 Not Found"},
      {DownloadStep::PackageHeader, "Hiba\r\n\r\nHTTP/1.1 404 Not Found(File URL: http://h/a.dat)",
       "Hiba\r\n\r\nHTTP/1.1 404 Not Found(File URL: http://h/a.dat)"},
      {DownloadStep::Package, "Hiba\r\n\r\nHTTP/1.1 404 Not Found", "Hiba\r\n\nHTTP/1.1 404 Not Found"},
  };
  for (const Case& c : cases) {
    // The file URL is passed for every step, but only the header step's texts contain it.
    const DownloadErrorTexts texts = MakeDownloadErrorTexts(c.step, "Hiba", "HTTP/1.1 404 Not Found", "http://h/a.dat");
    EXPECT_EQ(texts.Dialog, c.dialog);
    EXPECT_EQ(texts.Report, c.report);
  }
}

TEST(WebUpdateRules, SizeMismatchReportNamesBothSizes) {
  // Both sizes print as plain integers, without the digit grouping that KiloBytesText uses.
  EXPECT_EQ(SizeMismatchReport("morvel", 6000000, 5999999),
            "Hiba történt a fájlok Internetről való letöltése közben.\r\n\r\nMéret eltérés (morvel)\r\n\r\n"
            "Várt méret 6000000 byte\r\nValós méret 5999999 byte\r\n\r\n"
            "Kérem próbálja később letölteni a frissítéseket!");
}

// Empty covers whitespace-only text and a lone byte order mark. The HTML cases, and a key line
// before any section, fail the first-line test even when "[Files]" appears later. An empty [Files]
// counts as no section, and a missing, zero, non-numeric or negative Count fails. Comments, blank
// lines, padded section lines, a leading byte order mark, lower-case names and a hexadecimal Count
// are accepted.
TEST(WebUpdateRules, OnlyAScriptWithFilesIsUsable) {
  const std::string kEmpty = "üres.";
  const std::string kNoScript = "nem telepítési leírás (például egy HTML-oldal).";
  const std::string kNoFiles = "nincs benne [Files] szakasz.";
  const std::string kNoCount = "a [Files] szakaszában nincs érvényes Count (legalább 1 fájl).";
  const std::string kFiles = "[Files]\r\nCount=1\r\nFile1.SourceFile=a.txt\r\n";
  struct Case {
    std::string bytes;
    std::optional<std::string> problem;
  } cases[] = {
      {"", kEmpty},
      {" \r\n\t\r\n", kEmpty},
      {"\xEF\xBB\xBF\r\n", kEmpty},
      {"<!DOCTYPE html>\r\n<html><body>[Files]</body></html>\r\n", kNoScript},
      {"<html>500 Internal Server Error</html>", kNoScript},
      {"Count=1\r\n" + kFiles, kNoScript},
      {"[Configuration]\r\nTopBanner=Morvel 2025\r\n[Components]\r\nCount=1\r\n", kNoFiles},
      {"[Configuration]\r\n[Files]\r\n[Components]\r\n", kNoFiles},
      {"[Files]\r\nFile1.SourceFile=a.txt\r\n", kNoCount},
      {"[Files]\r\nCount=0\r\nFile1.SourceFile=a.txt\r\n", kNoCount},
      {"[Files]\r\nCount=sok\r\nFile1.SourceFile=a.txt\r\n", kNoCount},
      {"[Files]\r\nCount=-2\r\n", kNoCount},
      {kFiles, std::nullopt},
      {"; the year's script\r\n\r\n  [Configuration]  \r\nLanguage=11\r\n" + kFiles, std::nullopt},
      {"\xEF\xBB\xBF[Configuration]\r\n" + kFiles, std::nullopt},
      {"[files]\nCOUNT=0x2\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(WebScriptProblem(c.bytes), c.problem) << c.bytes;
}

// Sizes need only be nonzero, even beyond 32 bits. When an engine update is required, only a
// listed component named exactly "websetup" satisfies it, so a size of 0 or the spelling
// "WebSetup" still fails.
TEST(WebUpdateRules, ComponentsMustOfferSomethingToInstall) {
  auto component = [](const char* packName, std::int64_t size) {
    TComponentRecord c;
    c.PackName = packName;
    c.Size = size;
    return c;
  };
  const std::string kNothing = "nem kínál egyetlen telepíthető összetevőt sem.";
  const std::string kNoEngine = "újabb telepítőmotort kér, de a frissítését (websetup összetevő) nem kínálja.";
  struct Case {
    std::vector<TComponentRecord> components;
    bool engineUpdate;
    std::optional<std::string> problem;
  } cases[] = {
      {{}, false, kNothing},
      {{component("data1", 0)}, false, kNothing},
      {{component("data1", 100)}, false, std::nullopt},
      {{component("data1", 3000000000LL)}, false, std::nullopt},
      {{component("data1", 100)}, true, kNoEngine},
      {{component("data1", 100), component("websetup", 0)}, true, kNoEngine},
      {{component("data1", 100), component("WebSetup", 10)}, true, kNoEngine},
      {{component("data1", 100), component("websetup", 10)}, true, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WebComponentsProblem(c.components, c.engineUpdate), c.problem)
        << c.components.size() << " components, engine update " << c.engineUpdate;
  }
}

TEST(WebUpdateRules, AnUnusableScriptsReportFollowsTheDownloadErrorText) {
  // A blank download error text drops the leading text and its blank line.
  EXPECT_EQ(UnusableWebScriptReport("", "üres."), "A frissítési leírás (download.inf) nem használható: üres.");
  EXPECT_EQ(UnusableWebScriptReport("Letöltési hiba", "üres."),
            "Letöltési hiba\r\n\r\nA frissítési leírás (download.inf) nem használható: üres.");
}

// Hex digits match in either letter case. An empty text does not match a full digest.
TEST(FileMd5, HexDigestsCompareWithoutRegardToCase) {
  EXPECT_TRUE(SameHexDigest("900150983cd24fb0d6963f7d28e17f72", "90DAD17FCFF9DC007EECF3757E79146E"));
  EXPECT_TRUE(SameHexDigest("A3436e5c9315D5846565610BF4990240", "a3436E5C9315d5846565610bf4990240"));
  EXPECT_FALSE(SameHexDigest("900150983CD24FB0D6963F7D28E17F73", "90DAD17FCFF9DC007EECF3757E79146E"));
  EXPECT_FALSE(SameHexDigest("", "90DAD17FCFF9DC007EECF3757E79146E"));
}

// The digests of the empty input and of "abc" print as 32 upper-case hex digits. Feeding "abc"
// through Update as "a" and then "bc" must give the same digest as the single call.
TEST(FileMd5, DigestIsUpperCaseHexOfRfc1321) {
  EXPECT_EQ(Md5Text(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(Md5Text("abc"), "90DAD17FCFF9DC007EECF3757E79146E");
  // Fed in pieces, the same digest.
  Md5Digest digest;
  digest.Update("a", 1);
  digest.Update("bc", 2);
  EXPECT_EQ(digest.HexText(), "90DAD17FCFF9DC007EECF3757E79146E");
}

}  // namespace
}  // namespace kv::installer
