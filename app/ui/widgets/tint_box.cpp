#include "ui/widgets/tint_box.h"

#include <QPainter>

TintBox::TintBox(Paint fill, Paint border, double radius, QWidget* parent)
    : QWidget(parent), fill_(fill), border_(border), radius_(radius) {}

void TintBox::setInset(double inset) {
  inset_ = inset;
  update();
}

void TintBox::paintEvent(QPaintEvent*) {
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(inset_, inset_, -inset_, -inset_);
  p.setPen(border_.alpha > 0 ? QPen(border_.color(c), border_.width) : Qt::NoPen);
  p.setBrush(fill_.color(c));
  p.drawRoundedRect(r, radius_, radius_);
}
