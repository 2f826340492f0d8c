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
  const QRectF r = rect.adjusted(w / 2, w / 2, -w / 2, -w / 2);
  p.drawArc(r, int(-angle * 16), 270 * 16);
  p.restore();
}

Spinner::Spinner(QWidget* parent) : QWidget(parent), anim_(new QVariantAnimation(this)) {
  setAccessibleName(QStringLiteral("正在加载"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  anim_->setStartValue(0.0);
  anim_->setEndValue(360.0);
  anim_->setDuration(900);
  anim_->setLoopCount(-1);
  connect(anim_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

Spinner::Spinner(double side, QWidget* parent) : Spinner(parent) {
  side_ = side;
  sized_ = true;
  const int s = int(std::ceil(side));
  setFixedSize(s, s);
}

void Spinner::setFixedColor(std::optional<QColor> color) {
  fixed_ = color;
  update();
}

void Spinner::showEvent(QShowEvent*) { anim_->start(); }
void Spinner::hideEvent(QHideEvent*) { anim_->stop(); }

void Spinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor color = fixed_.value_or(roleColor(appColors().accent));
  const double angle = anim_->currentValue().toDouble();
  if (sized_) {
    paintSpinnerArc(p, QRectF(0, 0, side_, side_), color, angle);
    return;
  }
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(width() / 2.0 - 16, height() / 2.0 - 16, 32, 32);
  QPen pen(color, 3.5);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  p.drawArc(r, int(-angle * 16), 270 * 16);
}
