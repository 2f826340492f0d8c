// The card's hover look and the stat card's one-line texts.
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QTest>
#include <cmath>

#include "theme/theme.h"
#include "ui/widgets/app_card.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/stat_card.h"
#include "ui/widgets/tabular_text.h"
#include "widget_test_app.h"

namespace {

// Drives cards and labels directly and checks the colours, sizes and shown text they report.
// Pointer moves are made-up events sent straight to the widget, and the hover animation is jumped
// to its end, so these tests need no real mouse and no waiting. ThemeBus is one shared instance,
// so the fixture puts the light theme back before each test, and expected colours are taken from
// that palette.
class Cards : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureWidgetApp();
    ThemeBus::instance().setColors(AppColors::classicLight);
  }
  static void enter(QWidget* w) {
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(w, &e);
  }
  static void leave(QWidget* w) {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
  }
};

TEST_F(Cards, HoverableCardFadesToTheMutedBorderAndShadowAndBack) {
  AppCard card(QMargins(16, 16, 16, 16), true);
  card.resize(200, 100);
  card.show();
  QColor hot = QColor::fromRgba(AppColors::classicLight.textMuted);
  // The hover border is the muted text colour at half alpha, built here as the card should end up
  // with it.
  hot.setAlphaF(0.5);
  EXPECT_EQ(card.borderColor(), QColor::fromRgba(AppColors::classicLight.border));
  EXPECT_EQ(card.shadowAlpha(), 0);

  enter(&card);
  EXPECT_TRUE(card.isHovered());
  // Setting the time to the full duration lands on the last frame at once; without it the values
  // would still be partway through the fade.
  card.hoverAnimation()->setCurrentTime(card.hoverAnimation()->duration());
  EXPECT_EQ(card.hoverAnimation()->duration(), 150);
  EXPECT_NEAR(card.shadowAlpha(), 0.07, 1e-9);
  // Compared through rgba(), which has 8 bits a channel, because setAlphaF stores a finer alpha
  // that could make equal-looking QColors differ.
  EXPECT_EQ(card.borderColor().rgba(), hot.rgba());

  leave(&card);
  EXPECT_FALSE(card.isHovered());
  // The way back may be shorter than 150 ms, so only the upper limit is checked.
  EXPECT_LE(card.hoverAnimation()->duration(), 150);
  card.hoverAnimation()->setCurrentTime(card.hoverAnimation()->duration());
  EXPECT_EQ(card.shadowAlpha(), 0);
  EXPECT_EQ(card.borderColor(), QColor::fromRgba(AppColors::classicLight.border));
}

TEST_F(Cards, PlainCardNeverChangesAndFollowsTheTheme) {
  AppCard card;
  card.show();
  enter(&card);
  EXPECT_FALSE(card.isHovered());
  EXPECT_EQ(card.shadowAlpha(), 0);
  EXPECT_EQ(card.padding(), QMargins(16, 16, 16, 16));
  ThemeBus::instance().setColors(AppColors::greenDark);
  EXPECT_EQ(card.borderColor(), QColor::fromRgba(AppColors::greenDark.border));
  // The bus outlives this test, so the dark palette must not stay set for whatever runs next.
  ThemeBus::instance().setColors(AppColors::classicLight);
}

TEST_F(Cards, StatCardCutsLongTextsOnOneLine) {
  StatCard card("schedule_outlined", "一个非常非常长的标签文字会被截断显示", "123,456,789.00 公里",
                "脚注也很长很长很长很长很长很长很长很长", true);
  // Narrow enough that neither the label nor the footnote fits, so both must end in an ellipsis
  // (U+2026).
  card.resize(140, 110);
  card.show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(card.labelView()->shownText().endsWith(QChar(0x2026)));
  EXPECT_TRUE(card.footnoteView()->shownText().endsWith(QChar(0x2026)));
  EXPECT_LE(card.labelView()->height(), card.labelView()->sizeHint().height());

  card.setValue("3");
  EXPECT_EQ(card.value(), "3");
  EXPECT_EQ(card.valueView()->shownText(), "3");
}

// The label keeps its text's width between questions (and shares it with labels alike):
// whatever the width depends on must measure it again.
TEST_F(Cards, ElidedLabelMeasuresAgainWhenTextFontOrDigitsChange) {
  const QFont small = appFont(12), large = appFont(24);
  ElidedLabel label("1111", {small, &AppColors::textMain});
  const int narrow = label.sizeHint().width();
  // The label gets exactly the width it asked for, and the later steps never resize it, so a
  // longer text or larger font has to be cut.
  label.resize(narrow, label.sizeHint().height());
  EXPECT_EQ(label.shownText(), "1111");

  label.setText("1111 1111 1111");
  EXPECT_GT(label.sizeHint().width(), narrow);
  EXPECT_TRUE(label.shownText().endsWith(QChar(0x2026)));
  label.setText("1111");
  EXPECT_EQ(label.sizeHint().width(), narrow);
  EXPECT_EQ(label.shownText(), "1111");

  label.setStyle({large, &AppColors::textMain});
  EXPECT_GT(label.sizeHint().width(), narrow);
  EXPECT_TRUE(label.shownText().endsWith(QChar(0x2026)));
  label.setStyle({small, &AppColors::textMain});
  EXPECT_EQ(label.sizeHint().width(), narrow);

  // Tabular digits are measured in cells as wide as the widest digit.
  label.setTabularDigits(true);
  const int tabular = label.sizeHint().width();
  label.setTabularDigits(false);
  EXPECT_EQ(label.sizeHint().width(), narrow);

  // A label made later with the same text and font measures as the first did; another font
  // does not take the first one's width.
  EXPECT_EQ(ElidedLabel("1111", {small, &AppColors::textMain}).sizeHint().width(), narrow);
  // Same text and font as the label above but with tabular digits, so it must not be handed the
  // width kept for plain digits.
  ElidedLabel digits("1111", {small, &AppColors::textMain});
  digits.setTabularDigits(true);
  EXPECT_EQ(digits.sizeHint().width(), tabular);
  // The hint is the cell width rounded up plus one pixel: a width of 27.2 would give 29.
  EXPECT_EQ(digits.sizeHint().width(), int(std::ceil(TabularText::width(small, "1111"))) + 1);
  EXPECT_GT(ElidedLabel("1111", {large, &AppColors::textMain}).sizeHint().width(), narrow);
}

}  // namespace
