#include "ui/widgets/app_card.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "theme/theme.h"

AppCard::AppCard(QMargins padding, bool hoverable, QWidget* parent)
    : QWidget(parent), _layout(new QVBoxLayout(this)), _hoverable(hoverable) {
  _layout->setContentsMargins(padding);
  _layout->setSpacing(0);
  if (_hoverable) {
    setAttribute(Qt::WA_Hover);
    _hoverAnim = new QVariantAnimation(this);
    _hoverAnim->setDuration(150);
    _hoverAnim->setStartValue(0.0);
    _hoverAnim->setEndValue(1.0);
    connect(_hoverAnim, &QVariantAnimation::valueChanged, this, [this] {
      applyShadow();
      update();
    });
  }
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, [this] {
    applyShadow();
    update();
  });
}

void AppCard::setChild(QWidget* child) {
  if (_child == child) return;
  delete _child;
  _child = child;
  if (child) _layout->addWidget(child);
}

void AppCard::setPadding(QMargins padding) { _layout->setContentsMargins(padding); }

double AppCard::hoverAmount() const {
  return _hoverAnim ? _hoverAnim->currentValue().toDouble() : 0.0;
}

QColor AppCard::borderColor() const {
  const AppColors& c = appColors();
  const QColor rest = QColor::fromRgba(c.border);
  QColor hot = QColor::fromRgba(c.textMuted);
  hot.setAlphaF(0.5);
  return mixColors(rest, hot, hoverAmount());
}

double AppCard::shadowAlpha() const { return 0.07 * hoverAmount(); }

void AppCard::setHovered(bool on) {
  if (!_hoverable || on == _hovered) return;
  _hovered = on;
  // Fade from the look shown now, so a quick in-and-out does not jump.
  const double now = hoverAmount();
  _hoverAnim->stop();
  _hoverAnim->setStartValue(now);
  _hoverAnim->setEndValue(on ? 1.0 : 0.0);
  _hoverAnim->setDuration(qMax(1, int(150 * std::abs((on ? 1.0 : 0.0) - now))));
  _hoverAnim->start();
}

void AppCard::applyShadow() {
  const double a = shadowAlpha();
  if (a <= 0.0005) {
    if (_shadow) setGraphicsEffect(nullptr);  // deletes it
    return;
  }
  if (!_shadow) {
    _shadow = new QGraphicsDropShadowEffect(this);
    _shadow->setOffset(0, 4);
    _shadow->setBlurRadius(12);
    setGraphicsEffect(_shadow);
  }
  QColor s = QColor::fromRgba(appColors().textMain);
  s.setAlphaF(a);
  _shadow->setColor(s);
}

void AppCard::enterEvent(QEnterEvent* e) {
  setHovered(true);
  QWidget::enterEvent(e);
}

void AppCard::leaveEvent(QEvent* e) {
  setHovered(false);
  QWidget::leaveEvent(e);
}

void AppCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(r, 12, 12);
  p.fillPath(path, QColor::fromRgba(appColors().card));
  p.setPen(QPen(borderColor(), 1));
  // Stroked whole, the outline costs the rasteriser every row and column of the card, the
  // inside too. Clipped to bands that hold the border (the corners' rows, the sides' two
  // columns) it costs their area only, and each pixel gets the same coverage. Scaled, the
  // bands' edges could fall inside a device pixel, which two bands would then both paint.
  const int w = width(), h = height();
  constexpr int kCornerRows = 14, kSideColumns = 2;  // radius 12, the pen, a pixel to spare
  if (p.deviceTransform().type() > QTransform::TxTranslate ||
      w < 2 * (kCornerRows + kSideColumns) || h < 2 * kCornerRows + 2) {
    p.drawPath(path);
    return;
  }
  const QRect bands[] = {QRect(0, 0, w, kCornerRows), QRect(0, h - kCornerRows, w, kCornerRows),
                         QRect(0, kCornerRows, kSideColumns, h - 2 * kCornerRows),
                         QRect(w - kSideColumns, kCornerRows, kSideColumns, h - 2 * kCornerRows)};
  for (const QRect& band : bands) {
    p.setClipRect(band);
    p.drawPath(path);
  }
}
