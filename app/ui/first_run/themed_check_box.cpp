/*
 * Leaves the checked state and clicks to QAbstractButton and hands the drawing to the shared
 * tick-box painter. The focus events record whether the way focus arrived calls for a ring, and
 * painting reads that flag.
 */
#include "ui/first_run/themed_check_box.h"

#include <QFocusEvent>
#include <QPainter>

#include "ui/widgets/control_accessible.h"
#include "ui/widgets/focus_ring.h"
#include "ui/widgets/tick_box.h"

ThemedCheckBox::ThemedCheckBox(QWidget* parent) : QAbstractButton(parent) {
  installControlAccessibility();
  setCheckable(true);
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

void ThemedCheckBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The margin leaves space inside the fixed widget size for the focus ring.
  const QRectF box = QRectF(rect()).adjusted(kRingRoom, kRingRoom, -kRingRoom, -kRingRoom);
  paintCheckIndicator(p, box, isChecked(), _keyboardFocus && hasFocus(), isEnabled());
}

void ThemedCheckBox::focusInEvent(QFocusEvent* e) {
  _keyboardFocus = showsFocusRing(e->reason());
  QAbstractButton::focusInEvent(e);
}

void ThemedCheckBox::focusOutEvent(QFocusEvent* e) {
  _keyboardFocus = false;
  QAbstractButton::focusOutEvent(e);
}
