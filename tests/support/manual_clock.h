// A clock that moves only when the test says so, for code whose time limits run on a
// DeadlineFactory: a limit is checked to the millisecond without waiting it out.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "data/deadline.h"

class ManualClock {
 public:
  using ms = std::chrono::milliseconds;

  ManualClock();

  // Deadlines on this clock; once the clock is gone they are never due.
  DeadlineFactory deadlines() const;
  // Moves the clock on; each deadline that falls due on the way runs at its own time, in
  // order, and may arm others that then count from that time.
  void advance(ms by);
  ms now() const;
  // Time left to the earliest armed deadline; none when nothing is armed.
  std::optional<ms> nextDueIn() const;

  struct State;  // shared with the deadlines it made

 private:
  std::shared_ptr<State> _state;
};
