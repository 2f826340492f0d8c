/*
 * Paints a bar whose height is animated by a Glide and rises from the widget's bottom edge. The
 * constructor sets the full height as the target and starts the glide, at once or when the
 * single-shot timer fires; each animation step schedules a repaint, and painting reads the height
 * of that moment. A timer still running means the first growth has not begun, which decides how a
 * new target height is taken.
 */
#include "ui/widgets/grow_bar.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

GrowBar::GrowBar(double height, int delayMs, BarDecoration decoration, QWidget* parent)
    : QWidget(parent),
      _decoration(std::move(decoration)),
      _glide(this, 420),
      _delay(new QTimer(this)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  _glide.setTarget(height);
  connect(_glide.animation(), &QVariantAnimation::valueChanged, this,
          qOverload<>(&QWidget::update));
  _delay->setSingleShot(true);
  connect(_delay, &QTimer::timeout, this, [this] { _glide.start(); });
  if (delayMs > 0) {
    _delay->start(delayMs);
  } else {
    _glide.start();
  }
}

void GrowBar::fireDelay() {
  // Once growth has begun this does nothing, so a bar already gliding is not sent back to its
  // starting height.
  if (!_delay->isActive()) return;
  _delay->stop();
  _glide.start();
}

void GrowBar::setTargetHeight(double height) {
  if (_delay->isActive()) {
    // Still waiting for the first growth: it will grow to the new height.
    _glide.setTarget(height);
    update();
    return;
  }
  // Glides from the height shown: at 60 on the way to 120, a new target of 80 runs from 60 to 80.
  // An equal target leaves the current run alone.
  _glide.retarget(height);
}

void GrowBar::setDecoration(BarDecoration decoration) {
  _decoration = std::move(decoration);
  update();
}

void GrowBar::paintBox(QPainter& p, const QRectF& box, double topRadius, double bottomRadius,
                       const QColor& color) {
  const int left = int(std::lround(box.left()));
  // Rounding leaves the box at least one pixel wide and high: edges at 3.1 and 3.4 become 3 and 4.
  // An empty box is therefore caught below by its unrounded height.
  const int right = std::max(left + 1, int(std::lround(box.right())));
  const int bottom = int(std::lround(box.bottom()));
  const int top = std::min(bottom - 1, int(std::lround(box.top())));
  if (bottom - top <= 0 || box.height() <= 0) return;
  const int w = right - left, h = bottom - top;
  // Each radius is held to half the shorter side, then rounded up: an 8 by 20 box with radii 5 and
  // 2 gets 4 and 2. The bottom cap takes only the rows the top cap leaves.
  const int tr = int(std::ceil(std::min(topRadius, std::min(w, h) / 2.0)));
  const int br = int(std::ceil(std::min(bottomRadius, std::min(w, h) / 2.0)));
  const int topCap = std::min(tr, h);
  const int bottomCap = std::min(br, h - topCap);
  // One path for caps and body: drawn in pieces, the antialiased cap and the plain body
  // left a light seam between them at fractional scales (150 %).
  QPainterPath path;
  path.moveTo(left, bottom - bottomCap);
  path.lineTo(left, top + topCap);
  if (topCap > 0) {
    path.lineTo(left, top + tr);
    // Angles count counter-clockwise from three o'clock, so a sweep of -90 turns clockwise: here
    // from the left edge up to the top.
    path.arcTo(QRectF(left, top, 2 * tr, 2 * tr), 180, -90);
    path.lineTo(right - tr, top);
    path.arcTo(QRectF(right - 2 * tr, top, 2 * tr, 2 * tr), 90, -90);
  } else {
    path.lineTo(left, top);
    path.lineTo(right, top);
  }
  path.lineTo(right, bottom - bottomCap);
  if (bottomCap > 0) {
    path.lineTo(right, bottom - br);
    path.arcTo(QRectF(right - 2 * br, bottom - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(left + br, bottom);
    path.arcTo(QRectF(left, bottom - 2 * br, 2 * br, 2 * br), 270, -90);
  } else {
    path.lineTo(right, bottom);
    path.lineTo(left, bottom);
  }
  path.closeSubpath();
  // The painter belongs to the caller, so its antialiasing hint is put back after the fill.
  const bool aa = p.testRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.fillPath(path, color);
  p.setRenderHint(QPainter::Antialiasing, aa);
}

void GrowBar::paintEvent(QPaintEvent*) {
  // The widget's own height is the cap. A shown height of 40 in a widget 100 high gives a box from
  // y 60 down to 100.
  const double h = qMin(double(height()), currentHeight());
  if (h <= 0 || width() <= 0) return;
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool outlined = _decoration.outline && _decoration.outlineWidth > 0;
  if (!outlined) {
    if (_decoration.fill)
      paintBox(p, QRectF(0, height() - h, width(), h), _decoration.topRadius,
               _decoration.bottomRadius, _decoration.fill(c));
    return;
  }
  // An outline is drawn inside the bar's box, so the widget's edges do not cut it.
  const double inset = _decoration.outlineWidth / 2;
  const QRectF r = QRectF(0, height() - h, width(), h).adjusted(inset, inset, -inset, -inset);
  const double tr = qMin(_decoration.topRadius, qMin(r.width(), r.height()) / 2);
  const double br = qMin(_decoration.bottomRadius, qMin(r.width(), r.height()) / 2);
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
  // Filled before the stroke, so the inner half of the outline lies over the fill's edge.
  if (_decoration.fill) p.fillPath(path, _decoration.fill(c));
  p.setPen(QPen(_decoration.outline(c), _decoration.outlineWidth));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
}
