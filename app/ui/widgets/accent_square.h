// A rounded square filled with the accent and a white sign or text on it: the marks at the
// top of the first-run and about screens, a calibration step's number.
//
//   auto* mark = new AccentSquare(56, 16, glyphSign(Glyph::timeline), 14, parent);
//   auto* number = new AccentSquare(22, 6, QStringLiteral("1"), appFont(12, QFont::Bold), parent);
#pragma once

#include <QFont>
#include <QWidget>

#include "ui/widgets/painted_icon.h"

class AccentSquare : public QWidget {
  Q_OBJECT
 public:
  // The sign `inset` pixels in from every side.
  AccentSquare(int side, double radius, PaintedIcon sign, double inset, QWidget* parent = nullptr);
  AccentSquare(int side, double radius, const QString& text, const QFont& font,
               QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double _radius;
  PaintedIcon _sign;
  double _inset = 0;
  QString _text;
};
