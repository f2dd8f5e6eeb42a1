// Arithmetic of a window's place and size, without a window: dialog units
// (a design drawn in pixels for one font, grown with the font the window
// really shows) and a window centred on the work area of its monitor and
// held inside it.
#pragma once

namespace kv::layout {

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

struct Extent {
  int width = 0;
  int height = 0;
};

// number × numerator ÷ denominator, rounded to the nearest integer (halves
// away from zero), as dialog units are converted.
int MulDivRounded(int number, int numerator, int denominator);

// Where a window of this outer size stands: centred on the work area (halves
// rounded towards zero) and held inside it; one larger than the work area
// keeps its top left corner in it, so the caption stays in sight, or its top
// right corner, for a window whose close box and main button stand there.
enum class KeepInSight { TopLeft, TopRight };
Rect CentredInArea(Extent outer, const Rect& area, KeepInSight keep = KeepInSight::TopLeft);

// A window's design in pixels for the font it was drawn with, laid out for
// the font it shows: each length grows by the ratio of the two fonts'
// average character (the width of "A".."Z" "a".."z" over 52, and the
// height), as dialog units do. A font no larger than the design's keeps the
// design as drawn.
class DesignScale {
 public:
  DesignScale() = default;
  DesignScale(Extent designAverage, Extent shownAverage);
  int X(int designPixels) const;
  int Y(int designPixels) const;
  Rect Of(int left, int top, int width, int height) const { return {X(left), Y(top), X(width), Y(height)}; }

 private:
  Extent design_{1, 1};
  Extent shown_{1, 1};
};

}  // namespace kv::layout
