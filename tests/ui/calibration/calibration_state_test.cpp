// Measuring runs against the scripted engine: starts, stops, cancels, the count minimum,
// the distance rules and what is left when the page goes away.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include "calibration_probe.h"
#include "page_test_support.h"
#include "scripted_engine.h"
#include "ui/calibration/calibration_state.h"

namespace {

// Checks CalibrationState without a window or a real mouse. The scripted engine supplies the
// counters, the distance string plays the page's input field, and focusCalls counts requests for
// keyboard focus. A run goes start, setWindow, an optional peek, then stop or cancel; the tests
// then read the samples, message, live count and last engine call.
class CalibrationStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pagetest::app();
    ASSERT_NE(fake.state, nullptr);
    ASSERT_NE(fake.engine, nullptr);
    state = std::make_unique<CalibrationState>(fake.engine.get());
    // The state asks for the text through this callback when it needs it, so a test can change
    // distance between start and stop and the stop sees the new value.
    state->distanceText = [this] { return distance; };
    state->focusKeys = [this] { ++focusCalls; };
  }

  std::string lastCall() const { return fake.state->lastCallName; }

  // Declared before state so that it is destroyed after it: a state that goes away during a run
  // still calls the engine to end the window.
  ScriptedEngine fake;
  std::unique_ptr<CalibrationState> state;
  QString distance = QStringLiteral("10");
  int focusCalls = 0;
};

