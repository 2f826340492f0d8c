/*
 * Paints a push button by hand while QPushButton keeps handling clicks and keys. The event
 * overrides record hover and keyboard focus, request a repaint and pass the event on; paintEvent()
 * then combines those flags with the enabled and pressed state. sizeHint() and paintEvent()
 * measure text, glyph and gap by the same rules, so a change to one needs the other.
 */
#include "ui/first_run/themed_button.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QPainter>

#include "theme/theme.h"

namespace {
constexpr int kGlyphSize = 18;
constexpr int kGap = 6;

QColor withAlpha(QRgb rgba, double alpha) {
  QColor c = QColor::fromRgba(rgba);
  // Scales the alpha the colour already has, so a theme colour that is half transparent stays
  // proportionally fainter.
  c.setAlphaF(c.alphaF() * alpha);
  return c;
}
}  // namespace

ThemedButton::ThemedButton(Kind kind, const QString& text, QWidget* parent)
    : QPushButton(parent), kind_(kind) {
  setText(text);
  setFont(appFont(kind == Kind::filled ? 15 : 14, kind == Kind::filled ? QFont::DemiBold : QFont::Medium));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  // Keeps a button in a dialog from becoming the default merely by taking the focus.
  setAutoDefault(false);
  setFlat(true);
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, qOverload<>(&QWidget::update));
}

ThemedButton::ThemedButton(Kind kind, const QString& text, Glyph glyph, QWidget* parent)
    : ThemedButton(kind, text, parent) {
  glyph_ = glyph;
}

QSize ThemedButton::sizeHint() const {
  const QFontMetrics fm(font());
  int w = text().isEmpty() ? 0 : fm.horizontalAdvance(text());
  // The gap counts only when both parts exist. A filled button with 60 pixels of text and a glyph
  // is 60 + 18 + 6 + 2 * 20 = 124 wide; a glyph alone is 18 + 2 * 8 = 34.
  if (glyph_) w += kGlyphSize + (text().isEmpty() ? 0 : kGap);
  const int padX = text().isEmpty() ? 8 : (kind_ == Kind::text ? 12 : 20);
  return QSize(w + 2 * padX, kind_ == Kind::filled ? 42 : 36);
}

void ThemedButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColors& c = appColors();
  // The half-pixel inset centres a one-pixel outline on the pixels and keeps it inside the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = kind_ == Kind::filled ? 10 : 9;
  const bool enabled = isEnabled();

  QColor fg;
  switch (kind_) {
    case Kind::filled: {
      QColor bg = enabled ? QColor::fromRgba(c.accent) : withAlpha(c.textMuted, 0.22);
      // A factor below 100 makes lighter() darken, so pressing dims the fill and hovering
      // brightens it; pressing wins when both hold.
      if (enabled && (hovered_ || isDown())) bg = bg.lighter(isDown() ? 95 : 110);
      p.setPen(Qt::NoPen);
      p.setBrush(bg);
      p.drawRoundedRect(box, radius, radius);
      fg = enabled ? QColor::fromRgba(kOnAccent) : withAlpha(c.textMuted, 0.9);
      break;
    }
    case Kind::text:
    case Kind::outlined: {
      if (enabled && (hovered_ || isDown())) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(c.hover));
        p.drawRoundedRect(box, radius, radius);
      }
      if (kind_ == Kind::outlined) {
        p.setPen(QPen(enabled ? withAlpha(c.accent, 0.7) : QColor::fromRgba(c.border), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, radius, radius);
      }
      fg = enabled ? QColor::fromRgba(c.accent) : QColor::fromRgba(c.textMuted);
      break;
    }
  }
  if (keyboardFocus_) {
    p.setPen(QPen(withAlpha(c.accent, 0.55), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
  }

  const QFontMetrics fm(font());
  const int textW = text().isEmpty() ? 0 : fm.horizontalAdvance(text());
  const int contentW = textW + (glyph_ ? kGlyphSize + (textW ? kGap : 0) : 0);
  double x = (width() - contentW) / 2.0;
  if (glyph_) {
    paintGlyph(p, *glyph_, QRectF(x, (height() - kGlyphSize) / 2.0, kGlyphSize, kGlyphSize), fg);
    x += kGlyphSize + (textW ? kGap : 0);
  }
  if (textW) {
    p.setPen(fg);
    p.setFont(font());
    p.drawText(QRectF(x, 0, textW + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  }
}

void ThemedButton::enterEvent(QEnterEvent* e) {
  hovered_ = true;
  update();
  QPushButton::enterEvent(e);
}

void ThemedButton::leaveEvent(QEvent* e) {
  hovered_ = false;
  update();
  QPushButton::leaveEvent(e);
}

void ThemedButton::focusInEvent(QFocusEvent* e) {
  // A click also gives focus under StrongFocus, so the reason is checked: the ring appears for Tab
  // and Shift+Tab, not for the mouse.
  keyboardFocus_ = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
  update();
  QPushButton::focusInEvent(e);
}

void ThemedButton::focusOutEvent(QFocusEvent* e) {
  keyboardFocus_ = false;
  update();
  QPushButton::focusOutEvent(e);
}

void ThemedButton::changeEvent(QEvent* e) {
  // Also arrives when a parent is enabled or disabled, so the cursor follows the effective state.
  if (e->type() == QEvent::EnabledChange) {
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
  }
  QPushButton::changeEvent(e);
}
