// The check box stays visible on the card in every colour set: its outline as drawn keeps
// at least 3:1 against the card.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "ui/widgets/tick_box.h"
#include "widget_test_app.h"

namespace {

double luminance(QColor c) {
  auto channel = [](double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(QColor a, QColor b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(TickBox, OutlineKeepsThreeToOneOnTheCardInEveryColourSet) {
  ensureWidgetApp();
  for (AppPalette palette : {AppPalette::classic, AppPalette::green}) {
    for (AppBrightness b : {AppBrightness::light, AppBrightness::dark}) {
      const AppColors colors = buildTheme(b, false, palette).colors;
      ThemeBus::instance().setColors(colors);
      TickBox box(QStringLiteral("记住账号"));
      box.setFont(appFont(12));
      box.resize(box.sizeHint());
      QImage shot(box.size(), QImage::Format_ARGB32);
      shot.fill(QColor::fromRgba(colors.card));
      box.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
      // The darkest (or lightest) pixel along the indicator's left edge, as the eye sees it.
      const QRect r = box.indicatorRect();
      double best = 1;
      for (int x = r.left(); x <= r.left() + 2; ++x)
        best = std::max(
            best, contrast(shot.pixelColor(x, r.center().y()), QColor::fromRgba(colors.card)));
      EXPECT_GE(best, 3.0) << int(palette) << int(b);
      EXPECT_GE(
          contrast(QColor::fromRgba(TickBox::outlineColor(colors)), QColor::fromRgba(colors.card)),
          3.0);
    }
  }
  ThemeBus::instance().setColors(AppColors::classicLight);
}

}  // namespace
