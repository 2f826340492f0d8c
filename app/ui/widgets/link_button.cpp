#include "ui/widgets/link_button.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

LinkButton::LinkButton(const QString& text, const Look& look, QWidget* parent)
    : QPushButton(text, parent), look_(look) {
  setCursor(Qt::PointingHandCursor);
  setFont(appFont(look_.fontPx));
  setFlat(true);
  setAutoDefault(false);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

bool LinkButton::isUnderlined() const {
  return look_.underline == Look::Underline::always || hasFocus() || hovered_;
}

QSize LinkButton::sizeHint() const {
  if (look_.size == Look::Size::style) return QPushButton::sizeHint();
  const QFontMetrics fm(font());
  return {fm.horizontalAdvance(text()) + 4, fm.height() + 4};
}

void LinkButton::paintEvent(QPaintEvent*) {
  const AppColors& c = appColors();
  QRgb AppColors::*role = look_.role;
  if (!isEnabled())
    role = look_.disabledRole;
  else if (hasFocus() && look_.focusRole)
    role = look_.focusRole;
  QPainter p(this);
  p.setPen(QColor::fromRgba(c.*role));
  QFont f = font();
  f.setUnderline(isUnderlined());
  p.setFont(f);
  p.drawText(rect(), look_.align | Qt::TextSingleLine, text());
}

void LinkButton::enterEvent(QEnterEvent* e) {
  hovered_ = true;
  update();
  QPushButton::enterEvent(e);
}

void LinkButton::leaveEvent(QEvent* e) {
  hovered_ = false;
  update();
  QPushButton::leaveEvent(e);
}

void LinkButton::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
      (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    click();
    return;
  }
  QPushButton::keyPressEvent(e);
}
