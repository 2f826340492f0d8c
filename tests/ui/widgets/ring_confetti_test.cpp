// What the ring draws for each progress, its glide, and when the confetti fires.
#include <gtest/gtest.h>

#include <QWidget>
#include <cmath>
#include <numbers>

#include "ui/widgets/confetti_burst.h"
#include "ui/widgets/ease.h"
#include "ui/widgets/progress_ring.h"
#include "widget_test_app.h"

namespace {

// Checks the ring's geometry, its glide between figures and the confetti burst without waiting for
// real time to pass. The glide is read by setting the animation's current time by hand, and the
// burst is stopped before each new trigger so that a step shows its own effect. Particle ranges,
// fading and flight are checked through static functions.
constexpr double kPi = std::numbers::pi;

class RingConfetti : public ::testing::Test {
 protected:
  void SetUp() override { ensureWidgetApp(); }
};

TEST_F(RingConfetti, RingGeometryAtAndBeyondTheGoal) {
  using D = ProgressRing::DotColor;
  // Angles grow clockwise from three o'clock and the ring starts at twelve, or -pi/2, so the dot
  // sits at -pi/2 plus the sweep. For 1.25 the overflow sweep is 0.25 * 2 pi = pi/2, which puts
  // the dot at 0. Negative progress counts as 0, and overflow stops at one full turn.
  struct Case {
    double p;
    double main, overflow;
    D dot;
    double dotAngle;
  } cases[] = {
      {0, 0, 0, D::none, 0},
      {-0.5, 0, 0, D::none, 0},
      {0.5, kPi, 0, D::gradientEnd, kPi / 2},           // six o'clock
      {1, 2 * kPi, 0, D::gradientEnd, 3 * kPi / 2},     // back at twelve
      {1.25, 2 * kPi, kPi / 2, D::overflow, 0},         // three o'clock
      {2, 2 * kPi, 2 * kPi, D::overflow, 3 * kPi / 2},  // all round, dot at twelve
      {3.5, 2 * kPi, 2 * kPi, D::overflow, 3 * kPi / 2},
  };
  for (const Case& c : cases) {
    const auto g = ProgressRing::geometry(c.p);
    EXPECT_NEAR(g.mainSweep, c.main, 1e-9) << c.p;
    EXPECT_NEAR(g.overflowSweep, c.overflow, 1e-9) << c.p;
    EXPECT_EQ(g.dot, c.dot) << c.p;
    if (c.dot != D::none) {
      // Same angle modulo a full turn.
      EXPECT_NEAR(std::remainder(g.dotAngle - c.dotAngle, 2 * kPi), 0, 1e-9) << c.p;
    }
  }
}

TEST_F(RingConfetti, RingFillsFromEmptyAndGlidesFromTheShownFigure) {
  ProgressRing ring(0.8, 40000, "目标 5 公里");
  QVariantAnimation* a = ring.animation();
  EXPECT_EQ(a->duration(), 450);
  a->setCurrentTime(0);
  EXPECT_EQ(ring.shownProgress(), 0);
  EXPECT_EQ(ring.numberText(), "0.0");
  a->setCurrentTime(450);
  EXPECT_NEAR(ring.shownProgress(), 0.8, 1e-12);
  EXPECT_EQ(ring.numberText(), "400.0");
  EXPECT_EQ(ring.unitText(), "米");

  ring.setData(1.0, 50000, "目标 5 公里");
  a->setCurrentTime(225);
  const double shownP = ring.shownProgress();
  const double shownV = ring.shownValue();
  EXPECT_NEAR(shownP, 0.8 + 0.2 * easeOutCubic(0.5), 1e-9);
  // Retargeted halfway, the new glide must start from the figures on screen, not from 0.8 or 1.0,
  // or the ring would jump.
  ring.setData(0.2, 10000, "目标 5 公里");
  a->setCurrentTime(0);
  EXPECT_NEAR(ring.shownProgress(), shownP, 1e-9);
  EXPECT_NEAR(ring.shownValue(), shownV, 1e-9);
  a->setCurrentTime(450);
  EXPECT_NEAR(ring.shownProgress(), 0.2, 1e-12);

  // Equal values leave a finished ring alone.
  ring.setData(0.2, 10000, "新的说明");
  // The time still stands at the end, so setData started no new glide, yet the caption was
  // replaced.
  EXPECT_EQ(a->currentTime(), 450);
  EXPECT_EQ(ring.caption(), "新的说明");
}

TEST_F(RingConfetti, ConfettiFiresOnlyWhenTheTriggerRisesAboveZero) {
  struct Step {
    int trigger;
    bool fires;
  };
  QWidget window;
  window.resize(400, 400);
  auto* burst = new ConfettiBurst(5, 280, &window);  // a page shown after the goal: calm
  window.show();
  EXPECT_FALSE(burst->bursting());
  EXPECT_TRUE(burst->particles().empty());
  const Step steps[] = {{5, false}, {0, false}, {1, true},  {1, false},
                        {0, false}, {3, true},  {-2, false}};
  for (const Step& s : steps) {
    // A burst still running from the step before would make bursting() true whatever this trigger
    // does. From 0 to 1 fires, while 1 to 1 does not, because the last trigger was already above
    // zero.
    burst->animation()->stop();
    burst->setTrigger(s.trigger);
    EXPECT_EQ(burst->bursting(), s.fires) << s.trigger;
  }
  // Two steps fired, so the second burst replaced the first one's particles instead of adding to
  // them.
  EXPECT_EQ(burst->particles().size(), 34u);
}

TEST_F(RingConfetti, ConfettiParticlesStayInTheirRangesAndFade) {
  QRandomGenerator rng(7);
  const auto ps = ConfettiBurst::makeParticles(rng, AppColors::classicLight);
  ASSERT_EQ(ps.size(), 34u);
  const QColor allowed[] = {QColor::fromRgba(AppColors::classicLight.accent),
                            QColor::fromRgba(AppColors::classicLight.positive),
                            QColor::fromRgba(kConfettiGold)};
  for (const auto& p : ps) {
    EXPECT_GE(p.angle, -165 * kPi / 180 - 1e-9);
    EXPECT_LE(p.angle, -15 * kPi / 180 + 1e-9);
    EXPECT_GE(p.speed, 170);
    EXPECT_LT(p.speed, 320);
    EXPECT_GE(p.size, 3.2);
    EXPECT_LT(p.size, 6.6);
    EXPECT_GE(p.spin, -7);
    EXPECT_LT(p.spin, 7);
    EXPECT_TRUE(std::find(std::begin(allowed), std::end(allowed), p.color) != std::end(allowed));
  }
  EXPECT_EQ(ConfettiBurst::opacityAt(0.3), 1);
  EXPECT_EQ(ConfettiBurst::opacityAt(0.6), 1);
  // Fading starts at 0.6, which gives (1 - 0.8) / 0.4 = 0.5 here.
  EXPECT_NEAR(ConfettiBurst::opacityAt(0.8), 0.5, 1e-12);
  EXPECT_EQ(ConfettiBurst::opacityAt(1), 0);
  // Thrown up, pulled down: after the full 1.6 s a particle is below where it started.
  ConfettiParticle straightUp;
  straightUp.angle = -kPi / 2;
  straightUp.speed = 200;
  // y grows downwards. By the formula below, 0.25 is 0.4 s and gives -80 + 49.6 = -30.4, while the
  // end gives -320 + 793.6 = 473.6.
  EXPECT_LT(ConfettiBurst::offsetAt(straightUp, 0.25).y(), 0);
  EXPECT_NEAR(ConfettiBurst::offsetAt(straightUp, 1).y(), -200 * 1.6 + 310 * 1.6 * 1.6, 1e-9);
}

}  // namespace
