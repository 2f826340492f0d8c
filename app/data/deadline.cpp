/*
 * Implements Deadline on a single-shot QTimer owned by the object, so destroying the deadline also
 * cancels a pending expiry. makeDeadline picks between a given factory and this timer.
 */
#include "data/deadline.h"

#include <QTimer>

namespace {

class TimerDeadline final : public Deadline {
 public:
  explicit TimerDeadline(std::function<void()> onExpiry) {
    _timer.setSingleShot(true);
    // Precise: a limit of 10 s must not end early by the coarse timer's 5 % slack.
    _timer.setTimerType(Qt::PreciseTimer);
    // onExpiry runs inside the timer's own signal, so it must put off destroying the deadline
    // until that signal has returned.
    QObject::connect(&_timer, &QTimer::timeout, [onExpiry = std::move(onExpiry)] { onExpiry(); });
  }
  void start(std::chrono::milliseconds after) override { _timer.start(after); }
  void stop() override { _timer.stop(); }

 private:
  QTimer _timer;
};

}  // namespace

std::unique_ptr<Deadline> makeTimerDeadline(std::function<void()> onExpiry) {
  return std::make_unique<TimerDeadline>(std::move(onExpiry));
}

std::unique_ptr<Deadline> makeDeadline(const DeadlineFactory& factory,
                                       std::function<void()> onExpiry) {
  return factory ? factory(std::move(onExpiry)) : makeTimerDeadline(std::move(onExpiry));
}
