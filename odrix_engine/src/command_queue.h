// The tray and overlay command queues: at most nine codes wait; a tenth drops the oldest.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>

namespace odrix {

class CommandQueue {
 public:
  static constexpr size_t kCapacity = 9;

  void push(int32_t code);
  // The oldest code, or 0 when none waits.
  int32_t take();

 private:
  std::mutex _mutex;
  std::deque<int32_t> _items;
};

// Library-wide queues, alive from load to unload whatever the tray and overlay do.
CommandQueue& trayQueue();
CommandQueue& overlayQueue();

}  // namespace odrix
