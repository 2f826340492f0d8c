#include "ui/widgets/tint_box.h"

#include <QPainter>

TintBox::TintBox(Paint fill, Paint border, double radius, QWidget* parent)
    : QWidget(parent), fill_(fill), border_(border), radius_(radius) {}

void TintBox::paintEvent(QPaintEvent*) {
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(border_.alpha > 0 ? QPen(withAlpha(c.*border_.role, border_.alpha), 1) : Qt::NoPen);
  p.setBrush(withAlpha(c.*fill_.role, fill_.alpha));
  p.drawRoundedRect(r, radius_, radius_);
}
