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
    ++sent_;
    doMove(dx, dy);
  }
  // One press and release of the left or the right button.
  void click(bool left) {
    sent_ += 2;
    doClick(left);
  }
  // One notch, +1 up or right, −1 down or left.
  void wheel(int direction, bool horizontal) {
    ++sent_;
    doWheel(direction, horizontal);
  }
  // One press and release of a key, named the platform's way.
  void tap(uint32_t key) { doHold(key, 1); }
  // A key held down: presses (the first and its repeats), then one release.
  void hold(uint32_t key, int presses) { doHold(key, presses); }
  uint64_t sent() const { return sent_; }

 protected:
  virtual void doMove(int dx, int dy) = 0;
  virtual void doClick(bool left) = 0;
  virtual void doWheel(int direction, bool horizontal) = 0;
  virtual void doHold(uint32_t key, int presses) = 0;

 private:
  uint64_t sent_ = 0;
};

struct KeyCase {
  uint32_t key;  // the platform's name of the key
  int32_t vk;    // the virtual-key code it must count as
};

class CaptureScenarios {
 public:
  CaptureScenarios(const CaptureClient& e, CaptureInput& in) : e_(e), in_(in) {}

  // Waits until every mouse packet sent so far, and a marker move after them, has been
  // counted; the first call first waits for earlier tests' input to die down.
  void settle() {
    if (!synced_) {
      uint64_t last = e_.counters().mouseEvents;
      for (int i = 0; i < 30; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const uint64_t now = e_.counters().mouseEvents;
        if (now == last) break;
        last = now;
      }
      mark_ = last;
      sentAtMark_ = in_.sent();
      synced_ = true;
    }
    in_.move(1, 0);
    const uint64_t target = mark_ + (in_.sent() - sentAtMark_);
    ASSERT_TRUE(waitFor([&] { return e_.counters().mouseEvents >= target; }))
        << "not all input reached the engine";
    mark_ = e_.counters().mouseEvents;
    sentAtMark_ = in_.sent();
  }

  // A change counts from the moment the call returns: keys tapped right after it count.
  void setKeys(int32_t on) { e_.setKeyCapture(on); }

  void motionClicksAndWheel() {
    e_.setSensitivity(400, 1600);
    settle();
    const OdrixCounters a = e_.counters();
    in_.move(3, 4);
    in_.move(-6, -8);
    settle();
    const OdrixCounters b = e_.counters();
    EXPECT_DOUBLE_EQ(b.moveCounts - a.moveCounts, 5 + 10 + 1);
    EXPECT_DOUBLE_EQ(b.sumAbsDx - a.sumAbsDx, 3 + 6 + 1);
    EXPECT_DOUBLE_EQ(b.sumAbsDy - a.sumAbsDy, 4 + 8);
    const double cm =
        (std::hypot(3 / 400.0, 4 / 1600.0) + std::hypot(6 / 400.0, 8 / 1600.0) + 1 / 400.0) * 2.54;
    EXPECT_NEAR(b.moveCm - a.moveCm, cm, 1e-9);
    EXPECT_EQ(b.mouseEvents - a.mouseEvents, 3u);

    in_.click(true);
    in_.click(false);  // other buttons are packets, not clicks
    for (int d : {1, 1, -1, 1}) in_.wheel(d, false);
    for (int d : {-1, 1, 1}) in_.wheel(d, true);
    settle();
    const OdrixCounters c = e_.counters();
    EXPECT_EQ(c.leftClicks - b.leftClicks, 1u);
    EXPECT_DOUBLE_EQ(c.wheelNotches - b.wheelNotches, 2);
    EXPECT_DOUBLE_EQ(c.hwheelNotches - b.hwheelNotches, 1);
    // Down and up of two buttons, one packet per notch, the marker.
    EXPECT_EQ(c.mouseEvents - b.mouseEvents, 4u + 7u + 1u);
    EXPECT_DOUBLE_EQ(c.moveCounts - b.moveCounts, 1);
    e_.setSensitivity(800, 800);
  }

  void measurementWindow() {
    settle();
    e_.measureStart();
    OdrixCounters m{};
    e_.measurePeek(&m);
    EXPECT_EQ(m.mouseEvents, 0u);
    in_.move(30, 40);
    settle();
    e_.measureStop(&m);
    EXPECT_DOUBLE_EQ(m.moveCounts, 51);
    EXPECT_NEAR(m.moveCm, 51 / 800.0 * 2.54, 1e-12);
    EXPECT_EQ(m.mouseEvents, 2u);
    const OdrixCounters before = e_.counters();
    in_.move(100, 0);
    settle();
    OdrixCounters again{};
    e_.measurePeek(&again);
    EXPECT_EQ(std::memcmp(&again, &m, sizeof m), 0);
    EXPECT_DOUBLE_EQ(e_.counters().moveCounts - before.moveCounts, 101);
  }

