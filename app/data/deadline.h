// A restartable single-shot deadline. The program's run on QTimer; a test puts a manual
// clock in their place to check a time limit to the millisecond without waiting it out.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

class Deadline {
 public:
  virtual ~Deadline() = default;
  // Arms the deadline `after` from now, replacing any earlier arming.
  virtual void start(std::chrono::milliseconds after) = 0;
  virtual void stop() = 0;
};

// Makes one deadline that calls onExpiry when it runs out. An empty factory stands for the
// real timers.
using DeadlineFactory = std::function<std::unique_ptr<Deadline>(std::function<void()> onExpiry)>;

std::unique_ptr<Deadline> makeTimerDeadline(std::function<void()> onExpiry);
std::unique_ptr<Deadline> makeDeadline(const DeadlineFactory& factory,
                                       std::function<void()> onExpiry);
