#include "ui/first_run/themed_check_box.h"

#include <QPainter>

#include "theme/theme.h"
#include "ui/widgets/control_accessible.h"
#include "ui/first_run/glyph.h"

ThemedCheckBox::ThemedCheckBox(QWidget* parent) : QAbstractButton(parent) {
  installControlAccessibility();
  setCheckable(true);
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

void ThemedCheckBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColors& c = appColors();
  const QRectF box = QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5);
  if (isChecked()) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(c.accent));
    p.drawRoundedRect(box, 4, 4);
    paintGlyph(p, Glyph::check, box.adjusted(1.5, 1.5, -1.5, -1.5), QColor::fromRgba(kOnAccent));
  } else {
    p.setPen(QPen(QColor::fromRgba(c.textMuted), 1.6));
    p.setBrush(QColor::fromRgba(c.card));
    p.drawRoundedRect(box, 4, 4);
  }
  if (hasFocus()) {
    QColor ring = QColor::fromRgba(c.accent);
    ring.setAlphaF(0.35);
    p.setPen(QPen(ring, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
  }
}
