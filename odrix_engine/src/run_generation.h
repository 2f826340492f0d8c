// Which start of a library thread is the current one. Every start and stop takes a new
// generation; a thread marks itself running with the generation it was started with, so a
// thread that outlived its stop's wait can neither pass for a newer start nor clear what
// the newer one set.
#pragma once

#include <atomic>
#include <cstdint>

namespace odrix {

class RunGeneration {
 public:
  // A start or a stop: any thread started before is stale from now on. Returns the new
  // generation, to be handed to the thread a start makes.
  uint64_t next() { return ++generation_; }
  bool isCurrent(uint64_t generation) const { return generation_.load() == generation; }

  // Only ever raises the mark, so a stale thread never hides a newer one.
  void markRunning(uint64_t generation) {
    uint64_t seen = running_.load();
    while (seen < generation && !running_.compare_exchange_weak(seen, generation)) {
    }
  }
  // Clears the mark only while it is still this thread's own.
  void clearRunning(uint64_t generation) {
    uint64_t expected = generation;
    running_.compare_exchange_strong(expected, 0);
  }
  // Whether the thread of the latest start runs.
  bool running() const {
    const uint64_t mark = running_.load();
    return mark != 0 && mark == generation_.load();
  }

 private:
  std::atomic<uint64_t> generation_{0};
  std::atomic<uint64_t> running_{0};
};

}  // namespace odrix
