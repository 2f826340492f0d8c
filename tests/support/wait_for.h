// Polling for tests that wait on another thread or process.
#pragma once

#include <chrono>
#include <thread>

namespace nimbrel::test {

// Polls a condition every 10 ms for at most `ms` milliseconds. The default is generous:
// a loaded machine may take seconds for what normally takes milliseconds, and only a
// failing test ever waits the whole time.
template <typename Condition>
bool waitFor(Condition condition, int ms = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace nimbrel::test
