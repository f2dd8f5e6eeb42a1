// What the full-screen backdrop behind the wizard shows, decided without a
// window: the file its settings come from, its colours and texts, the banner
// alignment and the lines of its colour gradient.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "w32Utils.h"

namespace kv::installer {

// The backdrop's own settings file: "setup.inf" in the temporary folder, or
// beside the program when the command line holds "/devel" (whole, any case).
std::string MakeBackdropScriptPath(const std::vector<std::string>& params, const std::string& tempDir,
                                   const std::string& programDir);
// Unit initialisation: sets BackdropScriptPath from the process's command
// line and the folder variables (which must be set first).
void InitBackdropScriptPath(const std::vector<std::string>& params);
const std::string& BackdropScriptPath();

enum class BannerAlign { Left, Center, Right };
// 1 centred, 2 right-aligned, anything else left-aligned.
BannerAlign BannerAlignment(int number);

// Colours are the forms layer's 32-bit values: 0x00BBGGRR, or with the high
// bit set a system colour (the script's negative numbers are such values).
struct BackdropText {
  std::string Text;
  BannerAlign Alignment = BannerAlign::Left;
  ScriptFont Font;
};

struct BackdropSettings {
  bool GradientBackground = false;
  std::uint32_t GradientStart = 0;
  std::uint32_t GradientEnd = 0;
  std::uint32_t OneColor = 0;
  BackdropText Banner;     // TopLabel
  BackdropText Copyright;  // BottomLabel
};

// [Configuration] of the backdrop's file; a missing file gives the defaults
// (black, no gradient, no texts). `labelFont` is the labels' font before the
// script's specification is applied to it.
BackdropSettings ReadBackdropSettings(const std::string& path, const ScriptFont& labelFont = {});

// The runtime's mathematical-error class.
class MathError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One line of a gradient: its offset from the rectangle's edge and its RGB
// value (0x00BBGGRR).
struct GradientLine {
  int Position;
  std::uint32_t Rgb;
  bool operator==(const GradientLine&) const = default;
};

// The lines a gradient through `rgbColors` draws over `size` pixels, in
// drawing order; the first line of each later segment repaints the last of
// the one before. Throws MathError "Please specify at least two colors."
// with fewer than two colours.
std::vector<GradientLine> GradientLines(int size, const std::vector<std::uint32_t>& rgbColors);

}  // namespace kv::installer
