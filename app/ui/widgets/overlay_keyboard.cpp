#include "ui/widgets/overlay_keyboard.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include "ui/widgets/control_accessible.h"

namespace {

constexpr char kOverlay[] = "_nimbrelOverlay";

bool takesTab(const QWidget* w) {
  return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}

// The first (or last) control of overlay in the window's focus chain.
QWidget* endControl(QWidget* overlay, bool last) {
  QWidget* found = nullptr;
  for (QWidget* w = overlay->nextInFocusChain(); w && w != overlay; w = w->nextInFocusChain()) {
    if (!overlay->isAncestorOf(w) || !takesTab(w)) continue;
    found = w;
    if (!last) break;
  }
  return found ? found : overlay;
}

bool outside(QWidget* overlay, QWidget* w) { return w != overlay && !overlay->isAncestorOf(w); }

class Keeper : public QObject {
 public:
  Keeper() : QObject(qApp) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (!o->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(o);
    if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      if (k->key() != Qt::Key_Escape) return false;
      QWidget* top = topOverlay(w->window());
      // The window itself and the overlay's other ancestors see a key the overlay left
      // alone (a dialog that may not be dismissed): that one goes no further.
      if (!top || !outside(top, w)) return false;
      if (w->isAncestorOf(top)) return true;
      if (_redirecting) return false;
      QKeyEvent again(QEvent::KeyPress, k->key(), k->modifiers());
      _redirecting = true;
      QCoreApplication::sendEvent(top, &again);
      _redirecting = false;
      return true;
    }
    if (e->type() == QEvent::FocusIn) {
      QWidget* top = topOverlay(w->window());
      if (!top || !outside(top, w)) return false;
      // Not from inside the focus change itself: once it has settled.
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
      QPointer<QWidget> guard(top);
      QMetaObject::invokeMethod(
          top,
          [guard, reason] {
            if (!guard || !guard->isVisible() || topOverlay(guard->window()) != guard) return;
            QWidget* now = QApplication::focusWidget();
            if (now && !outside(guard, now)) return;
            endControl(guard, reason == Qt::BacktabFocusReason)->setFocus(reason);
          },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  bool _redirecting = false;
};

}  // namespace

void keepKeyboardIn(QWidget* overlay) {
  static Keeper* keeper = new Keeper;
  (void)keeper;
  overlay->setProperty(kOverlay, true);
  trackOverlays(overlay->window());
}

QWidget* topOverlay(QWidget* window) {
  if (!window) return nullptr;
  // Children are kept in stacking order: the last one is drawn on top.
  const QObjectList& kids = window->children();
  for (auto it = kids.crbegin(); it != kids.crend(); ++it) {
    if (!(*it)->isWidgetType()) continue;
    auto* w = static_cast<QWidget*>(*it);
    if (w->property(kOverlay).toBool() && w->isVisible()) return w;
  }
  return nullptr;
}

bool coveredByOverlay(const QWidget* w) {
  if (!w || w->isWindow()) return false;
  QWidget* window = w->window();
  QWidget* top = topOverlay(window);
  if (!top) return false;
  const QWidget* branch = w;
  while (branch->parentWidget() != window) branch = branch->parentWidget();
  if (branch == top) return false;
  // A child made after the overlay is drawn over it (a snack bar).
  const QObjectList& kids = window->children();
  return kids.indexOf(const_cast<QWidget*>(branch)) < kids.indexOf(top);
}
