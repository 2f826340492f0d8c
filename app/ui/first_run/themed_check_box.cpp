#include "ui/first_run/themed_check_box.h"

#include <QPainter>

#include "ui/widgets/control_accessible.h"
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
  paintCheckIndicator(p, QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), isChecked(), hasFocus(),
                      isEnabled());
}
