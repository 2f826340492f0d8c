#include "ui/widgets/app_button.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>

#include "ui/widgets/control_accessible.h"
#include "ui/widgets/spinner.h"
#include "ui/widgets/text_style.h"

namespace {
QColor faded(const QColor& color, double alpha) {
  QColor c = color;
  c.setAlphaF(c.alphaF() * alpha);
  return c;
}
}  // namespace

AppButton::Look AppButton::Look::compact(Kind kind) {
  Look l;
  l.radius = 9;
  l.fontWeight = QFont::Medium;
  l.padX = kind == Kind::text ? 10 : 16;
  l.minWidth = 0;
  l.minHeight = 34;
  l.ceilMetrics = false;
  l.hoverLighter = 108;
  l.pressLighter = 108;
  l.accentHover = false;
  l.disabledRole = &AppColors::accent;
  l.disabledFillAlpha = 0.4;
  l.disabledTextAlpha = 0.45;
  l.focusRing = FocusRing::none;
  return l;
}

AppButton::Look AppButton::Look::large(Kind kind) {
  const bool filled = kind == Kind::filled;
  Look l;
  l.radius = filled ? 10 : 9;
  l.fontPx = filled ? 15 : 14;
  l.fontWeight = filled ? QFont::DemiBold : QFont::Medium;
  l.padX = kind == Kind::text ? 12 : 20;
  l.iconOnlyPadX = 8;
  l.minWidth = 0;
  l.minHeight = filled ? 42 : 36;
  l.padY = 0;
  l.ceilMetrics = false;
  l.iconSize = 18;
  l.hoverLighter = 110;
  l.pressLighter = 95;
  l.accentHover = false;
  l.outlineAlpha = 0.7;
  l.disabledFillAlpha = 0.22;
  l.disabledFilledTextAlpha = 0.9;
  l.focusRing = FocusRing::keyboard;
  l.ringWidth = 2;
  l.ringAlpha = 0.55;
  l.ringInset = 1.5;
  return l;
}

AppButton::Look AppButton::Look::row(Kind) {
  Look l;
  l.radius = 9;
  l.fontPx = 12.5;
  l.fontWeight = QFont::Normal;
  l.padX = 14;
  l.minWidth = 0;
  l.minHeight = 34;
  l.padY = 0;
  l.ceilMetrics = false;
  l.iconSize = 14;
  l.alignLeft = true;
  l.accentHover = false;
  l.disabledTextAlpha = 0.5;
  l.focusRing = FocusRing::none;
  return l;
}

AppButton::Look AppButton::Look::chip(Kind) {
  Look l;
  l.radius = 13;
  l.fontPx = 12;
  l.padX = 10;
  l.minWidth = 0;
  l.minHeight = 26;
  l.padY = 0;
  l.ceilMetrics = false;
  l.iconSize = 14;
  l.iconGap = 4;
  l.alignLeft = true;
  l.tonalAlpha = 0.1;
  l.focusRing = FocusRing::keyboard;
  return l;
}

AppButton::Look AppButton::Look::card(Kind) {
  Look l;
  l.radius = 10;
  l.minWidth = 0;
  l.padY = 9;
  l.ceilMetrics = false;
  l.hoverLighter = 108;
  l.pressLighter = 108;
  l.disabledRole = &AppColors::accent;
  l.disabledFillAlpha = 0.4;
  l.ringRole = &AppColors::textMain;
  l.ringInset = 0.5;
  l.busySign = true;
  l.busyFillAlpha = 0.75;
  return l;
}

AppButton::AppButton(const QString& text, Kind kind, QWidget* parent)
    : AppButton(text, kind, Look::pill(), parent) {}

AppButton::AppButton(const QString& text, Kind kind, const Look& look, QWidget* parent)
    : QPushButton(text, parent), kind_(kind), look_(look) {
  installControlAccessibility();
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  setAutoDefault(false);
  setFlat(true);
  setFont(spacedFont(look_.fontPx, look_.fontWeight, look_.letterSpacing));
}

void AppButton::setLook(const Look& look) {
  look_ = look;
  setFont(spacedFont(look_.fontPx, look_.fontWeight, look_.letterSpacing));
  updateGeometry();
  update();
}

