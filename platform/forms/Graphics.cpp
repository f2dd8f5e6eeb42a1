/*
 * Converts the forms layer's colour values to GDI colours and turns FontSpec into the Win32
 * LOGFONTW and back. FromLogFont and ToLogFont map the fields one to one. MessageFont reads the
 * system message font through FromLogFont, and Create builds an owned HFONT from what ToLogFont
 * returns.
 */
#include "Graphics.h"

#include <stdexcept>

#include "Win32Text.h"

namespace kv::forms {

COLORREF ToColorRef(Color color) {
  // A system colour keeps its index in the low byte, so clBtnFace masks down to COLOR_BTNFACE for
  // GetSysColor. A plain colour drops its top byte.
  if (color & clSystemFlag) return GetSysColor(static_cast<int>(color & 0xFF));
  return color & 0xFFFFFF;
}

FontSpec FontSpec::FromLogFont(const LOGFONTW& lf) {
  FontSpec spec;
  spec.Name = win::Narrow(lf.lfFaceName);
  spec.Height = lf.lfHeight;
  // Any weight from FW_BOLD up counts as bold. ToLogFont writes back only FW_BOLD or FW_NORMAL, so
  // other weights do not come back unchanged.
  spec.Bold = lf.lfWeight >= FW_BOLD;
  spec.Italic = lf.lfItalic != 0;
  spec.Underline = lf.lfUnderline != 0;
  spec.StrikeOut = lf.lfStrikeOut != 0;
  return spec;
}

FontSpec FontSpec::MessageFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
    return FromLogFont(metrics.lfMessageFont);
  return FontSpec{};
}

LOGFONTW FontSpec::ToLogFont() const {
  LOGFONTW lf{};
  lf.lfHeight = Height;
  lf.lfWeight = Bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = Italic;
  lf.lfUnderline = Underline;
  lf.lfStrikeOut = StrikeOut;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  const std::wstring face = win::Widen(Name);
  // Copies at most LF_FACESIZE - 1 characters, and the zeroed struct keeps the last one a
  // terminator, so a longer name is cut.
  wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  return lf;
}

UniqueFont FontSpec::Create() const {
  const LOGFONTW lf = ToLogFont();
  UniqueFont font(CreateFontIndirectW(&lf));
  // A failed creation throws with the font's name instead of handing back an empty handle.
  if (!font) throw std::runtime_error("A bet\xC5\xB1t\xC3\xADpus nem hozhat\xC3\xB3 l\xC3\xA9tre: " + Name);
  return font;
}

}  // namespace kv::forms
