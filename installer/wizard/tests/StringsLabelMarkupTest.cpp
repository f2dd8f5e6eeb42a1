// Markup walk of the wizard's text labels with fixed metrics: every character
// 5 pixels wide (6 in bold, 7 in the symbol fonts), every line 10 high.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StringsLabelMarkup.h"

namespace kv::installer {
namespace {

// One DrawWord call: the position, the word and a copy of the font at that moment, so a test can
// check each word's style after drawing.
struct Drawn {
  int x, y;
  std::string text;
  MarkupFont font;
};

class FixedCanvas : public MarkupCanvas {
 public:
  std::vector<Drawn> drawn;

  FixedCanvas() {
    Font.name = "MS Sans Serif";
    // A colour other than black, so a colour restored to the entry font can be told apart from the
    // black that bad colours give.
    Font.color = 0x123456;
  }
  int TextWidth(std::string_view text) override {
    int chars = 0;
    // Counts UTF-8 characters by skipping continuation bytes, so "ő" is one character of 5 pixels,
    // not two.
    for (unsigned char c : text)
      if ((c & 0xC0) != 0x80) ++chars;
    const int per = Font.name == kBulletFontName || Font.name == kCheckBoxFontName ? 7 : Font.bold ? 6 : 5;
    return chars * per;
  }
  int TextHeight(std::string_view) override { return 10; }
  void DrawWord(int x, int y, std::string_view text) override { drawn.push_back({x, y, std::string(text), Font}); }

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& d : drawn) texts.push_back(d.text);
    return texts;
  }
  const Drawn& Word(std::string_view text) const {
    for (const auto& d : drawn)
      if (d.text == text) return d;
    // Throws, so a word that was not drawn fails the test instead of being read from nowhere.
    throw std::runtime_error("not drawn: " + std::string(text));
  }
};

// The rectangle a 200 x 200 label paints in.
constexpr MarkupRect kLabel{2, 2, 198, 198};

int Draw(FixedCanvas& canvas, std::string_view text, MarkupRect rect = kLabel, int tab = 2) {
  // The last argument true paints the words; false only measures them.
  return DrawMarkupText(rect, canvas, text, tab, true);
}