void AppButton::setSign(PaintedIcon sign) {
  sign_ = std::move(sign);
  updateGeometry();
  update();
}

void AppButton::setTone(std::optional<QRgb> tone) {
  tone_ = tone;
  update();
}

void AppButton::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  if (busy && !spinner_) {
    spinner_ = new QTimer(this);
    spinner_->setInterval(16);
    connect(spinner_, &QTimer::timeout, this, [this] {
      spin_ = (spin_ + 12) % 360;
      update();
    });
  }
  if (spinner_) busy ? spinner_->start() : spinner_->stop();
  update();
}

double AppButton::textWidth() const {
  if (text().isEmpty()) return 0;
  if (look_.ceilMetrics) return std::ceil(QFontMetricsF(font()).horizontalAdvance(text()));
  return QFontMetrics(font()).horizontalAdvance(text());
}

QSize AppButton::sizeHint() const {
  const int textW = int(textWidth());
  int w = textW;
  if (hasSign()) w += look_.iconSize + (textW ? look_.iconGap : 0);
  const int padX = !textW && look_.iconOnlyPadX >= 0 ? look_.iconOnlyPadX : look_.padX;
  w = qMax(look_.minWidth, w + (look_.alignLeft && look_.padLeft >= 0 ? look_.padLeft : padX) + padX);
  int h = look_.minHeight;
  if (look_.padY > 0) {
    const int fontH = look_.ceilMetrics ? int(std::ceil(QFontMetricsF(font()).height()))
                                        : QFontMetrics(font()).height();
    h = qMax(h, fontH + 2 * look_.padY);
  }
  return QSize(w, h);
}

void AppButton::enterEvent(QEnterEvent* e) {
  hovered_ = true;
  update();
  QPushButton::enterEvent(e);
}

void AppButton::leaveEvent(QEvent* e) {
  hovered_ = false;
  update();
  QPushButton::leaveEvent(e);
}

bool AppButton::focusRingShown() const {
  switch (look_.focusRing) {
    case Look::FocusRing::any: return hasFocus();
    case Look::FocusRing::keyboard: return keyboardFocus_ && hasFocus();
    default: return false;
  }
}

void AppButton::focusInEvent(QFocusEvent* e) {
  keyboardFocus_ = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
  update();
  QPushButton::focusInEvent(e);
}

void AppButton::focusOutEvent(QFocusEvent* e) {
  keyboardFocus_ = false;
  update();
  QPushButton::focusOutEvent(e);
}

void AppButton::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) {
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
  }
  QPushButton::changeEvent(e);
}

void AppButton::keyPressEvent(QKeyEvent* e) {
  if (look_.enterClicks && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
    click();
    return;
  }
  QPushButton::keyPressEvent(e);
}

void AppButton::paintEvent(QPaintEvent*) {
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool live = isEnabled() || busy_;
  const QColor accent = QColor::fromRgba(live ? tone_.value_or(c.accent) : c.*look_.disabledRole);
  const Ink ink = _paintBody(p, accent, live);
  if (focusRingShown()) _paintFocusRing(p, accent);
  _paintContent(p, ink);
}

