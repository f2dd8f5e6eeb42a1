/*
 * Lays out label markup. DrawMarkupText walks the text byte by byte and gathers words into a
 * shared MarkupState. Each word goes to FlushMarkupWord to wrap, draw and advance, and each tag
 * goes to ApplyTag to change the canvas font, colour or position. The function returns the y below
 * the last line; with draw false it only measures. Colours come from MarkupColor, by name or as
 * #hex.
 */
#include "StringsLabelMarkup.h"

#include <array>
#include <utility>

#include "TextEncoding.h"

namespace kv::installer {

namespace {

// Blanks in the runtime's trimming sense: every byte up to the space.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

// The last UTF-8 character of a non-empty text.
std::string_view LastCharacter(std::string_view s) {
  size_t start = s.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  return s.substr(start);
}

std::optional<TColor> HexColor(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  TColor value = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return std::nullopt;
    // Example: digits 1F give 1*16+15 = 31.
    value = value * 16 + static_cast<TColor>(d);
  }
  return value;
}

// Draws one word in another font (the bullet and the boxes), then puts the
// font name back; styles and colour stay as the text has them.
void FlushInFont(MarkupState& state, std::string_view fontName, std::string word) {
  state.word = std::move(word);
  // Only the font name is swapped, so a bold red item keeps its bold and red in the symbol font.
  std::string previous = std::exchange(state.canvas.Font.name, std::string(fontName));
  FlushMarkupWord(state);
  state.canvas.Font.name = std::move(previous);
}

void ApplyTag(MarkupState& state, std::string_view tag, int tabWidth, std::optional<TColor>& savedColor) {
  MarkupFont& font = state.canvas.Font;
  struct StyleTag {
    std::string_view on, off;
    bool MarkupFont::*flag;
  };
  static constexpr std::array<StyleTag, 4> kStyles = {{{"b", "/b", &MarkupFont::bold},
                                                       {"i", "/i", &MarkupFont::italic},
                                                       {"u", "/u", &MarkupFont::underline},
                                                       {"s", "/s", &MarkupFont::strikeOut}}};
  // Each tag is compared whole, so a tag such as bold sets nothing.
  for (const StyleTag& s : kStyles) {
    if (tag == s.on) {
      font.*s.flag = true;
      return;
    }
  }
  for (const StyleTag& s : kStyles) {
    if (tag == s.off) {
      font.*s.flag = false;
      return;
    }
  }
  if (tag == "tab") {
    // A width below one pixel would divide by zero; one pixel is the least step.
    const int step = tabWidth > 0 ? tabWidth : 1;
    // Tabs stop at multiples of the step measured from the left edge. With left 2 and step 2, x 7
    // goes to 8, and x 8 goes to 10.
    state.x = ((state.x - state.rect.left) / step + 1) * step + state.rect.left;
  } else if (tag == "li") {
    // A list item starts a new line unless it is already at the left edge, then draws the bullet
    // and a space in the bullet font.
    if (state.x > state.rect.left) state.y += state.lineHeight;
    state.x = state.rect.left;
    FlushInFont(state, kBulletFontName, "\u00B7 ");
  } else if (tag.find("checked") != std::string_view::npos) {
    FlushInFont(state, kCheckBoxFontName, tag == "checked" ? "\u00FE" : "o");
  } else if (tag == "br") {
    state.x = state.rect.left;
    state.y += state.lineHeight;
  } else if (!tag.empty() && tag.front() == 'c') {
    // Only one colour is remembered: after a red colour tag, a blue one and one closing tag, the
    // text is red again.
    savedColor = font.color;
    font.color = MarkupColor(tag.substr(1));
  } else if (tag == "/c") {
    if (savedColor) font.color = *savedColor;
  }
}

}  // namespace

