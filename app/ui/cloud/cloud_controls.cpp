/*
 * Repaints a painted button when the pointer enters or leaves, and lets Return or keypad Enter
 * click it if its creator asked for that.
 */
#include "ui/cloud/cloud_controls.h"

#include <QKeyEvent>

// ---------------------------------------------------------------- painted button

void CloudPaintedButton::enterEvent(QEnterEvent* e) {
  update();
  QAbstractButton::enterEvent(e);
}

void CloudPaintedButton::leaveEvent(QEvent* e) {
  update();
  QAbstractButton::leaveEvent(e);
}

void CloudPaintedButton::keyPressEvent(QKeyEvent* e) {
  if (enterClicks_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(e);
}
