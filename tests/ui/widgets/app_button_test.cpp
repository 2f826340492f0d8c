// The shared button's busy states, read from what it paints.
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <cstdlib>

#include "theme/theme.h"
#include "ui/widgets/app_button.h"
#include "widget_test_app.h"

namespace {

class Button : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureWidgetApp();
    ThemeBus::instance().setColors(AppColors::classicLight);
  }
  // The button alone on a transparent image, so the fill's alpha can be read.
  static QImage paint(AppButton& b) {
    QImage img(b.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    b.render(&img, {}, {}, QWidget::DrawChildren);
    return img;
  }
  // Pixels in r near white: the text and the sign on a filled button.
  static int white(const QImage& img, const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        const QColor c = img.pixelColor(x, y);
        n += c.alpha() > 150 && c.red() > 235 && c.green() > 235 && c.blue() > 235;
      }
    return n;
  }
  static bool near(QColor a, QRgb b) {
    const QColor c = QColor::fromRgb(b);
    return std::abs(a.red() - c.red()) <= 2 && std::abs(a.green() - c.green()) <= 2 &&
           std::abs(a.blue() - c.blue()) <= 2;
  }
  static void enter(QWidget* w) {
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(w, &e);
  }
};

TEST_F(Button, BusyBesideTheTextTurnsInTheSignsPlaceAndKeepsTheText) {
  AppButton b(QStringLiteral("重试"), AppButton::Kind::filled, &AppButton::Look::card);
  b.setSign(PaintedIcon::shared(QStringLiteral("refresh")));
  b.resize(b.sizeHint());
  b.show();
  const QImage idle = paint(b);
  // Sign first, then the text, centred together: the sign's 16 px and the text's part.
  const int signX = (b.width() - (b.sizeHint().width() - 32)) / 2;
  const QRect sign(signX, (b.height() - 16) / 2, 16, 16);
  const QRect text(signX + 16 + 6, 0, b.width() - (signX + 22) - signX, b.height());
  const QPoint fill(4, b.height() / 2);
  ASSERT_GT(white(idle, sign), 10);
  ASSERT_GT(white(idle, text), 30);
  EXPECT_EQ(idle.pixelColor(fill).alpha(), 255);

  // As the cards use it: busy and not taking clicks, the pointer still over it.
  enter(&b);
  b.setBusy(true);
  b.setEnabled(false);
  const QImage busy = paint(b);
  EXPECT_TRUE(b.isBusy());
  EXPECT_NEAR(busy.pixelColor(fill).alpha(), 0.75 * 255, 2) << "faded";
  EXPECT_TRUE(near(busy.pixelColor(fill), AppColors::classicLight.accent)) << "not lightened";
  EXPECT_GT(white(busy, sign), 5) << "a spinner where the sign was";
  EXPECT_NE(busy.copy(sign), idle.copy(sign));
  EXPECT_NEAR(white(busy, text), white(idle, text), white(idle, text) / 10)
      << "the text stays where it was";
  QTest::qWait(80);
  const QImage later = paint(b);
  EXPECT_NE(later.copy(sign), busy.copy(sign)) << "the spinner turns";
  EXPECT_EQ(later.copy(text), busy.copy(text));

  b.setBusy(false);
  b.setEnabled(true);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&b, &leave);
  EXPECT_EQ(paint(b), idle) << "back as it was";

  // A disabled button that is not busy is fainter still.
  b.setEnabled(false);
  EXPECT_NEAR(paint(b).pixelColor(fill).alpha(), 0.4 * 255, 2);
}

TEST_F(Button, BusyAloneReplacesTheText) {
  AppButton b(QStringLiteral("保存修改"), AppButton::Kind::filled);
  b.resize(b.sizeHint());
  b.show();
  const QRect all = b.rect();
  const QImage before = paint(b);
  const int idle = white(before, all);
  // Left of the centred spinner: part of the text, never the arc.
  const QRect left(4, 0, b.width() / 2 - 14, b.height());
  ASSERT_GT(white(before, left), 10);
  b.setBusy(true);
  EXPECT_TRUE(b.isEnabled()) << "the button's state is the caller's";
  const QImage busy = paint(b);
  EXPECT_EQ(busy.pixelColor(4, b.height() / 2).alpha(), 255);
  const int spinner = white(busy, all);
  EXPECT_GT(spinner, 5);
  EXPECT_LT(spinner, idle) << "only the small arc, no text";
  EXPECT_EQ(white(busy, left), 0) << "the text is gone";
}

}  // namespace
