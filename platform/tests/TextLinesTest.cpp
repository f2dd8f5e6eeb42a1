/*
 * Checks that SplitLines ends a line at CR LF, LF or a lone CR without adding an empty line after
 * a final end, and that JoinLinesCrLf puts CR LF after every line, the last one included.
 */
#include "TextLines.h"

#include <gtest/gtest.h>

namespace kv::text {
namespace {

// "a\r\r\n" gives "a" and "": the lone CR ends "a", and the CR LF then ends an empty line.
TEST(TextLines, EveryLineEndKindEndsALineAndAFinalEndAddsNone) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb\rc", {"a", "b", "c"}},
      {"a\n\r\nb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"a\r\r\n", {"a", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

TEST(TextLines, JoinEndsEveryLineWithCrLf) {
  EXPECT_EQ(JoinLinesCrLf({}), "");
  EXPECT_EQ(JoinLinesCrLf({"a", ""}), "a\r\n\r\n");
  EXPECT_EQ(JoinLinesCrLf(SplitLines("x\ny\rz")), "x\r\ny\r\nz\r\n");
}

}  // namespace
}  // namespace kv::text
