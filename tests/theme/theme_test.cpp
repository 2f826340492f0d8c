// The four colour sets, the built theme and the interpolation between sets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStyle>
#include <QToolTip>
#include <QWidget>
#include <QWindow>

#include "support/ui_fixture.h"
#include "theme/theme.h"

namespace {

// Checked before the first test of the program runs, whatever order the tests run in:
// any of them may install a theme, which lasts the rest of the process.
class NoThemeInstalledYet : public ::testing::Environment {
 public:
  void SetUp() override {
    EXPECT_EQ(appColors(), AppColors::classicLight)
        << "with no theme installed screens get the classic light set";
  }
};
const auto* const kNoThemeInstalledYet =
    ::testing::AddGlobalTestEnvironment(new NoThemeInstalledYet);

TEST(Theme, BuildChoosesTheSetByPaletteAndBrightness) {
  struct Row {
    AppPalette palette;
    AppBrightness brightness;
    QRgb bg, accent;
  };
  const Row rows[] = {
      {AppPalette::classic, AppBrightness::light, 0xFFF6F7F9, 0xFFFF7A45},
      {AppPalette::classic, AppBrightness::dark, 0xFF0E0E11, 0xFFFF7A45},
      {AppPalette::green, AppBrightness::light, 0xFFEAF1E6, 0xFF3E9B4F},
      {AppPalette::green, AppBrightness::dark, 0xFF121A13, 0xFF60BF73},
      // Any index above 0 takes the green sets.
      {static_cast<AppPalette>(5), AppBrightness::dark, 0xFF121A13, 0xFF60BF73},
  };
  for (const auto& r : rows) {
    const AppTheme t = buildTheme(r.brightness, false, r.palette);
    EXPECT_EQ(t.colors.bg, r.bg);
    EXPECT_EQ(t.colors.accent, r.accent);
    EXPECT_EQ(t.pageBackground, QColor::fromRgba(r.bg));
    EXPECT_EQ(t.qpalette.color(QPalette::Window), QColor::fromRgba(r.bg));
    EXPECT_EQ(t.qpalette.color(QPalette::Highlight), QColor::fromRgba(r.accent));
    EXPECT_EQ(t.qpalette.color(QPalette::HighlightedText), QColor(Qt::white));
  }
}

TEST(Theme, TheBackdropMakesThePageTransparentButKeepsTheBackgroundRole) {
  for (AppBrightness b : {AppBrightness::light, AppBrightness::dark}) {
    const AppTheme t = buildTheme(b, true, AppPalette::classic);
    EXPECT_EQ(t.pageBackground.alpha(), 0);
    EXPECT_EQ(t.qpalette.color(QPalette::Window).alpha(), 0);
    EXPECT_EQ(qAlpha(t.colors.bg), 255);
  }
}

TEST(Theme, TooltipsAreTheMainTextColourAtNinetyTwoPercentWithCardText) {
  const AppTheme t = buildTheme(AppBrightness::light, false, AppPalette::classic);
  const QColor tip = t.qpalette.color(QPalette::ToolTipBase);
  EXPECT_EQ(tip.rgb(), QColor::fromRgba(AppColors::classicLight.textMain).rgb());
  EXPECT_NEAR(tip.alphaF(), 0.92, 0.01);
  EXPECT_EQ(t.qpalette.color(QPalette::ToolTipText),
            QColor::fromRgba(AppColors::classicLight.card));
}

TEST(Theme, LerpEndsAndMiddle) {
  const AppColors& a = AppColors::classicLight;
  const AppColors& b = AppColors::greenDark;
  EXPECT_EQ(a.lerp(nullptr, 0.5), a);
  EXPECT_EQ(a.lerp(&b, 0), a);
  EXPECT_EQ(a.lerp(&b, 1), b);
  const AppColors mid = AppColors::classicLight.lerp(&AppColors::classicDark, 0.5);
  // bg 0xF6F7F9 → 0x0E0E11: each channel halfway, rounded.
  EXPECT_EQ(mid.bg,
            qRgba((0xF6 + 0x0E + 1) / 2, (0xF7 + 0x0E + 1) / 2, (0xF9 + 0x11 + 1) / 2, 0xFF));
  EXPECT_EQ(mid.accent, AppColors::classicLight.accent);  // the same in both
}

TEST(Theme, TheChangeGlidesOver200MsByItsClockAndInstallsTheThemeAtTheEnd) {
  ensureUiApp();
  qint64 ms = 1000;
  ThemeAnimator anim;
  anim.setClock([&] { return ms; });
  anim.setTarget(buildTheme(AppBrightness::light, false, AppPalette::classic));
  EXPECT_EQ(appColors(), AppColors::classicLight);
  EXPECT_FALSE(anim.running());
  // Tooltips wait 300 ms once the theme is installed.
  EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 300);
  // No application style sheet: it would re-polish every widget on each change.
  EXPECT_TRUE(qApp->styleSheet().isEmpty());
  EXPECT_EQ(QToolTip::font().pixelSize(), 12);
  EXPECT_EQ(QApplication::font().families().value(0), "Microsoft YaHei UI");

