/*
 * Paints an icon centred on a rounded square, both in one theme colour. The role is kept as a
 * pointer to a colour member and resolved at each paint, so the setters just store and repaint.
 */
#include "ui/widgets/icon_tile.h"

#include <QPainter>
#include <QPainterPath>

IconTile::IconTile(PaintedIcon icon, int side, double iconSize, double radius,
                   QRgb AppColors::*role, QWidget* parent)
    : QWidget(parent), _icon(std::move(icon)), _iconSize(iconSize), _radius(radius), _role(role) {
  setFixedSize(side, side);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconTile::setIcon(PaintedIcon icon) {
  _icon = std::move(icon);
  update();
}

void IconTile::setRole(QRgb AppColors::*role) {
  _role = role;
  update();
}

void IconTile::paintEvent(QPaintEvent*) {
  const QColor full = QColor::fromRgba(appColors().*_role);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), _radius, _radius);
  p.fillPath(path, withAlpha(full, 0.12));
  // A side of 24 with a 14 px icon leaves 5 px around it.
  const double inset = (width() - _iconSize) / 2.0;
  _icon.paint(p, QRectF(inset, (height() - _iconSize) / 2.0, _iconSize, _iconSize), full);
}