  // keys: the cases to map; a, b, c, d, e: five letter keys in that order.
  void keysOnlyWithKeyCapture(const std::vector<KeyCase>& keys, const uint32_t (&abcde)[5]) {
    setKeys(0);
    in_.tap(abcde[0]);
    settle();
    EXPECT_EQ(e_.keyCountEntries(), 0);
    EXPECT_EQ(e_.keyCaptureEnabled(), 0);

    setKeys(2);  // any non-zero value is on
    EXPECT_EQ(e_.keyCaptureEnabled(), 1);
    for (const KeyCase& k : keys) {
      const auto before = e_.keys();
      in_.tap(k.key);
      settle();
      auto after = e_.keys();
      EXPECT_EQ(after[k.vk], before.count(k.vk) ? before.at(k.vk) + 1 : 1) << "key " << k.key;
      if (--after[k.vk] == 0) after.erase(k.vk);
      EXPECT_EQ(after, before) << "key " << k.key << ": another key counted";
    }

    // A held key counts every repeated press; its release never counts.
    setKeys(0);
    setKeys(1);
    in_.hold(abcde[0], 4);
    settle();
    EXPECT_EQ(e_.keys(), (std::map<int32_t, uint64_t>{{'A', 4}}));

    // Sorted by count, largest first.
    setKeys(0);
    setKeys(1);
    for (int i : {1, 2, 2, 2, 1, 3}) in_.tap(abcde[i]);
    settle();
    ASSERT_EQ(e_.keyCountEntries(), 3);
    int32_t vk = 0;
    uint64_t n = 0;
    e_.keyCountAt(0, &vk, &n);
    EXPECT_EQ(vk, 'C');
    EXPECT_EQ(n, 3u);
    e_.keyCountAt(1, &vk, &n);
    EXPECT_EQ(vk, 'B');
    EXPECT_EQ(n, 2u);
    e_.keyCountAt(3, &vk, &n);
    EXPECT_EQ(vk, 0);
    EXPECT_EQ(n, 0u);

    // Off while capture runs: the table empties and keys stop counting.
    e_.setKeyCapture(0);
    EXPECT_EQ(e_.keyCountEntries(), 0);
    in_.tap(abcde[4]);
    settle();
    EXPECT_EQ(e_.keyCountEntries(), 0);
  }

  void keyCaptureAcrossStopAndStart(uint32_t x) {
    setKeys(1);
    in_.tap(x);
    settle();
    ASSERT_EQ(e_.keyCountEntries(), 1);

    e_.stop();
    EXPECT_EQ(e_.isRunning(), 0);
    e_.setKeyCapture(0);  // stopped: only the flag; the table stays
    EXPECT_EQ(e_.keyCountEntries(), 1);
    e_.setKeyCapture(1);
    const OdrixCounters before = e_.counters();
    ASSERT_EQ(e_.start(), 1) << e_.error();
    EXPECT_EQ(e_.isRunning(), 1);
    EXPECT_EQ(e_.start(), 1);
    const OdrixCounters after = e_.counters();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);  // totals survive
    in_.tap(x);
    settle();
    int32_t vk = 0;
    uint64_t n = 0;
    e_.keyCountAt(0, &vk, &n);
    EXPECT_EQ(vk, 'X');
    EXPECT_EQ(n, 2u);
    setKeys(0);
  }

  uint64_t keyCount(int32_t vk) const {
    const auto table = e_.keys();
    const auto at = table.find(vk);
    return at == table.end() ? 0 : at->second;
  }

  // Returns the names listed.
  std::vector<std::string> devices() {
    settle();
    const int32_t count = e_.deviceCount();
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i) names.push_back(e_.device(i));
    EXPECT_EQ(e_.device(count), "");
    EXPECT_EQ(e_.device(-1), "");
    in_.move(5, 5);
    settle();
    EXPECT_EQ(e_.deviceCount(), count);  // a device is listed once
    return names;
  }

 private:
  const CaptureClient& e_;
  CaptureInput& in_;
  bool synced_ = false;
  uint64_t mark_ = 0;        // packets counted at the last settle
  uint64_t sentAtMark_ = 0;  // packets sent by then
};