  anim.setTarget(buildTheme(AppBrightness::dark, false, AppPalette::classic));
  EXPECT_TRUE(anim.running());
  EXPECT_TRUE(anim.step());
  EXPECT_EQ(appColors(), AppColors::classicLight);
  ms += 100;
  EXPECT_TRUE(anim.step());
  EXPECT_EQ(appColors(), AppColors::classicLight.lerp(&AppColors::classicDark, 0.5));
  EXPECT_EQ(QApplication::palette().color(QPalette::Window),
            QColor::fromRgba(AppColors::classicLight.bg));
  ms += 100;
  EXPECT_FALSE(anim.step());
  EXPECT_EQ(appColors(), AppColors::classicDark);
  EXPECT_EQ(QApplication::palette().color(QPalette::Window),
            QColor::fromRgba(AppColors::classicDark.bg));
  EXPECT_EQ(ThemeBus::instance().brightness(), AppBrightness::dark);

  // A change in the middle of another starts from the colours shown.
  anim.setTarget(buildTheme(AppBrightness::light, false, AppPalette::green));
  ms += 50;
  anim.step();
  const AppColors shown = appColors();
  anim.setTarget(buildTheme(AppBrightness::dark, false, AppPalette::green));
  anim.step();
  EXPECT_EQ(appColors(), shown);
  ms += 200;
  anim.step();
  EXPECT_EQ(appColors(), AppColors::greenDark);
}

// A window held inside another (the Windows runner puts the program's window in a frame of
// its own) takes each installed theme's palette, as do the widgets in it and those made
// later; Qt tells only windows at the top of the window tree of a palette change.
TEST(Theme, AnEmbeddedWindowTakesEachInstalledPalette) {
  ensureUiApp();
  QWindow frame;
  QWidget window;
  auto* child = new QWidget(&window);
  window.winId();
  window.windowHandle()->setParent(&frame);
  for (const AppTheme& theme : {buildTheme(AppBrightness::dark, false, AppPalette::classic),
                                buildTheme(AppBrightness::light, false, AppPalette::green),
                                buildTheme(AppBrightness::light, false, AppPalette::classic)}) {
    installAppTheme(theme);
    QCoreApplication::processEvents();
    const QColor bg = QColor::fromRgba(theme.colors.bg);
    EXPECT_EQ(window.palette().color(QPalette::Window), bg);
    EXPECT_EQ(child->palette().color(QPalette::Window), bg);
    EXPECT_EQ(QWidget(child).palette().color(QPalette::Window), bg) << "a widget made later";
    EXPECT_EQ(child->palette().color(QPalette::Base), QColor::fromRgba(theme.colors.card));
  }
}

}  // namespace
