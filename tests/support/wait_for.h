// The one way tests wait: poll a condition until it holds or a limit passes. The limits
// are generous: a loaded machine may take seconds for what normally takes milliseconds,
// and only a failing test ever waits the whole time.
#pragma once

#include <chrono>
#include <thread>

namespace nimbrel::test {

// Under AddressSanitizer every allocation unwinds its whole stack, so work over large answers
// runs tens of times slower than natively; the default limits stretch with it. Limits a test
// names itself (mostly for what must not happen) stay as they are.
#ifdef __SANITIZE_ADDRESS__
inline constexpr int kDefaultWaitScale = 6;
#else
inline constexpr int kDefaultWaitScale = 1;
#endif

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
bool waitFor(Condition condition, int ms = 15000 * kDefaultWaitScale) {
  return waitFor(condition, ms, [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
}

}  // namespace nimbrel::test
