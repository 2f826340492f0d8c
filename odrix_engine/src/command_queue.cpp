/*
 * Passes command codes in arrival order from push to the exports, which poll without waiting. The
 * tray and the overlay have separate queues and locks.
 */
#include "command_queue.h"

#include "odrix_engine.h"

namespace odrix {

void CommandQueue::push(int32_t code) {
  std::lock_guard lock(_mutex);
  // Dropping before adding keeps the newest nine codes.
  if (_items.size() >= kCapacity) _items.pop_front();
  _items.push_back(code);
}

int32_t CommandQueue::take() {
  std::lock_guard lock(_mutex);
  // 0 stands for empty, so it is no use as a command code.
  if (_items.empty()) return 0;
  const int32_t code = _items.front();
  _items.pop_front();
  return code;
}

CommandQueue& trayQueue() {
  static CommandQueue queue;
  return queue;
}

CommandQueue& overlayQueue() {
  static CommandQueue queue;
  return queue;
}

}  // namespace odrix

extern "C" {

ODRIX_API int32_t odrix_tray_take_command(void) { return odrix::trayQueue().take(); }
ODRIX_API int32_t odrix_overlay_take_command(void) { return odrix::overlayQueue().take(); }
}
