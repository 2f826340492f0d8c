#include "ui/widgets/grow_bar.h"

#include <QPainter>
#include <QPainterPath>

GrowBar::GrowBar(double height, int delayMs, BarDecoration decoration, QWidget* parent)
    : QWidget(parent), decoration_(std::move(decoration)), glide_(this, 420) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  glide_.setTarget(height);
  connect(glide_.animation(), &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, qOverload<>(&QWidget::update));
  delay_.setSingleShot(true);
  // The timer belongs to the bar: when the bar goes, so does its pending start.
  connect(&delay_, &QTimer::timeout, this, [this] { glide_.start(); });
  if (delayMs > 0) {
    delay_.start(delayMs);
  } else {
    glide_.start();
  }
}

void GrowBar::fireDelay() {
  if (!delay_.isActive()) return;
  delay_.stop();
  glide_.start();
}

void GrowBar::setTargetHeight(double height) {
  if (delay_.isActive()) {
    // Still waiting for the first growth: it will grow to the new height.
    glide_.setTarget(height);
    update();
    return;
  }
  glide_.retarget(height);
}

void GrowBar::setDecoration(BarDecoration decoration) {
  decoration_ = std::move(decoration);
  update();
}

void GrowBar::paintEvent(QPaintEvent*) {
  const double h = qMin(double(height()), currentHeight());
  if (h <= 0 || width() <= 0) return;
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(0, height() - h, width(), h);
  const double tr = qMin(decoration_.topRadius, qMin(r.width(), r.height()) / 2);
  const double br = qMin(decoration_.bottomRadius, qMin(r.width(), r.height()) / 2);
  QPainterPath path;
  path.moveTo(r.left(), r.bottom() - br);
  path.lineTo(r.left(), r.top() + tr);
  path.arcTo(QRectF(r.left(), r.top(), 2 * tr, 2 * tr), 180, -90);
  path.lineTo(r.right() - tr, r.top());
  path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
  path.lineTo(r.right(), r.bottom() - br);
  path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
  path.lineTo(r.left() + br, r.bottom());
  path.arcTo(QRectF(r.left(), r.bottom() - 2 * br, 2 * br, 2 * br), 270, -90);
  path.closeSubpath();
  if (decoration_.fill) p.fillPath(path, decoration_.fill(c));
  if (decoration_.outline && decoration_.outlineWidth > 0) {
    const double w = decoration_.outlineWidth;
    p.setPen(QPen(decoration_.outline(c), w));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
  }
}