TColor MarkupColor(std::string_view text) {
  if (!text.empty() && text.front() == '#') {
    // Digits that are not hexadecimal give black, like an unknown name; a
    // label's painting must not fail on a typing error in the script.
    return HexColor(text.substr(1, 6)).value_or(0);
  }
  struct Named {
    std::string_view name;
    TColor color;
  };
  static constexpr std::array<Named, 16> kNames = {{
      {"aqua", 0xFFFF00},   {"black", 0x000000}, {"blue", 0xFF0000},  {"fuchsia", 0xFF00FF},
      {"gray", 0x808080},   {"green", 0x008000}, {"lime", 0x00FF00},  {"maroon", 0x000080},
      {"navy", 0x800000},   {"olive", 0x008080}, {"purple", 0x800080}, {"red", 0x0000FF},
      {"silver", 0xC0C0C0}, {"teal", 0x808000},  {"white", 0xFFFFFF}, {"yellow", 0x00FFFF},
  }};
  // Names are matched regardless of case, and an unknown name gives 0, the same value as black.
  const std::string lower = text::AsciiLower(text);
  for (const Named& n : kNames)
    if (n.name == lower) return n.color;
  return 0;
}

void FlushMarkupWord(MarkupState& state) {
  if (state.word.empty()) return;
  MarkupCanvas& canvas = state.canvas;
  // Trailing blanks are left out when deciding whether to wrap, so a word ending in a space can
  // end exactly at the right edge.
  int w = canvas.TextWidth(TrimRight(state.word));
  if (state.x + w > state.rect.right) {
    state.x = state.rect.left;
    state.y += state.lineHeight;
    // On the new line, the word's leading blanks are dropped.
    state.word = std::string(TrimLeft(state.word));
  }
  w = canvas.TextWidth(state.word);
  // A word is drawn only if its whole line fits above the bottom. Its x and y still advance, so
  // the returned bottom counts clipped lines too.
  if (state.draw && state.y + state.lineHeight < state.rect.bottom) canvas.DrawWord(state.x, state.y, state.word);
  state.x += w;
  // An italic word is followed by one extra width of its last character, leaving room for the
  // slant.
  if (canvas.Font.italic && !state.word.empty()) state.x += canvas.TextWidth(LastCharacter(state.word));
  state.word.clear();
}

int DrawMarkupText(MarkupRect rect, MarkupCanvas& canvas, std::string_view text, int tabWidth, bool draw) {
  // The line height is that of Ag in the starting font, and it stays fixed even when tags change
  // the font.
  MarkupState state{rect, canvas, draw, rect.left, rect.top, canvas.TextHeight("Ag"), {}};
  std::optional<TColor> savedColor;

  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // A NUL ends the text just as its end does.
    if (c == '\0') break;
    switch (c) {
      case '\r':
        FlushMarkupWord(state);
        ++i;
        break;
      case '\n':
        FlushMarkupWord(state);
        state.x = rect.left;
        state.y += state.lineHeight;
        ++i;
        break;
      // These characters end a word and stay attached to it, so a line can break after them. For
      // example, Hi, you is flushed as Hi, then a space, then you.
      case ' ':
      case '!':
      case ',':
      case '.':
      case ':':
      case ';':
        state.word += c;
        FlushMarkupWord(state);
        ++i;
        break;
      case '<': {
        FlushMarkupWord(state);
        std::string tag;
        ++i;
        while (i < text.size() && text[i] != '>' && text[i] != '\0') tag += text[i++];
        // Tags are lowercased first, so B and b act alike.
        ApplyTag(state, text::AsciiLower(tag), tabWidth, savedColor);
        if (i < text.size() && text[i] == '>')
          ++i;
        else
          i = text.size();  // an unclosed tag ends the text
        break;
      }
      default:
        state.word += c;
        ++i;
        break;
    }
  }
  FlushMarkupWord(state);  // the terminating NUL flushes
  if (state.x > 0) state.y += state.lineHeight;
  return state.y;
}

}  // namespace kv::installer
