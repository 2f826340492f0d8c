// What both platform tests check through the C interface, given a way to send input.
#pragma once

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "capture_client.h"

// Input sent the platform's way. It counts the mouse packets it sends, so that a test can
// wait for exactly those to be counted: packets may still be on their way when later ones
// arrive.
class CaptureInput {
 public:
  virtual ~CaptureInput() = default;
  void move(int dx, int dy) {
    ++_sent;
    doMove(dx, dy);
  }
  // One press and release of the left or the right button.
  void click(bool left) {
    _sent += 2;
    doClick(left);
  }
  // One notch, +1 up or right, −1 down or left.
  void wheel(int direction, bool horizontal) {
    ++_sent;
    doWheel(direction, horizontal);
  }
  // One press and release of a key, named the platform's way.
  void tap(uint32_t key) { doHold(key, 1); }
  // A key held down: presses (the first and its repeats), then one release.
  void hold(uint32_t key, int presses) { doHold(key, presses); }
  uint64_t sent() const { return _sent; }

 protected:
  virtual void doMove(int dx, int dy) = 0;
  virtual void doClick(bool left) = 0;
  virtual void doWheel(int direction, bool horizontal) = 0;
  virtual void doHold(uint32_t key, int presses) = 0;

 private:
  uint64_t _sent = 0;
};

struct KeyCase {
  uint32_t key;  // the platform's name of the key
  int32_t vk;    // the virtual-key code it must count as
};

class CaptureScenarios {
 public:
  CaptureScenarios(const CaptureClient& e, CaptureInput& in) : _e(e), _in(in) {}

  // Waits until every mouse packet sent so far, and a marker move after them, has been
  // counted; the first call first waits for earlier tests' input to die down.
  void settle() {
    if (!_synced) {
      uint64_t last = _e.counters().mouseEvents;
      for (int i = 0; i < 30; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const uint64_t now = _e.counters().mouseEvents;
        if (now == last) break;
        last = now;
      }
      _mark = last;
      _sentAtMark = _in.sent();
      _synced = true;
    }
    _in.move(1, 0);
    const uint64_t target = _mark + (_in.sent() - _sentAtMark);
    ASSERT_TRUE(waitFor([&] { return _e.counters().mouseEvents >= target; }))
        << "not all input reached the engine";
    _mark = _e.counters().mouseEvents;
    _sentAtMark = _in.sent();
  }

  // A change counts from the moment the call returns: keys tapped right after it count.
  void setKeys(int32_t on) { _e.setKeyCapture(on); }

  void motionClicksAndWheel() {
    _e.setSensitivity(400, 1600);
    settle();
    const OdrixCounters a = _e.counters();
    _in.move(3, 4);
    _in.move(-6, -8);
    settle();
    const OdrixCounters b = _e.counters();
    EXPECT_DOUBLE_EQ(b.moveCounts - a.moveCounts, 5 + 10 + 1);
    EXPECT_DOUBLE_EQ(b.sumAbsDx - a.sumAbsDx, 3 + 6 + 1);
    EXPECT_DOUBLE_EQ(b.sumAbsDy - a.sumAbsDy, 4 + 8);
    const double cm =
        (std::hypot(3 / 400.0, 4 / 1600.0) + std::hypot(6 / 400.0, 8 / 1600.0) + 1 / 400.0) * 2.54;
    EXPECT_NEAR(b.moveCm - a.moveCm, cm, 1e-9);
    EXPECT_EQ(b.mouseEvents - a.mouseEvents, 3u);

    _in.click(true);
    _in.click(false);  // other buttons are packets, not clicks
    for (int d : {1, 1, -1, 1}) _in.wheel(d, false);
    for (int d : {-1, 1, 1}) _in.wheel(d, true);
    settle();
    const OdrixCounters c = _e.counters();
    EXPECT_EQ(c.leftClicks - b.leftClicks, 1u);
    EXPECT_DOUBLE_EQ(c.wheelNotches - b.wheelNotches, 2);
    EXPECT_DOUBLE_EQ(c.hwheelNotches - b.hwheelNotches, 1);
    // Down and up of two buttons, one packet per notch, the marker.
    EXPECT_EQ(c.mouseEvents - b.mouseEvents, 4u + 7u + 1u);
    EXPECT_DOUBLE_EQ(c.moveCounts - b.moveCounts, 1);
    _e.setSensitivity(800, 800);
  }

