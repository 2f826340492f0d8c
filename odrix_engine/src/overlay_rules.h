// The overlay capsule's rules, shared by both platform layers: what it shows, how it is
// laid out and coloured, where it sits, how a press becomes a click or a drag, when a
// full-screen window hides it, and the values callers hand to it.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace odrix::overlay {

// Screen rectangle in physical pixels; right and bottom are exclusive.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};
struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};
struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

inline constexpr char16_t kTitle[] = u"Nimbrel悬浮窗";
inline constexpr char16_t kLabel[] = u"今日 ";
inline constexpr int kMenuShowMainWindow = 2001;
inline constexpr char16_t kMenuShowMainWindowText[] = u"打开主界面";
inline constexpr int kMenuHide = 2002;
inline constexpr char16_t kMenuHideText[] = u"隐藏悬浮窗";
inline constexpr int kTimerMs = 1000;

inline constexpr int kCornerMargin = 24;  // default place: this far from the work area's corner
inline constexpr int kSnapDistance = 24;
inline constexpr int kSnapGap = 8;
inline constexpr int kClickSlop = 5;  // a release this close to the press on both axes is a click
inline constexpr uint8_t kAlphaIdle = 204;
inline constexpr uint8_t kAlphaHover = 242;
inline constexpr int kBarSpan = 44;
inline constexpr int kTextLeft = 14;
inline constexpr int kLabelFontPx = 12;  // at 96 DPI
inline constexpr int kValueFontPx = 15;
inline constexpr int kLabelWeight = 400;
inline constexpr int kValueWeight = 600;

// "999.99 米" below 100000 cm, "1.00 公里" from there on.
std::u16string formatDistance(double cm);

// value / goal, at most 1; 0 when there is no goal (or the values are not numbers).
double progressRatio(double value, double goal);

// Colours as 0xRRGGBB.
struct Palette {
  uint32_t background;
  uint32_t frame;
  uint32_t track;
  uint32_t label;
  uint32_t value;
};
Palette palette(bool dark);
inline constexpr uint32_t kBarReached = 0x34A853;
inline constexpr uint32_t kBarProgress = 0xFF7A45;

// The bar's track for a client area of w × h pixels.
Rect barTrack(int w, int h);
// Width of the filled part: 0 (no fill) for a ratio of 0 or less, else 3 … 44 pixels.
int barFillWidth(double ratio);
uint32_t barFillColour(double ratio);
// Top of the distance text; the label sits two pixels lower.
int textTop(int h);
// Where the label and the distance go, from the faces' own metrics (the GDI cell: ascent
// and descent in pixels): the distance's line is centred in the capsule's height and the
// label stands on the same base line, so a fallback face with another ascent stays inside.
struct FaceMetrics {
  int ascent;
  int descent;
};
struct TextTops {
  int label;
  int value;
};
TextTops textTops(int h, FaceMetrics label, FaceMetrics value);
// Font height in pixels for a DPI scale, truncated.
int fontPixels(int basePx, double scale);

// Windows' MulDiv for positive values: a × b / c rounded to the nearest, halves up.
int mulDiv(int a, int b, int c);
// 178 × 38 at 96 DPI, scaled; a DPI of 0 or less counts as 96.
Size capsuleSize(int dpi);

// The default corner: bottom-right of the primary work area, 24 pixels in.
Point defaultPosition(const Rect& primaryWork, Size size);
// The saved position when the capsule's centre lies on one of the work areas, otherwise
// the default corner, so that a capsule saved on a monitor since unplugged comes back.
Point restorePosition(std::optional<Point> saved, Size size, const std::vector<Rect>& workAreas,
                      const Rect& primaryWork);

// A release less than 5 pixels from the press on both axes is a click, not a drag.
bool isClick(Point press, Point release);
// Where a dropped capsule goes: within 24 pixels of a work-area edge it snaps to 8 pixels
// from that edge (left before right, top before bottom).
Point snapToWorkArea(const Rect& window, const Rect& work);
// The foreground window counts as full screen when it covers its whole monitor.
bool coversMonitor(const Rect& window, const Rect& monitor);
// The monitor a window is on: the one it overlaps most, else the closest; none when the
// list is empty.
std::optional<size_t> nearestMonitor(const Rect& window, const std::vector<Rect>& monitors);
// The cursor lies inside the window's rectangle, its edges included.
bool cursorOver(Point cursor, const Rect& window);
uint8_t opacity(bool clickThrough, bool cursorOverCapsule);

// The saved position as text ("x y"), for layers that keep it in a file.
std::string formatPosition(Point p);
std::optional<Point> parsePosition(std::string_view text);

// What a refresh paints, from the values callers handed in.
struct Frame {
  std::u16string text;
  double ratio = 0;
  bool dark = false;
  bool operator==(const Frame&) const = default;
};

// The values the capsule shows, written by callers and read by the overlay thread.
class SharedValues {
 public:
  struct Values {
    double value = 0;
    double goal = 0;
    bool dark = false;
  };
  // Stores the values; true when the capsule should refresh (distance or dark changed,
  // or either distance is not a number). A goal change alone waits for the next refresh.
  bool store(double value, double goal, bool dark);
  Values read();
  Frame frame();

 private:
  std::mutex _mutex;
  Values _values;
};

Frame frameFor(const SharedValues::Values& v);

// One per process; lives from load to unload.
SharedValues& sharedValues();

}  // namespace odrix::overlay
