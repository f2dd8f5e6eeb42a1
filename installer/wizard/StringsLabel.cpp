/*
 * Paints the wizard's markup label. TStringsLabel joins its lines into one text and hands it, with
 * a GDI canvas, to DrawMarkupText, which measures and draws word by word. The canvas turns the
 * markup font into a GDI font only when that font changes. Where the bullet or check-box symbol
 * font is not installed, the canvas draws those glyphs itself as dots and boxes. Paint then sets
 * the label's height to the text's bottom while AutoHeight is on.
 */
#include "StringsLabel.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "Win32Text.h"

namespace kv::installer {

namespace {

// Compares font names byte by byte, ignoring case.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

MarkupFont ToMarkupFont(const forms::FontSpec& spec) {
  return MarkupFont{spec.Name, spec.Height, spec.Bold, spec.Italic, spec.Underline, spec.StrikeOut, spec.TextColor};
}

forms::FontSpec ToFontSpec(const MarkupFont& font) {
  return forms::FontSpec{font.name, font.height, font.bold, font.italic, font.underline, font.strikeOut, font.color};
}

int CALLBACK NoteFontFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  // Returning 0 stops the enumeration at the first face found.
  return 0;
}

// Results are cached by name for the whole process, so each face is enumerated only once. The
// cache key keeps case, so differently cased names are enumerated separately.
bool FontInstalled(HDC dc, std::string_view name) {
  static std::map<std::string, bool> known;
  const auto found = known.find(std::string(name));
  if (found != known.end()) return found->second;
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  const std::wstring face = win::Widen(name);
  // The copy leaves room for the terminating zero already present in the zeroed struct.
  wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  bool any = false;
  EnumFontFamiliesExW(dc, &lf, &NoteFontFound, reinterpret_cast<LPARAM>(&any), 0);
  known[std::string(name)] = any;
  return any;
}

// The canvas of one Paint: a device context, the font the tags change, and
// the brush colour behind the words. Where the machine lacks the bullet or
// check-box font, their glyphs are drawn as the same shapes.
class GdiMarkupCanvas : public MarkupCanvas {
 public:
  GdiMarkupCanvas(HDC dc, COLORREF brush) : dc_(dc), brush_(brush) {}
  // The original font must be restored here because current_ is destroyed only after this body has
  // run.
  ~GdiMarkupCanvas() override {
    // Our font must be out of the context before it is deleted.
    if (original_) SelectObject(dc_, original_);
  }
  GdiMarkupCanvas(const GdiMarkupCanvas&) = delete;
  GdiMarkupCanvas& operator=(const GdiMarkupCanvas&) = delete;

  int TextWidth(std::string_view text) override {
    // When a symbol font is missing, the word is measured with the drawn shapes' widths, so
    // wrapping matches what DrawShapes paints.
    if (Shapes()) return ShapeRunWidth(text);
    const std::wstring wide = Wide(text);
    SIZE size{};
    Select();
    GetTextExtentPoint32W(dc_, wide.c_str(), static_cast<int>(wide.size()), &size);
    return size.cx;
  }

  // Height is always measured with the real GDI font, even when shapes are drawn.
  int TextHeight(std::string_view text) override {
    const std::wstring wide = Wide(text);
    SIZE size{};
    Select();
    GetTextExtentPoint32W(dc_, wide.c_str(), static_cast<int>(wide.size()), &size);
    return size.cy;
  }

  void DrawWord(int x, int y, std::string_view text) override {
    Select();
    // An opaque background in the brush colour covers whatever lay behind each word.
    SetBkMode(dc_, OPAQUE);
    SetBkColor(dc_, brush_);
    SetTextColor(dc_, forms::ToColorRef(Font.color));
    if (Shapes()) {
      DrawShapes(x, y, text);
      return;
    }
    const std::wstring wide = Wide(text);
    TextOutW(dc_, x, y, wide.c_str(), static_cast<int>(wide.size()));
  }

 private:
  bool SymbolFont() const { return SameName(Font.name, kBulletFontName) || SameName(Font.name, kCheckBoxFontName); }
  // Shapes are used only for the two symbol fonts, and only when enumeration finds no face of that
  // name.
  bool Shapes() { return SymbolFont() && !FontInstalled(dc_, Font.name); }

  // Symbol fonts take their 8-bit codes in the private-use block.
  std::wstring Wide(std::string_view text) const {
    std::wstring wide = win::Widen(text);
    if (SymbolFont())
      for (wchar_t& c : wide)
        if (c >= 0x20 && c <= 0xFF) c = static_cast<wchar_t>(0xF000 | c);
    return wide;
  }

  void Select() {
    // A new GDI font is created only when the markup font differs from the one last selected, so a
    // run of words in one style reuses it.
    if (!current_ || selected_ != Font) {
      LOGFONTW lf = ToFontSpec(Font).ToLogFont();
      if (SymbolFont()) lf.lfCharSet = SYMBOL_CHARSET;
      forms::UniqueFont font(CreateFontIndirectW(&lf));
      HGDIOBJ previous = SelectObject(dc_, font.Get());
      // Only the first selection's previous object is the context's own font; every later one is a
      // font made here.
      if (!original_) original_ = previous;
      // Moving the new font into current_ deletes the old one, which SelectObject has just taken
      // out of the context.
      current_ = std::move(font);  // the previous font is no longer selected
      selected_ = Font;
    }
  }

  // The size the glyphs are drawn at: the font's em height.
  int Em() {
    Select();
    TEXTMETRICW tm{};
    GetTextMetricsW(dc_, &tm);
    // Example: a height of 19 with 3 of internal leading gives an em of 16.
    return tm.tmHeight - tm.tmInternalLeading;
  }

