/*
 * Keeps time as a plain number that moves only in advance(). Each deadline has an entry in a map:
 * start() sets its due time, stop() clears it, and destroying the deadline erases it. Deadlines
 * hold that state weakly, so one that outlives the clock does nothing.
 */
#include "support/manual_clock.h"

#include <functional>
#include <utility>

struct ManualClock::State {
  struct Entry {
    std::function<void()> onExpiry;
    std::optional<ms> due;
  };
  ms now{0};
  uint64_t nextId = 0;
  std::map<uint64_t, Entry> entries;
};

namespace {

class ManualDeadline final : public Deadline {
 public:
  ManualDeadline(std::weak_ptr<ManualClock::State> state, uint64_t id)
      : _state(std::move(state)), _id(id) {}
  ~ManualDeadline() override {
    if (auto s = _state.lock()) s->entries.erase(_id);
  }
  void start(std::chrono::milliseconds after) override {
    if (auto s = _state.lock()) s->entries.at(_id).due = s->now + after;
  }
  void stop() override {
    if (auto s = _state.lock()) s->entries.at(_id).due.reset();
  }

 private:
  std::weak_ptr<ManualClock::State> _state;
  uint64_t _id;
};

}  // namespace

ManualClock::ManualClock() : _state(std::make_shared<State>()) {}

DeadlineFactory ManualClock::deadlines() const {
  return [weak = std::weak_ptr<State>(_state)](
             std::function<void()> onExpiry) -> std::unique_ptr<Deadline> {
    const auto s = weak.lock();
    if (!s) return std::make_unique<ManualDeadline>(weak, 0);  // the clock is gone: never due
    const uint64_t id = s->nextId++;
    s->entries[id] = State::Entry{std::move(onExpiry), std::nullopt};
    return std::make_unique<ManualDeadline>(weak, id);
  };
}

// Searches afresh each round, because a callback may add, erase or rearm entries. From 0, with
// deadlines due at 10 and 30, advance(50) runs them at 10 and 30 and ends at 50; if the first
// rearms itself for 15, it runs again at 25, before the other.
void ManualClock::advance(ms by) {
  const ms target = _state->now + by;
  while (true) {
    // The earliest armed deadline due by the target; ties in the order they were made.
    auto next = _state->entries.end();
    for (auto it = _state->entries.begin(); it != _state->entries.end(); ++it)
      if (it->second.due && *it->second.due <= target &&
          (next == _state->entries.end() || *it->second.due < *next->second.due))
        next = it;
    if (next == _state->entries.end()) break;
    _state->now = *next->second.due;
    // Disarmed before the call, so a start() inside the callback stays in force and an entry not
    // rearmed isn't found again.
    next->second.due.reset();
    // A copy: the callback may destroy its own deadline.
    const std::function<void()> onExpiry = next->second.onExpiry;
    onExpiry();
  }
  _state->now = target;
}

ManualClock::ms ManualClock::now() const { return _state->now; }

// Zero for a deadline started with no delay, until advance() runs it.
std::optional<ManualClock::ms> ManualClock::nextDueIn() const {
  std::optional<ms> earliest;
  for (const auto& [id, e] : _state->entries)
    if (e.due && (!earliest || *e.due < *earliest)) earliest = e.due;
  if (!earliest) return std::nullopt;
  return *earliest - _state->now;
}
