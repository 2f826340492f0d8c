// One-shot timers on a clock the test moves: advance() fires what falls due, in order, so
// the poller's cadence is checked without waiting.
#pragma once

#include <algorithm>
#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "data/friends_poller.h"

class ManualTimers : public PollerTimers {
 public:
  using ms = std::chrono::milliseconds;

  std::unique_ptr<Handle> start(ms delay, std::function<void()> fire) override {
    auto alive = std::make_shared<bool>(true);
    _entries.push_back({_now + delay, std::move(fire), alive});
    ++_started;
    return std::make_unique<H>(alive);
  }

  ms now() const { return _now; }
  int started() const { return _started; }
  // Timers set and not yet fired or cancelled.
  int pending() const {
    return int(
        std::count_if(_entries.begin(), _entries.end(), [](const Entry& e) { return *e.alive; }));
  }
  // How long until the next timer fires.
  std::optional<ms> nextIn() const {
    std::optional<ms> best;
    for (const Entry& e : _entries)
      if (*e.alive && (!best || e.due < *best)) best = e.due;
    if (!best) return std::nullopt;
    return *best - _now;
  }
  void advance(ms d) {
    const ms target = _now + d;
    for (;;) {
      auto it =
          std::min_element(_entries.begin(), _entries.end(), [](const Entry& a, const Entry& b) {
            if (*a.alive != *b.alive) return *a.alive;
            return a.due < b.due;
          });
      if (it == _entries.end() || !*it->alive || it->due > target) break;
      _now = it->due;
      *it->alive = false;
      auto fire = std::move(it->fire);
      _entries.erase(it);
      fire();
    }
    _now = target;
  }

 private:
  struct Entry {
    ms due;
    std::function<void()> fire;
    std::shared_ptr<bool> alive;
  };
  struct H : Handle {
    explicit H(std::shared_ptr<bool> a) : alive(std::move(a)) {}
    ~H() override { *alive = false; }
    std::shared_ptr<bool> alive;
  };
  std::vector<Entry> _entries;
  ms _now{0};
  int _started = 0;
};

// A fetch result the test releases when it likes.
struct Gate {
  std::coroutine_handle<> waiting;
  bool open = false;
  bool result = true;
  void release(bool r) {
    result = r;
    open = true;
    if (auto h = std::exchange(waiting, {})) h.resume();
  }
  struct Awaiter {
    Gate* g;
    bool await_ready() const noexcept { return g->open; }
    void await_suspend(std::coroutine_handle<> h) noexcept { g->waiting = h; }
    bool await_resume() const noexcept { return g->result; }
  };
  Awaiter wait() { return Awaiter{this}; }
};
