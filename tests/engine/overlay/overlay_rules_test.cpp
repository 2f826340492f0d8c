#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "overlay_rules.h"

namespace {

using namespace odrix::overlay;

TEST(OverlayRules, DistanceText) {
  struct Case {
    double cm;
    const char16_t* text;
  } cases[] = {
      {0, u"0.00 米"},        {99999, u"999.99 米"}, {100000, u"1.00 公里"},
      {123456, u"1.23 公里"}, {150, u"1.50 米"},     {99999.9, u"1000.00 米"},
      {-250, u"-2.50 米"},    {1e7, u"100.00 公里"}, {4.2e8, u"4200.00 公里"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatDistance(c.cm), c.text) << c.cm;
  // Far beyond any real distance the text is cut to the buffer, never overrun.
  EXPECT_LE(formatDistance(1e300).size(), 63u + 3u);
}

TEST(OverlayRules, RatioAndBar) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value, goal;
    double ratio;
    int fill;
    uint32_t colour;
  } cases[] = {
      {500, 0, 0, 0, kBarProgress},  // no goal: no fill
      {500, -10, 0, 0, kBarProgress},
      {1, 100, 0.01, 3, kBarProgress},  // the smallest fill is 3 pixels
      {50, 100, 0.5, 22, kBarProgress},
      {99.9, 100, 0.999, 43, kBarProgress},
      {100, 100, 1, 44, kBarReached},
      {150, 100, 1, 44, kBarReached},  // 1.5 × the goal: full and green
      {0, 100, 0, 0, kBarProgress},
      {-5, 100, -0.05, 0, kBarProgress},
      {nan, 100, 0, 0, kBarProgress},
      {inf, 100, 1, 44, kBarReached},
      {100, nan, 0, 0, kBarProgress},
  };
  for (const Case& c : cases) {
    const double ratio = progressRatio(c.value, c.goal);
    EXPECT_DOUBLE_EQ(ratio, c.ratio) << c.value << "/" << c.goal;
    EXPECT_EQ(barFillWidth(ratio), c.fill) << c.value << "/" << c.goal;
    if (c.fill > 0) {
      EXPECT_EQ(barFillColour(ratio), c.colour) << c.value << "/" << c.goal;
    }
  }
}

// The text stays inside the capsule and on one base line, whatever the faces' metrics:
// the named face's, a fallback with a taller ascent, a larger DPI.
TEST(OverlayRules, TextIsCentredByTheFacesMetrics) {
  struct Case {
    int h;
    FaceMetrics label, value;
  } cases[] = {
      {38, {13, 3}, {16, 4}},   // the named face at 96 DPI
      {38, {17, 3}, {22, 4}},   // a stand-in with a tall ascent
      {38, {11, 3}, {14, 4}},   // a small one
      {57, {20, 5}, {25, 6}},   // 144 DPI
      {38, {12, 3}, {30, 10}},  // taller than the capsule: centred, overflowing evenly
  };
  for (const Case& c : cases) {
    const TextTops tops = textTops(c.h, c.label, c.value);
    const int above = tops.value, below = c.h - (tops.value + c.value.ascent + c.value.descent);
    EXPECT_LE(std::abs(above - below), 1) << c.h << " " << c.value.ascent;
    if (c.value.ascent + c.value.descent <= c.h) EXPECT_GE(std::min(above, below), 0);
    EXPECT_EQ(tops.label + c.label.ascent, tops.value + c.value.ascent) << "one base line";
  }
}

