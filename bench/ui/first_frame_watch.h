// What the dialog benchmarks measure a first frame with: the processor time of this thread
// and the first paint inside a dialog frame.
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <ctime>

#include "ui/widgets/safe_alert_dialog.h"

inline double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Notes the first paint of any widget inside a dialog frame.
class DialogPaintWatch : public QObject {
 public:
  bool painted = false;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    for (QWidget* w = static_cast<QWidget*>(watched); w; w = w->parentWidget())
      if (qobject_cast<SafeAlertDialog*>(w)) painted = true;
    return false;
  }
};
