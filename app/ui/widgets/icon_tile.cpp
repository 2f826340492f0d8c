#include "ui/widgets/icon_tile.h"

#include <QPainter>
#include <QPainterPath>

IconTile::IconTile(PaintedIcon icon, int side, double iconSize, double radius,
                   QRgb AppColors::*role, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), iconSize_(iconSize), radius_(radius), role_(role) {
  setFixedSize(side, side);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconTile::setIcon(PaintedIcon icon) {
  icon_ = std::move(icon);
  update();
}

void IconTile::setRole(QRgb AppColors::*role) {
  role_ = role;
  update();
}

void IconTile::paintEvent(QPaintEvent*) {
  const QColor full = QColor::fromRgba(appColors().*role_);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), radius_, radius_);
  p.fillPath(path, withAlpha(full, 0.12));
  const double inset = (width() - iconSize_) / 2.0;
  icon_.paint(p, QRectF(inset, (height() - iconSize_) / 2.0, iconSize_, iconSize_), full);
}
