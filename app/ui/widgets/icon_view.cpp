#include "ui/widgets/icon_view.h"

#include <QPainter>
#include <cmath>

IconView::IconView(const QString& name, double size, QRgb AppColors::*role, QWidget* parent)
    : IconView(PaintedIcon::shared(name), size, role, parent) {
  name_ = name;
}

IconView::IconView(PaintedIcon icon, double size, QRgb AppColors::*role, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), size_(size), role_(role) {
  const int side = int(std::ceil(size));
  setFixedSize(side, side);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconView::setName(const QString& name) {
  if (name == name_) return;
  name_ = name;
  icon_ = PaintedIcon::shared(name);
  update();
}

void IconView::setIcon(PaintedIcon icon) {
  name_.clear();
  icon_ = std::move(icon);
  update();
}

void IconView::setRole(QRgb AppColors::*role) {
  if (role == role_) return;
  role_ = role;
  update();
}

void IconView::setFixedColor(std::optional<QColor> color) {
  fixed_ = color;
  update();
}

QColor IconView::color() const { return fixed_ ? *fixed_ : QColor::fromRgba(appColors().*role_); }

QSize IconView::sizeHint() const {
  const int side = int(std::ceil(size_));
  return QSize(side, side);
}

void IconView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  icon_.paint(p, QRectF(0, 0, size_, size_), color());
}
