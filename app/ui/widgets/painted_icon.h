// A sign a control draws in its own colour: a name of the shared set (app_icon.h) or any
// painter of a square, e.g. a page's own pictures. Empty draws nothing.
//
//   button->setSign(PaintedIcon::shared("open_in_new"));
#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <functional>

class QPainter;

class PaintedIcon {
 public:
  using Paint = std::function<void(QPainter&, const QRectF&, const QColor&)>;

  PaintedIcon() = default;
  explicit PaintedIcon(Paint paint) : _paint(std::move(paint)) {}
  static PaintedIcon shared(const QString& name);

  bool isNull() const { return !_paint; }
  void paint(QPainter& p, const QRectF& rect, const QColor& color) const {
    if (_paint) _paint(p, rect, color);
  }

 private:
  Paint _paint;
};