// One dot may lead or trail, so "10." is 10 and ".5" is 0.5. A lone dot, a second dot, a sign, a
// space or a letter makes the whole text 0, the same result as a typed zero.
TEST(CalibrationDistance, ReadsDecimalTextOrGivesZero) {
  const struct {
    const char* text;
    double cm;
  } cases[] = {{"10", 10}, {"10.", 10},  {".5", 0.5}, {"12.7", 12.7}, {"0", 0},  {"", 0},
               {".", 0},   {"1.2.3", 0}, {"1..", 0},  {"a1", 0},      {"-3", 0}, {" 4", 0}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(CalibrationState::parseDistance(QString::fromUtf8(c.text)), c.cm) << c.text;
}

TEST_F(CalibrationStateTest, RunAlongXBecomesASampleWithItsCountsPerInch) {
  distance = QStringLiteral("12.7");
  CalibrationStateProbe::start(*state);
  EXPECT_EQ(lastCall(), "measure_start");
  EXPECT_TRUE(state->measuring());
  EXPECT_EQ(focusCalls, 1);
  ASSERT_NE(state->peekTimer(), nullptr);
  EXPECT_TRUE(state->peekTimer()->isActive());
  EXPECT_EQ(state->peekTimer()->interval(), 80);

  // The live count follows the chosen axis' counter.
  fake.setWindow(1234, 99);
  // Called directly instead of waiting for the 80 ms timer. The axis is X, so 1234 is shown and
  // the 99 along Y is ignored.
  CalibrationStateProbe::peek(*state);
  EXPECT_EQ(lastCall(), "measure_peek");
  EXPECT_EQ(state->liveCounts(), 1234);

  fake.setWindow(4000, 321);
  // A run is on, so toggle stops it. The count comes from the stop itself, which is why 4000
  // replaces the 1234 seen at the last peek.
  CalibrationStateProbe::toggle(*state);
  EXPECT_EQ(lastCall(), "measure_stop");
  EXPECT_FALSE(state->measuring());
  EXPECT_EQ(state->peekTimer(), nullptr);
  EXPECT_EQ(state->liveCounts(), 4000);
  EXPECT_EQ(state->message(), "");
  ASSERT_EQ(state->samples().size(), 1u);
  const CalibrationSample s = state->samples()[0];
  EXPECT_EQ(s.axis, "X");
  EXPECT_DOUBLE_EQ(s.cm, 12.7);
  EXPECT_DOUBLE_EQ(s.counts, 4000);
  // 12.7 cm / 2.54 is 5 inches, and 4000 / 5 gives 800. The tolerance absorbs floating-point
  // rounding in the division.
  EXPECT_NEAR(s.cpi, 800.0, 1e-9);
}

TEST_F(CalibrationStateTest, RunAlongYTakesTheVerticalCounter) {
  state->setAxis(QStringLiteral("Y"));
  distance = QStringLiteral("10.16");
  CalibrationStateProbe::start(*state);
  fake.setWindow(7777, 6400);  // 1600 cpi over four inches
  CalibrationStateProbe::peek(*state);
  EXPECT_EQ(state->liveCounts(), 6400);
  // Had the X counter been used, 7777 counts over four inches would give 1944.25 instead of 1600.
  CalibrationStateProbe::stop(*state);
  ASSERT_EQ(state->samples().size(), 1u);
  EXPECT_EQ(state->samples()[0].axis, "Y");
  EXPECT_NEAR(state->samples()[0].cpi, 1600.0, 1e-9);
}

TEST_F(CalibrationStateTest, TooFewCountsAreRefusedWithTheCountAndFiftyIsEnough) {
  const struct {
    double counts;
    QString distanceAtStop;
    QString message;
    size_t samples;
  } cases[] = {
      {49, "10", "只记录到 49 个计数，太少了。确认鼠标真的移动了吗？（悬空移动传感器不计数）", 0},
      {0, "10", "只记录到 0 个计数，太少了。确认鼠标真的移动了吗？（悬空移动传感器不计数）", 0},
      // The count is tested before the distance.
      {12, "", "只记录到 12 个计数，太少了。确认鼠标真的移动了吗？（悬空移动传感器不计数）", 0},
      {50, "", "距离填写不正确，请填一个大于 0 的数", 0},
      {50, "10", "", 1},
  };
  // Each row gets its own state, so no message or sample carries over from the row before.
  for (const auto& c : cases) {
    auto s = std::make_unique<CalibrationState>(fake.engine.get());
    // Start refuses an empty distance, and the row before may have left one, so a good value is
    // put back first.
    distance = QStringLiteral("10");
    s->distanceText = [this] { return distance; };
    CalibrationStateProbe::start(*s);
    ASSERT_TRUE(s->measuring());
    fake.setWindow(c.counts, 0);
    // Changed only once the run is on, so the refusal comes from the check at stop and not from
    // the one at start.
    distance = c.distanceAtStop;
    CalibrationStateProbe::stop(*s);
    EXPECT_FALSE(s->measuring());
    EXPECT_EQ(s->message(), c.message) << c.counts;
    EXPECT_EQ(s->samples().size(), c.samples) << c.counts;
    // A refused run still leaves its final count on show, although no sample is added.
    EXPECT_EQ(s->liveCounts(), c.counts);
  }
}

TEST_F(CalibrationStateTest, NoRunStartsWithoutADistance) {
  for (const char* text : {"", ".", "0", "0.0", "1.2.3"}) {
    distance = QString::fromUtf8(text);
    // Emptied first, so a call to the engine during this start would show up as a name.
    fake.state->lastCallName = "";
    CalibrationStateProbe::start(*state);
    EXPECT_FALSE(state->measuring()) << text;
    EXPECT_EQ(lastCall(), "") << "the engine is not asked: " << text;
    EXPECT_EQ(state->message(), "请先填写你量好的实际距离");
    EXPECT_EQ(focusCalls, 0);
  }
  // A good start clears the message.
  distance = QStringLiteral("10.");
  CalibrationStateProbe::start(*state);
  EXPECT_TRUE(state->measuring());
  EXPECT_EQ(state->message(), "");
}

TEST_F(CalibrationStateTest, CancelEndsTheWindowAndAddsNothing) {
  CalibrationStateProbe::cancel(*state);  // no run: nothing at all
  EXPECT_EQ(state->message(), "");
  EXPECT_EQ(lastCall(), "");

  CalibrationStateProbe::start(*state);
  fake.setWindow(5000, 0);
  // Raises the live count to 5000, so the 0 expected below proves that cancel resets it.
  CalibrationStateProbe::peek(*state);
  CalibrationStateProbe::cancel(*state);
  // Cancelling still has to close the engine's window; the 5000 counts it held are dropped.
  EXPECT_EQ(lastCall(), "measure_stop");
  EXPECT_FALSE(state->measuring());
  EXPECT_EQ(state->liveCounts(), 0);
  EXPECT_EQ(state->peekTimer(), nullptr);
  EXPECT_EQ(state->message(), "已取消这次测量");
  EXPECT_TRUE(state->samples().empty());
}

TEST_F(CalibrationStateTest, WithoutAnEngineNothingStartsAndNoMessageShows) {
  CalibrationState none(nullptr);
  none.distanceText = [] { return QStringLiteral("10"); };
  QSignalSpy spy(&none, &CalibrationState::changed);
  CalibrationStateProbe::toggle(none);
  CalibrationStateProbe::start(none);
  CalibrationStateProbe::stop(none);
  CalibrationStateProbe::cancel(none);
  EXPECT_FALSE(none.measuring());
  EXPECT_EQ(none.message(), "");
  // With no engine the four calls return without even emitting changed.
  EXPECT_EQ(spy.count(), 0);
}

TEST_F(CalibrationStateTest, TheAxisIsFixedWhileARunIsOn) {
  CalibrationStateProbe::start(*state);
  // Ignored during the run. The counters below differ per axis, and the sample must keep the axis
  // the run began with.
  state->setAxis(QStringLiteral("Y"));
  EXPECT_EQ(state->axis(), "X");
  fake.setWindow(800, 5000);
  CalibrationStateProbe::stop(*state);
  EXPECT_EQ(state->samples().at(0).axis, "X");
  state->setAxis(QStringLiteral("Y"));
  EXPECT_EQ(state->axis(), "Y");
}

TEST_F(CalibrationStateTest, RemovingAndClearingSamplesKeepTheMessage) {
  for (double counts : {800.0, 810.0, 820.0}) {
    CalibrationStateProbe::start(*state);
    // The loop values are the wanted counts per inch, turned into raw counts over 10 cm: 800 * 10
    // / 2.54 is about 3149.6.
    fake.setWindow(counts * 10 / 2.54, 0);
    CalibrationStateProbe::stop(*state);
  }
  ASSERT_EQ(state->samples().size(), 3u);
  // A successful stop leaves the message empty, so one is set by hand to show that removing and
  // clearing don't touch it.
  state->setMessage(QStringLiteral("已取消这次测量"));
  // Taking the middle one shows that the others keep their values and order: 800 and 820 remain.
  CalibrationStateProbe::removeSample(*state, 1);
  ASSERT_EQ(state->samples().size(), 2u);
  EXPECT_NEAR(state->samples()[0].cpi, 800, 1e-9);
  EXPECT_NEAR(state->samples()[1].cpi, 820, 1e-9);
  CalibrationStateProbe::removeSample(*state, 5);  // out of range: nothing
  EXPECT_EQ(state->samples().size(), 2u);
  state->clearSamples();
  EXPECT_TRUE(state->samples().empty());
  EXPECT_EQ(state->message(), "已取消这次测量");
}

TEST_F(CalibrationStateTest, GoingAwayDuringARunEndsTheEnginesWindow) {
  CalibrationStateProbe::start(*state);
  EXPECT_EQ(lastCall(), "measure_start");
  // Destroying the state is what ends the window here; neither stop nor cancel is called.
  state.reset();
  EXPECT_EQ(lastCall(), "measure_stop");

  // Without a run nothing is called.
  auto idle = std::make_unique<CalibrationState>(fake.engine.get());
  // The name still holds "measure_stop" from the destruction above, which would hide the result of
  // this half.
  fake.state->lastCallName = "";
  idle.reset();
  EXPECT_EQ(lastCall(), "");
}

}  // namespace
