#include "support/snack_clocks.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include "ui/widgets/dialog_host.h"

namespace {

// Owned by its window, so a window made later never shares a clock with one that went.
class WindowSnackClock : public QObject {
 public:
  explicit WindowSnackClock(QWidget* window) : QObject(window) {}
  ManualClock clock;

  static WindowSnackClock* of(QWidget* window) {
    for (QObject* child : window->children())
      if (auto* held = dynamic_cast<WindowSnackClock*>(child)) return held;
    return nullptr;
  }
};

WindowSnackClock* giveClock(QWidget* window) {
  if (WindowSnackClock* held = WindowSnackClock::of(window)) return held;
  auto* held = new WindowSnackClock(window);
  setSnackBarDeadlines(window, held->clock.deadlines());
  return held;
}

// A window's first child comes before any snack bar can (a snack bar is one of its
// children): that is when the window gets its clock.
class ClockEveryWindow : public QObject {
 public:
  ClockEveryWindow() : QObject(QCoreApplication::instance()) {
    QCoreApplication::instance()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ChildAdded || !watched->isWidgetType()) return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow() || _giving) return false;
    _giving = true;
    giveClock(window);
    _giving = false;
    return false;
  }

 private:
  bool _giving = false;  // the clock's own objects are children of the window too
};

void installClocks() { new ClockEveryWindow; }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installClocks)

ManualClock& snackClockOf(QWidget* context) { return giveClock(context->window())->clock; }
