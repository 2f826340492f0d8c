// The selector's taps, the gliding number and the growing bar, driven by their clocks.
#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <limits>

#include "ui/widgets/animated_number.h"
#include "ui/widgets/ease.h"
#include "ui/widgets/grow_bar.h"
#include "ui/widgets/segmented_selector.h"
#include "widget_test_app.h"

namespace {

// Checks the easing curve and three controls without waiting for real time: tests set an
// animation's current time by hand, or fire a bar's delay directly, then read the value at that
// instant. The number and the bar are compared with easeOutCubic, which the first test checks
// against a separately solved curve. The fixture makes sure the widget application exists before a
// test builds a widget.
class AnimatedControls : public ::testing::Test {
 protected:
  void SetUp() override { ensureWidgetApp(); }
};

TEST_F(AnimatedControls, EaseIsTheOutCubicBezier) {
  // Points of the cubic Bézier (0.215, 0.61, 0.355, 1.0), solved independently.
  auto bezier = [](double t) {
    // One coordinate of a cubic Bézier whose ends are fixed at 0 and 1, so the two inner control
    // values are enough.
    auto b = [](double p1, double p2, double s) {
      return 3 * (1 - s) * (1 - s) * s * p1 + 3 * (1 - s) * s * s * p2 + s * s * s;
    };
    double lo = 0, hi = 1;
    // Bisection for the curve parameter whose x equals t. It works because x rises steadily with
    // the parameter, and 60 halvings narrow the interval to the limit of a double.
    for (int i = 0; i < 60; ++i) {
      const double mid = (lo + hi) / 2;
      (b(0.215, 0.355, mid) < t ? lo : hi) = mid;
    }
    // The parameter found from x is put into the y coordinate, which is the eased progress.
    return b(0.61, 1.0, (lo + hi) / 2);
  };
  for (double t : {0.1, 0.25, 0.5, 0.75, 0.9}) EXPECT_NEAR(easeOutCubic(t), bezier(t), 2e-3) << t;
  EXPECT_EQ(easeOutCubic(0), 0);
  EXPECT_EQ(easeOutCubic(1), 1);
}

TEST_F(AnimatedControls, SelectorCallsBackOnEveryTapAndKeepsNoSelection) {
  std::vector<int> taps;
  SegmentedSelector<int> sel({{1, "今日"}, {7, "7 天"}, {30, "30 天"}}, 7,
                             [&](int v) { taps.push_back(v); });
  sel.show();
  ASSERT_EQ(sel.count(), 3);
  EXPECT_EQ(sel.labels(), QStringList({"今日", "7 天", "30 天"}));
  EXPECT_EQ(sel.selectedIndex(), 1);
  EXPECT_TRUE(sel.segment(1)->chosen());

  QTest::mouseClick(sel.segment(0), Qt::LeftButton);
  QTest::mouseClick(sel.segment(1), Qt::LeftButton);  // already selected: still reported
  QTest::mouseClick(sel.segment(2), Qt::LeftButton);
  EXPECT_EQ(taps, (std::vector<int>{1, 7, 30}));
  // The caller decides: nothing moved until it says so, nor the checked state that
  // accessibility reports.
  EXPECT_EQ(sel.selectedIndex(), 1);
  // A click could toggle a checkable button by itself, so the checked state is tested apart from
  // the selected index.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sel.segment(i)->isChecked(), i == 1) << i;
  sel.setSelected(30);
  EXPECT_EQ(sel.selectedIndex(), 2);
  EXPECT_TRUE(sel.segment(2)->chosen());
  EXPECT_FALSE(sel.segment(1)->chosen());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sel.segment(i)->isChecked(), i == 2) << i;

  // With no match the old choice must be cleared too, not left standing beside an index of -1.
  sel.setSelected(90);  // matches no option
  EXPECT_EQ(sel.selectedIndex(), -1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(sel.segment(i)->chosen()) << i;
    EXPECT_FALSE(sel.segment(i)->isChecked()) << i;
  }
}

