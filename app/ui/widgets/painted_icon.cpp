/*
 * Turns a shared icon's name into a painter that calls AppIcon::paint.
 */
#include "ui/widgets/painted_icon.h"

#include "ui/widgets/app_icon.h"

PaintedIcon PaintedIcon::shared(const QString& name) {
  return PaintedIcon([name](QPainter& p, const QRectF& rect, const QColor& color) {
    AppIcon::paint(p, rect, name, color);
  });
}
