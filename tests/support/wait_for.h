// The one way tests wait: poll a condition until it holds or a limit passes. The limits
// are generous: a loaded machine may take seconds for what normally takes milliseconds,
// and only a failing test ever waits the whole time.
#pragma once

#include <chrono>
#include <thread>

namespace nimbrel::test {

// Polls condition for at most ms milliseconds, running between() after each miss; whether
// it holds. The condition is asked once more at the limit, so a late success still counts.
template <typename Condition, typename Between>
bool waitFor(Condition condition, int ms, Between between) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return condition();
    between();
  }
  return true;
}

// For what another thread or process does: sleeps 5 ms between polls.
template <typename Condition>
bool waitFor(Condition condition, int ms = 15000) {
  return waitFor(condition, ms, [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
}

}  // namespace nimbrel::test
