/*
 * Draws a round icon button from its Look, reading the colours from the theme at every paint. The
 * focus handlers note whether the way the focus came calls for a ring and ask for a repaint.
 * paintEvent then settles the icon's colour in steps, a later one overriding an earlier: tone or
 * role, pointer, disabled.
 */
#include "ui/widgets/round_icon_button.h"

#include <QFocusEvent>
#include <QPainter>
#include <cmath>

#include "ui/widgets/app_icon.h"
#include "ui/widgets/focus_ring.h"

RoundIconButton::Look RoundIconButton::Look::back() {
  Look l;
  l.side = 40;
  l.iconSize = 20;
  l.role = &AppColors::textMain;
  l.tinted = true;
  l.tintAlpha = 0.07;
  l.pressAlpha = 0.14;
  l.discInset = 2;
  return l;
}

// Starts from back(), so a change there reaches the month arrows too. They keep its 20 px icon and
// its 2 px inset, which leaves a 28 px disc in 32 px.
RoundIconButton::Look RoundIconButton::Look::month() {
  Look l = back();
  l.side = 32;
  l.disabledAlpha = 0.3;
  l.disabledRole = &AppColors::textMuted;
  return l;
}

RoundIconButton::RoundIconButton(const QString& icon, const QString& tooltip, const Look& look,
                                 QWidget* parent)
    : QPushButton(parent), _icon(icon), _look(look) {
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // Makes Qt repaint on enter and leave; paintEvent reads underMouse() and would otherwise show a
  // stale disc.
  setAttribute(Qt::WA_Hover);
  setAutoDefault(false);
  setFlat(true);
  setFixedSize(sizeHint());
}

void RoundIconButton::setTone(std::optional<QRgb> tone) {
  _tone = tone;
  update();
}

QSize RoundIconButton::sizeHint() const {
  // A fractional side rounds up, 30.5 to 31, so the disc is not cut off.
  const int s = int(std::ceil(_look.side));
  return {s, s};
}

void RoundIconButton::paintEvent(QPaintEvent*) {
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool hot = isEnabled() && (underMouse() || isDown());
  QColor fg = QColor::fromRgba(_tone.value_or(c.*_look.role));
  const QRectF disc =
      QRectF(rect()).adjusted(_look.discInset, _look.discInset, -_look.discInset, -_look.discInset);
  const bool ring = _keyboardFocus && hasFocus();
  if (_look.tinted) {
    if (isEnabled() && hot) {
      QColor tint = fg;
      tint.setAlphaF(isDown() ? _look.pressAlpha : _look.tintAlpha);
      p.setPen(Qt::NoPen);
      p.setBrush(tint);
      p.drawEllipse(disc);
    }
  } else {
    if (hot) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor::fromRgba(c.hover));
      p.drawEllipse(disc);
    }
    if (hot) fg = QColor::fromRgba(c.accent);
  }
  if (!isEnabled()) {
    if (_look.disabledRole) fg = QColor::fromRgba(c.*_look.disabledRole);
    // This replaces the colour's own alpha, it does not multiply it.
    fg.setAlphaF(_look.disabledAlpha);
  }
  const double is = _look.iconSize;
  AppIcon::paint(p, QRectF((width() - is) / 2, (height() - is) / 2, is, is), _icon, fg);
  if (ring) paintFocusRing(p, QRectF(rect()), qMin(width(), height()) / 2.0);
}

void RoundIconButton::focusInEvent(QFocusEvent* e) {
  _keyboardFocus = showsFocusRing(e->reason());
  update();
  QPushButton::focusInEvent(e);
}

void RoundIconButton::focusOutEvent(QFocusEvent* e) {
  _keyboardFocus = false;
  update();
  QPushButton::focusOutEvent(e);
}
