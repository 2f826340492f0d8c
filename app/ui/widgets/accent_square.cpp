#include "ui/widgets/accent_square.h"

#include <QPainter>

#include "theme/theme.h"

AccentSquare::AccentSquare(int side, double radius, PaintedIcon sign, double inset, QWidget* parent)
    : QWidget(parent), radius_(radius), sign_(std::move(sign)), inset_(inset) {
  setFixedSize(side, side);
}

AccentSquare::AccentSquare(int side, double radius, const QString& text, const QFont& font,
                           QWidget* parent)
    : QWidget(parent), radius_(radius), text_(text) {
  setFixedSize(side, side);
  setFont(font);
}

void AccentSquare::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(appColors().accent));
  p.drawRoundedRect(QRectF(rect()), radius_, radius_);
  const QColor onAccent = QColor::fromRgba(kOnAccent);
  sign_.paint(p, QRectF(rect()).adjusted(inset_, inset_, -inset_, -inset_), onAccent);
  if (!text_.isEmpty()) {
    p.setPen(onAccent);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text_);
  }
}
