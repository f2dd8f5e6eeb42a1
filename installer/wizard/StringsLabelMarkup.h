// The markup text of the engine's wizard labels (welcome text, install-kind
// and component descriptions): inline tags for style, colour, line breaks, tab
// steps, bullets and check boxes, words wrapped at the right edge. The walk
// draws through a canvas interface, so its word positions and the resulting
// height can be checked with fixed metrics and without a window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv::installer {

// 0x00BBGGRR, or 0x80000000 plus a system colour index.
using TColor = std::uint32_t;
constexpr TColor clBtnFace = 0x8000000F;

// The canvas font that the tags change.
struct MarkupFont {
  std::string name;
  int height = -11;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  TColor color = 0;
  bool operator==(const MarkupFont&) const = default;
};

// Font names of the bullet and the check boxes; their words carry the
// symbol fonts' 8-bit codes as the code points U+0000..U+00FF.
inline constexpr std::string_view kBulletFontName = "Symbol";
inline constexpr std::string_view kCheckBoxFontName = "WingDings";

// Measures and draws UTF-8 text with its current Font.
class MarkupCanvas {
 public:
  virtual ~MarkupCanvas() = default;
  MarkupFont Font;
  virtual int TextWidth(std::string_view text) = 0;
  virtual int TextHeight(std::string_view text) = 0;
  // Draws with the background filled by the canvas's brush.
  virtual void DrawWord(int x, int y, std::string_view text) = 0;
};

struct MarkupRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// Draws (or with draw off only measures) the marked-up text in the rectangle
// and returns the y coordinate below it.
int DrawMarkupText(MarkupRect rect, MarkupCanvas& canvas, std::string_view text, int tabWidth, bool draw);

// The colour of a colour tag's text after its "c": "#" and up to six hex
// digits (BBGGRR), or one of the 16 HTML colour names; anything else black.
TColor MarkupColor(std::string_view text);

// The walk's state, shared by DrawMarkupText and its word-output step.
struct MarkupState {
  MarkupRect rect;
  MarkupCanvas& canvas;
  bool draw;
  int x;
  int y;
  int lineHeight;
  std::string word;
};

// Puts the pending word at the current position, moving to the next line
// first when it would end past the right edge, and empties it.
void FlushMarkupWord(MarkupState& state);

}  // namespace kv::installer
