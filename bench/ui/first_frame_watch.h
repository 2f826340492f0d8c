// What the dialog benchmarks measure a first frame with: the processor time of this thread
// and the first paint inside a dialog frame.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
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

// Notes when the frame that holds the first paint inside a dialog frame is done. The
// first such paint posts a marker; the rest of that frame is painted and flushed before
// the marker comes, and the marker comes before anything the dialog posted from its own
// paint (the profile's opening refresh starts there, after its first frame, and is not
// part of it). arm() before the opening; framed, ms and cpuMs (this thread's processor
// time) once the frame is done, both counted from arm().
class DialogPaintWatch : public QObject {
 public:
  bool framed = false;
  double ms = -1, cpuMs = -1;

  void arm() {
    _painted = framed = false;
    _clock.start();
    _cpuStart = threadCpuMs();
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (_painted || event->type() != QEvent::Paint || !watched->isWidgetType() ||
        !inDialogFrame(static_cast<const QWidget*>(watched)))
      return false;
    _painted = true;
    QCoreApplication::postEvent(this, new QEvent(kFramed));
    return false;
  }
  bool event(QEvent* event) override {
    if (event->type() != kFramed) return QObject::event(event);
    ms = _clock.nsecsElapsed() / 1e6;
    cpuMs = threadCpuMs() - _cpuStart;
    framed = true;
    return true;
  }

 private:
  static constexpr QEvent::Type kFramed = QEvent::Type(QEvent::User + 71);
  static bool inDialogFrame(const QWidget* w) {
    for (; w; w = w->parentWidget())
      if (qobject_cast<const SafeAlertDialog*>(w)) return true;
    return false;
  }
  bool _painted = false;
  QElapsedTimer _clock;
  double _cpuStart = 0;
};

// The overview's figures glide in for 450 ms after the shell is shown; openings measured
// over the shell start once they rest, or they pay for frames of that animation.
inline void untilTheOverviewRests() {
  QElapsedTimer glide;
  glide.start();
  while (glide.elapsed() < 600) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}
