#include "TextFit.h"

namespace kv::text {
namespace {

constexpr wchar_t kEllipsis[] = L"\u2026";

// Words of one paragraph wrapped into lines; a word wider than a line is
// broken where it no longer fits (one character at least per line).
void WrapParagraph(std::wstring_view paragraph, int width, const MeasureLine& measure,
                   std::vector<std::wstring>& lines) {
  std::wstring line;
  std::size_t at = 0;
  while (at < paragraph.size()) {
    const std::size_t end = paragraph.find(L' ', at);
    std::wstring_view word = paragraph.substr(at, end == std::wstring_view::npos ? std::wstring_view::npos : end - at);
    at = end == std::wstring_view::npos ? paragraph.size() : end + 1;
    if (word.empty()) continue;
    const std::wstring joined = line.empty() ? std::wstring(word) : line + L" " + std::wstring(word);
    if (measure(joined) <= width) {
      line = joined;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    line.clear();
    // The word alone: broken while it is wider than a line.
    while (!word.empty() && measure(word) > width) {
      std::size_t fits = 1;
      while (fits < word.size() && measure(word.substr(0, fits + 1)) <= width) ++fits;
      lines.emplace_back(word.substr(0, fits));
      word.remove_prefix(fits);
    }
    line = std::wstring(word);
  }
  lines.push_back(line);
}

}  // namespace

std::vector<std::wstring> FitLines(std::wstring_view text, int width, int maxLines, const MeasureLine& measure) {
  std::vector<std::wstring> lines;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find(L'\n', at);
    if (end == std::wstring_view::npos) end = text.size();
    std::wstring_view paragraph = text.substr(at, end - at);
    if (!paragraph.empty() && paragraph.back() == L'\r') paragraph.remove_suffix(1);
    WrapParagraph(paragraph, width, measure, lines);
    at = end + 1;
  }
  if (maxLines <= 0 || static_cast<int>(lines.size()) <= maxLines) return lines;
  // The last line there is room for takes as much of what follows as fits
  // and says that more follows.
  std::wstring last = lines[static_cast<std::size_t>(maxLines) - 1] + L" " + lines[static_cast<std::size_t>(maxLines)];
  lines.resize(static_cast<std::size_t>(maxLines));
  while (!last.empty() && measure(last + kEllipsis) > width) last.pop_back();
  while (!last.empty() && last.back() == L' ') last.pop_back();
  last += kEllipsis;
  lines.back() = last;
  return lines;
}

}  // namespace kv::text
