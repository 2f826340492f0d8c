#include "ui/widgets/control_accessible.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocumentFragment>

#include "ui/widgets/elided_label.h"
#include "ui/widgets/field_accessible.h"
#include "ui/widgets/focus_ring.h"
#include "ui/widgets/overlay_keyboard.h"

namespace {

constexpr char kChoice[] = "_nimbrelChoice";
constexpr char kHeading[] = "_nimbrelHeading";

bool isChoice(const QAbstractButton* b) { return b->property(kChoice).toBool(); }

class ButtonAccessible : public QAccessibleWidget {
 public:
  explicit ButtonAccessible(QAbstractButton* b) : QAccessibleWidget(b) {}

  QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }

  QAccessible::Role role() const override {
    // A fixed role a person can rely on; the checked state says the rest.
    return button()->isCheckable() && !isChoice(button()) ? QAccessible::CheckBox
                                                          : QAccessible::Button;
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (coveredByOverlay(widget())) {
      s.invisible = true;
      s.disabled = true;
    }
    const QAbstractButton* b = button();
    if (b->isCheckable()) s.checkable = true;
    if (b->isChecked()) s.checked = true;
    if (b->isDown()) s.pressed = true;
    if (auto* pb = qobject_cast<const QPushButton*>(b); pb && pb->isDefault())
      s.defaultButton = true;
    return s;
  }

  QString text(QAccessible::Text t) const override {
    QString s = QAccessibleWidget::text(t);
    if (t == QAccessible::Name) {
      if (widget()->accessibleName().isEmpty() && !button()->text().isEmpty()) s = button()->text();
      if (s.isEmpty()) s = widget()->toolTip();
    }
    return s;
  }

  QStringList actionNames() const override {
    QStringList names;
    if (coveredByOverlay(widget())) return names;
    if (widget()->isEnabled()) {
      const QAbstractButton* b = button();
      if (!b->isCheckable() || isChoice(b)) names << pressAction();
      if (b->isCheckable()) names << toggleAction();
    }
    return names + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    if (!widget()->isEnabled() || coveredByOverlay(widget())) return;
    if (action == pressAction() || action == toggleAction()) {
      // What a click does: pressed, released, the check state as the button flips it, and
      // clicked() with the handler behind it. Nothing here runs a nested event loop.
      button()->click();
      return;
    }
    if (action == setFocusAction()) {
      takeFocusAsked(widget());
      return;
    }
    QAccessibleWidget::doAction(action);
  }

  QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// A line of text, or a heading: named by the text it shows (as plain text).
class TextAccessible : public QAccessibleWidget {
 public:
  explicit TextAccessible(QWidget* w)
      : QAccessibleWidget(
            w, w->property(kHeading).toBool() ? QAccessible::Heading : QAccessible::StaticText) {}
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !widget()->accessibleName().isEmpty())
      return QAccessibleWidget::text(t);
    if (auto* e = qobject_cast<ElidedLabel*>(widget())) return e->text();
    if (auto* l = qobject_cast<QLabel*>(widget()))
      return l->textFormat() == Qt::RichText
                 ? QTextDocumentFragment::fromHtml(l->text()).toPlainText()
                 : l->text();
    return {};
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (coveredByOverlay(widget())) s.invisible = true;
    return s;
  }
};

// A window of ours: while a dialog (or a full-window page) covers it, its tree holds only
// what is on top, as the mouse and the keyboard reach only that.
class WindowAccessible : public QAccessibleWidget {
 public:
  explicit WindowAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Window) {}

  int childCount() const override { return int(reachable().size()); }
  QAccessibleInterface* child(int i) const override {
    const QList<QAccessibleInterface*> kids = reachable();
    return i >= 0 && i < kids.size() ? kids.at(i) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* c) const override {
    return int(reachable().indexOf(const_cast<QAccessibleInterface*>(c)));
  }

 private:
  QList<QAccessibleInterface*> reachable() const {
    QList<QAccessibleInterface*> out;
    const bool covered = topOverlay(widget()) != nullptr;
    for (int i = 0, n = QAccessibleWidget::childCount(); i < n; ++i) {
      QAccessibleInterface* c = QAccessibleWidget::child(i);
      if (!c) continue;
      QObject* o = c->object();
      if (covered && o && o->isWidgetType() && coveredByOverlay(static_cast<QWidget*>(o))) continue;
      out << c;
    }
    return out;
  }
};

// Our own top-level widgets (a plain QWidget or a class of ours over it); Qt's windows with
// interfaces of their own (menus, dialogs) keep theirs.
bool plainWindow(const QWidget* w) {
  if (!w->isWindow()) return false;
  for (const QMetaObject* m = w->metaObject(); m; m = m->superClass()) {
    const QLatin1String name(m->className());
    if (name.startsWith(QLatin1Char('Q'))) return name == QLatin1String("QWidget");
  }
  return false;
}

QAccessibleInterface* controlFactory(const QString& cls, QObject* o) {
  // Asked once per class of the object's chain: answer for the most derived one only. Qt's
  // own labels stay Qt's unless marked as headings.
  if (!o || !o->isWidgetType() || cls != QLatin1String(o->metaObject()->className()))
    return nullptr;
  auto* w = static_cast<QWidget*>(o);
  if (plainWindow(w)) return new WindowAccessible(w);
  if (QAccessibleInterface* field = makeFieldAccessible(w)) return field;
  if (qobject_cast<ElidedLabel*>(o) || w->property(kHeading).toBool()) return new TextAccessible(w);
  // Qt's own radio buttons and menu buttons keep their roles and actions.
  auto* b = qobject_cast<QAbstractButton*>(o);
  if (!b || qobject_cast<QRadioButton*>(b)) return nullptr;
  if (auto* pb = qobject_cast<QPushButton*>(b); pb && pb->menu()) return nullptr;
  return new ButtonAccessible(b);
}

// An interface made before a mark (while a constructor named the widget) is stale.
void dropCached(QWidget* w) {
  if (!QAccessible::isActive()) return;
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
  if (iface && !dynamic_cast<ButtonAccessible*>(iface) && !dynamic_cast<TextAccessible*>(iface))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

}  // namespace

void takeFocusAsked(QWidget* w) {
  // Asked from outside the program, the window is seldom the active one: without it in
  // front the focus would only be remembered, not given.
  w->window()->activateWindow();
  w->setFocus(Qt::OtherFocusReason);
}

void trackOverlays(QWidget* window) {
  installControlAccessibility();
  if (!window || !QAccessible::isActive()) return;
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(window);
  // One made before ours were installed would show what lies under the overlay.
  if (iface && plainWindow(window) && !dynamic_cast<WindowAccessible*>(iface))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

void installControlAccessibility() {
  // Factories are asked newest first: ours must come after the one the application
  // installs for Qt's own classes (a control without Q_OBJECT goes by a Qt class name).
  if (!qApp) return;
  static const bool installed = (QAccessible::installFactory(controlFactory), true);
  (void)installed;
  watchTabOnALoneStop();
}

void markAsChoice(QAbstractButton* button) {
  installControlAccessibility();
  button->setProperty(kChoice, true);
  dropCached(button);
}

void markAsHeading(QWidget* label) {
  installControlAccessibility();
  label->setProperty(kHeading, true);
  dropCached(label);
}
