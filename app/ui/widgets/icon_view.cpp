/*
 * Shows one icon, chosen by name or handed over ready-made, in a colour resolved at paint time. A
 * fixed colour, while set, wins over the role.
 */
#include "ui/widgets/icon_view.h"

#include <QPainter>
#include <cmath>

IconView::IconView(const QString& name, double size, QRgb AppColors::*role, QWidget* parent)
    : IconView(PaintedIcon::shared(name), size, role, parent) {
  // Set after delegation, since the other constructor leaves the name empty.
  _name = name;
}

IconView::IconView(PaintedIcon icon, double size, QRgb AppColors::*role, QWidget* parent)
    : QWidget(parent), _icon(std::move(icon)), _size(size), _role(role) {
  const int side = int(std::ceil(size));
  setFixedSize(side, side);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconView::setName(const QString& name) {
  if (name == _name) return;
  _name = name;
  _icon = PaintedIcon::shared(name);
  update();
}

void IconView::setIcon(PaintedIcon icon) {
  // Without this, setName with the earlier name would return early and keep the painted sign.
  _name.clear();
  _icon = std::move(icon);
  update();
}

void IconView::setRole(QRgb AppColors::*role) {
  if (role == _role) return;
  _role = role;
  update();
}

void IconView::setFixedColor(std::optional<QColor> color) {
  _fixed = color;
  update();
}

QColor IconView::color() const { return _fixed ? *_fixed : QColor::fromRgba(appColors().*_role); }

QSize IconView::sizeHint() const {
  // Rounded up so a fractional size is not clipped: 11.5 gives a 12 px side.
  const int side = int(std::ceil(_size));
  return QSize(side, side);
}

void IconView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  _icon.paint(p, QRectF(0, 0, _size, _size), color());
}
