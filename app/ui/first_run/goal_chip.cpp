/*
 * Paints a selectable chip entirely by itself, from its selected, hovered, pressed and focused
 * state. The handlers and setSelected() change that state and request a repaint. A click only runs
 * the callback; selected_, which decides the look, changes through setSelected() alone.
 */
#include "ui/first_run/goal_chip.h"

#include <QPainter>

#include "theme/theme.h"

GoalChip::GoalChip(const QString& label, bool selected, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), onTap_(std::move(onTap)), selected_(selected) {
  setObjectName(QStringLiteral("goalChip"));
  setText(label);
  setCheckable(true);
  setChecked(selected);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, qOverload<>(&QWidget::update));
  connect(this, &QAbstractButton::clicked, this, [this] {
    // The copy stays valid if the callback destroys the chip.
    auto tap = onTap_;
    if (tap) tap();
  });
}

void GoalChip::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  setChecked(selected);
  update();
}

QSize GoalChip::sizeHint() const {
  // Measured in the heavier font of the selected state, so selecting a chip never changes its
  // width. A label of 50 px gives 50 + 36 = 86, or 18 px on each side.
  const QFontMetrics fm(appFont(14, QFont::DemiBold));
  return QSize(fm.horizontalAdvance(text()) + 36, 38);
}

void GoalChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColors& c = appColors();
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // The layers go from back to front: opaque background, 12 % accent tint, hover shade. The border
  // follows, so that none of them covers it.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(c.bg));
  p.drawRoundedRect(box, 10, 10);
  if (selected_) {
    QColor tint = QColor::fromRgba(c.accent);
    tint.setAlphaF(0.12);
    p.setBrush(tint);
    p.drawRoundedRect(box, 10, 10);
  }
  if (hovered_ || isDown()) {
    p.setBrush(QColor::fromRgba(c.hover));
    p.drawRoundedRect(box, 10, 10);
  }
  p.setPen(QPen(QColor::fromRgba(selected_ ? c.accent : c.border), selected_ ? 1.5 : 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(box, 10, 10);
  if (hasFocus()) {
    QColor ring = QColor::fromRgba(c.accent);
    ring.setAlphaF(0.45);
    p.setPen(QPen(ring, 2));
    // The ring lies 1.5 px inside the border, and its radius drops from 10 to 8.5 to stay
    // parallel.
    p.drawRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), 8.5, 8.5);
  }
  p.setPen(QColor::fromRgba(selected_ ? c.accent : c.textMain));
  p.setFont(appFont(14, selected_ ? QFont::DemiBold : QFont::Normal));
  p.drawText(rect(), Qt::AlignCenter, text());
}

void GoalChip::enterEvent(QEnterEvent* e) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(e);
}

void GoalChip::leaveEvent(QEvent* e) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(e);
}