  void measurementWindow() {
    settle();
    _e.measureStart();
    OdrixCounters m{};
    _e.measurePeek(&m);
    EXPECT_EQ(m.mouseEvents, 0u);
    _in.move(30, 40);
    settle();
    _e.measureStop(&m);
    EXPECT_DOUBLE_EQ(m.moveCounts, 51);
    EXPECT_NEAR(m.moveCm, 51 / 800.0 * 2.54, 1e-12);
    EXPECT_EQ(m.mouseEvents, 2u);
    const OdrixCounters before = _e.counters();
    _in.move(100, 0);
    settle();
    OdrixCounters again{};
    _e.measurePeek(&again);
    EXPECT_EQ(std::memcmp(&again, &m, sizeof m), 0);
    EXPECT_DOUBLE_EQ(_e.counters().moveCounts - before.moveCounts, 101);
  }

  // keys: the cases to map; a, b, c, d, e: five letter keys in that order.
  void keysOnlyWithKeyCapture(const std::vector<KeyCase>& keys, const uint32_t (&abcde)[5]) {
    setKeys(0);
    _in.tap(abcde[0]);
    settle();
    EXPECT_EQ(_e.keyCountEntries(), 0);
    EXPECT_EQ(_e.keyCaptureEnabled(), 0);

    setKeys(2);  // any non-zero value is on
    EXPECT_EQ(_e.keyCaptureEnabled(), 1);
    for (const KeyCase& k : keys) {
      const auto before = _e.keys();
      _in.tap(k.key);
      settle();
      auto after = _e.keys();
      EXPECT_EQ(after[k.vk], before.count(k.vk) ? before.at(k.vk) + 1 : 1) << "key " << k.key;
      if (--after[k.vk] == 0) after.erase(k.vk);
      EXPECT_EQ(after, before) << "key " << k.key << ": another key counted";
    }

    // A held key counts every repeated press; its release never counts.
    setKeys(0);
    setKeys(1);
    _in.hold(abcde[0], 4);
    settle();
    EXPECT_EQ(_e.keys(), (std::map<int32_t, uint64_t>{{'A', 4}}));

    // Sorted by count, largest first.
    setKeys(0);
    setKeys(1);
    for (int i : {1, 2, 2, 2, 1, 3}) _in.tap(abcde[i]);
    settle();
    ASSERT_EQ(_e.keyCountEntries(), 3);
    int32_t vk = 0;
    uint64_t n = 0;
    _e.keyCountAt(0, &vk, &n);
    EXPECT_EQ(vk, 'C');
    EXPECT_EQ(n, 3u);
    _e.keyCountAt(1, &vk, &n);
    EXPECT_EQ(vk, 'B');
    EXPECT_EQ(n, 2u);
    _e.keyCountAt(3, &vk, &n);
    EXPECT_EQ(vk, 0);
    EXPECT_EQ(n, 0u);

    // Off while capture runs: the table empties and keys stop counting.
    _e.setKeyCapture(0);
    EXPECT_EQ(_e.keyCountEntries(), 0);
    _in.tap(abcde[4]);
    settle();
    EXPECT_EQ(_e.keyCountEntries(), 0);
  }

  void keyCaptureAcrossStopAndStart(uint32_t x) {
    setKeys(1);
    _in.tap(x);
    settle();
    ASSERT_EQ(_e.keyCountEntries(), 1);

    _e.stop();
    EXPECT_EQ(_e.isRunning(), 0);
    _e.setKeyCapture(0);  // stopped: only the flag; the table stays
    EXPECT_EQ(_e.keyCountEntries(), 1);
    _e.setKeyCapture(1);
    const OdrixCounters before = _e.counters();
    ASSERT_EQ(_e.start(), 1) << _e.error();
    EXPECT_EQ(_e.isRunning(), 1);
    EXPECT_EQ(_e.start(), 1);
    const OdrixCounters after = _e.counters();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);  // totals survive
    _in.tap(x);
    settle();
    int32_t vk = 0;
    uint64_t n = 0;
    _e.keyCountAt(0, &vk, &n);
    EXPECT_EQ(vk, 'X');
    EXPECT_EQ(n, 2u);
    setKeys(0);
  }

  uint64_t keyCount(int32_t vk) const {
    const auto table = _e.keys();
    const auto at = table.find(vk);
    return at == table.end() ? 0 : at->second;
  }

  // Returns the names listed.
  std::vector<std::string> devices() {
    settle();
    const int32_t count = _e.deviceCount();
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i) names.push_back(_e.device(i));
    EXPECT_EQ(_e.device(count), "");
    EXPECT_EQ(_e.device(-1), "");
    _in.move(5, 5);
    settle();
    EXPECT_EQ(_e.deviceCount(), count);  // a device is listed once
    return names;
  }

 private:
  const CaptureClient& _e;
  CaptureInput& _in;
  bool _synced = false;
  uint64_t _mark = 0;        // packets counted at the last settle
  uint64_t _sentAtMark = 0;  // packets sent by then
};
