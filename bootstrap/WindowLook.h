// The look of the bootstrapper's window, shared by its panels: the window's
// size, the colours, the font, the row of picture buttons, the pictures from
// the program's resources and the transparent label on the background.
#pragma once

#include <string_view>

#include "Gdi.h"
#include "Graphics.h"
#include "StdControls.h"

namespace kv::bootstrap::look {

inline constexpr int kClientWidth = 709;
inline constexpr int kClientHeight = 472;
inline constexpr int kTitleHeight = 31;

// The picture buttons' row: one button at the right end, one left of it.
inline constexpr int kButtonTop = 405;
inline constexpr int kButtonWidth = 110;
inline constexpr int kButtonHeight = 34;
inline constexpr int kRightButtonLeft = 573;
inline constexpr int kLeftButtonLeft = 455;

inline constexpr forms::Color kBackground = RGB(24, 58, 98);
inline constexpr forms::Color kTitleFill = RGB(12, 36, 66);
inline constexpr forms::Color kSuccessFill = RGB(52, 152, 70);
inline constexpr forms::Color kFailureFill = RGB(190, 40, 40);
inline constexpr forms::Color kPieceFrame = RGB(150, 160, 175);

// Segoe UI at `points` on a 96 dpi screen.
forms::FontSpec SegoeUi(int points, bool bold = false, forms::Color color = forms::clWhite);

// A bitmap of the program's resources, owned.
forms::UniqueBitmap ResourceBitmap(const wchar_t* name);

// A label over the background picture: transparent, in `font`.
forms::Label& AddLabel(forms::Control& parent, const char* name, std::string_view text, const forms::FontSpec& font);

}  // namespace kv::bootstrap::look
