/*
 * Draws a progress ring and its figure, both driven by one animation running from 0 to 1.
 * setData() takes what is shown now as the start, stores the new targets and restarts the
 * animation. Each step only asks for a repaint; paintEvent() then works out the current values
 * through eased(). geometry() turns the progress into angles for _paintRing(), while
 * _paintFigure() splits the value into number and unit.
 */
#include "ui/widgets/progress_ring.h"

#include <QConicalGradient>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/format.h"
#include "theme/theme.h"
#include "ui/widgets/ease.h"
#include "ui/widgets/tabular_text.h"

namespace {
// A pen paints half its width on each side of its path, so the ring's radius is half of the side
// less this width.
constexpr double kStroke = 11;
constexpr double kTwoPi = 2 * std::numbers::pi;

// Qt measures angles counter-clockwise in degrees; ours grow clockwise in radians.
double toQtDegrees(double radians) { return -radians * 180.0 / std::numbers::pi; }
}  // namespace

ProgressRing::ProgressRing(double progress, double value, const QString& caption, double size,
                           QWidget* parent)
    : QWidget(parent), _size(size), _caption(caption), _controller(new QVariantAnimation(this)) {
  const int side = int(std::ceil(size));
  setFixedSize(side, side);
  _controller->setStartValue(0.0);
  _controller->setEndValue(1.0);
  _controller->setDuration(450);
  _controller->setEasingCurve(easeOutCubicCurve());
  // The animated value is dropped here; painting reads it again from the controller.
  connect(_controller, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  _toProgress = progress;
  _toValue = value;
  _controller->start();
}

// The controller's value already has the easing curve applied, so callers blend with it linearly.
double ProgressRing::eased() const { return _controller->currentValue().toDouble(); }

double ProgressRing::shownProgress() const {
  return _fromProgress + (_toProgress - _fromProgress) * eased();
}

double ProgressRing::shownValue() const { return _fromValue + (_toValue - _fromValue) * eased(); }

// A new caption shows at once and does not disturb a running glide.
void ProgressRing::setCaption(const QString& caption) {
  if (caption == _caption) return;
  _caption = caption;
  update();
}

void ProgressRing::setData(double progress, double value, const QString& caption) {
  setCaption(caption);
  // NaN is never equal, so a NaN always restarts.
  if (progress == _toProgress && value == _toValue) return;
  // Both must be read before the targets and the clock change, since they depend on them. Halfway
  // (eased 0.5) from 0 to 0.4 the ring shows 0.2; with a new target of 1 it goes on from 0.2
  // without a jump.
  _fromProgress = shownProgress();
  _fromValue = shownValue();
  _toProgress = progress;
  _toValue = value;
  // start() does nothing while the animation runs, so it is stopped and rewound first.
  _controller->stop();
  _controller->setCurrentTime(0);
  _controller->start();
  update();
}

// Number and unit are split from the same shown value, so they agree within a frame.
QString ProgressRing::numberText() const {
  return QString::fromStdString(splitDistance(shownValue()).first);
}

QString ProgressRing::unitText() const {
  return QString::fromStdString(splitDistance(shownValue()).second);
}

// Progress 0.25 gives a main sweep of π/2 and a dot at angle 0, three o'clock. Progress 1.25 gives
// a full main ring, an overflow of π/2 and the dot at that same place. From 2 upwards the overflow
// stays a full ring; at 0 or below nothing but the track is drawn.
ProgressRing::Geometry ProgressRing::geometry(double p) {
  Geometry g;
  // std::clamp would pass a NaN through; the empty geometry leaves just the track.
  if (std::isnan(p)) return g;
  const double a = std::clamp(p, 0.0, 1.0);
  g.mainSweep = a * kTwoPi;
  if (p > 1) {
    g.overflowSweep = std::clamp(p - 1, 0.0, 1.0) * kTwoPi;
  }
  if (g.overflowSweep > 0) {
    g.dot = DotColor::overflow;
    // Sweeps start at twelve o'clock but angles count from three, hence the quarter turn back.
    g.dotAngle = -std::numbers::pi / 2 + g.overflowSweep;
  } else if (g.mainSweep > 0) {
    g.dot = DotColor::gradientEnd;
    g.dotAngle = -std::numbers::pi / 2 + g.mainSweep;
  }
  return g;
}

QSize ProgressRing::sizeHint() const {
  const int side = int(std::ceil(_size));
  return QSize(side, side);
}

void ProgressRing::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  _paintRing(p);
  _paintFigure(p);
}

