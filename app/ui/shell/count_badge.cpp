#include "ui/shell/count_badge.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "theme/theme.h"

CountBadge::CountBadge(double fontPx, int minWidth, double padX, double padY, double lineHeight,
                       QWidget* parent)
    : QWidget(parent),
      fontPx_(fontPx),
      minWidth_(minWidth),
      padX_(padX),
      padY_(padY),
      lineHeight_(lineHeight) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

QString CountBadge::textFor(int count) {
  if (count <= 0) return {};
  return count < 100 ? QString::number(count) : QStringLiteral("99+");
}

void CountBadge::setCount(int count) {
  count_ = count;
  setVisible(count > 0);
  setFixedSize(sizeHint());
  update();
}

QSize CountBadge::sizeHint() const {
  const QFont f = appFont(fontPx_, QFont::Bold);
  const double w = QFontMetricsF(f).horizontalAdvance(text()) + 2 * padX_;
  const double h = f.pixelSize() * lineHeight_ + 2 * padY_;
  return QSize(qMax(minWidth_, int(std::ceil(w))), int(std::ceil(h)));
}

void CountBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), qMin(8.0, height() / 2.0), qMin(8.0, height() / 2.0));
  p.fillPath(path, QColor::fromRgba(kBadgeRed));
  p.setPen(QColor::fromRgba(kOnAccent));
  p.setFont(appFont(fontPx_, QFont::Bold));
  p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}
