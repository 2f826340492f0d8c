#include "ui/widgets/field_caption.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

namespace {

constexpr char kField[] = "_nimbrelCaptionOf";

class CaptionClicks : public QObject {
 public:
  CaptionClicks() : QObject(qApp) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::MouseButtonPress) return false;
    if (static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton) return false;
    auto* field = qvariant_cast<QWidget*>(o->property(kField));
    if (!field || !field->isVisible() || !field->isEnabled()) return false;
    field->setFocus(Qt::MouseFocusReason);
    return true;
  }
};

}  // namespace

void captionField(QWidget* caption, QWidget* field, const QString& name) {
  static CaptionClicks* clicks = new CaptionClicks;
  field->setAccessibleName(name);
  if (auto* label = qobject_cast<QLabel*>(caption)) label->setBuddy(field);
  // Cleared when the field goes, so a later click finds none.
  caption->setProperty(kField, QVariant::fromValue(static_cast<QWidget*>(field)));
  QObject::connect(field, &QObject::destroyed, caption, [c = QPointer<QWidget>(caption)] {
    if (c) c->setProperty(kField, QVariant());
  });
  // A painted caption may let clicks through to what lies under it; this one takes them.
  caption->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  caption->installEventFilter(clicks);
}
