// Digits that change while the user watches keep their places: every digit is laid out in
// a cell as wide as the font's widest digit, so "1,111" and "8,888" are equally wide.
// (Qt 6.4 cannot switch a font's tabular forms on.) Other characters keep their advance.
#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace TabularText {
// Width of text with tabular digits.
double width(const QFont& font, const QString& text);
// Draws text in one line inside rect with tabular digits; when it does not fit, the text
// is drawn cut with an ellipsis (proportional then, as there is no room to keep cells).
void draw(QPainter& p, const QRectF& rect, Qt::Alignment align, const QFont& font,
          const QString& text);
}  // namespace TabularText