TEST(OverlayRules, GeometryAndColours) {
  EXPECT_EQ(barTrack(178, 38), (Rect{120, 16, 164, 21}));
  EXPECT_EQ(barTrack(267, 57), (Rect{209, 26, 253, 31}));
  EXPECT_EQ(textTop(38), 10);
  EXPECT_EQ(textTop(57), 20);
  EXPECT_EQ(textTop(10), -3);  // rounds toward zero: (10 - 15) / 2 = -2
  struct Dpi {
    int dpi;
    Size size;
  } dpis[] = {{96, {178, 38}},  {120, {223, 48}}, {144, {267, 57}},
              {192, {356, 76}}, {0, {178, 38}},   {-5, {178, 38}}};
  for (const Dpi& d : dpis) EXPECT_EQ(capsuleSize(d.dpi), d.size) << d.dpi;
  EXPECT_EQ(fontPixels(12, 1.25), 15);
  EXPECT_EQ(fontPixels(15, 1.25), 18);
  EXPECT_EQ(fontPixels(15, 1.0), 15);
  EXPECT_EQ(palette(false).background, 0xFAFAF8u);
  EXPECT_EQ(palette(false).value, 0x2C2E32u);
  EXPECT_EQ(palette(true).background, 0x26282Eu);
  EXPECT_EQ(palette(true).track, 0x404248u);
  EXPECT_EQ(palette(true).label, 0x96989Eu);
}

