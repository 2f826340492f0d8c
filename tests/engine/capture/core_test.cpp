// The capture core without any display: packet arithmetic, the measurement window, keys,
// devices, the start and stop rules on a scripted backend, and the exports' bad input.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "capture_engine.h"
#include "engine/scripted_threads.h"
#include "odrix_engine.h"

using odrix::CaptureBackend;
using odrix::CaptureEngine;
using odrix::MousePacket;

namespace {

// Each character is widened on its own, which works because the names are plain ASCII: device 1
// becomes u"dev1".
std::u16string nameOf(uint64_t device) {
  const std::string n = "dev" + std::to_string(device);
  return std::u16string(n.begin(), n.end());
}

// The device defaults to 1, not 0, because handle 0 stands for synthesised input and is left out
// of the device list.
MousePacket rel(double dx, double dy, uint64_t device = 1) {
  MousePacket p;
  p.device = device;
  p.x = dx;
  p.y = dy;
  return p;
}

// The wheel data is stored even when the flags lack a wheel bit, so a case can show that data
// without its flag moves no wheel.
MousePacket buttons(uint16_t flags, int16_t wheel = 0) {
  MousePacket p;
  p.buttons = flags;
  p.wheelData = wheel;
  return p;
}

// The coordinates run from 0 to 65535 across the frame, whatever its size in pixels; the frame
// gives origin, width and height.
MousePacket absolute(int32_t x, int32_t y, odrix::ScreenFrame frame) {
  MousePacket p;
  p.absolute = true;
  p.x = x;
  p.y = y;
  p.frame = frame;
  return p;
}

void count(CaptureEngine& e, const MousePacket& p) { e.countMouse(p, nameOf); }

// Values that pass through square roots or divisions are compared with a small tolerance, plain
// sums and whole numbers without one.
void expectCounters(const OdrixCounters& c, const OdrixCounters& want) {
  EXPECT_NEAR(c.moveCounts, want.moveCounts, 1e-12);
  EXPECT_NEAR(c.moveCm, want.moveCm, 1e-12);
  EXPECT_DOUBLE_EQ(c.sumAbsDx, want.sumAbsDx);
  EXPECT_DOUBLE_EQ(c.sumAbsDy, want.sumAbsDy);
  EXPECT_DOUBLE_EQ(c.wheelNotches, want.wheelNotches);
  EXPECT_DOUBLE_EQ(c.hwheelNotches, want.hwheelNotches);
  EXPECT_NEAR(c.absolutePixels, want.absolutePixels, 1e-9);
  EXPECT_EQ(c.leftClicks, want.leftClicks);
  EXPECT_EQ(c.mouseEvents, want.mouseEvents);
}

}  // namespace

