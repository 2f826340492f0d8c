/*
 * Measures and draws a line of text with each ASCII digit in a cell of equal width. Both functions
 * split the text the same way, into digits and runs of other characters, and must go on doing so:
 * draw aligns by the total that width returns.
 */
#include "ui/widgets/tabular_text.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {
double digitCell(const QFontMetricsF& fm) {
  double w = 0;
  for (QChar c = u'0'; c <= u'9'; c = QChar(c.unicode() + 1)) w = qMax(w, fm.horizontalAdvance(c));
  return w;
}
}  // namespace

namespace TabularText {

// With a widest digit of 8 px and a comma of 3 px, "1,111" gives 4 * 8 + 3 = 35, as does "8,888".
// Digits outside ASCII are measured with the runs.
double width(const QFont& font, const QString& text) {
  const QFontMetricsF fm(font);
  const double cell = digitCell(fm);
  double w = 0;
  QString run;
  for (QChar c : text) {
    if (c.isDigit() && c.unicode() < 128) {
      if (!run.isEmpty()) w += fm.horizontalAdvance(run), run.clear();
      w += cell;
    } else {
      run += c;
    }
  }
  if (!run.isEmpty()) w += fm.horizontalAdvance(run);
  return w;
}

void draw(QPainter& p, const QRectF& rect, Qt::Alignment align, const QFont& font,
          const QString& text) {
  const QFontMetricsF fm(font);
  p.setFont(font);
  const double total = width(font, text);
  // Half a pixel of overflow is let through, so a rect sized from width() and slightly rounded
  // down does not cut the text.
  if (total > rect.width() + 0.5) {
    p.drawText(rect, int(align) | Qt::TextSingleLine,
               fm.elidedText(text, Qt::ElideRight, rect.width()));
    return;
  }
  double x = rect.left();
  if (align & Qt::AlignHCenter)
    x = rect.left() + (rect.width() - total) / 2;
  else if (align & Qt::AlignRight)
    x = rect.right() - total;
  double baseline;
  if (align & Qt::AlignTop)
    baseline = rect.top() + fm.ascent();
  else if (align & Qt::AlignBottom)
    baseline = rect.bottom() - fm.descent();
  else
    baseline = rect.top() + (rect.height() - fm.height()) / 2 + fm.ascent();
  const double cell = digitCell(fm);
  QString run;
  auto flush = [&] {
    if (run.isEmpty()) return;
    p.drawText(QPointF(x, baseline), run);
    x += fm.horizontalAdvance(run);
    run.clear();
  };
  for (QChar c : text) {
    if (c.isDigit() && c.unicode() < 128) {
      flush();
      const double adv = fm.horizontalAdvance(c);
      // Centres the digit: one 5 px wide in an 8 px cell starts 1.5 px in, while x still advances
      // by the whole cell.
      p.drawText(QPointF(x + (cell - adv) / 2, baseline), QString(c));
      x += cell;
    } else {
      run += c;
    }
  }
  flush();
}

}  // namespace TabularText
