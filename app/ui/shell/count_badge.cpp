#include "ui/shell/count_badge.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "theme/theme.h"

CountBadge::CountBadge(double fontPx, int minWidth, double padX, double padY, double lineHeight,
                       QWidget* parent)
    : QWidget(parent),
      _fontPx(fontPx),
      _minWidth(minWidth),
      _padX(padX),
      _padY(padY),
      _lineHeight(lineHeight) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

QString CountBadge::textFor(int count) {
  if (count <= 0) return {};
  return count < 100 ? QString::number(count) : QStringLiteral("99+");
}

void CountBadge::setCount(int count) {
  _count = count;
  setVisible(count > 0);
  setFixedSize(sizeHint());
  update();
}

QSize CountBadge::sizeHint() const {
  const QFont f = appFont(_fontPx, QFont::Bold);
  const double w = QFontMetricsF(f).horizontalAdvance(text()) + 2 * _padX;
  const double h = f.pixelSize() * _lineHeight + 2 * _padY;
  return QSize(qMax(_minWidth, int(std::ceil(w))), int(std::ceil(h)));
}

void CountBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), qMin(8.0, height() / 2.0), qMin(8.0, height() / 2.0));
  p.fillPath(path, QColor::fromRgba(kBadgeRed));
  p.setPen(QColor::fromRgba(kOnAccent));
  p.setFont(appFont(_fontPx, QFont::Bold));
  p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}
