/*
 * Draws a check box from the theme's colours, with or without a label, leaving the checked state
 * to QCheckBox. Both forms paint their square through paintCheckIndicator, which other widgets can
 * call too. The focus events record whether the focus calls for a ring, and a theme change needs
 * only a repaint because colours are read while painting.
 */
#include "ui/widgets/tick_box.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/widgets/control_accessible.h"
#include "ui/widgets/focus_ring.h"

namespace {
constexpr int kGap = 6;
}

TickBox::TickBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
  setCursor(Qt::PointingHandCursor);
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, qOverload<>(&QWidget::update));
}

TickBox::TickBox(QWidget* parent) : QCheckBox(parent), _boxOnly(true) {
  installControlAccessibility();
  // sizeHint depends on _boxOnly, which the initialiser list has already set, so this fixes 22 by
  // 22 px.
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, qOverload<>(&QWidget::update));
}

// The indicator stands clear of the edge by the focus ring's room.
QRect TickBox::indicatorRect() const {
  return QRect(kRingRoom, (height() - kSide) / 2, kSide, kSide);
}

QSize TickBox::sizeHint() const {
  // The 16 px square plus 3 px of ring room on each side; paintEvent takes the same room off
  // again.
  if (_boxOnly) return QSize(22, 22);
  const QFontMetrics fm(font());
  // A 40 px label gives 3 + 16 + 6 + 40 + 2 = 67 px. The first three terms are where paintEvent
  // starts the text, so they must change together.
  return QSize(kRingRoom + kSide + kGap + fm.horizontalAdvance(text()) + 2,
               qMax(kSide + 2 * kRingRoom, fm.height()));
}

void paintCheckIndicator(QPainter& p, const QRectF& area, bool checked, bool ring, bool enabled) {
  const AppColors& c = appColors();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const double fade = enabled ? 1.0 : 0.5;
  const QColor accent = QColor::fromRgba(c.accent);
  if (checked) {
    QColor fill = accent;
    fill.setAlphaF(fade);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(area, 4, 4);
    QPainterPath tick;
    // The tick's points are fractions of the square, so it scales with area: in a 16 px square it
    // starts at about (3.8, 8.3).
    tick.moveTo(area.left() + area.width() * 0.24, area.top() + area.height() * 0.52);
    tick.lineTo(area.left() + area.width() * 0.43, area.top() + area.height() * 0.70);
    tick.lineTo(area.left() + area.width() * 0.77, area.top() + area.height() * 0.32);
    p.setPen(QPen(QColor::fromRgba(kOnAccent), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
  } else {
    QColor line = QColor::fromRgba(TickBox::outlineColor(c));
    line.setAlphaF(fade);
    p.setPen(QPen(line, 1.6));
    p.setBrush(QColor::fromRgba(c.card));
    // Inset by half the 1.6 px pen, so the outline's outer edge meets the edge of the filled
    // square and checking does not change the size.
    p.drawRoundedRect(area.adjusted(0.8, 0.8, -0.8, -0.8), 3.5, 3.5);
  }
  p.restore();
  // The ring reaches kRingRoom outside area, so a caller must leave that margin or it is clipped;
  // its radius grows by as much to stay parallel to the square's corners.
  if (ring)
    paintFocusRing(p, area.adjusted(-kRingRoom, -kRingRoom, kRingRoom, kRingRoom), 4 + kRingRoom);
}

void TickBox::paintEvent(QPaintEvent*) {
  if (_boxOnly) {
    QPainter p(this);
    const QRectF box = QRectF(rect()).adjusted(kRingRoom, kRingRoom, -kRingRoom, -kRingRoom);
    paintCheckIndicator(p, box, isChecked(), _keyboardFocus && hasFocus(), isEnabled());
    return;
  }
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintCheckIndicator(p, QRectF(indicatorRect()), isChecked(), _keyboardFocus && hasFocus(),
                      isEnabled());
  QColor ink = QColor::fromRgba(c.textMuted);
  if (!isEnabled()) ink.setAlphaF(0.5);
  p.setPen(ink);
  p.setFont(font());
  // QRect::right() is the last pixel inside, 18 here, so 1 is added before the gap and the text
  // starts at 25.
  const QRect textRect(indicatorRect().right() + 1 + kGap, 0, width(), height());
  p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

void TickBox::focusInEvent(QFocusEvent* e) {
  _keyboardFocus = showsFocusRing(e->reason());
  QCheckBox::focusInEvent(e);
}

void TickBox::focusOutEvent(QFocusEvent* e) {
  _keyboardFocus = false;
  QCheckBox::focusOutEvent(e);
}