TEST(CapturePackets, AddTheirMotionWheelAndClicks) {
  struct Case {
    const char* what;
    double cpiX, cpiY;
    std::vector<MousePacket> packets;
    // Filled by position: counts, centimetres, |dx|, |dy|, wheel, horizontal wheel, absolute
    // pixels, left clicks, packets. For rel(3, 4) at 800 that is 5 counts and 5 / 800 * 2.54 =
    // 0.015875 cm. A count per inch that is NaN or below 1 works as 1, so one count is then a full
    // 2.54 cm. Wheel data is divided by 120: -240 gives -2 notches and 60 gives 0.5.
    OdrixCounters want;
  } cases[] = {
      {"3,4 at 800", 800, 800, {rel(3, 4)}, {5, 5 / 800.0 * 2.54, 3, 4, 0, 0, 0, 0, 1}},
      {"negative motion", 800, 800, {rel(-3, -4)}, {5, 5 / 800.0 * 2.54, 3, 4, 0, 0, 0, 0, 1}},
      {"axes apart",
       400,
       1600,
       {rel(4, 8)},
       {std::sqrt(80.0), std::hypot(4 / 400.0, 8 / 1600.0) * 2.54, 4, 8, 0, 0, 0, 0, 1}},
      {"cpi below 1", 0, -5, {rel(1, 0)}, {1, 2.54, 1, 0, 0, 0, 0, 0, 1}},
      {"cpi NaN", NAN, 800, {rel(1, 0)}, {1, 2.54, 1, 0, 0, 0, 0, 0, 1}},
      {"no motion, wheel down",
       800,
       800,
       {buttons(MousePacket::kWheel, -240)},
       {0, 0, 0, 0, -2, 0, 0, 0, 1}},
      {"opposite turns cancel",
       800,
       800,
       {buttons(MousePacket::kWheel, 120), buttons(MousePacket::kWheel, -120)},
       {0, 0, 0, 0, 0, 0, 0, 0, 2}},
      {"horizontal wheel",
       800,
       800,
       {buttons(MousePacket::kHWheel, 60)},
       {0, 0, 0, 0, 0, 0.5, 0, 0, 1}},
      {"wheel data without the flag", 800, 800, {buttons(0, 120)}, {0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"left down",
       800,
       800,
       {buttons(MousePacket::kLeftDown), buttons(0)},
       {0, 0, 0, 0, 0, 0, 0, 1, 2}},
      {"motion with a click",
       800,
       800,
       {[] {
         // Motion and a press in one packet feed both totals, yet raise the packet count by one.
         MousePacket p = rel(0, 2);
         p.buttons = MousePacket::kLeftDown;
         return p;
       }()},
       {2, 2 / 800.0 * 2.54, 0, 2, 0, 0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new engine for each case, so totals start from zero and no sensitivity carries over.
    CaptureEngine e;
    e.setSensitivity(c.cpiX, c.cpiY);
    for (const MousePacket& p : c.packets) count(e, p);
    expectCounters(e.snapshot(), c.want);
  }
}

// Centimetres are added up as packets arrive, not worked out from the total when read. 800 counts
// at the initial 800 per inch give 2.54 cm, and 800 more at 1600 give 1.27; converting all 1600 at
// the new setting would give 2.54 in total.
TEST(CapturePackets, NewCountsPerInchApplyOnlyToLaterPackets) {
  CaptureEngine e;
  count(e, rel(800, 0));
  e.setSensitivity(1600, 1600);
  count(e, rel(800, 0));
  EXPECT_NEAR(e.snapshot().moveCm, 2.54 + 1.27, 1e-12);
  EXPECT_DOUBLE_EQ(e.snapshot().moveCounts, 1600);
}

TEST(CapturePackets, AbsolutePositionsMeasureThePathBetweenThem) {
  const odrix::ScreenFrame screen{0, 0, 1920, 1080};
  CaptureEngine e;
  count(e, absolute(0, 0, screen));  // the first point measures nothing
  EXPECT_EQ(e.snapshot().absolutePixels, 0);
  // Scaled to the frame, 65535 * 1920 / 65535 = 1920 pixels from the left edge.
  count(e, absolute(65535, 0, screen));      // to x = 1920
  count(e, absolute(65535, 65535, screen));  // to y = 1080
  const OdrixCounters c = e.snapshot();
  EXPECT_DOUBLE_EQ(c.absolutePixels, 1920 + 1080);
  // Absolute packets raise the pixel path and the packet count but leave the relative counts
  // alone.
  EXPECT_EQ(c.moveCounts, 0);
  EXPECT_EQ(c.mouseEvents, 3u);

  // A point from another frame still measures from the last one: 3-4-5 from (1920, 1080).
  count(e, absolute(65535, 65535, {3, 4, 1920, 1080}));
  // The raw coordinates are unchanged; the frame's origin alone moves the point to (1923, 1084),
  // so distances are taken between pixel positions, not raw values.
  EXPECT_DOUBLE_EQ(e.snapshot().absolutePixels, 1920 + 1080 + 5);

  // A frame without width or height counts as one pixel wide and high.
  CaptureEngine z;
  count(z, absolute(0, 0, {0, 0, 0, -7}));
  count(z, absolute(65535, 65535, {0, 0, 0, -7}));
  // Both sizes, 0 and -7, become 1, so the path runs from (0, 0) to (1, 1).
  EXPECT_DOUBLE_EQ(z.snapshot().absolutePixels, std::sqrt(2.0));
}

// 32767 * 1920 / 65535 is about 959.99 and gives 960; 3 / -2 is -1.5 and gives -2. A zero divisor
// or a result too large for 32 bits gives -1, which is also a valid result (-1 * 1 / 2), so a
// caller cannot tell failure by the value. INT32_MIN itself still fits and is returned.
TEST(CaptureArithmetic, MulDivRoundsHalvesAwayFromZero) {
  struct Case {
    int32_t a, b, c, want;
  } cases[] = {
      {65535, 1920, 65535, 1920},
      {32767, 1920, 65535, 960},
      {0, 1920, 65535, 0},
      {1, 1, 2, 1},
      {-1, 1, 2, -1},
      {3, 1, -2, -2},
      {7, 1, 0, -1},
      {INT32_MAX, 2, 1, -1},
      {INT32_MIN, 1, 1, INT32_MIN},
      {-65535, 1080, 65535, -1080},
  };
  for (const Case& c : cases)
    EXPECT_EQ(odrix::mulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

// The code is printed as an unsigned number, so the largest one reads 4294967295 and not -1; a
// code of 0 is printed too.
TEST(CaptureArithmetic, ErrorTextsNameTheFunctionAndTheCode) {
  EXPECT_EQ(odrix::formatApiError(u"CreateThread", 8), u"CreateThread 失败，错误码 8");
  EXPECT_EQ(odrix::formatApiError(u"RegisterRawInputDevices", 0),
            u"RegisterRawInputDevices 失败，错误码 0");
  EXPECT_EQ(odrix::formatApiError(u"CreateWindowExW", 4294967295u),
            u"CreateWindowExW 失败，错误码 4294967295");
}

TEST(CaptureMeasurement, CountsOnlyWhileItRunsAndKeepsItsValues) {
  CaptureEngine e;
  count(e, rel(3, 4));
  e.measureStart();
  // The motion counted before the start must not show: the window begins at zero although the
  // totals do not.
  expectCounters(e.measurePeek(), {});
  count(e, rel(6, 8));
  const OdrixCounters stopped = e.measureStop();
  expectCounters(stopped, {10, 10 / 800.0 * 2.54, 6, 8, 0, 0, 0, 0, 1});
  count(e, rel(3, 4));
  count(e, buttons(MousePacket::kLeftDown));
  // Neither the motion nor the click after the stop may change the kept values.
  expectCounters(e.measurePeek(), stopped);
  EXPECT_EQ(e.snapshot().mouseEvents, 4u);
  // The totals ignore the window: 5 + 10 + 5 counts, with the click adding a packet but no motion.
  EXPECT_DOUBLE_EQ(e.snapshot().moveCounts, 20);
  // A new start throws away the values kept by the last stop.
  e.measureStart();
  expectCounters(e.measurePeek(), {});
}

TEST(CaptureDevices, ListsEachHandleOnceAndNeverSynthesisedInput) {
  CaptureEngine e;
  int asked = 0;
  auto namer = [&](uint64_t d) {
    ++asked;
    return nameOf(d);
  };
  // Six packets from two real handles, with repeats and two zeros between them; the list keeps the
  // order in which handles first appear.
  for (uint64_t d : {0, 11, 22, 11, 0, 22}) e.countMouse(rel(1, 0, d), namer);
  EXPECT_EQ(e.deviceCount(), 2);
  // The name is asked for once per new handle, so repeated packets do not pay for the lookup
  // again.
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(e.deviceName(0), u"dev11");
  EXPECT_EQ(e.deviceName(1), u"dev22");
  EXPECT_EQ(e.deviceName(2), u"");
  EXPECT_EQ(e.deviceName(-1), u"");
  EXPECT_EQ(e.snapshot().mouseEvents, 6u);  // synthesised input still counts
}

TEST(CaptureKeys, CountPressesOfValidCodesWhileTheKeyboardIsRegistered) {
  CaptureEngine e;
  // The keyboard is not registered yet, so this press must leave no entry.
  e.countKey('A');
  EXPECT_TRUE(e.keyTableSorted().empty());
  e.keyboardRegistered = true;
  // 66 comes three times, 65 twice, 0x10 and 255 once; 0, 256 and -1 lie outside 1 to 255 and are
  // dropped.
  for (int32_t vk : {int32_t{'A'}, 66, 66, 0, 256, -1, 0x10, 66, 255, 65}) e.countKey(vk);
  const auto table = e.keyTableSorted();
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table[0].vkey, 'B');
  EXPECT_EQ(table[0].count, 3u);
  EXPECT_EQ(table[1].vkey, 'A');
  EXPECT_EQ(table[1].count, 2u);
  // The two codes with one press each are checked by count alone, so their order is left open.
  EXPECT_EQ(table[2].count, 1u);
  EXPECT_EQ(table[3].count, 1u);

  // Of the codes from -5 to 399 just 1 to 255 are valid, which bounds the table at 255 entries.
  for (int32_t vk = -5; vk < 400; ++vk) e.countKey(vk);
  EXPECT_EQ(e.keyTableSorted().size(), 255u);
}

TEST(CaptureConcurrency, APressRacingATurnOffDoesNotRefillTheTable) {
  CaptureEngine e;
  e.keyboardRegistered = true;
  std::thread press;
  {
    // The press waits for the lock while key capture goes off, as setKeyCapture does it.
    std::unique_lock guard(e.lock());
    press = std::thread([&] { e.countKey('A'); });
    // Gives the press time to reach the lock. Had countKey looked at the flag before locking, it
    // would already have seen it on and would add its key after the clear.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The flag goes off and the table empties under one hold of the lock, so no press can come
    // between the two.
    e.keyboardRegistered = false;
    e.clearKeysLocked();
  }
  // Joined after the guard is gone: inside its scope the press would wait for the lock and the
  // join for the press, forever.
  press.join();
  EXPECT_TRUE(e.keyTableSorted().empty());
}

TEST(CaptureConcurrency, PacketsAndReadsOnManyThreadsSeeWholeRecords) {
  CaptureEngine e;
  e.keyboardRegistered = true;
  constexpr int kWriters = 4, kPackets = 20000;
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 2; ++r)
    readers.emplace_back([&] {
      // Remembers the previous packet total, so that a reader also notices one that goes
      // backwards.
      uint64_t last = 0;
      while (!done) {
        const OdrixCounters c = e.snapshot();
        // Every packet adds 5 counts: a record read in one moment keeps them in step.
        if (c.moveCounts != 5.0 * static_cast<double>(c.mouseEvents) || c.mouseEvents < last)
          ++torn;
        last = c.mouseEvents;
        (void)e.keyTableSorted();
        (void)e.deviceName(0);
      }
    });
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      for (int i = 0; i < kPackets; ++i) {
        // Handles start at 1 because 0 would not be listed; each writer has its own handle and
        // key, so the final tables show lost or mixed updates.
        count(e, rel(3, 4, static_cast<uint64_t>(w + 1)));
        e.countKey('A' + w);
      }
    });
  for (auto& t : writers) t.join();
  // Set after the writers have ended, so the readers keep reading during all the writing.
  done = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(e.snapshot().mouseEvents, static_cast<uint64_t>(kWriters * kPackets));
  EXPECT_EQ(e.deviceCount(), kWriters);
  for (const auto& k : e.keyTableSorted()) EXPECT_EQ(k.count, static_cast<uint64_t>(kPackets));
}

// A scripted capture thread: what it does once created.
namespace {

// kLinger: runs, and outlives its stop's wait until `release` is set.
enum class Script { kRun, kFail, kHang, kNoThread, kLinger };

// Shared by the backend functions, which are plain function pointers and can carry no state of
// their own.
struct Fake {
  Script script = Script::kRun;
  int closes = 0;
  int keyApplies = 0;
} fake;
std::atomic<bool> gRelease{false};  // lets a kLinger thread end

// The order matters: publish the window, apply the keyboard, mark running, wait until the run is
// no longer current, withdraw the window. kFail returns before publishing and kHang before
// marking, so in both cases start never sees a running capture.
void fakeRun(CaptureEngine& e, const odrix::RunToken& run) {
  // Copied once, so a later setScript for a new start does not change what a lingering thread
  // does.
  const Script s = fake.script;
  // Keeps the thread from being ready at once, so that start has to wait for it.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (s == Script::kFail) {
    // The text is stored before the thread ends, so it is there when start answers false.
    e.setLastError(odrix::formatApiError(u"RegisterRawInputDevices", 5));
    return;
  }
  run.publish(e.sinkWindow, 42);
  if (s == Script::kHang) {
    while (run.current()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return;
  }
  // As both layers do: the keyboard before running, so a start that answers sees it.
  if (e.keyCaptureRequested) e.keyboardRegistered = true;
  run.markRunning();
  if (s == Script::kLinger) {
    while (!gRelease) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } else {
    while (run.current()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Goes through the run's token because the window number alone cannot tell runs apart: every
  // fake run uses 42.
  run.withdraw(e.sinkWindow, 42);
}

// Closing is just counted here; the fake thread ends because its run stops being current.
void fakeClose(uintptr_t window) {
  EXPECT_EQ(window, 42u);
  ++fake.closes;
}

// Changes the flag under the lock that countKey takes, and leaves emptying the table to the
// engine.
void fakeKeys(CaptureEngine& e, uintptr_t) {
  ++fake.keyApplies;
  std::lock_guard guard(e.lock());
  e.keyboardRegistered = e.keyCaptureRequested.load();
}

constexpr CaptureBackend kFakeBackend{&fakeRun, &fakeClose, &fakeKeys};

using nimbrel::test::ScriptedThreads;

// kNoThread fails at the thread's creation; kLinger's thread is let go by its join.
void setScript(Script s) {
  // Each call sets all three values, so nothing of the previous script remains.
  fake.script = s;
  ScriptedThreads::script().failCreate = s == Script::kNoThread;
  ScriptedThreads::script().letGo = s == Script::kLinger;
}

class CaptureStartStop : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = {};
    ScriptedThreads::script().reset();
  }
  void TearDown() override { ScriptedThreads::script().reset(); }
  // Built before SetUp runs and destroyed after TearDown, so it must not need a thread at either
  // moment.
  CaptureEngine e{&kFakeBackend, ScriptedThreads::system()};
  int& created = ScriptedThreads::script().created;
};

}  // namespace

TEST_F(CaptureStartStop, StartsOneThreadAndStopsIt) {
  EXPECT_TRUE(e.start());
  EXPECT_TRUE(e.isRunning());
  EXPECT_TRUE(e.start());  // already running: no second thread
  EXPECT_EQ(created, 1);
  count(e, rel(3, 4));
  e.stop();
  EXPECT_FALSE(e.isRunning());
  EXPECT_EQ(fake.closes, 1);
  EXPECT_FALSE(e.holdsThread());
  EXPECT_EQ(e.sinkWindow.load(), 0u);
  e.stop();  // harmless when nothing runs
  EXPECT_TRUE(e.start());
  EXPECT_EQ(created, 2);
  EXPECT_EQ(e.snapshot().moveCounts, 5);  // counters survive stop and start
  e.stop();
}

TEST_F(CaptureStartStop, AThreadThatOutlivedItsStopLeavesANewerStartAlone) {
  setScript(Script::kLinger);
  // Cleared before the start; left set by an earlier run, it would let the thread end at once
  // instead of lingering.
  gRelease = false;
  ASSERT_TRUE(e.start());
  e.stop();  // its wait runs out: the thread lives on
  EXPECT_FALSE(e.isRunning());

  setScript(Script::kRun);
  ASSERT_TRUE(e.start());
  gRelease = true;  // the old thread ends now, with a window of the same id
  // Waits for the old thread to finish, so the checks below come after its withdraw and would
  // catch a cleared window or running state.
  ScriptedThreads::script().waitForLingering();
  EXPECT_TRUE(e.isRunning());
  EXPECT_EQ(e.sinkWindow.load(), 42u);
  e.stop();
  EXPECT_FALSE(e.isRunning());
}

TEST_F(CaptureStartStop, FailuresAnswerZeroWithTheirText) {
  setScript(Script::kNoThread);
  EXPECT_FALSE(e.start());
  EXPECT_EQ(e.lastError(), u"CreateThread 失败，错误码 8");

  setScript(Script::kFail);
  EXPECT_FALSE(e.start());
  EXPECT_EQ(e.lastError(), u"RegisterRawInputDevices 失败，错误码 5");
  // The failed thread is not forgotten until a stop.
  EXPECT_FALSE(e.start());
  EXPECT_EQ(created, 2);
  e.stop();

  // After a stop, a start that succeeds is not refused for the old text, which stays.
  setScript(Script::kRun);
  EXPECT_TRUE(e.start());
  // A text left from an earlier failure says nothing about the latest start; its answer does.
  EXPECT_EQ(e.lastError(), u"RegisterRawInputDevices 失败，错误码 5");
  e.stop();
}

TEST_F(CaptureStartStop, AThreadThatNeverRegistersEndsTheWaitAfterTwoSeconds) {
  // The window is published but the run is never marked as running, so nothing but the time limit
  // can end the wait.
  setScript(Script::kHang);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(e.start());
  // Ten milliseconds of slack below the two seconds.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1990));
  e.stop();
  // Though start answered false, the window had been published and must be closed, once.
  EXPECT_EQ(fake.closes, 1);
}

TEST_F(CaptureStartStop, KeyCaptureAppliesToARunningWindowOrAtTheNextStart) {
  e.keyboardRegistered = true;  // as a capture that ran before left it
  for (int32_t vk : {'A', 'B'}) e.countKey(vk);
  e.keyboardRegistered = false;

  e.setKeyCapture(false);  // stopped: only the flag, the table stays
  EXPECT_EQ(e.keyTableSorted().size(), 2u);
  e.setKeyCapture(true);
  EXPECT_EQ(fake.keyApplies, 0);
  EXPECT_TRUE(e.keyCaptureRequested);

  ASSERT_TRUE(e.start());
  EXPECT_TRUE(e.keyboardRegistered);  // applied by the starting thread
  e.countKey('C');
  // A and B from before the start are still there beside C: starting does not empty the table.
  EXPECT_EQ(e.keyTableSorted().size(), 3u);

  e.setKeyCapture(false);  // running: the registration goes and the table empties
  EXPECT_EQ(fake.keyApplies, 1);
  EXPECT_FALSE(e.keyboardRegistered);
  EXPECT_TRUE(e.keyTableSorted().empty());
  e.countKey('C');
  EXPECT_TRUE(e.keyTableSorted().empty());

  e.setKeyCapture(true);
  EXPECT_EQ(fake.keyApplies, 2);
  e.countKey('D');
  // D alone: turning capture on again does not bring back the entries cleared before.
  EXPECT_EQ(e.keyTableSorted().size(), 1u);
  e.stop();
}

// The exports on the process's engine, with the scripted backend as the platform.
class CaptureExports : public ::testing::Test {
 protected:
  // The exports share one engine for the whole process, so the fakes go in once for the suite.
  // SetUp resets the fakes but not that engine: its totals, devices and error text pass from test
  // to test.
  static void SetUpTestSuite() {
    odrix::registerCaptureBackend(&kFakeBackend);
    odrix::threadSystemSlot.install(ScriptedThreads::system());
  }
  static void TearDownTestSuite() {
    odrix::registerCaptureBackend(nullptr);
    odrix::threadSystemSlot.install(nullptr);
  }
  void SetUp() override {
    fake = {};
    ScriptedThreads::script().reset();
  }
  int& created = ScriptedThreads::script().created;
};

TEST_F(CaptureExports, ReadTheEngineAndToleratesBadArguments) {
  OdrixCounters c;
  // Filled with a non-zero pattern, so that zeros afterwards prove the export wrote them.
  std::memset(&c, 0xAB, sizeof c);
  odrix_snapshot(&c);
  EXPECT_EQ(c.mouseEvents, 0u);
  EXPECT_EQ(c.moveCounts, 0.0);
  odrix_snapshot(nullptr);
  odrix_measure_peek(nullptr);
  odrix_measure_start();
  odrix::engineInstance()->countMouse(rel(3, 4), nameOf);
  odrix_measure_stop(nullptr);  // stops measuring, writes nothing
  odrix::engineInstance()->countMouse(rel(3, 4), nameOf);
  odrix_measure_peek(&c);
  // One packet fell inside the window and one after its stop, so the stop took effect despite its
  // null pointer.
  EXPECT_EQ(c.mouseEvents, 1u);
  odrix_snapshot(&c);
  EXPECT_EQ(c.mouseEvents, 2u);

  char buf[8];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(odrix_last_error(buf, sizeof buf), 0);
  EXPECT_EQ(buf[0], '\0');
  // One device is listed by now, at index 0, so 1 is the first index past the end.
  for (int32_t index : {-1, 1, 7, INT32_MIN, INT32_MAX}) {
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(odrix_device_name(index, buf, sizeof buf), 0);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(odrix_device_name(index, nullptr, 100), 0);
  }
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(odrix_device_name(0, buf, 0), 4);  // "dev1": the length, nothing written
  EXPECT_EQ(buf[0], 'x');
  // "dev1" needs five bytes with its terminator. With four nothing is written, not even a
  // shortened name, and the answer is still the full length.
  EXPECT_EQ(odrix_device_name(0, buf, 4), 4);
  EXPECT_EQ(buf[0], 'x');
  EXPECT_EQ(odrix_device_name(0, buf, 5), 4);
  EXPECT_STREQ(buf, "dev1");
  EXPECT_EQ(odrix_device_count(), 1);

  int32_t vk = 7;
  uint64_t n = 7;
  // With either pointer null the other output stays untouched, unlike a bad index, which writes
  // zeros to both.
  odrix_key_count_at(0, nullptr, &n);
  odrix_key_count_at(0, &vk, nullptr);
  EXPECT_EQ(vk, 7);
  EXPECT_EQ(n, 7u);
  for (int32_t index : {-1, 0, 255, INT32_MIN}) {
    vk = 7, n = 7;
    odrix_key_count_at(index, &vk, &n);
    EXPECT_EQ(vk, 0);
    EXPECT_EQ(n, 0u);
  }
  EXPECT_EQ(odrix_key_count_entries(), 0);
  // Extreme values have only to be accepted; the next call restores the usual setting on the
  // shared engine.
  odrix_set_sensitivity(-1e300, NAN);
  odrix_set_sensitivity(800, 800);
}

TEST_F(CaptureExports, BooleansAreAnyNonZeroInAndExactlyOneOut) {
  for (int32_t on : {2, -1, 1, INT32_MIN}) {
    // Switched off before each value, so that the value itself has to turn capture on.
    odrix_set_key_capture(0);
    EXPECT_EQ(odrix_key_capture_enabled(), 0);
    odrix_set_key_capture(on);
    EXPECT_EQ(odrix_key_capture_enabled(), 1) << on;
  }
  odrix_set_key_capture(0);
  EXPECT_EQ(odrix_is_running(), 0);
  EXPECT_EQ(odrix_start(), 1);
  EXPECT_EQ(odrix_is_running(), 1);
  EXPECT_EQ(odrix_start(), 1);
  EXPECT_EQ(created, 1);
  odrix_stop();
  EXPECT_EQ(odrix_is_running(), 0);

  setScript(Script::kFail);
  EXPECT_EQ(odrix_start(), 0);
  // Asks for the length first with no buffer, then adds one for the terminator. The length is in
  // bytes, which matters because the text is not all ASCII.
  std::string text(static_cast<size_t>(odrix_last_error(nullptr, 0)) + 1, 'x');
  EXPECT_EQ(odrix_last_error(text.data(), static_cast<int32_t>(text.size())),
            static_cast<int32_t>(text.size()) - 1);
  EXPECT_STREQ(text.c_str(), "RegisterRawInputDevices 失败，错误码 5");
  // The failed thread is held until a stop, and on the shared engine it would make a later start
  // fail.
  odrix_stop();
}
