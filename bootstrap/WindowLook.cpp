/*
 * Builds the window's shared look: a Segoe UI font spec, bitmaps loaded from the running module's
 * resources, and transparent labels added to a parent.
 */
#include "WindowLook.h"

#include <windows.h>

namespace kv::bootstrap::look {

forms::FontSpec SegoeUi(int points, bool bold, forms::Color color) {
  forms::FontSpec f;
  f.Name = "Segoe UI";
  // A negative height asks for the character height in pixels; MulDiv scales points to 96 dpi with
  // rounding, so 10 points gives 960/72 ≈ 13.3, stored as -13.
  f.Height = -MulDiv(points, 96, 72);
  f.Bold = bold;
  f.TextColor = color;
  return f;
}

forms::UniqueBitmap ResourceBitmap(const wchar_t* name) {
  return forms::UniqueBitmap(static_cast<HBITMAP>(
      LoadImageW(GetModuleHandleW(nullptr), name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
}

forms::Label& AddLabel(forms::Control& parent, const char* name, std::string_view text, const forms::FontSpec& font) {
  auto& l = parent.Add<forms::Label>(name, text);
  l.SetFont(font);
  l.SetTransparent(true);
  return l;
}

}  // namespace kv::bootstrap::look
