// The eleven colour roles, the two palettes in light and dark, and the one place every
// screen reads the current colours from.
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QRgb>
#include <QStringList>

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
inline constexpr QRgb kRingGradientEnd = 0xFFFF5E3A;
inline constexpr QRgb kConfettiGold = 0xFFF2B632;

// The font family list for Chinese text: the Windows face first, the Noto fallback on Linux.
QStringList appFontFamilies();
QFont appFont(double pointSizeOrPixel = 14, int weight = QFont::Normal);

// The built theme: the chosen set carried as the theme's extension, the stock widgets'
// palette, the transparent page with the Mica backdrop, and the tooltip look.
struct AppTheme {
  AppBrightness brightness = AppBrightness::light;
  bool micaEnabled = false;
  AppPalette palette = AppPalette::classic;
  AppColors colors = AppColors::classicLight;
  QPalette qpalette;
  QColor pageBackground;  // transparent under Mica, else bg
  QString styleSheet;     // tooltips
};

AppTheme buildTheme(AppBrightness brightness, bool micaEnabled, AppPalette palette);

// The application's current colours. Every screen takes its colours from here on each
// paint or refresh; a theme change (animated over 200 ms by the root) emits changed().
class ThemeBus : public QObject {
  Q_OBJECT
 public:
  static ThemeBus& instance();
  const AppColors& colors() const { return colors_; }
  // Sets the colours shown now (a frame of the theme animation or its end) and repaints.
  void setColors(const AppColors& colors);
  // The target theme's brightness, for screens that pick an icon or shade by it.
  AppBrightness brightness() const { return brightness_; }
  void setBrightness(AppBrightness b) { brightness_ = b; }

 signals:
  void changed();

 private:
  ThemeBus() = default;
  AppColors colors_ = AppColors::classicLight;
  AppBrightness brightness_ = AppBrightness::light;
};

// The lookup in place of the build-context accessor: the current set, or the classic light
// set when no theme has been installed yet.
inline const AppColors& appColors() { return ThemeBus::instance().colors(); }

inline QColor roleColor(QRgb rgba) { return QColor::fromRgba(rgba); }