// The height a text takes, counted from the rectangle's top: each line, and
// the empty line below a final line break; at x 0 the line of an empty text
// is not counted.
TEST(DrawMarkupText, TheHeightCountsTheLinesFromTheTop) {
  struct Case {
    const char* text;
    MarkupRect rect;
    int height;
    std::vector<std::string> words;
  };
  // "" in kLabel gives 12, the top 2 plus one line of 10; "A\r\n" adds the empty line after the
  // break, 2 + 20.
  const Case cases[] = {
      {"", kLabel, 2 + 10, {}},
      {"A\r\n", kLabel, 2 + 2 * 10, {"A"}},
      {"", {0, 0, 100, 100}, 0, {}},
      {"a\r\n", {0, 0, 100, 100}, 10, {"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FixedCanvas canvas;
    EXPECT_EQ(Draw(canvas, c.text, c.rect), c.height);
    EXPECT_EQ(canvas.Texts(), c.words);
    if (!c.words.empty()) {
      EXPECT_EQ(canvas.Word(c.words[0]).y, c.rect.top);
    }
  }
}

// Words end after their trailing blank or punctuation, and where a tag
// stands (which takes no room); of two blanks the second is a word of its
// own. Each word starts where the one before it ended.
TEST(DrawMarkupText, WordsEndAfterABlankPunctuationOrATag) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
    const char* word;
    int x;
  };
  // Bold "Setup" is 5 × 6 = 30 wide, so "ok" starts at 32; "Hello," is 30 and the blank 5, so
  // "world!" starts at 37; "a " is 10 and the lone blank 5, so "b" starts at 17.
  const Case cases[] = {
      {"<b>Setup</b>ok\r\n", {"Setup", "ok"}, "ok", 2 + 5 * 6},
      {"Hello, world! a.b:c;d", {"Hello,", " ", "world!", " ", "a.", "b:", "c;", "d"}, "world!", 2 + 30 + 5},
      {"a  b", {"a ", " ", "b"}, "b", 2 + 10 + 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FixedCanvas canvas;
    Draw(canvas, c.text);
    EXPECT_EQ(canvas.Texts(), c.words);
    EXPECT_EQ(canvas.Word(c.word).x, c.x);
  }
}

TEST(DrawMarkupText, AWordEndingPastTheRightEdgeStartsTheNextLine) {
  FixedCanvas canvas;
  // 50 pixels: ten characters fit.
  const int bottom = Draw(canvas, "hello world again\r\n", {2, 2, 52, 200});
  EXPECT_EQ(canvas.Word("hello ").y, 2);
  // "world" alone (25) would end at 57
  EXPECT_EQ(canvas.Word("world ").x, 2);
  EXPECT_EQ(canvas.Word("world ").y, 12);
  EXPECT_EQ(canvas.Word("again").x, 2);
  // "again" would start at 32 after "world " and end at 57, so it takes a third line; the final
  // break adds the empty line, so the height is 32 + 10 = 42.
  EXPECT_EQ(canvas.Word("again").y, 22);
  EXPECT_EQ(bottom, 42);
}

TEST(DrawMarkupText, TheTrailingBlankMayHangPastTheEdge) {
  FixedCanvas canvas;
  Draw(canvas, "abcdefghi jk", {2, 2, 47, 200});  // "abcdefghi" is 45 wide
  // With its blank the word ends at 52, past the edge at 47, but only the 45 pixels before the
  // blank must fit; "jk" then starts at 52 and wraps.
  EXPECT_EQ(canvas.Word("abcdefghi ").y, 2);
  EXPECT_EQ(canvas.Word("jk").y, 12);
}

TEST(DrawMarkupText, AWordWiderThanTheRectangleGoesAloneBelowAnEmptyLine) {
  FixedCanvas canvas;
  // The rectangle is 20 wide and "abcdefgh" 40, so that word moves below line one even though it
  // begins it, and line one stays empty.
  Draw(canvas, "abcdefgh  ij", {2, 2, 22, 200});
  EXPECT_EQ(canvas.Word("abcdefgh ").x, 2);
  EXPECT_EQ(canvas.Word("abcdefgh ").y, 12);
  // the lone blank after it wraps too and loses itself; "ij" then fits
  EXPECT_EQ(canvas.Word("").y, 22);
  EXPECT_EQ(canvas.Word("ij").x, 2);
  EXPECT_EQ(canvas.Word("ij").y, 22);
}

TEST(DrawMarkupText, LineBreaksAndBrMoveToTheLeftEdge) {
  FixedCanvas canvas;
  Draw(canvas, "a<br>b\r\nc<BR>d");
  EXPECT_EQ(canvas.Word("b").x, 2);
  EXPECT_EQ(canvas.Word("b").y, 12);
  EXPECT_EQ(canvas.Word("c").y, 22);
  EXPECT_EQ(canvas.Word("d").y, 32);
}

TEST(DrawMarkupText, TabMovesToTheNextStopStrictlyRight) {
  struct Case {
    std::string_view text;
    int tabWidth;
    int bx;
  };
  // Stops lie every tabWidth pixels from the left edge at 2. "a" ends at 7, so width 2 gives 8; at
  // x 2 a tab still moves on to 4; at width 10, "a" goes to 12 and "abcd", ending on the stop at
  // 22, goes on to 32; width 0 lands where width 2 does.
  for (const Case c : {Case{"a<tab>b", 2, 8}, Case{"<tab>b", 2, 4}, Case{"a<tab>b", 10, 12},
                       Case{"abcd<tab>b", 10, 32}, Case{"a<tab>b", 0, 8}}) {
    FixedCanvas canvas;
    Draw(canvas, c.text, kLabel, c.tabWidth);
    EXPECT_EQ(canvas.Word("b").x, c.bx) << c.text << " tab " << c.tabWidth;
  }
}

TEST(DrawMarkupText, ListItemStartsALineOnlyInTheMiddleOfOne) {
  FixedCanvas canvas;
  // The first <li> is at a line start and adds no line; the second comes after "x" on line two and
  // starts line three.
  Draw(canvas, "<li>one\r\nx<li>y");
  const Drawn& bullet = canvas.drawn[0];
  EXPECT_EQ(bullet.text, "\u00B7 ");
  EXPECT_EQ(bullet.font.name, kBulletFontName);
  EXPECT_EQ(bullet.y, 2);
  EXPECT_EQ(canvas.Word("one").x, 2 + 14);
  EXPECT_EQ(canvas.Word("one").font.name, "MS Sans Serif");
  EXPECT_EQ(canvas.drawn[3].text, "\u00B7 ");
  EXPECT_EQ(canvas.drawn[3].y, 22);
  EXPECT_EQ(canvas.Word("y").y, 22);
}

TEST(DrawMarkupText, CheckedDrawsATickedBoxAndOtherCheckedTagsAnEmptyOne) {
  FixedCanvas canvas;
  Draw(canvas, "<checked>a<unchecked>b<cchecked>c");
  ASSERT_EQ(canvas.Texts(), (std::vector<std::string>{"\u00FE", "a", "o", "b", "o", "c"}));
  EXPECT_EQ(canvas.drawn[0].font.name, kCheckBoxFontName);
  EXPECT_EQ(canvas.drawn[2].font.name, kCheckBoxFontName);
  EXPECT_EQ(canvas.Word("a").font.name, "MS Sans Serif");
  EXPECT_EQ(canvas.Word("a").x, 2 + 7);
  EXPECT_EQ(canvas.Word("c").font.color, 0x123456u);  // not a colour tag
  EXPECT_EQ(canvas.Word("c").y, 2);
}

TEST(DrawMarkupText, ColourTagsAndTheOneSlotRestore) {
  struct Case {
    std::string_view text;
    TColor x;  // colour of the word "x"
  };
  // Unknown names, an empty name and bad hex all give black. </c> restores the one saved colour,
  // which is the entry 0x123456 when no colour was set; with two colours the slot holds red, saved
  // when blue was set, so "x" ends up red.
  for (const Case c : {
           Case{"<cred>x", 0x0000FF},
           Case{"<c#0000ff>x", 0x0000FF},
           Case{"<cpink>x", 0},
           Case{"<c>x", 0},
           Case{"<c#zz0000>x", 0},
           Case{"<cred>r</c>x", 0x123456},
           Case{"</c>x", 0x123456},
           Case{"<cred><cblue>b</c>x", 0x0000FF},
           Case{"<CRED>x", 0x0000FF},
       }) {
    FixedCanvas canvas;
    Draw(canvas, c.text);
    EXPECT_EQ(canvas.Word("x").font.color, c.x) << c.text;
  }
}

TEST(DrawMarkupText, StyleTagsInAnyCaseAndTagsWithABlankAreIgnored) {
  FixedCanvas canvas;
  // "<b >" holds a blank and "<q>" is unknown: both are skipped and take no room, so "f" follows
  // "e" by its own 5 pixels.
  Draw(canvas, "<B>a</B><I>b</I><U>c</U><S>d</S><b >e<q>f");
  EXPECT_TRUE(canvas.Word("a").font.bold);
  EXPECT_TRUE(canvas.Word("b").font.italic);
  EXPECT_TRUE(canvas.Word("c").font.underline);
  EXPECT_TRUE(canvas.Word("d").font.strikeOut);
  EXPECT_FALSE(canvas.Word("d").font.italic);
  EXPECT_FALSE(canvas.Word("e").font.bold);
  EXPECT_EQ(canvas.Word("f").x, canvas.Word("e").x + 5);
}

TEST(DrawMarkupText, ItalicWordsAdvanceByTheirLastCharacterToo) {
  FixedCanvas canvas;
  // An italic word advances by its width plus the width of its last character: "ab " is 15 + 5, so
  // "cő" starts at 22; "cő" is 10 + 5, so "d" starts at 37.
  Draw(canvas, "<i>ab cő</i>d");
  EXPECT_EQ(canvas.Word("cő").x, 2 + 15 + 5);
  EXPECT_EQ(canvas.Word("d").x, 22 + 10 + 5);
}

TEST(DrawMarkupText, AnUnclosedTagIsAppliedAndEndsTheText) {
  FixedCanvas canvas;
  // No '>' follows, so the tag's text runs to the end with the line break inside it, and nothing
  // after it is drawn; that text is not exactly "li", so no bullet appears, while "a <li" alone
  // ends in a bullet.
  const int bottom = Draw(canvas, "a <li\r\nrest");
  EXPECT_EQ(canvas.Texts(), (std::vector<std::string>{"a "}));
  EXPECT_EQ(bottom, 12);
  FixedCanvas bullet;
  Draw(bullet, "a <li");
  EXPECT_EQ(bullet.Texts(), (std::vector<std::string>{"a ", "\u00B7 "}));
}

TEST(DrawMarkupText, ANulEndsTheText) {
  FixedCanvas canvas;
  Draw(canvas, std::string_view("a\0b", 3));
  EXPECT_EQ(canvas.Texts(), (std::vector<std::string>{"a"}));
}

TEST(DrawMarkupText, LonelyClosingBracketAndTabBytesStayInTheWord) {
  FixedCanvas canvas;
  // Outside a tag, '>' and a tab byte are ordinary characters; only <tab> moves to a stop.
  Draw(canvas, "a>b\tc");
  EXPECT_EQ(canvas.Texts(), (std::vector<std::string>{"a>b\tc"}));
}

TEST(DrawMarkupText, WordsBelowTheBottomAreMeasuredButNotDrawn) {
  FixedCanvas canvas;
  // With the bottom at 25, line three would reach 32, so "c" is not drawn, yet the height still
  // counts three lines and the empty one: 42.
  const int bottom = Draw(canvas, "a\r\nb\r\nc\r\n", {2, 2, 198, 25});
  EXPECT_EQ(canvas.Texts(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(bottom, 2 + 4 * 10);
}

TEST(DrawMarkupText, MeasuringDrawsNothingAndGivesTheSameHeight) {
  const std::string text = "<b>Welcome</b> to the <cred>installer</c>!<li>one<li>two<checked>\r\n";
  FixedCanvas drawing, measuring;
  const int drawn = DrawMarkupText({2, 2, 60, 500}, drawing, text, 2, true);
  // The last argument false only measures; the height must match the drawn one.
  const int measured = DrawMarkupText({2, 2, 60, 500}, measuring, text, 2, false);
  EXPECT_EQ(drawn, measured);
  EXPECT_TRUE(measuring.drawn.empty());
  EXPECT_FALSE(drawing.drawn.empty());
}

TEST(DrawMarkupText, TheLineHeightIsTakenOnceWithTheEntryFont) {
  class GrowingCanvas : public FixedCanvas {
   public:
    // Bold would report 99, but the line height is taken once before <b> applies, so two lines
    // still give 2 + 2 × 10.
    int TextHeight(std::string_view) override { return Font.bold ? 99 : 10; }
  } canvas;
  EXPECT_EQ(Draw(canvas, "<b>a<br>b"), 2 + 2 * 10);
}

TEST(MarkupColor, NamesAndHexDigits) {
  struct Case {
    std::string_view text;
    TColor color;
  };
  for (const Case c : {
           // Red sits in the lowest byte: "red" is 0xFF and "blue" 0xFF0000. Hex after '#' is
           // taken as written, so "#0000ff" is 0xFF. Only the first six digits count ("#12345678"
           // is 0x123456), and fewer digits give a smaller number ("#abc" is 0xABC).
           Case{"aqua", 0xFFFF00},   Case{"black", 0},        Case{"blue", 0xFF0000},  Case{"fuchsia", 0xFF00FF},
           Case{"gray", 0x808080},   Case{"green", 0x8000},   Case{"lime", 0xFF00},    Case{"maroon", 0x80},
           Case{"navy", 0x800000},   Case{"olive", 0x8080},   Case{"purple", 0x800080}, Case{"red", 0xFF},
           Case{"silver", 0xC0C0C0}, Case{"teal", 0x808000},  Case{"white", 0xFFFFFF}, Case{"yellow", 0xFFFF},
           Case{"Red", 0xFF},        Case{"pink", 0},         Case{"", 0},
           Case{"#0000ff", 0xFF},    Case{"#FF0000", 0xFF0000}, Case{"#12345678", 0x123456},
           Case{"#abc", 0xABC},
           // not hexadecimal: black, never an error
           Case{"#zz0000", 0},       Case{"#", 0},            Case{"# 12", 0},
       }) {
    EXPECT_EQ(MarkupColor(c.text), c.color) << c.text;
  }
}

}  // namespace
}  // namespace kv::installer
