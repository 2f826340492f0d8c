// The clock the charts read today's date key and the current hour from. The system clock
// unless a test or a screenshot run sets another.
#pragma once

#include <chrono>
#include <functional>

namespace WidgetClock {
std::chrono::system_clock::time_point now();
// An empty function restores the system clock.
void setOverride(std::function<std::chrono::system_clock::time_point()> clock);
}  // namespace WidgetClock
