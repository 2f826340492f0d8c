#include "ui/first_run/step_dots.h"

#include <QPainter>

#include "theme/theme.h"

namespace {
constexpr double kDot = 7;
constexpr double kBar = 22;
constexpr double kGap = 6;
}  // namespace

StepDots::StepDots(int count, QWidget* parent) : QWidget(parent), count_(count), from_(count, kDot) {
  setObjectName(QStringLiteral("stepDots"));
  from_[0] = kBar;
  anim_.setParent(this);  // found with the page's other animations
  anim_.setDuration(180);
  anim_.setStartValue(0.0);
  anim_.setEndValue(1.0);
  anim_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&anim_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize StepDots::sizeHint() const {
  return QSize(int(kBar + (count_ - 1) * (kDot + kGap) + 0.5), int(kDot));
}

double StepDots::dotWidth(int index) const {
  const double target = index == current_ ? kBar : kDot;
  if (anim_.state() == QAbstractAnimation::Stopped) return target;
  const double t = anim_.currentValue().toDouble();
  return from_[index] + (target - from_[index]) * t;
}

void StepDots::setCurrent(int index) {
  if (index == current_ || index < 0 || index >= count_) return;
  for (int i = 0; i < count_; ++i) from_[i] = dotWidth(i);
  current_ = index;
  anim_.stop();
  anim_.start();
  update();
}

void StepDots::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColors& c = appColors();
  double total = kGap * (count_ - 1);
  for (int i = 0; i < count_; ++i) total += dotWidth(i);
  double x = (width() - total) / 2.0;
  const double y = (height() - kDot) / 2.0;
  p.setPen(Qt::NoPen);
  for (int i = 0; i < count_; ++i) {
    const double w = dotWidth(i);
    p.setBrush(QColor::fromRgba(i <= current_ ? c.accent : c.track));
    p.drawRoundedRect(QRectF(x, y, w, kDot), kDot / 2, kDot / 2);
    x += w + kGap;
  }
}
