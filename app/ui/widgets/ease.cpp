/*
 * Evaluates one shared Bézier ease-out curve, built on the first call; progress outside 0 to 1
 * gives exactly 0 or 1.
 */
#include "ui/widgets/ease.h"

#include <QPointF>

QEasingCurve easeOutCubicCurve() {
  static const QEasingCurve curve = [] {
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1.0, 1.0));
    return c;
  }();
  return curve;
}

double easeOutCubic(double t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  return easeOutCubicCurve().valueForProgress(t);
}
