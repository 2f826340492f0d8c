#include "ui/widgets/choice_chip.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>

#include "theme/theme.h"
#include "ui/widgets/control_accessible.h"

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
  l.focusRing = true;
  return l;
}

ChoiceChip::Look ChoiceChip::Look::pill() {
  Look l;
  l.radius = 15;
  l.height = 30;
  l.selectedTint = 1;
  l.mixedTint = false;
  l.plainFill = false;
  l.focusBorder = true;
  l.textRole = &AppColors::textMuted;
  l.onAccentText = true;
  l.centred = true;
  l.animated = false;
  return l;
}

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
  l.focusBorder = true;
  l.textRole = &AppColors::textMuted;
  l.selectedWeight = QFont::Bold;
  l.disabledTextAlpha = 0.5;
  l.centred = true;
  l.animated = false;
  return l;
}

ChoiceChip::ChoiceChip(const QString& label, std::function<void()> onTap, const Look& look,
                       std::optional<QRgb> dot, QWidget* parent)
    : QAbstractButton(parent), look_(look), onTap_(std::move(onTap)), dot_(dot) {
  setText(label);
  setCheckable(true);
  markAsChoice(this);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  setFont(appFont(look_.fontPx));
  connect(this, &QAbstractButton::clicked, this, [this] {
    // A copy: the tap may rebuild the row this chip is in.
    auto tap = onTap_;
    if (tap) tap();
  });
  for (Glide* g : {&selectedAmount_, &hoverAmount_})
    connect(g->animation(), &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void ChoiceChip::glideTo(Glide& glide, double to) {
  // A chip not yet shown takes its look at once; a shown one fades.
  if (look_.animated && isVisible()) {
    glide.retarget(to);
    return;
  }
  glide.setTarget(to);
  glide.animation()->setCurrentTime(glide.animation()->duration());
  update();
}

void ChoiceChip::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  setChecked(selected);
  glideTo(selectedAmount_, selected ? 1 : 0);
  update();
}

QSize ChoiceChip::sizeHint() const {
  const int textW =
      QFontMetrics(appFont(look_.fontPx, look_.selectedWeight)).horizontalAdvance(text());
  return {textW + 2 * look_.padX + (dot_ ? 17 : 0), look_.height};
}

void ChoiceChip::paintEvent(QPaintEvent*) {
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double in = look_.inset;
  const QRectF r = QRectF(rect()).adjusted(in, in, -in, -in);
  const double radius = look_.radius < 0 ? r.height() / 2 : look_.radius;
  const double sel = selectedAmount_.current();
  const double hov = look_.hoverFill ? hoverAmount_.current() * (1 - sel) : 0;
  const QColor accent = QColor::fromRgba(c.accent);
  const QColor hover = QColor::fromRgba(c.hover);
  const QColor plain =
      mixColors(look_.plainFill ? QColor::fromRgba(c.bg) : withAlpha(hover, 0), hover, hov);
  const QColor tinted = look_.mixedTint
                            ? mixColors(QColor::fromRgba(c.bg), accent, look_.selectedTint)
                            : withAlpha(accent, look_.selectedTint);
  const QColor plainBorder =
      look_.focusBorder && hasFocus() ? accent : QColor::fromRgba(c.border);
  p.setPen(QPen(mixColors(plainBorder, accent, sel), 1 + (look_.selectedBorder - 1) * sel));
  p.setBrush(mixColors(plain, tinted, sel));
  p.drawRoundedRect(r, radius, radius);
  if (focusRingShown()) {
    QColor ring = accent;
    ring.setAlphaF(0.45);
    p.setPen(QPen(ring, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1.5, radius - 1.5);
  }
  p.setFont(appFont(look_.fontPx, selected_ ? look_.selectedWeight : QFont::Normal));
  int x = look_.padX;
  if (dot_) {
    p.setPen(QPen(QColor::fromRgba(c.border), 1));
    p.setBrush(QColor::fromRgba(*dot_));
    p.drawEllipse(QRectF(x, height() / 2.0 - 5, 10, 10));
    x += 17;
  }
  const QColor selectedText = look_.onAccentText ? QColor::fromRgba(kOnAccent) : accent;
  QColor label = mixColors(QColor::fromRgba(c.*look_.textRole), selectedText, sel);
  if (!isEnabled()) label = withAlpha(label, look_.disabledTextAlpha);
  p.setPen(label);
  if (look_.centred)
    p.drawText(rect(), Qt::AlignCenter, text());
  else
    p.drawText(QRect(x, 0, width() - x - look_.padX, height()), Qt::AlignVCenter | Qt::AlignLeft,
               text());
}

void ChoiceChip::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {
    if (onSecondaryPress) onSecondaryPress(e->globalPosition().toPoint());
    e->accept();
    return;
  }
  QAbstractButton::mousePressEvent(e);
}

void ChoiceChip::enterEvent(QEnterEvent* e) {
  glideTo(hoverAmount_, 1);
  QAbstractButton::enterEvent(e);
}

void ChoiceChip::leaveEvent(QEvent* e) {
  glideTo(hoverAmount_, 0);
  QAbstractButton::leaveEvent(e);
}

void ChoiceChip::focusInEvent(QFocusEvent* e) {
  keyboardFocus_ = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
  update();
  QAbstractButton::focusInEvent(e);
}

void ChoiceChip::focusOutEvent(QFocusEvent* e) {
  keyboardFocus_ = false;
  update();
  QAbstractButton::focusOutEvent(e);
}
