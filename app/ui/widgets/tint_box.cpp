/*
 * Paints a rounded box behind its children from a fill and a border, both resolved against the
 * current theme's colours at each paint.
 */
#include "ui/widgets/tint_box.h"

#include <QPainter>

TintBox::TintBox(Paint fill, Paint border, double radius, QWidget* parent)
    : QWidget(parent), _fill(fill), _border(border), _radius(radius) {}

void TintBox::setInset(double inset) {
  _inset = inset;
  update();
}

void TintBox::paintEvent(QPaintEvent*) {
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A positive inset shrinks the painted box on all four sides; the widget's own size stays the
  // same.
  const QRectF r = QRectF(rect()).adjusted(_inset, _inset, -_inset, -_inset);
  p.setPen(_border.alpha > 0 ? QPen(_border.color(c), _border.width) : Qt::NoPen);
  p.setBrush(_fill.color(c));
  p.drawRoundedRect(r, _radius, _radius);
}
