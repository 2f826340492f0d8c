/*
 * Computes what the capsule shows and where it sits. Callers hand in values through
 * SharedValues::store; frame() copies them under the lock and turns them into text and a ratio,
 * the form barFillWidth and barFillColour take. A position read back by parsePosition can go to
 * restorePosition, which falls back to the default corner. Apart from SharedValues, the functions
 * work on their arguments alone and keep no state.
 */
#include "overlay_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "text.h"

namespace odrix::overlay {

std::u16string formatDistance(double cm) {
  char buf[64];
  if (cm < 100000.0) {
    std::snprintf(buf, sizeof buf, "%.2f", cm / 100.0);
    return utf8ToUtf16(buf) + u" 米";
  }
  std::snprintf(buf, sizeof buf, "%.2f", cm / 100000.0);
  return utf8ToUtf16(buf) + u" 公里";
}

double progressRatio(double value, double goal) {
  // Written as a negation so that a NaN goal also ends here. A NaN value, or infinity over
  // infinity, is caught after the division. Negative ratios pass through, and barFillWidth draws
  // nothing for them.
  if (!(goal > 0)) return 0;
  const double ratio = value / goal;
  if (std::isnan(ratio)) return 0;
  return std::min(ratio, 1.0);
}

Palette palette(bool dark) {
  if (dark) return {0x26282E, 0x3A3C42, 0x404248, 0x96989E, 0xEEEEF0};
  return {0xFAFAF8, 0xE2E2DE, 0xE4E4E0, 0x82848A, 0x2C2E32};
}

Rect barTrack(int w, int h) {
  // For 178 × 38 the track is 5 pixels high from 16 to 21 and runs from 120 to 164, which is the
  // 44 pixels of kBarSpan; the two must change together.
  const int top = (h - 5) / 2;
  return {w - 58, top, w - 14, top + 5};
}

int barFillWidth(double ratio) {
  if (!(ratio > 0)) return 0;
  const double raw = std::min(ratio, 1.0) * kBarSpan;  // the ratio is never above 1 here
  // Any progress above zero shows at least 3 pixels: 0.01 gives 0.44, cut to 0 and raised to 3,
  // while 0.5 gives 22.
  return std::clamp(static_cast<int>(raw), 3, kBarSpan);
}

uint32_t barFillColour(double ratio) { return ratio >= 1.0 ? kBarReached : kBarProgress; }

int textTop(int h) { return (h - 15) / 2 - 1; }

TextTops textTops(int h, FaceMetrics label, FaceMetrics value) {
  // With a height of 38, a value face of 16 + 4 and a label ascent of 13, the value starts at 9,
  // the base line is 25 and the label starts at 12.
  const int valueTop = (h - (value.ascent + value.descent)) / 2;
  const int baseLine = valueTop + value.ascent;
  return {baseLine - label.ascent, valueTop};
}

int fontPixels(int basePx, double scale) { return static_cast<int>(basePx * scale); }

int mulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const long long product = static_cast<long long>(a) * b;
  // Adding half the divisor before dividing rounds to nearest: 178 at 120 DPI is 222.5 and becomes
  // 223. The product is 64-bit, so it cannot overflow before the division.
  const long long q = (product + (c / 2)) / c;
  return static_cast<int>(
      std::clamp<long long>(q, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

Size capsuleSize(int dpi) {
  if (dpi <= 0) dpi = 96;
  return {mulDiv(178, dpi, 96), mulDiv(38, dpi, 96)};
}

Point defaultPosition(const Rect& primaryWork, Size size) {
  return {primaryWork.right - size.width - kCornerMargin,
          primaryWork.bottom - size.height - kCornerMargin};
}

Point restorePosition(std::optional<Point> saved, Size size, const std::vector<Rect>& workAreas,
                      const Rect& primaryWork) {
  if (saved) {
    // Widened because a saved coordinate may be near the int limits, where adding half the size
    // would overflow.
    const long long cx = static_cast<long long>(saved->x) + size.width / 2;
    const long long cy = static_cast<long long>(saved->y) + size.height / 2;
    for (const Rect& r : workAreas) {
      // Right and bottom are exclusive, so a centre on the border between two adjoining areas
      // belongs to just one of them.
      if (cx >= r.left && cx < r.right && cy >= r.top && cy < r.bottom) return *saved;
    }
  }
  return defaultPosition(primaryWork, size);
}

bool isClick(Point press, Point release) {
  // A move of 4 pixels is still a click, 5 is a drag.
  return std::llabs(static_cast<long long>(release.x) - press.x) < kClickSlop &&
         std::llabs(static_cast<long long>(release.y) - press.y) < kClickSlop;
}

Point snapToWorkArea(const Rect& window, const Rect& work) {
  const long long w = window.width(), h = window.height();
  // Each axis is settled separately, so a drop near a corner snaps on both. The distance is
  // absolute, so a window hanging slightly over an edge is pulled back too: with a work area from
  // 0 to 1920, a 178-wide window at 1730 ends at 1908, 12 from the edge, and moves to 1734.
  long long x = window.left, y = window.top;
  if (std::llabs(x - work.left) < kSnapDistance) x = work.left + kSnapGap;
  if (std::llabs(x + w - work.right) < kSnapDistance) x = work.right - w - kSnapGap;
  if (std::llabs(y - work.top) < kSnapDistance) y = work.top + kSnapGap;
  if (std::llabs(y + h - work.bottom) < kSnapDistance) y = work.bottom - h - kSnapGap;
  return {static_cast<int>(x), static_cast<int>(y)};
}

bool coversMonitor(const Rect& window, const Rect& monitor) {
  return window.left <= monitor.left && window.top <= monitor.top &&
         window.right >= monitor.right && window.bottom >= monitor.bottom;
}

std::optional<size_t> nearestMonitor(const Rect& window, const std::vector<Rect>& monitors) {
  std::optional<size_t> best;
  long long bestOverlap = 0;
  for (size_t i = 0; i < monitors.size(); ++i) {
    const Rect& m = monitors[i];
    const long long w =
        std::min<long long>(window.right, m.right) - std::max<long long>(window.left, m.left);
    const long long h =
        std::min<long long>(window.bottom, m.bottom) - std::max<long long>(window.top, m.top);
    // The strict comparison leaves a tie with the earlier monitor. Both sides must be positive, or
    // two negative ones would multiply into a false overlap.
    if (w > 0 && h > 0 && w * h > bestOverlap) {
      bestOverlap = w * h;
      best = i;
    }
  }
  if (best) return best;
  // No overlap: the monitor with the smallest gap to the window.
  double bestGap = 0;
  for (size_t i = 0; i < monitors.size(); ++i) {
    const Rect& m = monitors[i];
    // The gap on an axis is 0 where the spans meet; a window starting at 2000 beside a monitor
    // ending at 1920 has 80. Squared distances are enough for comparing.
    const double dx = std::max({0.0, double(m.left) - window.right, double(window.left) - m.right});
    const double dy = std::max({0.0, double(m.top) - window.bottom, double(window.top) - m.bottom});
    const double gap = dx * dx + dy * dy;
    if (!best || gap < bestGap) {
      bestGap = gap;
      best = i;
    }
  }
  return best;
}

bool cursorOver(Point cursor, const Rect& window) {
  return cursor.x >= window.left && cursor.x <= window.right && cursor.y >= window.top &&
         cursor.y <= window.bottom;
}

uint8_t opacity(bool clickThrough, bool cursorOverCapsule) {
  // With click-through on, the capsule stays at the idle opacity even under the cursor.
  return !clickThrough && cursorOverCapsule ? kAlphaHover : kAlphaIdle;
}

std::string formatPosition(Point p) {
  return std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
}

// Reads back what formatPosition writes, and is strict so that a damaged text gives no position
// instead of a wrong one. from_chars skips no leading blanks itself and reports a number too large
// for int as an error.
std::optional<Point> parsePosition(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  auto skipSpace = [&] {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
  };
  Point out;
  skipSpace();
  auto r = std::from_chars(p, end, out.x);
  if (r.ec != std::errc() || r.ptr == p) return std::nullopt;
  p = r.ptr;
  // The separator must begin with a space or tab, so "10-20" is refused rather than read as 10 and
  // -20.
  if (p == end || (*p != ' ' && *p != '\t')) return std::nullopt;
  skipSpace();
  r = std::from_chars(p, end, out.y);
  if (r.ec != std::errc() || r.ptr == p) return std::nullopt;
  p = r.ptr;
  skipSpace();
  if (p != end) return std::nullopt;
  return out;
}

bool SharedValues::store(double value, double goal, bool dark) {
  std::lock_guard lock(_mutex);
  // NaN never equals itself, so the negated comparison reports a change whenever either distance
  // is NaN. The goal is stored below even when the result is false.
  const bool changed = !(value == _values.value) || dark != _values.dark;
  _values = {value, goal, dark};
  return changed;
}

SharedValues::Values SharedValues::read() {
  std::lock_guard lock(_mutex);
  return _values;
}

// The lock is held only for the copy in read(); formatting runs after it is released.
Frame SharedValues::frame() { return frameFor(read()); }

Frame frameFor(const SharedValues::Values& v) {
  return {formatDistance(v.value), progressRatio(v.value, v.goal), v.dark};
}

SharedValues& sharedValues() {
  static SharedValues values;
  return values;
}

}  // namespace odrix::overlay
