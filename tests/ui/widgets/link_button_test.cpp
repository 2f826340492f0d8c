// The link control's underline, read from what it paints, and its keys.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QEnterEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "theme/theme.h"
#include "ui/widgets/link_button.h"
#include "widget_test_app.h"

namespace {

// Checks the link control by rendering it and searching the image for an underline, and by sending
// it keys and counting clicks. Both tests show and activate a real window first, because a widget
// only holds keyboard focus inside the active window. Hover is simulated with events sent to the
// button, so the pointer's real position is not used.
class Link : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureWidgetApp();
    ThemeBus::instance().setColors(AppColors::classicLight);
  }
  // Whether some row of the painting has ink across nine tenths of the text: only an
  // underline runs unbroken under a row of characters.
  static bool drawsUnderline(LinkButton& b) {
    QImage img(b.size(), QImage::Format_ARGB32_Premultiplied);
    // On a transparent start, any alpha found later is the button's own ink.
    img.fill(Qt::transparent);
    b.render(&img, {}, {}, QWidget::DrawChildren);
    const int textW = QFontMetrics(b.font()).horizontalAdvance(b.text());
    for (int y = 0; y < img.height(); ++y) {
      int run = 0, best = 0;
      for (int x = 0; x < img.width(); ++x) {
        // The run of inked pixels starts again at each gap, so separate strokes in a row do not
        // add up; faint edge pixels, with alpha 60 or less, count as gaps.
        run = qAlpha(img.pixel(x, y)) > 60 ? run + 1 : 0;
        best = std::max(best, run);
      }
      // For a text 60 px wide, an unbroken run of 54 px is enough.
      if (best >= textW * 9 / 10) return true;
    }
    return false;
  }
};

TEST_F(Link, UnderlineFollowsTheLookAndItsStates) {
  struct Case {
    const char* name;
    LinkButton::Look look;
    bool atRest;
  };
  for (const Case& c : {Case{"accent", LinkButton::Look::accent(12), false},
                        Case{"muted", LinkButton::Look::muted(11.5), true}}) {
    SCOPED_TRACE(c.name);
    QWidget window;
    auto* other = new QPushButton(QStringLiteral("别处"), &window);
    auto* b = new LinkButton(QStringLiteral("忘记密码？"), c.look, &window);
    b->resize(b->sizeHint());
    b->move(0, 40);
    window.resize(200, 100);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Focus alone underlines the link, so another widget must hold it while the resting look is
    // read.
    other->setFocus();
    EXPECT_EQ(drawsUnderline(*b), c.atRest);
    EXPECT_EQ(b->isUnderlined(), c.atRest);

    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QCoreApplication::sendEvent(b, &enter);
    EXPECT_TRUE(drawsUnderline(*b));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(b, &leave);
    EXPECT_EQ(drawsUnderline(*b), c.atRest);

    // The pointer has already left, so for the accent look the underline can now come only from
    // focus.
    b->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(b->hasFocus());
    EXPECT_TRUE(drawsUnderline(*b));
  }
}

TEST_F(Link, IsAButtonNamedByItsTextThatEnterReturnAndSpaceClick) {
  QWidget window;
  auto* b = new LinkButton(QStringLiteral("查看来源网络"), LinkButton::Look::muted(11.5), &window);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  b->setFocus(Qt::TabFocusReason);
  // Masked, because the policy may hold other focus bits as well.
  EXPECT_EQ(b->focusPolicy() & Qt::TabFocus, Qt::TabFocus);

  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::Button);
  EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("查看来源网络"));

  QSignalSpy clicked(b, &QPushButton::clicked);
  QTest::keyClick(b, Qt::Key_Return);
  // Enter is the keypad's key, with its own code and modifier, and is separate from Return.
  QTest::keyClick(b, Qt::Key_Enter, Qt::KeypadModifier);
  QTest::keyClick(b, Qt::Key_Space);
  EXPECT_EQ(clicked.count(), 3);
  b->setEnabled(false);
  QTest::keyClick(b, Qt::Key_Return);
  // The count is a running total: still 3 means the disabled button added no click.
  EXPECT_EQ(clicked.count(), 3);
}

}  // namespace
