/*
 * Draws the step dots from computed widths: one animation running from 0 to 1 drives them all, and
 * its ticks request repaints. setCurrent() records the widths on screen as starting points and
 * restarts the animation; dotWidth() then blends from those to the targets, and painting asks it
 * for every dot.
 */
#include "ui/first_run/step_dots.h"

#include <QPainter>

#include "theme/theme.h"

namespace {
constexpr double kDot = 7;
constexpr double kBar = 22;
constexpr double kGap = 6;
}  // namespace

StepDots::StepDots(int count, QWidget* parent)
    : QWidget(parent), _count(count), _from(count, kDot) {
  setObjectName(QStringLiteral("stepDots"));
  _from[0] = kBar;
  _anim.setParent(this);  // found with the page's other animations
  _anim.setDuration(180);
  _anim.setStartValue(0.0);
  _anim.setEndValue(1.0);
  _anim.setEasingCurve(QEasingCurve::OutCubic);
  connect(&_anim, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize StepDots::sizeHint() const {
  // Four dots need 22 + 3 * (7 + 6) = 61 pixels. One dot shrinks as another grows at the same
  // rate, so this total also holds during a transition.
  return QSize(int(kBar + (_count - 1) * (kDot + kGap) + 0.5), int(kDot));
}

double StepDots::dotWidth(int index) const {
  const double target = index == _current ? kBar : kDot;
  if (_anim.state() == QAbstractAnimation::Stopped) return target;
  const double t = _anim.currentValue().toDouble();
  return _from[index] + (target - _from[index]) * t;
}

void StepDots::setCurrent(int index) {
  if (index == _current || index < 0 || index >= _count) return;
  // Must precede the change of _current and the restart, because dotWidth() depends on both; an
  // interrupted transition thus carries on from the widths last reached.
  for (int i = 0; i < _count; ++i) _from[i] = dotWidth(i);
  _current = index;
  _anim.stop();
  _anim.start();
  update();
}

void StepDots::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColors& c = appColors();
  double total = kGap * (_count - 1);
  for (int i = 0; i < _count; ++i) total += dotWidth(i);
  double x = (width() - total) / 2.0;
  const double y = (height() - kDot) / 2.0;
  p.setPen(Qt::NoPen);
  for (int i = 0; i < _count; ++i) {
    const double w = dotWidth(i);
    p.setBrush(QColor::fromRgba(i <= _current ? c.accent : c.track));
    p.drawRoundedRect(QRectF(x, y, w, kDot), kDot / 2, kDot / 2);
    x += w + kGap;
  }
}