// The body of the kind (fill, tint, outline) in its state; returns the ink of what goes on it.
AppButton::Ink AppButton::_paintBody(QPainter& p, const QColor& accent, bool live) const {
  const AppColors& c = appColors();
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = look_.radius;
  const bool hot = live && !busy_ && (hovered_ || isDown());
  QColor fg = accent;
  QColor signColor;
  double contentOpacity = 1;
  p.setPen(Qt::NoPen);
  switch (kind_) {
    case Kind::filled: {
      QColor fill = busy_  ? faded(accent, look_.busyFillAlpha)
                    : live ? accent
                           : faded(accent, look_.disabledFillAlpha);
      if (hot) fill = fill.lighter(isDown() ? look_.pressLighter : look_.hoverLighter);
      p.setBrush(fill);
      p.drawRoundedRect(box, radius, radius);
      fg = live || look_.disabledFilledTextAlpha <= 0
               ? QColor::fromRgba(kOnAccent)
               : faded(QColor::fromRgba(c.*look_.disabledRole), look_.disabledFilledTextAlpha);
      break;
    }
    case Kind::tonal:
      p.setBrush(faded(accent, isDown() ? look_.tonalAlpha * 2 : hot ? 0.18 : look_.tonalAlpha));
      p.drawRoundedRect(box, radius, radius);
      break;
    case Kind::outlined:
    case Kind::text:
      if (look_.restRole && live && !hot && !hasFocus()) fg = QColor::fromRgba(c.*look_.restRole);
      if (hot && look_.hoverFill) {
        p.setBrush(look_.accentHover ? faded(accent, isDown() ? 0.16 : 0.08)
                                     : QColor::fromRgba(c.hover));
        p.drawRoundedRect(box, radius, radius);
      }
      if (kind_ == Kind::outlined) {
        p.setPen(QPen(live && look_.outlineAlpha > 0 ? faded(accent, look_.outlineAlpha)
                                                     : QColor::fromRgba(c.border),
                      1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, radius, radius);
      }
      if (!live) fg = faded(fg, look_.disabledTextAlpha);
      break;
    case Kind::plain:
      p.setPen(QPen(QColor::fromRgba(c.border), 1));
      p.setBrush(QColor::fromRgba(hot ? c.hover : c.bg));
      p.drawRoundedRect(box, radius, radius);
      fg = QColor::fromRgba(c.textMain);
      signColor = QColor::fromRgba(c.textMuted);
      if (!live) contentOpacity = look_.disabledTextAlpha;
      break;
  }
  if (!signColor.isValid()) signColor = fg;
  return {fg, signColor, contentOpacity};
}

void AppButton::_paintFocusRing(QPainter& p, const QColor& accent) const {
  const AppColors& c = appColors();
  const double radius = look_.radius;
  const QColor color = look_.ringRole ? QColor::fromRgba(c.*look_.ringRole) : accent;
  p.setPen(QPen(faded(color, look_.ringAlpha), look_.ringWidth));
  p.setBrush(Qt::NoBrush);
  const double in = look_.ringInset;
  const double ringRadius = look_.ringRadius >= 0 ? look_.ringRadius : radius - 1;
  p.drawRoundedRect(QRectF(rect()).adjusted(in, in, -in, -in), ringRadius, ringRadius);
}

// The text and the sign (or the busy spinner in their place).
void AppButton::_paintContent(QPainter& p, const Ink& ink) const {
  const QColor& fg = ink.fg;
  const QColor& signColor = ink.sign;
  const double contentOpacity = ink.opacity;
  const bool spinSign = busy_ && look_.busySign;
  if (busy_ && !spinSign) {
    const QRectF spin(width() / 2.0 - 8, height() / 2.0 - 8, 16, 16);
    p.setPen(QPen(fg, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(spin, -spin_ * 16, 270 * 16);
    return;
  }

  p.setOpacity(contentOpacity);
  p.setFont(font());
  p.setPen(fg);
  const bool slot = hasSign() || spinSign;
  if (!slot && !look_.alignLeft && look_.ceilMetrics) {
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    return;
  }
  const double textW = textWidth();
  const double is = look_.iconSize;
  const double contentW = textW + (slot ? is + (textW > 0 ? look_.iconGap : 0) : 0);
  double x = look_.alignLeft ? padLeft() : (width() - contentW) / 2.0;
  const double gap = textW > 0 ? look_.iconGap : 0;
  if (slot) {
    const double signX = look_.signAfter ? x + textW + gap : x;
    const QRectF place(signX, (height() - is) / 2.0, is, is);
    if (spinSign) {
      const double in = is * 3 / 32;  // 13 px of a 16 px sign
      paintSpinnerArc(p, place.adjusted(in, in, -in, -in), signColor, spin_);
    } else {
      sign_.paint(p, place, signColor);
    }
    if (!look_.signAfter) x += is + gap;
  }
  if (textW > 0) {
    p.setPen(fg);
    p.drawText(QRectF(x, 0, look_.alignLeft ? width() - x - look_.padX : textW + 2, height()),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
  }
}
