#include "ui/widgets/app_card.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "theme/theme.h"

AppCard::AppCard(QMargins padding, bool hoverable, QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)), hoverable_(hoverable) {
  layout_->setContentsMargins(padding);
  layout_->setSpacing(0);
  if (hoverable_) {
    setAttribute(Qt::WA_Hover);
    hoverAnim_ = new QVariantAnimation(this);
    hoverAnim_->setDuration(150);
    hoverAnim_->setStartValue(0.0);
    hoverAnim_->setEndValue(1.0);
    connect(hoverAnim_, &QVariantAnimation::valueChanged, this, [this] {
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
  if (child_ == child) return;
  delete child_;
  child_ = child;
  if (child) layout_->addWidget(child);
}

void AppCard::setPadding(QMargins padding) { layout_->setContentsMargins(padding); }

double AppCard::hoverAmount() const {
  return hoverAnim_ ? hoverAnim_->currentValue().toDouble() : 0.0;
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
  if (!hoverable_ || on == hovered_) return;
  hovered_ = on;
  // Fade from the look shown now, so a quick in-and-out does not jump.
  const double now = hoverAmount();
  hoverAnim_->stop();
  hoverAnim_->setStartValue(now);
  hoverAnim_->setEndValue(on ? 1.0 : 0.0);
  hoverAnim_->setDuration(qMax(1, int(150 * std::abs((on ? 1.0 : 0.0) - now))));
  hoverAnim_->start();
}

void AppCard::applyShadow() {
  const double a = shadowAlpha();
  if (a <= 0.0005) {
    if (shadow_) setGraphicsEffect(nullptr);  // deletes it
    return;
  }
  if (!shadow_) {
    shadow_ = new QGraphicsDropShadowEffect(this);
    shadow_->setOffset(0, 4);
    shadow_->setBlurRadius(12);
    setGraphicsEffect(shadow_);
  }
  QColor s = QColor::fromRgba(appColors().textMain);
  s.setAlphaF(a);
  shadow_->setColor(s);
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
  p.drawPath(path);
}
