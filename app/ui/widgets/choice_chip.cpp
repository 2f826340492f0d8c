/*
 * Draws a chip as a blend between a plain and a selected look. Two glides hold how far it is
 * selected and hovered, from 0 to 1: setSelected and the enter and leave events aim them through
 * glideTo, each animation step asks for a repaint, and paintEvent mixes colours by their current
 * values. A click only runs the callback; _selected changes through setSelected.
 */
#include "ui/widgets/choice_chip.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>

#include "theme/theme.h"
#include "ui/widgets/control_accessible.h"
#include "ui/widgets/focus_ring.h"

ChoiceChip::Look ChoiceChip::Look::large() {
  Look l;
  l.radius = 10;
  l.fontPx = 14;
  l.height = 38;
  l.padX = 18;
  l.selectedTint = 0.12;
  l.selectedBorder = 1.5;
  l.centred = true;
  l.animated = false;
  return l;
}

// A tint of 1 without mixing is the solid accent, which is why the selected text takes the
// on-accent colour. The radius is half of the height.
ChoiceChip::Look ChoiceChip::Look::pill() {
  Look l;
  l.radius = 15;
  l.height = 30;
  l.selectedTint = 1;
  l.mixedTint = false;
  l.plainFill = false;
  l.textRole = &AppColors::textMuted;
  l.onAccentText = true;
  l.centred = true;
  l.animated = false;
  return l;
}

// The height comes from the bold font, the selected weight, so selecting does not resize the chip.
// A bold height of 18 gives 32 when wide and 28 otherwise. The radius of -1 stands for half the
// height, and the inset of 0.75 holds the 1.2 px border, which reaches 0.6 outwards.
ChoiceChip::Look ChoiceChip::Look::option(bool wide) {
  Look l;
  l.radius = wide ? 8 : -1;
  l.padX = wide ? 12 : 10;
  l.height = QFontMetrics(appFont(l.fontPx, QFont::Bold)).height() + (wide ? 14 : 10);
  l.selectedTint = 0.12;
  l.mixedTint = false;
  l.selectedBorder = 1.2;
  l.inset = 0.75;
  l.plainFill = false;
  l.hoverFill = false;
  l.textRole = &AppColors::textMuted;
  l.selectedWeight = QFont::Bold;
  l.disabledTextAlpha = 0.5;
  l.centred = true;
  l.animated = false;
  return l;
}

