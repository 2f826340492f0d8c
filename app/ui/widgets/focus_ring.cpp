/*
 * Draws the keyboard focus ring, either from a control's own painting or over a control by way of
 * an event filter. One filter object serves the controls given to keepFocusRing(); what differs
 * between them, the radius and whether the ring shows, lives in dynamic properties on the control.
 * A second filter, on the application, repeats a focus event when Tab leaves the focus in place,
 * and that event is handled like a real one.
 */
#include "ui/widgets/focus_ring.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace {

constexpr char kRadius[] = "_nimbrelRingRadius";
constexpr char kShown[] = "_nimbrelRingShown";

class RingOnTop : public QObject {
 public:
  RingOnTop() : QObject(qApp) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* w = static_cast<QWidget*>(o);
    switch (e->type()) {
      case QEvent::FocusIn:
        w->setProperty(kShown, showsFocusRing(static_cast<QFocusEvent*>(e)->reason()));
        w->update();
        return false;
      case QEvent::FocusOut:
        w->setProperty(kShown, false);
        w->update();
        return false;
      case QEvent::Paint: {
        if (!w->property(kShown).toBool() || !w->hasFocus()) return false;
        // The control's own paint first, then the ring over it.
        static_cast<QObject*>(w)->event(e);
        // The direct event() call above bypasses event filters, so this one is not entered again;
        // returning true below keeps Qt from painting the control a second time.
        QPainter p(w);
        paintFocusRing(p, QRectF(w->rect()), w->property(kRadius).toDouble());
        return true;
      }
      default:
        return false;
    }
  }
};

// Qt sends no focus event when Tab finds no other stop.
class LoneStop : public QObject {
 public:
  LoneStop() : QObject(qApp) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    // A filter on the application also sees the key on its way through other objects; only its
    // delivery to the focus widget counts.
    if (e->type() != QEvent::KeyPress || o != QApplication::focusWidget()) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    const bool back = k->key() == Qt::Key_Backtab ||
                      (k->key() == Qt::Key_Tab && (k->modifiers() & Qt::ShiftModifier));
    if (!back && k->key() != Qt::Key_Tab) return false;
    QPointer<QWidget> was(static_cast<QWidget*>(o));
    // Queued, so the check runs after Tab has been handled; only a widget that still exists and
    // still has the focus gets the extra FocusIn.
    QMetaObject::invokeMethod(
        this,
        [was, back] {
          if (!was || QApplication::focusWidget() != was) return;
          QFocusEvent again(QEvent::FocusIn, back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
          QCoreApplication::sendEvent(was, &again);
        },
        Qt::QueuedConnection);
    return false;
  }
};

}  // namespace

void watchTabOnALoneStop() {
  if (!qApp) return;
  static LoneStop* watch = new LoneStop;
  (void)watch;
}

void paintFocusRing(QPainter& p, const QRectF& edge, double radius) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor::fromRgba(focusRingColor(appColors())), kFocusRingWidth));
  p.setBrush(Qt::NoBrush);
  // The pen straddles its path: moved in by 1 px, the 2 px stroke stays inside edge, and a radius
  // of 8 becomes 7 on the path.
  const double half = kFocusRingWidth / 2;
  const double r = qMax(0.0, radius - half);
  p.drawRoundedRect(edge.adjusted(half, half, -half, -half), r, r);
  p.restore();
}

void keepFocusRing(QWidget* control, double radius) {
  static RingOnTop* ring = new RingOnTop;
  control->setProperty(kRadius, radius);
  control->removeEventFilter(ring);
  control->installEventFilter(ring);
}
