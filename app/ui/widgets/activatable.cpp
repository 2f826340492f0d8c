#include "ui/widgets/activatable.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include "ui/widgets/control_accessible.h"
#include "ui/widgets/focus_ring.h"
#include "ui/widgets/overlay_keyboard.h"

namespace {

// Lives as a child of the widget: keeps the action and the role, and turns keys into it.
class Activation : public QObject {
 public:
  Activation(QWidget* w, std::function<void()> activate, QAccessible::Role role)
      : QObject(w), _activate(std::move(activate)), _role(role) {
    w->installEventFilter(this);
  }
  void run() const {
    if (_activate) _activate();
  }
  QAccessible::Role role() const { return _role; }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    const bool plain = (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!plain || k->isAutoRepeat()) return false;
    if (k->key() != Qt::Key_Space && k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
      return false;
    auto* w = static_cast<QWidget*>(o);
    if (!w->isEnabled()) return false;
    run();
    return true;
  }

 private:
  std::function<void()> _activate;
  QAccessible::Role _role;
};

Activation* activationOf(QObject* o) {
  if (!o) return nullptr;
  for (QObject* c : o->children())
    if (auto* a = dynamic_cast<Activation*>(c)) return a;
  return nullptr;
}

class ActivatableAccessible : public QAccessibleWidget {
 public:
  ActivatableAccessible(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}
  QString text(QAccessible::Text t) const override {
    QString s = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && s.isEmpty()) s = widget()->toolTip();
    return s;
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (coveredByOverlay(widget())) {
      s.invisible = true;
      s.disabled = true;
    }
    return s;
  }
  QStringList actionNames() const override {
    if (coveredByOverlay(widget())) return {};
    return QStringList(pressAction()) + QAccessibleWidget::actionNames();
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
  void doAction(const QString& action) override {
    if (!widget()->isEnabled() || coveredByOverlay(widget())) return;
    if (action == setFocusAction()) {
      takeFocusAsked(widget());
      return;
    }
    if (action != pressAction()) return QAccessibleWidget::doAction(action);
    if (Activation* a = activationOf(widget())) a->run();
  }
};

QAccessibleInterface* activatableFactory(const QString& cls, QObject* o) {
  // Asked once per class of the object's chain: answer for the most derived one.
  if (!o || !o->isWidgetType() || cls != QLatin1String(o->metaObject()->className()))
    return nullptr;
  Activation* a = activationOf(o);
  return a ? new ActivatableAccessible(static_cast<QWidget*>(o), a->role()) : nullptr;
}

}  // namespace

void makeActivatable(QWidget* widget, std::function<void()> activate, QAccessible::Role role) {
  // Factories are asked newest first: this one must come after the controls' own, which
  // would take a top-level activatable widget for a window.
  installControlAccessibility();
  static const bool installed = (QAccessible::installFactory(activatableFactory), true);
  (void)installed;
  widget->setFocusPolicy(Qt::StrongFocus);
  keepFocusRing(widget, 8);
  new Activation(widget, std::move(activate), role);
  // A name set earlier already made the plain widget's interface: replace it.
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
  if (iface && !dynamic_cast<ActivatableAccessible*>(iface))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}
