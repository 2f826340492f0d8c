/*
 * Paints a three-quarter arc whose start angle comes from a looping animation that repaints the
 * widget at each step. Showing the widget starts the animation and hiding it stops it; a sized
 * spinner paints through paintSpinnerArc, the default one draws its own 32 px arc.
 */
#include "ui/widgets/spinner.h"

#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "theme/theme.h"

void paintSpinnerArc(QPainter& p, const QRectF& rect, const QColor& color, double angle) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const double w = std::max(1.5, rect.width() / 9);
  QPen pen(color, w);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  // The pen straddles its path, so half the stroke is taken off each side to keep the arc inside
  // rect.
  const QRectF r = rect.adjusted(w / 2, w / 2, -w / 2, -w / 2);
  // Qt counts sixteenths of a degree anticlockwise from three o'clock; the minus turns the arc
  // clockwise, so angle 90 gives -1440, a start at six o'clock.
  p.drawArc(r, int(-angle * 16), 270 * 16);
  p.restore();
}

Spinner::Spinner(QWidget* parent) : QWidget(parent), _anim(new QVariantAnimation(this)) {
  setAccessibleName(QStringLiteral("正在加载"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  _anim->setStartValue(0.0);
  _anim->setEndValue(360.0);
  _anim->setDuration(900);
  // Endless, so only hideEvent ends it; 0 and 360 degrees look the same, which hides the loop's
  // seam.
  _anim->setLoopCount(-1);
  connect(_anim, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

Spinner::Spinner(double side, QWidget* parent) : Spinner(parent) {
  _side = side;
  _sized = true;
  const int s = int(std::ceil(side));
  setFixedSize(s, s);
}

void Spinner::setFixedColor(std::optional<QColor> color) {
  _fixed = color;
  update();
}

void Spinner::showEvent(QShowEvent*) { _anim->start(); }
void Spinner::hideEvent(QHideEvent*) { _anim->stop(); }

void Spinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor color = _fixed.value_or(roleColor(appColors().accent));
  const double angle = _anim->currentValue().toDouble();
  if (_sized) {
    paintSpinnerArc(p, QRectF(0, 0, _side, _side), color, angle);
    return;
  }
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(width() / 2.0 - 16, height() / 2.0 - 16, 32, 32);
  QPen pen(color, 3.5);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  p.drawArc(r, int(-angle * 16), 270 * 16);
}