ChoiceChip::ChoiceChip(const QString& label, std::function<void()> onTap, const Look& look,
                       std::optional<QRgb> dot, QWidget* parent)
    : QAbstractButton(parent), _look(look), _onTap(std::move(onTap)), _dot(dot) {
  setText(label);
  setCheckable(true);
  markAsChoice(this);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  setFont(appFont(_look.fontPx));
  connect(this, &QAbstractButton::clicked, this, [this] {
    // A copy: the tap may rebuild the row this chip is in.
    auto tap = _onTap;
    if (tap) tap();
  });
  for (Glide* g : {&_selectedAmount, &_hoverAmount})
    connect(g->animation(), &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void ChoiceChip::glideTo(Glide& glide, double to) {
  // A chip not yet shown takes its look at once; a shown one fades.
  if (_look.animated && isVisible()) {
    glide.retarget(to);
    return;
  }
  glide.setTarget(to);
  // Moving the clock to the end lands the glide on its target without running it.
  glide.animation()->setCurrentTime(glide.animation()->duration());
  update();
}

void ChoiceChip::setSelected(bool selected) {
  if (_selected == selected) return;
  _selected = selected;
  setChecked(selected);
  glideTo(_selectedAmount, selected ? 1 : 0);
  update();
}

// Measured in the selected weight, so the width stays the same when the chip is selected. A dot
// adds 17: 10 for itself and 7 of gap.
QSize ChoiceChip::sizeHint() const {
  const int textW =
      QFontMetrics(appFont(_look.fontPx, _look.selectedWeight)).horizontalAdvance(text());
  return {textW + 2 * _look.padX + (_dot ? 17 : 0), _look.height};
}

void ChoiceChip::paintEvent(QPaintEvent*) {
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double in = _look.inset;
  const bool ring = focusRingShown();
  const double edgeRadius = _look.radius < 0 ? height() / 2.0 : _look.radius;
  // The body steps inside the focus ring, clear of it.
  const QRectF r =
      ring ? insideFocusRing(QRectF(rect())) : QRectF(rect()).adjusted(in, in, -in, -in);
  // A pill takes its radius from the inset body, so its ends stay round; a fixed radius loses the
  // ring's gap instead.
  const double radius =
      _look.radius < 0 ? r.height() / 2 : qMax(0.0, edgeRadius - (ring ? kFocusGap : 0));
  const double sel = _selectedAmount.current();
  // Hover gives way as selection grows: fully hovered and half selected leaves 0.5, fully selected
  // leaves none.
  const double hov = _look.hoverFill ? _hoverAmount.current() * (1 - sel) : 0;
  const QColor accent = QColor::fromRgba(c.accent);
  const QColor hover = QColor::fromRgba(c.hover);
  // Without a plain fill the blend starts from the hover colour at alpha 0, so both ends share one
  // hue and only the alpha has to change.
  const QColor plain =
      mixColors(_look.plainFill ? QColor::fromRgba(c.bg) : withAlpha(hover, 0), hover, hov);
  // A mixed tint is opaque over the theme's background colour; the other lets whatever lies behind
  // the chip show through.
  const QColor tinted = _look.mixedTint
                            ? mixColors(QColor::fromRgba(c.bg), accent, _look.selectedTint)
                            : withAlpha(accent, _look.selectedTint);
  const QColor plainBorder = QColor::fromRgba(c.border);
  // The border widens with the blend: for a selected width of 1.5, halfway is 1 + 0.5 * 0.5 =
  // 1.25.
  p.setPen(QPen(mixColors(plainBorder, accent, sel), 1 + (_look.selectedBorder - 1) * sel));
  p.setBrush(mixColors(plain, tinted, sel));
  p.drawRoundedRect(r, radius, radius);
  if (ring) paintFocusRing(p, QRectF(rect()), edgeRadius);
  // The weight follows _selected and switches at once, while the colours fade with the glide.
  p.setFont(appFont(_look.fontPx, _selected ? _look.selectedWeight : QFont::Normal));
  int x = _look.padX;
  if (_dot) {
    p.setPen(QPen(QColor::fromRgba(c.border), 1));
    p.setBrush(QColor::fromRgba(*_dot));
    p.drawEllipse(QRectF(x, height() / 2.0 - 5, 10, 10));
    x += 17;
  }
  const QColor selectedText = _look.onAccentText ? QColor::fromRgba(kOnAccent) : accent;
  QColor label = mixColors(QColor::fromRgba(c.*_look.textRole), selectedText, sel);
  if (!isEnabled()) label = withAlpha(label, _look.disabledTextAlpha);
  p.setPen(label);
  if (_look.centred)
    p.drawText(rect(), Qt::AlignCenter, text());
  else
    p.drawText(QRect(x, 0, width() - x - _look.padX, height()), Qt::AlignVCenter | Qt::AlignLeft,
               text());
}

void ChoiceChip::mousePressEvent(QMouseEvent* e) {
  // Accepted even with no handler set, so a right press neither reaches the base class nor travels
  // to the parent.
  if (e->button() == Qt::RightButton) {
    if (onSecondaryPress) onSecondaryPress(e->globalPosition().toPoint());
    e->accept();
    return;
  }
  QAbstractButton::mousePressEvent(e);
}

void ChoiceChip::enterEvent(QEnterEvent* e) {
  glideTo(_hoverAmount, 1);
  QAbstractButton::enterEvent(e);
}

void ChoiceChip::leaveEvent(QEvent* e) {
  glideTo(_hoverAmount, 0);
  QAbstractButton::leaveEvent(e);
}

void ChoiceChip::focusInEvent(QFocusEvent* e) {
  // Focus gained by a click shows no ring; the reason is only available here, so it is remembered.
  _keyboardFocus = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
  update();
  QAbstractButton::focusInEvent(e);
}

void ChoiceChip::focusOutEvent(QFocusEvent* e) {
  _keyboardFocus = false;
  update();
  QAbstractButton::focusOutEvent(e);
}
