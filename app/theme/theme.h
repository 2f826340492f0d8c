// The eleven colour roles, the two palettes in light and dark, and the one place every
// screen reads the current colours from.
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QRgb>
#include <QStringList>
#include <functional>

enum class AppPalette { classic = 0, green = 1 };

enum class AppBrightness { light, dark };

// The theme mode setting: a fixed brightness or the system's.
enum class ThemeMode { light, dark, system };

struct AppColors {
  QRgb bg, panel, card, border, textMain, textMuted, track, accent, hover, accentSoft, positive;

  // Each channel a + (b - a) * t; no other set returns this one unchanged.
  AppColors lerp(const AppColors* other, double t) const;
  bool operator==(const AppColors&) const = default;

  static const AppColors classicLight;
  static const AppColors classicDark;
  static const AppColors greenLight;
  static const AppColors greenDark;
};

// Fixed colours that are not roles.
inline constexpr QRgb kOnAccent = 0xFFFFFFFF;
inline constexpr QRgb kBadgeRed = 0xFFFF5252;
// Destructive actions and error lines.
inline constexpr QRgb kDangerRed = 0xFFE53935;
inline constexpr QRgb kRingGradientEnd = 0xFFFF5E3A;
inline constexpr QRgb kConfettiGold = 0xFFF2B632;
// The record's amber (a trophy, the best day's bar and ring) and the darker one its text
// takes.
inline constexpr QRgb kAmber = 0xFFFFC107;
inline constexpr QRgb kDarkAmber = 0xFFFFA000;
// A calibration's warning that its samples disagree.
inline constexpr QRgb kWarningRed = 0xFFE0533D;
// A friend who is online: the dot by the avatar and the status line.
inline constexpr QRgb kOnlineGreen = 0xFF3DBE5B;
// The friends page's caution line against strangers' links.
inline constexpr QRgb kWarningOrange = 0xFFF08C00;
// The box around one-time recovery codes that are shown only once.
inline constexpr QRgb kCautionOrange = 0xFFF57C00;

// The font family list for Chinese text: the Windows face first, the Noto fallback on Linux.
QStringList appFontFamilies();
// Makes the system's missing dialog fonts fall back to appFontFamilies(). Once, after the
// application object exists.
void installFontFallbacks();
QFont appFont(double pointSizeOrPixel = 14, int weight = QFont::Normal);

// The built theme: the chosen set carried as the theme's extension, the stock widgets'
// palette (tooltips included) and the transparent page with the Mica backdrop.
struct AppTheme {
  AppBrightness brightness = AppBrightness::light;
  bool micaEnabled = false;
  AppPalette palette = AppPalette::classic;
  AppColors colors = AppColors::classicLight;
  QPalette qpalette;
  QColor pageBackground;  // transparent under Mica, else bg
};

AppTheme buildTheme(AppBrightness brightness, bool micaEnabled, AppPalette palette);

// The application's current colours. Every screen takes its colours from here on each
// paint or refresh; a theme change (animated over 200 ms by the root) repaints every shown
// window, so a control that reads its roles while painting needs nothing more. changed()
// is for what keeps colours outside a paint: palettes, style sheets, rendered pixmaps.
class ThemeBus : public QObject {
  Q_OBJECT
 public:
  static ThemeBus& instance();
  const AppColors& colors() const { return _colors; }
  // Sets the colours shown now (a frame of the theme animation or its end) and repaints.
  void setColors(const AppColors& colors);
  // The target theme's brightness, for screens that pick an icon or shade by it.
  AppBrightness brightness() const { return _brightness; }
  void setBrightness(AppBrightness b) { _brightness = b; }

 signals:
  void changed();

 private:
  ThemeBus() = default;
  AppColors _colors = AppColors::classicLight;
  AppBrightness _brightness = AppBrightness::light;
};

// The lookup in place of the build-context accessor: the current set, or the classic light
// set when no theme has been installed yet.
inline const AppColors& appColors() { return ThemeBus::instance().colors(); }

inline QColor roleColor(QRgb rgba) { return QColor::fromRgba(rgba); }

// A colour at `alpha` of its own opacity: withAlpha(appColors().accent, 0.12) is the soft tint.
inline QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(color.alphaF() * alpha);
  return color;
}
inline QColor withAlpha(QRgb rgba, double alpha) {
  return withAlpha(QColor::fromRgba(rgba), alpha);
}

// The colour `t` of the way from a to b, opacity included (hover and selection glides).
inline QColor mixColors(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(
      a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
      a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// Makes `theme` the look of the whole application: the stock widgets' palette, the font
// family list, the tooltip look (a rounded box, 11.5 px text) and its 300 ms delay. Needs a
// QApplication; without one it does nothing.
void installAppTheme(const AppTheme& theme);

// The animated change from the colours shown now to a new theme's set: every frame pushes
// the interpolated set into ThemeBus; the end installs the theme itself. Driven by a timer
// in the program and by step() with a settable clock in tests.
class ThemeAnimator : public QObject {
  Q_OBJECT
 public:
  static constexpr int kDurationMs = 200;
  using ClockMs = std::function<qint64()>;

  explicit ThemeAnimator(QObject* parent = nullptr);
  // Replaces the clock (milliseconds, any origin) and stops driving frames by a timer.
  void setClock(ClockMs clock);

  // Starts the change to `theme` from the colours shown now; the first call (or one with
  // animate false) shows the theme at once.
  void setTarget(const AppTheme& theme, bool animate = true);
  // Shows the frame for the clock's time; false once the change has ended.
  bool step();
  bool running() const { return _running; }
  const AppTheme& target() const { return _target; }

 private:
  void finish();

  ClockMs _clock;
  class QTimer* _timer = nullptr;
  bool _manual = false;
  bool _hasTarget = false;
  bool _running = false;
  qint64 _startMs = 0;
  AppColors _from = AppColors::classicLight;
  AppTheme _target{};
};
