// Our own icon set, compiled in as SVG resources under ":/icons/<name>.svg" and named by
// what they show (e.g. "dashboard_outlined", "chevron_left", "person_outline"). Each SVG
// draws in "currentColor", which is replaced by the colour asked for.
//
//   AppIcon::paint(painter, QRectF(0, 0, 16, 16), "schedule_outlined", accent);
//   label->setPixmap(AppIcon::pixmap("add", Qt::white, 15, devicePixelRatioF()));
//
// To add an icon: put <name>.svg in app/assets/icons/ and list it in app/assets/icons.qrc.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace AppIcon {
bool exists(const QString& name);
// A square pixmap of side `size` logical pixels at device pixel ratio `dpr`; cached.
QPixmap pixmap(const QString& name, const QColor& color, double size, double dpr = 1.0);
// Renders an SVG text drawn in "currentColor" as a square pixmap in `color`, uncached; for
// the few pictures a page keeps beside the shared set.
QPixmap render(QByteArray svg, const QColor& color, double size, double dpr = 1.0);
// Draws the icon into rect (square), crisp at the painter's device pixel ratio.
void paint(QPainter& p, const QRectF& rect, const QString& name, const QColor& color);
}  // namespace AppIcon
