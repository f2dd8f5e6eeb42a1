/*
 * Reads what the backdrop shows from its settings file and works out the lines of its gradient.
 * The file's path is chosen once from the command line and kept in a file-scope string, which
 * BackdropScriptPath returns, so InitBackdropScriptPath must run before it is read.
 * ReadBackdropSettings takes the colours and both texts from [Configuration]; ReadText lays each
 * text's font specification over the given label font. GradientLines splits the size into one band
 * per pair of neighbouring colours and interpolates each channel within a band.
 */
#include "backgroundSettings.h"

#include <cmath>

#include "ExtIniFiles.h"

namespace kv::installer {
namespace {

std::string g_backdropScriptPath;

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

BackdropText ReadText(const TExtIniFile& script, const char* textKey, const char* alignmentKey,
                      const char* fontKey, const ScriptFont& labelFont) {
  BackdropText text;
  text.Text = script.ReadString("Configuration", textKey, "");
  text.Alignment = BannerAlignment(script.ReadInteger("Configuration", alignmentKey, 0));
  text.Font = labelFont;
  ParseFontSpec(script.ReadString("Configuration", fontKey, ""), text.Font);
  return text;
}

std::uint8_t Channel(std::uint32_t rgb, int shift) { return static_cast<std::uint8_t>((rgb >> shift) & 0xFF); }

}  // namespace

std::string MakeBackdropScriptPath(const std::vector<std::string>& params, const std::string& tempDir,
                                   const std::string& programDir) {
  // Index 0 is skipped, as it holds the program itself; only a whole argument matches, so
  // "/developer" does not count.
  for (size_t i = 1; i < params.size(); ++i)
    if (SameIgnoringAsciiCase(params[i], "/devel")) return IncludeTrailingChar(programDir, '\\') + "setup.inf";
  return IncludeTrailingChar(tempDir, '\\') + "setup.inf";
}

void InitBackdropScriptPath(const std::vector<std::string>& params) {
  g_backdropScriptPath = MakeBackdropScriptPath(params, TempDir(), ProgramDir());
}

const std::string& BackdropScriptPath() { return g_backdropScriptPath; }

BannerAlign BannerAlignment(int number) {
  switch (number) {
    case 1:
      return BannerAlign::Center;
    case 2:
      return BannerAlign::Right;
    default:
      return BannerAlign::Left;
  }
}

BackdropSettings ReadBackdropSettings(const std::string& path, const ScriptFont& labelFont) {
  // Only read: a missing file stays missing.
  TExtIniFile script(path);
  BackdropSettings settings;
  settings.GradientStart = static_cast<std::uint32_t>(script.ReadInteger("Configuration", "Grad Start", 0));
  settings.GradientEnd = static_cast<std::uint32_t>(script.ReadInteger("Configuration", "Grad End", 0));
  settings.OneColor = static_cast<std::uint32_t>(script.ReadInteger("Configuration", "One Color", 0));
  // Any value other than 1, a missing key included, gives the single colour.
  settings.GradientBackground = script.ReadInteger("Configuration", "Background", 0) == 1;
  settings.Banner = ReadText(script, "TopBanner", "Banner Alignment", "BannerFont", labelFont);
  settings.Copyright = ReadText(script, "CopyrightText", "Copyright Alignment", "CopyrightFont", labelFont);
  return settings;
}

std::vector<GradientLine> GradientLines(int size, const std::vector<std::uint32_t>& rgbColors) {
  if (rgbColors.size() < 2) throw MathError("Please specify at least two colors.");
  const int segments = static_cast<int>(rgbColors.size()) - 1;
  // Halves round to the even neighbour (the default rounding mode).
  const int band = static_cast<int>(std::nearbyint(static_cast<double>(size) / segments));
  std::vector<GradientLine> lines;
  for (int j = 0; j < segments; ++j) {
    // The last segment takes the remainder so that the lines end at size - 1. With size 100 and
    // band 50, segment 1 gets length 49, which covers positions 50 to 99. Segment 0 covers 0 to
    // 50, so position 50 is drawn twice.
    const int length = j == segments - 1 ? size - j * band - 1 : band;
    const std::uint32_t from = rgbColors[static_cast<size_t>(j)];
    const std::uint32_t to = rgbColors[static_cast<size_t>(j) + 1];
    for (int i = 0; i <= length; ++i) {
      // A zero length arises, for example, with size 1 and two colours. It draws one line of the
      // start colour and avoids dividing by zero.
      const double t = length == 0 ? 0.0 : static_cast<double>(i) / length;
      std::uint32_t rgb = 0;
      for (int shift : {0, 8, 16}) {
        const int start = Channel(from, shift);
        const int end = Channel(to, shift);
        // Truncation keeps each value between start and end, so it fits in 8 bits. For example,
        // going from 0 to 255 at t = 0.5 gives 127.
        const int value = static_cast<int>(std::trunc(start + (end - start) * t));
        rgb |= static_cast<std::uint32_t>(value) << shift;
      }
      lines.push_back({j * band + i, rgb});
    }
  }
  return lines;
}

}  // namespace kv::installer
