/*
 * Paints a rounded card behind one vertical column and repaints it on each theme change, since the
 * colours are read only while painting.
 */
#include "ui/first_run/first_run_card.h"

#include <QPainter>
#include <QVBoxLayout>

#include "theme.h"

FirstRunCard::FirstRunCard(QMargins padding, QWidget* parent) : QWidget(parent) {
  body_ = new QVBoxLayout(this);
  body_->setContentsMargins(padding);
  body_->setSpacing(0);
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, qOverload<>(&QWidget::update));
}

void FirstRunCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColors& c = appColors();
  p.setPen(QPen(QColor::fromRgba(c.border), 1));
  p.setBrush(QColor::fromRgba(c.card));
  // The half-pixel inset puts the 1 px border on whole pixels, so it stays sharp.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
