/*
 * Replaces a push button's painting with text alone, leaving its click behaviour to the base
 * class. Focus and hover events set two flags and request a repaint; paintEvent derives colour,
 * underline and ring from them through isUnderlined and focusShown.
 */
#include "ui/widgets/link_button.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

#include "ui/widgets/focus_ring.h"

LinkButton::LinkButton(const QString& text, const Look& look, QWidget* parent)
    : QPushButton(text, parent), _look(look) {
  setCursor(Qt::PointingHandCursor);
  setFont(appFont(_look.fontPx));
  setFlat(true);
  // A button that is not auto-default gets no Return or Enter click from the base class, so
  // keyPressEvent supplies it.
  setAutoDefault(false);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

bool LinkButton::isUnderlined() const {
  return _look.underline == Look::Underline::always || focusShown() || _hovered;
}

bool LinkButton::focusShown() const { return _keyboardFocus && hasFocus(); }

QSize LinkButton::sizeHint() const {
  if (_look.size == Look::Size::style) return QPushButton::sizeHint();
  const QFontMetrics fm(font());
  return {fm.horizontalAdvance(text()) + 4, fm.height() + 4};
}

void LinkButton::paintEvent(QPaintEvent*) {
  const AppColors& c = appColors();
  QRgb AppColors::*role = _look.role;
  // Disabled takes precedence over focus; a null focusRole keeps the normal colour.
  if (!isEnabled())
    role = _look.disabledRole;
  else if (focusShown() && _look.focusRole)
    role = _look.focusRole;
  QPainter p(this);
  p.setPen(QColor::fromRgba(c.*role));
  QFont f = font();
  f.setUnderline(isUnderlined());
  p.setFont(f);
  p.drawText(rect(), _look.align | Qt::TextSingleLine, text());
  if (focusShown()) paintFocusRing(p, QRectF(rect()), 4);
}

void LinkButton::focusInEvent(QFocusEvent* e) {
  // The reason is known only during this event, so its verdict is stored for later paints.
  _keyboardFocus = showsFocusRing(e->reason());
  update();
  QPushButton::focusInEvent(e);
}

void LinkButton::focusOutEvent(QFocusEvent* e) {
  _keyboardFocus = false;
  update();
  QPushButton::focusOutEvent(e);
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
  // The keypad's Enter carries KeypadModifier, which is masked out; with Ctrl, Shift or Alt held
  // the key goes to the base class, as Space does.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
      (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    click();
    return;
  }
  QPushButton::keyPressEvent(e);
}