// The track, the progress arc in its gradient, the overflow arc and the dot at the tip.
void ProgressRing::_paintRing(QPainter& p) const {
  const AppColors& c = appColors();
  const QColor track = QColor::fromRgba(c.track);
  const QColor start = QColor::fromRgba(c.accent);
  const QColor end = QColor::fromRgba(kRingGradientEnd);
  const QColor overflow = QColor::fromRgba(c.positive);
  const double w = qMin(width(), height());
  const QPointF centre(width() / 2.0, height() / 2.0);
  const double r = (w - kStroke) / 2;
  // Inset by half the stroke, so its outer edge touches the widget's edge: at 176 the radius is
  // 82.5 and the box runs from 5.5 to 170.5.
  const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);

  QPen pen(track, kStroke, Qt::SolidLine, Qt::RoundCap);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(box);

  const Geometry g = geometry(shownProgress());
  if (g.mainSweep > 0) {
    // Qt's conical gradient runs counter-clockwise from its angle; ours runs clockwise
    // from twelve o'clock, so the clockwise fraction f sits at the gradient's 1 - f.
    QConicalGradient cw(centre, 90);
    cw.setColorAt(0.0, end);
    cw.setColorAt(1.0, start);
    // The gradient spans the whole circle whatever the sweep, so a quarter arc ends only a quarter
    // of the way to the end colour.
    pen.setBrush(QBrush(cw));
    p.setPen(pen);
    QPainterPath arc;
    arc.arcMoveTo(box, 90);
    arc.arcTo(box, 90, toQtDegrees(g.mainSweep));
    p.drawPath(arc);
    // The start cap reaches back past twelve o'clock, where the gradient wraps to its end
    // colour: its back half is laid in the start colour, while the end is clear of it.
    if ((kTwoPi - g.mainSweep) * r > kStroke) {
      // At size 176 the gap must exceed 11 / 82.5 = 0.133 radians, which holds up to a progress of
      // about 0.978.
      const QPointF top(centre.x(), centre.y() - r);
      p.setPen(Qt::NoPen);
      p.setBrush(start);
      // drawChord counts in sixteenths of a degree: 180 degrees counter-clockwise from the top is
      // the left half, the side behind the start.
      p.drawChord(QRectF(top.x() - kStroke / 2, top.y() - kStroke / 2, kStroke, kStroke), 90 * 16,
                  180 * 16);
      p.setBrush(Qt::NoBrush);
    }
  }
  if (g.overflowSweep > 0) {
    // Only the brush changes; the pen keeps its width and round caps.
    pen.setBrush(overflow);
    p.setPen(pen);
    QPainterPath arc;
    arc.arcMoveTo(box, 90);
    arc.arcTo(box, 90, toQtDegrees(g.overflowSweep));
    p.drawPath(arc);
  }
  if (g.dot != DotColor::none) {
    const QColor dot = g.dot == DotColor::overflow ? overflow : end;
    // Widget y grows downwards, so a growing angle moves the dot clockwise.
    const QPointF at = centre + QPointF(r * std::cos(g.dotAngle), r * std::sin(g.dotAngle));
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(dot, 0.25));
    // The halo's radius exceeds half the stroke, 5.5, so it shows beyond the ring; the core stays
    // within it.
    p.drawEllipse(at, 9.35, 9.35);
    p.setBrush(dot);
    p.drawEllipse(at, 4.95, 4.95);
  }
}

// The figure: number, unit, caption, centred as one column.
void ProgressRing::_paintFigure(QPainter& p) const {
  const AppColors& c = appColors();
  const QFont numFont = appFont(38, QFont::Bold);
  const QFont unitFont = appFont(13);
  const QFont capFont = appFont(11);
  const QFontMetricsF nf(numFont), uf(unitFont), cf(capFont);
  const double numH = numFont.pixelSize() * 1.0 + 4;
  // Must add up the same heights and gaps as the steps of y below, or the column is no longer
  // centred.
  const double total = numH + 2 + uf.height() + 6 + cf.height();
  double y = (height() - total) / 2;
  p.setPen(QColor::fromRgba(c.textMain));
  TabularText::draw(p, QRectF(kStroke, y, width() - 2 * kStroke, numH), Qt::AlignCenter, numFont,
                    numberText());
  y += numH + 2;
  p.setFont(unitFont);
  p.setPen(QColor::fromRgba(c.textMuted));
  p.drawText(QRectF(0, y, width(), uf.height()), Qt::AlignCenter, unitText());
  y += uf.height() + 6;
  p.setFont(capFont);
  // Narrower than the number's room, as the ring closes in lower down: at width 176 it is 138, and
  // a longer caption ends in an ellipsis.
  const double capW = width() - 2 * (kStroke + 8);
  p.drawText(QRectF((width() - capW) / 2, y, capW, cf.height()), Qt::AlignCenter,
             cf.elidedText(_caption, Qt::ElideRight, capW));
}
