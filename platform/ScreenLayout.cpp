/*
 * Rounded multiply-divide for DesignScale's growth of design pixels, and the clamping that centres
 * a window in a work area.
 */
#include "ScreenLayout.h"

#include <algorithm>

namespace kv::layout {

int MulDivRounded(int number, int numerator, int denominator) {
  const long long product = static_cast<long long>(number) * numerator;
  // Half the divisor, signed like the product, makes the truncating division round halves away
  // from zero: 5 × 3 ÷ 2 gives 32 ÷ 4 = 8.
  const long long twice = 2 * product + (product >= 0 ? denominator : -denominator);
  return static_cast<int>(twice / (2LL * denominator));
}

Rect CentredInArea(Extent outer, const Rect& area, KeepInSight keep) {
  Rect placed{area.left + area.width / 2 - outer.width / 2, area.top + area.height / 2 - outer.height / 2,
              outer.width, outer.height};
  const int rightmost = area.left + area.width - outer.width;
  // A window wider than the area has rightmost below area.left, so the clamp yields area.left;
  // TopRight instead lines up the right edges.
  placed.left = keep == KeepInSight::TopRight && outer.width > area.width
                    ? rightmost
                    : std::max(area.left, std::min(placed.left, rightmost));
  placed.top = std::max(area.top, std::min(placed.top, area.top + area.height - outer.height));
  return placed;
}

DesignScale::DesignScale(Extent designAverage, Extent shownAverage) {
  // Non-positive design averages keep the 1:1 defaults, so X and Y return lengths unchanged.
  if (designAverage.width <= 0 || designAverage.height <= 0) return;
  design_ = designAverage;
  shown_ = {std::max(shownAverage.width, designAverage.width), std::max(shownAverage.height, designAverage.height)};
}

int DesignScale::X(int designPixels) const { return MulDivRounded(designPixels, shown_.width, design_.width); }

int DesignScale::Y(int designPixels) const { return MulDivRounded(designPixels, shown_.height, design_.height); }

}  // namespace kv::layout
