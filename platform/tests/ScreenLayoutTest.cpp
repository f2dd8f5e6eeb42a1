// Dialog units and a window's place in its work area, as tables.
#include <gtest/gtest.h>

#include "ScreenLayout.h"

namespace kv::layout {
namespace {

TEST(DesignScale, ADesignGrowsWithItsFontAndNeverShrinks) {
  // The design font's average character is 6 × 13 pixels at 96 DPI; at 120
  // and 144 DPI the same font measures about 7 × 16 and 9 × 19.
  struct Case {
    const char* what;
    Extent shown;
    int x231, y316, x8, y15;
  };
  const Case cases[] = {
      {"as designed", {6, 13}, 231, 316, 8, 15},
      {"120 DPI", {7, 16}, 270, 389, 9, 18},
      {"144 DPI", {9, 19}, 347, 462, 12, 22},
      {"a narrower font keeps the design", {5, 13}, 231, 316, 8, 15},
      {"wider only", {8, 12}, 308, 316, 11, 15},
  };
  for (const Case& c : cases) {
    const DesignScale s({6, 13}, c.shown);
    EXPECT_EQ(s.X(231), c.x231) << c.what;
    EXPECT_EQ(s.Y(316), c.y316) << c.what;
    EXPECT_EQ(s.X(8), c.x8) << c.what;
    EXPECT_EQ(s.Y(15), c.y15) << c.what;
    EXPECT_EQ(s.Of(8, 15, 231, 316), (Rect{c.x8, c.y15, c.x231, c.y316})) << c.what;
  }
  // Without a measure the design stands as drawn.
  EXPECT_EQ(DesignScale({0, 0}, {9, 19}).X(231), 231);
  EXPECT_EQ(DesignScale().Y(316), 316);
}

TEST(DesignScale, DialogUnitsRoundHalvesAwayFromZero) {
  EXPECT_EQ(MulDivRounded(10, 7, 4), 18);  // 17.5
  EXPECT_EQ(MulDivRounded(10, 5, 4), 13);  // 12.5
  EXPECT_EQ(MulDivRounded(-10, 5, 4), -13);
  EXPECT_EQ(MulDivRounded(8, 13, 8), 13);
  EXPECT_EQ(MulDivRounded(0, 13, 8), 0);
}

TEST(CentredInArea, AWindowStandsInTheMiddleOfItsWorkAreaAndNeverOffIt) {
  struct Case {
    const char* what;
    Rect area;
    Extent outer;
    int left, top;
  };
  const Case cases[] = {
      {"fits", {0, 0, 1280, 984}, {700, 500}, 290, 242},
      // Wider and taller than a small screen: its caption stays on it.
      {"wider than a small screen", {0, 0, 640, 450}, {708, 480}, 0, 0},
      {"taskbar on the left", {60, 0, 1220, 1024}, {300, 200}, 60 + 610 - 150, 412},
      {"monitor left of the primary", {-1024, 0, 1024, 768}, {300, 200}, -1024 + 362, 284},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CentredInArea(c.outer, c.area), (Rect{c.left, c.top, c.outer.width, c.outer.height})) << c.what;
  }
  // A window whose close box and main button stand at its right keeps that
  // side in sight instead; one that fits stands as before.
  EXPECT_EQ(CentredInArea({709, 472}, {0, 0, 640, 480}, KeepInSight::TopRight), (Rect{-69, 4, 709, 472}));
  EXPECT_EQ(CentredInArea({700, 500}, {0, 0, 1280, 984}, KeepInSight::TopRight), (Rect{290, 242, 700, 500}));
}

}  // namespace
}  // namespace kv::layout
