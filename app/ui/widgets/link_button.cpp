#include "ui/widgets/link_button.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

LinkButton::LinkButton(const QString& text, const Look& look, QWidget* parent)
    : QPushButton(text, parent), _look(look) {
  setCursor(Qt::PointingHandCursor);
  setFont(appFont(_look.fontPx));
  setFlat(true);
  setAutoDefault(false);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

bool LinkButton::isUnderlined() const {
  return _look.underline == Look::Underline::always || hasFocus() || _hovered;
}

QSize LinkButton::sizeHint() const {
  if (_look.size == Look::Size::style) return QPushButton::sizeHint();
  const QFontMetrics fm(font());
  return {fm.horizontalAdvance(text()) + 4, fm.height() + 4};
}

void LinkButton::paintEvent(QPaintEvent*) {
  const AppColors& c = appColors();
  QRgb AppColors::*role = _look.role;
  if (!isEnabled())
    role = _look.disabledRole;
  else if (hasFocus() && _look.focusRole)
    role = _look.focusRole;
  QPainter p(this);
  p.setPen(QColor::fromRgba(c.*role));
  QFont f = font();
  f.setUnderline(isUnderlined());
  p.setFont(f);
  p.drawText(rect(), _look.align | Qt::TextSingleLine, text());
}

void LinkButton::enterEvent(QEnterEvent* e) {
  _hovered = true;
  update();
  QPushButton::enterEvent(e);
}

void LinkButton::leaveEvent(QEvent* e) {
  _hovered = false;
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