  int ShapeWidth(wchar_t c) {
    const int em = Em();
    // With an em of 16, a bullet is 7 pixels wide, a box 12, and anything else 4.
    if (c == 0xB7) return em * 46 / 100;          // bullet
    if (c == 0xFE || c == L'o') return em * 80 / 100;  // boxes
    return em / 4;                                 // blank and anything else
  }

  int ShapeRunWidth(std::string_view text) {
    int width = 0;
    for (wchar_t c : win::Widen(text)) width += ShapeWidth(c);
    return width;
  }

  void DrawShapes(int x, int y, std::string_view text) {
    TEXTMETRICW tm{};
    // DrawWord has already selected the font, so these metrics belong to the current font.
    GetTextMetricsW(dc_, &tm);
    const int em = tm.tmHeight - tm.tmInternalLeading;
    const int baseline = y + tm.tmAscent;
    const COLORREF ink = forms::ToColorRef(Font.color);
    forms::UniqueBrush background(CreateSolidBrush(brush_));
    forms::UniqueBrush inkBrush(CreateSolidBrush(ink));
    // The pen grows with the font, with one pixel at least: an em of 16 gives 1, an em of 30 gives
    // 3.
    forms::UniquePen pen(CreatePen(PS_SOLID, std::max(1, em / 10), ink));
    forms::SelectObjectScope selectPen(dc_, pen.Get());
    for (wchar_t c : win::Widen(text)) {
      const int w = ShapeWidth(c);
      RECT cell{x, y, x + w, y + tm.tmHeight};
      // Each glyph's cell is cleared first, because the shapes do not cover their whole cell.
      FillRect(dc_, &cell, background.Get());
      if (c == 0xB7) {
        // The dot's diameter is 30% of the em, at least 3 pixels. It is centred in its cell and
        // sits 45% of the em above the baseline.
        const int d = std::max(3, em * 30 / 100);
        const int cx = x + w / 2, cy = baseline - em * 45 / 100;
        forms::SelectObjectScope selectBrush(dc_, inkBrush.Get());
        Ellipse(dc_, cx - d / 2, cy - d / 2, cx - d / 2 + d, cy - d / 2 + d);
      } else if (c == 0xFE || c == L'o') {
        // The box is 70% of the em, sits on the baseline and is filled with the background. The
        // checked box then gets a three-point tick.
        const int side = em * 70 / 100;
        const int left = x + (w - side) / 2, top = baseline - side;
        forms::SelectObjectScope selectBrush(dc_, background.Get());
        Rectangle(dc_, left, top, left + side, top + side);
        if (c == 0xFE) {
          const POINT tick[3] = {{left + side / 5, top + side / 2},
                                 {left + side * 2 / 5, top + side * 3 / 4},
                                 {left + side * 4 / 5, top + side / 5}};
          Polyline(dc_, tick, 3);
        }
      }
      x += w;
    }
  }

  HDC dc_;
  COLORREF brush_;
  HGDIOBJ original_ = nullptr;
  forms::UniqueFont current_;
  MarkupFont selected_;
};

}  // namespace

// Starts with demonstration lines and a 200 by 200 size for callers to replace.
TStringsLabel::TStringsLabel(forms::Control& parent, std::string name) : forms::CustomControl(parent, std::move(name)) {
  lines_ = {"TStringsLabel", "Markup text label of the Kelvora installer", "",
            "Usage: Add lines to <b>Lines</b> property, set <u>WordWrap</u>, and use it!"};
  SetBounds(Left(), Top(), 200, 200);
}

void TStringsLabel::SetBackgroundColor(TColor color) {
  // Setting the same colour again does not repaint.
  if (color == backgroundColor_) return;
  backgroundColor_ = color;
  Repaint();
}

void TStringsLabel::SetWordWrap(bool on) {
  if (on == wordWrap_) return;
  wordWrap_ = on;
  Repaint();
}

void TStringsLabel::SetLines(const std::vector<std::string>& lines) {
  lines_ = lines;
  Repaint();
}

// A CR LF pair counts as one break, and a lone CR or LF as one each. A final break adds no empty
// line: a\r\nb\n gives a and b, while a\r\r gives a and one empty line.
void TStringsLabel::SetLinesText(std::string_view text) {
  lines_.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    lines_.emplace_back(text.substr(start, end - start));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
}

std::string TStringsLabel::LinesText() const {
  std::string text;
  for (const auto& line : lines_) text += line + "\r\n";
  return text;
}

void TStringsLabel::Paint(HDC dc, const RECT& client) {
  // The context state is saved so the canvas's fonts and colours do not outlive this Paint.
  forms::SavedDcState state(dc);
  const COLORREF brush = forms::ToColorRef(backgroundColor_);
  GdiMarkupCanvas canvas(dc, brush);
  canvas.Font = ToMarkupFont(Font());

  forms::UniqueBrush fill(CreateSolidBrush(brush));
  // A 2-pixel margin on each side is left unpainted.
  RECT area{2, 2, client.right - 2, client.bottom - 2};
  FillRect(dc, &area, fill.Get());

  // The 2 here is the tab step in pixels.
  const int bottom = DrawMarkupText({area.left, area.top, area.right, area.bottom}, canvas, LinesText(), 2, true);
  // The height changes only when it differs, and never for a client-aligned label, whose height
  // its parent sets.
  if (autoHeight_ && GetAlign() != forms::Align::Client && Height() != bottom) SetHeight(bottom);
}

}  // namespace kv::installer
