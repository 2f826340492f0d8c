#include "ui/widgets/icon_view.h"

#include <QPainter>

#include "ui/widgets/app_icon.h"

IconView::IconView(const QString& name, double size, QRgb AppColors::*role, QWidget* parent)
    : QWidget(parent), name_(name), size_(size), role_(role) {
  const int side = int(std::ceil(size));
  setFixedSize(side, side);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, qOverload<>(&QWidget::update));
}

void IconView::setName(const QString& name) {
  if (name == name_) return;
  name_ = name;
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

void IconView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  AppIcon::paint(p, QRectF(0, 0, size_, size_), name_, color());
}
