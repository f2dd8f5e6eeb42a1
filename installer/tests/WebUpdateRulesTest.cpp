// The web update's deciding rules and texts, and the engine's MD5 digest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileMd5.h"
#include "WebUpdateRules.h"

namespace kv::installer {
namespace {

// WebFileUrl joins the base and the file name with exactly one slash, whether or not the base
// already ends in one.
TEST(WebUpdateRules, BaseUrlGetsOneSlashBeforeTheFileName) {
  EXPECT_EQ(WebFileUrl("http://h/webupdate2/2025", "download.inf"), "http://h/webupdate2/2025/download.inf");
  EXPECT_EQ(WebFileUrl("http://h/webupdate2/2025/", "morvel.dat"), "http://h/webupdate2/2025/morvel.dat");
}

TEST(WebUpdateRules, RequiredEngineVersionComparesAsText) {
  struct Case {
    const char* own;
    const char* required;
    bool older;
  } cases[] = {
      {"3.0.1.299", "3.0.1.3", true},   // text order, not number order
      {"3.0.1.3", "3.0.1.299", false},
      {"3.0.1.3", "3.0.1.3", false},
      {"3.0.1.3", "0.0.0.0", false},    // the default never asks for an update
      {"2.9.9.9", "3.0.0.0", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InstallerOlderThanRequired(c.own, c.required), c.older) << c.own << " vs " << c.required;
  }
}

// SameLastModified compares the whole Last-Modified line of each list and ignores case. Two lists
// that both lack the line count as the same, but an empty list never matches anything, not even
// another empty list.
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
  // LastModifiedLine finds the line even though it begins with blanks, and returns it untrimmed.
  EXPECT_EQ(LastModifiedLine(a), "  Last-Modified: Tue, 04 Mar 2025 10:00:00 GMT");
}

TEST(WebUpdateRules, SizeAndSpeedTextsUseTheEngineNumberFormat) {
  EXPECT_EQ(KiloBytesText(0), "0.00 KB");
  EXPECT_EQ(KiloBytesText(1536), "1.50 KB");
  EXPECT_EQ(KiloBytesText(6000000), "5 859.38 KB");
  EXPECT_EQ(AverageSpeedText(2048, 2000), "1.00 KB/s");
  // Right at the start the speed is large, never infinite.
  EXPECT_EQ(AverageSpeedText(0, 0), "0.00 KB/s");
  // With bytes but zero elapsed time, the result is still a finite KB/s text. Only the unit is
  // checked here.
  EXPECT_NE(AverageSpeedText(1024, 0).find("KB/s"), std::string::npos);
}

// Each step places its line breaks differently. The script step uses "\r\n\n" in the dialog but
// "\r\n\r\n" in the report, and the package step does the reverse. Only the package-header step
// appends "(File URL: …)", with no space before it.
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
    const DownloadErrorTexts texts = MakeDownloadErrorTexts(c.step, "Hiba", "HTTP/1.1 404 Not Found", "http://h/a.dat");
    EXPECT_EQ(texts.Dialog, c.dialog);
    EXPECT_EQ(texts.Report, c.report);
  }
}

// The arguments are the name, then the expected size, then the actual size, and the report shows
// them in that order.
TEST(WebUpdateRules, SizeMismatchReportNamesBothSizes) {
  EXPECT_EQ(SizeMismatchReport("morvel", 6000000, 5999999),
            "Hiba történt a fájlok Internetről való letöltése közben.\r\n\r\nMéret eltérés (morvel)\r\n\r\n"
            "Várt méret 6000000 byte\r\nValós méret 5999999 byte\r\n\r\n"
            "Kérem próbálja később letölteni a frissítéseket!");
}

// Md5Text returns the MD5 digest as upper-case hex. The empty text and "abc" are the standard
// check values.
TEST(FileMd5, DigestIsUpperCaseHexOfRfc1321) {
  EXPECT_EQ(Md5Text(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(Md5Text("abc"), "900150983CD24FB0D6963F7D28E17F72");
  // Fed in pieces, the same digest.
  Md5Digest digest;
  // Feeding the input in pieces through Update gives the same digest as a single call.
  digest.Update("a", 1);
  digest.Update("bc", 2);
  EXPECT_EQ(digest.HexText(), "900150983CD24FB0D6963F7D28E17F72");
}

}  // namespace
}  // namespace kv::installer
