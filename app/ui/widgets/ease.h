// The one easing of every figure that glides and every bar that grows: the ease-out cubic
// (cubic Bézier 0.215, 0.61, 0.355, 1.0).
#pragma once

#include <QEasingCurve>

QEasingCurve easeOutCubicCurve();
// The curve at t in [0, 1].
double easeOutCubic(double t);