TEST_F(AnimatedControls, NumberCountsUpFromZeroAndEndsExactly) {
  int calls = 0;
  AnimatedNumber n(1234, [&](double v) {
    ++calls;
    return QString::number(v, 'f', 0);
  });
  QVariantAnimation* a = n.animation();
  EXPECT_EQ(a->duration(), 450);
  a->setCurrentTime(0);
  EXPECT_EQ(n.currentValue(), 0);
  EXPECT_EQ(n.text(), "0");
  // 225 of 450 ms is linear progress 0.5, which the easing then maps to the expected value.
  a->setCurrentTime(225);
  EXPECT_NEAR(n.currentValue(), 1234 * easeOutCubic(0.5), 1e-6);
  EXPECT_GT(n.currentValue(), 617);  // eased: past the linear midpoint
  a->setCurrentTime(450);
  EXPECT_EQ(n.currentValue(), 1234);
  EXPECT_EQ(n.text(), "1234");
  // The value is at rest here, so a higher count shows that text() runs the formatter again
  // instead of returning a stored string.
  const int before = calls;
  n.text();
  EXPECT_GT(calls, before);  // every frame's text comes from the formatter
}

TEST_F(AnimatedControls, NumberGlidesFromTheShownValueWhenChangedMidway) {
  AnimatedNumber n(100, [](double v) { return QString::number(v); });
  // Finish the first count, so that the next glide starts from exactly 100.
  n.animation()->setCurrentTime(450);
  n.setValue(200);
  n.animation()->setCurrentTime(225);
  // Taken before the target changes: the new glide must begin at this partly eased value, neither
  // at 100 nor at 200.
  const double shown = n.currentValue();
  EXPECT_NEAR(shown, 100 + 100 * easeOutCubic(0.5), 1e-6);
  n.setValue(50);
  n.animation()->setCurrentTime(0);
  EXPECT_NEAR(n.currentValue(), shown, 1e-6);  // no jump
  n.animation()->setCurrentTime(450);
  EXPECT_EQ(n.currentValue(), 50);

  // An equal value changes nothing; NaN always counts as new.
  n.setValue(50);
  // The time staying at the end shows that no new glide began; a restart would put it back to 0,
  // as the NaN case does.
  EXPECT_EQ(n.animation()->currentTime(), 450);
  // NaN compares unequal even to itself, so an equality test cannot treat it as unchanged.
  n.setValue(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(n.animation()->currentTime(), 0);
}

TEST_F(AnimatedControls, GrowBarWaitsForItsDelayOnlyTheFirstTime) {
  auto* bar = new GrowBar(100, 200, {});
  EXPECT_TRUE(bar->waitingForDelay());
  EXPECT_EQ(bar->currentHeight(), 0);
  // Ends the wait directly, so the test does not depend on 200 ms of real time.
  bar->fireDelay();
  EXPECT_FALSE(bar->waitingForDelay());
  EXPECT_EQ(bar->animation()->duration(), 420);
  // Half of 420 ms, so the height is the eased half of the 100 target.
  bar->animation()->setCurrentTime(210);
  EXPECT_NEAR(bar->currentHeight(), 100 * easeOutCubic(0.5), 1e-6);
  bar->animation()->setCurrentTime(420);
  EXPECT_EQ(bar->currentHeight(), 100);
  bar->setTargetHeight(40);  // glides at once, from where it is
  EXPECT_FALSE(bar->waitingForDelay());
  // Retargeting alone must not move the bar: it still stands at 100 until its animation advances
  // towards 40.
  EXPECT_EQ(bar->currentHeight(), 100);
  bar->animation()->setCurrentTime(420);
  EXPECT_EQ(bar->currentHeight(), 40);
  delete bar;

  // Zero and negative delays both skip the wait, and with zero the animation is already running
  // after construction.
  GrowBar now(30, 0, {});
  EXPECT_FALSE(now.waitingForDelay());
  EXPECT_EQ(now.animation()->state(), QAbstractAnimation::Running);
  GrowBar negative(30, -5, {});
  EXPECT_FALSE(negative.waitingForDelay());
}

TEST_F(AnimatedControls, GrowBarRemovedDuringItsDelayNeverStarts) {
  auto* bar = new GrowBar(100, 5, {});
  ASSERT_TRUE(bar->waitingForDelay());
  // Must be taken while the bar lives. The QPointer turns null when the timer is destroyed, so it
  // can be checked after the delete without touching freed memory.
  const QPointer<QTimer> pendingStart = bar->findChild<QTimer*>();
  ASSERT_TRUE(pendingStart && pendingStart->isActive());
  delete bar;
  EXPECT_TRUE(pendingStart.isNull()) << "the pending start outlived its bar";
}

}  // namespace
