/*
 * Holds one replaceable time source for the process and falls back to the system clock.
 */
#include "ui/widgets/widget_clock.h"

namespace {
std::function<std::chrono::system_clock::time_point()>& overrideClock() {
  // Being function-local, it is constructed on first use, whatever the static initialisation
  // order.
  static std::function<std::chrono::system_clock::time_point()> clock;
  return clock;
}
}  // namespace

namespace WidgetClock {
std::chrono::system_clock::time_point now() {
  if (auto& c = overrideClock()) return c();
  return std::chrono::system_clock::now();
}
void setOverride(std::function<std::chrono::system_clock::time_point()> clock) {
  overrideClock() = std::move(clock);
}
}  // namespace WidgetClock
