#include "ui/widgets/control_accessible.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocumentFragment>

#include "ui/widgets/elided_label.h"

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
    if (widget()->isEnabled()) {
      const QAbstractButton* b = button();
      if (!b->isCheckable() || isChoice(b)) names << pressAction();
      if (b->isCheckable()) names << toggleAction();
    }
    return names + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    if (!widget()->isEnabled()) return;
    if (action == pressAction() || action == toggleAction()) {
      // What a click does: pressed, released, the check state as the button flips it, and
      // clicked() with the handler behind it. Nothing here runs a nested event loop.
      button()->click();
      return;
    }
    if (action == setFocusAction()) {
      widget()->window()->activateWindow();
      widget()->setFocus(Qt::OtherFocusReason);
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
};

QAccessibleInterface* controlFactory(const QString& cls, QObject* o) {
  // Asked once per class of the object's chain: answer for the most derived one only. Qt's
  // own labels stay Qt's unless marked as headings.
  if (!o || !o->isWidgetType() || cls != QLatin1String(o->metaObject()->className()))
    return nullptr;
  auto* w = static_cast<QWidget*>(o);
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

void installControlAccessibility() {
  // Factories are asked newest first: ours must come after the one the application
  // installs for Qt's own classes (a control without Q_OBJECT goes by a Qt class name).
  if (!qApp) return;
  static const bool installed = (QAccessible::installFactory(controlFactory), true);
  (void)installed;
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
