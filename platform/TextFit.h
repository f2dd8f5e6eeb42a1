// Text laid out into the lines of a given width, as a label or a message box
// draws it: words wrapped at blanks, a word longer than a line broken inside
// it, and text beyond the lines there is room for cut, the last line ending
// with an ellipsis. Widths come from the caller's measure (the window's font).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::text {

// The width of a piece of one line, in the caller's units.
using MeasureLine = std::function<int(std::wstring_view)>;

// The lines of `text` (CR LF or LF end a paragraph) within `width`; at most
// `maxLines` when it is above 0.
std::vector<std::wstring> FitLines(std::wstring_view text, int width, int maxLines, const MeasureLine& measure);

}  // namespace kv::text