TEST(OverlayRules, ClickOrDrag) {
  struct Case {
    Point press, release;
    bool click;
  } cases[] = {
      {{100, 100}, {100, 100}, true},
      {{100, 100}, {104, 104}, true},
      {{100, 100}, {96, 96}, true},
      {{100, 100}, {105, 100}, false},
      {{100, 100}, {100, 95}, false},
      {{100, 100}, {200, 300}, false},
      {{-2147483647, 0}, {2147483647, 0}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(isClick(c.press, c.release), c.click);
}

TEST(OverlayRules, SnapToWorkAreaEdges) {
  const Rect work{0, 0, 1920, 1040};
  const int w = 178, h = 38;
  auto at = [&](int x, int y) { return Rect{x, y, x + w, y + h}; };
  struct Case {
    Point drop, result;
  } cases[] = {
      {{500, 500}, {500, 500}},  // far from every edge
      {{20, 500}, {8, 500}},     // 20 px from the left edge
      {{-23, 500}, {8, 500}},
      {{24, 500}, {24, 500}},  // 24 px is too far
      {{1920 - w - 10, 500}, {1920 - w - 8, 500}},
      {{500, 3}, {500, 8}},
      {{500, 1040 - h - 30}, {500, 1040 - h - 30}},
      {{500, 1040 - h + 5}, {500, 1040 - h - 8}},
      {{1, 1}, {8, 8}},              // a corner snaps on both axes
      {{3000, 3000}, {3000, 3000}},  // off the work area: left where it is
  };
  for (const Case& c : cases)
    EXPECT_EQ(snapToWorkArea(at(c.drop.x, c.drop.y), work), c.result)
        << c.drop.x << "," << c.drop.y;
  // A work area narrower than the capsule: the right edge wins, as it is tested last.
  EXPECT_EQ(snapToWorkArea(at(5, 5), Rect{0, 0, 190, 50}), (Point{190 - w - 8, 50 - h - 8}));
  // A work area that does not start at 0.
  EXPECT_EQ(snapToWorkArea(at(-1900, 40), Rect{-1920, 30, 0, 1080}), (Point{-1912, 38}));
}

TEST(OverlayRules, SavedPositionFallsBackWhenOffEveryMonitor) {
  const Size size{178, 38};
  const Rect primary{0, 0, 1920, 1040};
  const Rect left{-1280, 0, 0, 984};
  const Point corner{1920 - 178 - 24, 1040 - 38 - 24};
  EXPECT_EQ(defaultPosition(primary, size), corner);
  struct Case {
    std::optional<Point> saved;
    std::vector<Rect> areas;
    Point result;
  } cases[] = {
      {std::nullopt, {primary}, corner},
      {Point{300, 200}, {primary}, {300, 200}},
      {Point{-900, 100}, {primary, left}, {-900, 100}},  // on the second monitor
      {Point{-900, 100}, {primary}, corner},             // that monitor was unplugged
      {Point{1900, 500}, {primary}, corner},             // centre beyond the right edge
      {Point{1800, 500}, {primary}, {1800, 500}},        // partly off, centre still on it
      {Point{-80, -10}, {primary}, {-80, -10}},
      {Point{-100, 0}, {primary}, corner},
      {Point{2147483647, 2147483647}, {primary}, corner},
      {Point{300, 200}, {}, corner},
  };
  for (const Case& c : cases)
    EXPECT_EQ(restorePosition(c.saved, size, c.areas, primary), c.result)
        << (c.saved ? c.saved->x : 0) << "," << (c.saved ? c.saved->y : 0);
}

TEST(OverlayRules, FullScreenAndMonitor) {
  const Rect mon{0, 0, 1920, 1080};
  EXPECT_TRUE(coversMonitor(mon, mon));
  EXPECT_TRUE(coversMonitor({-8, -8, 1928, 1088}, mon));
  EXPECT_FALSE(coversMonitor({0, 0, 1920, 1040}, mon));  // a maximised window
  EXPECT_FALSE(coversMonitor({1, 0, 1920, 1080}, mon));

  const std::vector<Rect> monitors{{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
  EXPECT_EQ(nearestMonitor({100, 100, 200, 200}, monitors), 0u);
  EXPECT_EQ(nearestMonitor({1800, 0, 2500, 500}, monitors), 1u);  // mostly on the second
  EXPECT_EQ(nearestMonitor({1920, 0, 3200, 1024}, monitors), 1u);
  EXPECT_EQ(nearestMonitor({5000, 0, 5100, 10}, monitors), 1u);  // off both: the closer
  EXPECT_EQ(nearestMonitor({-500, -500, -400, -400}, monitors), 0u);
  EXPECT_EQ(nearestMonitor({0, 0, 10, 10}, {}), std::nullopt);
}

TEST(OverlayRules, Opacity) {
  const Rect capsule{100, 100, 278, 138};
  struct Case {
    Point cursor;
    bool clickThrough;
    uint8_t alpha;
  } cases[] = {
      {{150, 120}, false, 242}, {{100, 100}, false, 242}, {{278, 138}, false, 242},
      {{279, 120}, false, 204}, {{99, 120}, false, 204},  {{150, 120}, true, 204},
  };
  for (const Case& c : cases)
    EXPECT_EQ(opacity(c.clickThrough, cursorOver(c.cursor, capsule)), c.alpha)
        << c.cursor.x << "," << c.cursor.y << " " << c.clickThrough;
}

TEST(OverlayRules, PositionText) {
  EXPECT_EQ(formatPosition({-1280, 40}), "-1280 40\n");
  struct Case {
    const char* text;
    std::optional<Point> point;
  } cases[] = {
      {"-1280 40\n", Point{-1280, 40}},
      {"12 34", Point{12, 34}},
      {"  7\t8 \r\n", Point{7, 8}},
      {"", std::nullopt},
      {"12", std::nullopt},
      {"12 ", std::nullopt},
      {"12 34 56", std::nullopt},
      {"a b", std::nullopt},
      {"12,34", std::nullopt},
      {"99999999999 1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parsePosition(c.text), c.point) << c.text;
}

TEST(OverlayRules, SharedValuesAskForARefreshOnlyWhenTheDistanceOrThemeChanges) {
  SharedValues shared;
  EXPECT_FALSE(shared.store(0, 0, false));  // the initial values
  EXPECT_TRUE(shared.store(100, 1000, false));
  EXPECT_FALSE(shared.store(100, 5000, false));  // the goal alone
  EXPECT_EQ(shared.read().goal, 5000);           // ... is stored all the same
  EXPECT_TRUE(shared.store(100, 5000, true));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(shared.store(nan, 5000, true));
  EXPECT_TRUE(shared.store(nan, 5000, true));  // a NaN never equals the stored one
  EXPECT_TRUE(shared.store(250, 1000, true));
  EXPECT_EQ(shared.frame(), (Frame{u"2.50 米", 0.25, true}));
}

}  // namespace
