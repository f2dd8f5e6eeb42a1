/*
 * Checks FitLines against a table of texts, widths and line limits, measuring one unit per
 * character so each expected line can be counted by eye. The cases cover wrapping at blanks,
 * breaking a word longer than the width, line ends in the text, a limit of 0 that lets three lines
 * through, and the ellipsis on a last line that overflows.
 */
#include "TextFit.h"

#include <gtest/gtest.h>

namespace kv::text {
namespace {

// One unit per character: the lines can be read off the text.
int Chars(std::wstring_view s) { return static_cast<int>(s.size()); }

// With width 5 and two lines, "abcdefghijkl" gives "abcde" and then four letters plus the
// ellipsis, five units in all. Line ends past the limit become blanks, as "két három…" shows.
TEST(TextFit, WordsWrapAtBlanksLongWordsBreakAndTheLastLineEndsWithAnEllipsis) {
  struct Case {
    const wchar_t* text;
    int width, maxLines;
    std::vector<std::wstring> lines;
  } cases[] = {
      {L"Kelvora Morvel 2025", 20, 2, {L"Kelvora Morvel 2025"}},
      {L"Kelvora Morvel 2025", 14, 2, {L"Kelvora Morvel", L"2025"}},
      {L"Kelvora Morvel 2025 telep\u00EDt\u00E9se", 14, 2, {L"Kelvora Morvel", L"2025 telep\u00EDt\u00E9\u2026"}},
      {L"abcdefghijkl mn", 5, 0, {L"abcde", L"fghij", L"kl mn"}},
      {L"abcdefghijkl", 5, 2, {L"abcde", L"fghi\u2026"}},
      {L"egy\r\nk\u00E9t", 10, 3, {L"egy", L"k\u00E9t"}},
      {L"egy\r\nk\u00E9t\r\nh\u00E1rom", 10, 2, {L"egy", L"k\u00E9t h\u00E1rom\u2026"}},
      {L"", 10, 2, {L""}},
  };
  for (const Case& c : cases) EXPECT_EQ(FitLines(c.text, c.width, c.maxLines, Chars), c.lines) << c.width;
}

}  // namespace
}  // namespace kv::text
