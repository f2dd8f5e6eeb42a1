// Colours and font descriptions of the forms layer. Colours are 32-bit values
// laid out as 0x00BBGGRR, or 0x80000000 plus a system colour index, so the
// engine's colour values pass through unchanged.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "Gdi.h"

namespace kv::forms {

using Color = std::uint32_t;

constexpr Color clBlack = 0x000000;
constexpr Color clWhite = 0xFFFFFF;
constexpr Color clGray = 0x808080;
constexpr Color clSystemFlag = 0x80000000;
constexpr Color clBtnFace = clSystemFlag | COLOR_BTNFACE;
constexpr Color clWindow = clSystemFlag | COLOR_WINDOW;
constexpr Color clWindowText = clSystemFlag | COLOR_WINDOWTEXT;
constexpr Color clBtnText = clSystemFlag | COLOR_BTNTEXT;
constexpr Color clGrayText = clSystemFlag | COLOR_GRAYTEXT;

// The RGB value a colour stands for on this machine.
COLORREF ToColorRef(Color color);

// What a font looks like; Control turns it into an HFONT.
struct FontSpec {
  std::string Name = "MS Sans Serif";
  int Height = -11;  // LOGFONT height: negative = character height in pixels
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  Color TextColor = clWindowText;

  bool operator==(const FontSpec&) const = default;

  // The system's message font (non-client metrics); forms start with it.
  static FontSpec MessageFont();
  static FontSpec FromLogFont(const LOGFONTW& lf);
  LOGFONTW ToLogFont() const;
  UniqueFont Create() const;
};

}  // namespace kv::forms
