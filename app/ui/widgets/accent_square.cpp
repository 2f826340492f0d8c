/*
 * Paints an accent-coloured rounded square of fixed size with either a sign or centred text on
 * top, depending on the constructor used. The colour is read at each paint, so a repaint is enough
 * to pick up a new accent.
 */
#include "ui/widgets/accent_square.h"

#include <QPainter>

#include "theme/theme.h"

AccentSquare::AccentSquare(int side, double radius, PaintedIcon sign, double inset, QWidget* parent)
    : QWidget(parent), _radius(radius), _sign(std::move(sign)), _inset(inset) {
  setFixedSize(side, side);
}

AccentSquare::AccentSquare(int side, double radius, const QString& text, const QFont& font,
                           QWidget* parent)
    : QWidget(parent), _radius(radius), _text(text) {
  setFixedSize(side, side);
  setFont(font);
}

void AccentSquare::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(appColors().accent));
  p.drawRoundedRect(QRectF(rect()), _radius, _radius);
  const QColor onAccent = QColor::fromRgba(kOnAccent);
  // The inset comes off both sides: a side of 56 with an inset of 14 leaves the sign 28 pixels.
  _sign.paint(p, QRectF(rect()).adjusted(_inset, _inset, -_inset, -_inset), onAccent);
  if (!_text.isEmpty()) {
    // The square was filled with no pen, and text needs one to show.
    p.setPen(onAccent);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, _text);
  }
}
