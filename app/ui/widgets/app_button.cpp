/*
 * Sizes and paints a push button from its Look, the set of numbers that the presets fill in.
 * paintEvent settles the accent and whether the button counts as live, _paintBody draws the shape
 * and returns the content colours as an Ink, and _paintContent draws the sign, text or spinner
 * with it. textWidth serves both sizeHint and _paintContent, so the layout and the drawing measure
 * text alike. Setters and event handlers only change state and ask for a repaint; a change that
 * can alter the size also calls updateGeometry.
 */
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
#include "ui/widgets/focus_ring.h"
#include "ui/widgets/spinner.h"
#include "ui/widgets/text_style.h"

namespace {
QColor faded(const QColor& color, double alpha) {
  QColor c = color;
  c.setAlphaF(c.alphaF() * alpha);
  return c;
}
}  // namespace

// padY keeps its default of 8, so 34 is a floor: a font 20 px high gives 20 + 2 * 8 = 36. Equal
// hover and press factors make a filled button look the same in both states.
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
  return l;
}

// With padY 0 sizeHint skips the font, so the height is exactly minHeight. A
// disabledFilledTextAlpha above 0 moves a disabled filled button's text from the on-accent colour
// to the disabled role.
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
  return l;
}

// The radius is half of the 26 px height, which makes the ends full half circles. Change the two
// together.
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
  return l;
}

// minHeight stays at the default 36, so a padY of 9 on both sides adds height only once the font
// is taller than 18 px.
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
  l.busySign = true;
  l.busyFillAlpha = 0.75;
  return l;
}

AppButton::AppButton(const QString& text, Kind kind, QWidget* parent)
    : AppButton(text, kind, Look::pill(), parent) {}

AppButton::AppButton(const QString& text, Kind kind, const Look& look, QWidget* parent)
    : QPushButton(text, parent), _kind(kind), _look(look) {
  installControlAccessibility();
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  // Inside a dialog a push button is auto-default unless told otherwise, and Enter could then
  // press it.
  setAutoDefault(false);
  setFlat(true);
  setFont(spacedFont(_look.fontPx, _look.fontWeight, _look.letterSpacing));
}

void AppButton::setLook(const Look& look) {
  _look = look;
  // The font comes before updateGeometry because sizeHint measures with font(), not with the Look.
  setFont(spacedFont(_look.fontPx, _look.fontWeight, _look.letterSpacing));
  updateGeometry();
  update();
}

void AppButton::setSign(PaintedIcon sign) {
  _sign = std::move(sign);
  updateGeometry();
  update();
}

void AppButton::setTone(std::optional<QRgb> tone) {
  _tone = tone;
  update();
}

void AppButton::setBusy(bool busy) {
  // A repeated call with the same state must not restart the timer.
  if (_busy == busy) return;
  _busy = busy;
  if (busy && !_spinner) {
    // Made on the first busy state and kept for later ones; as a child of the button it is deleted
    // with it.
    _spinner = new QTimer(this);
    _spinner->setInterval(16);
    connect(_spinner, &QTimer::timeout, this, [this] {
      // 12 degrees every 16 ms is a full turn in 30 ticks, about half a second. The modulo keeps
      // the angle in 0 to 348, and stopping leaves it where it was.
      _spin = (_spin + 12) % 360;
      update();
    });
  }
  if (_spinner) busy ? _spinner->start() : _spinner->stop();
  update();
}

double AppButton::textWidth() const {
  if (text().isEmpty()) return 0;
  // Rounded up, so a fractional advance such as 41.3 reserves 42 px and the last letter is not
  // cut.
  if (_look.ceilMetrics) return std::ceil(QFontMetricsF(font()).horizontalAdvance(text()));
  return QFontMetrics(font()).horizontalAdvance(text());
}

// Adds the content and its padding, then applies the minimums. With the default Look, 40 px of
// text and a sign give 40 + 16 + 6 = 62, plus 16 on each side = 94, above the minimum of 64.
QSize AppButton::sizeHint() const {
  const int textW = int(textWidth());
  int w = textW;
  if (hasSign()) w += _look.iconSize + (textW ? _look.iconGap : 0);
  // Without text the narrower icon-only padding applies if it is set: the large preset gives 18 +
  // 8 + 8 = 34 px.
  const int padX = !textW && _look.iconOnlyPadX >= 0 ? _look.iconOnlyPadX : _look.padX;
  w = qMax(_look.minWidth,
           w + (_look.alignLeft && _look.padLeft >= 0 ? _look.padLeft : padX) + padX);
  int h = _look.minHeight;
  if (_look.padY > 0) {
    const int fontH = _look.ceilMetrics ? int(std::ceil(QFontMetricsF(font()).height()))
                                        : QFontMetrics(font()).height();
    h = qMax(h, fontH + 2 * _look.padY);
  }
  return QSize(w, h);
}

void AppButton::enterEvent(QEnterEvent* e) {
  _hovered = true;
  update();
  QPushButton::enterEvent(e);
}

void AppButton::leaveEvent(QEvent* e) {
  _hovered = false;
  update();
  QPushButton::leaveEvent(e);
}

bool AppButton::focusRingShown() const {
  // The Look must allow a ring and the focus must have come in a way that shows one. _paintBody
  // and paintEvent both ask here, so the inset body and the ring appear together.
  return _look.focusRing == Look::FocusRing::keyboard && _keyboardFocus && hasFocus();
}

void AppButton::focusInEvent(QFocusEvent* e) {
  // The reason is known only during this event, so the answer is kept for later paints.
  _keyboardFocus = showsFocusRing(e->reason());
  update();
  QPushButton::focusInEvent(e);
}

void AppButton::focusOutEvent(QFocusEvent* e) {
  _keyboardFocus = false;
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
  // Returning without the base class leaves the key event accepted, so it does not go on to a
  // dialog's default button.
  if (_look.enterClicks && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
    click();
    return;
  }
  QPushButton::keyPressEvent(e);
}

void AppButton::paintEvent(QPaintEvent*) {
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A busy button keeps its live colours even when disabled, so a caller can block clicks during
  // work without greying it.
  const bool live = isEnabled() || _busy;
  // The tone counts only while live; a disabled button takes the role's colour whatever its tone.
  const QColor accent = QColor::fromRgba(live ? _tone.value_or(c.accent) : c.*_look.disabledRole);
  const Ink ink = _paintBody(p, accent, live);
  if (focusRingShown()) paintFocusRing(p, QRectF(rect()), _look.radius);
  _paintContent(p, ink);
}

// The body of the kind (fill, tint, outline) in its state; returns the ink of what goes on it.
AppButton::Ink AppButton::_paintBody(QPainter& p, const QColor& accent, bool live) const {
  const AppColors& c = appColors();
  // A fill steps inside the focus ring, clear of it.
  const bool ring = focusRingShown() && (_kind == Kind::filled || _kind == Kind::tonal);
  // Half a pixel in on each side, a 1 px pen runs along pixel centres and the outline stays sharp.
  const QRectF box =
      ring ? insideFocusRing(QRectF(rect())) : QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // The corner shrinks by the gap to keep its curve parallel to the ring's, and never goes below
  // 0.
  const double radius = ring ? qMax(0.0, _look.radius - kFocusGap) : _look.radius;
  const bool hot = live && !_busy && (_hovered || isDown());
  QColor fg = accent;
  QColor signColor;
  double contentOpacity = 1;
  p.setPen(Qt::NoPen);
  switch (_kind) {
    case Kind::filled: {
      QColor fill = _busy  ? faded(accent, _look.busyFillAlpha)
                    : live ? accent
                           : faded(accent, _look.disabledFillAlpha);
      // hot implies live and not busy, so only the full accent is ever lightened or darkened, not
      // a faded fill.
      if (hot) fill = fill.lighter(isDown() ? _look.pressLighter : _look.hoverLighter);
      p.setBrush(fill);
      p.drawRoundedRect(box, radius, radius);
      fg = live || _look.disabledFilledTextAlpha <= 0
               ? QColor::fromRgba(kOnAccent)
               : faded(QColor::fromRgba(c.*_look.disabledRole), _look.disabledFilledTextAlpha);
      break;
    }
    case Kind::tonal:
      // Pressed is tested first and doubles the resting tint, 0.12 to 0.24 by default; hover is a
      // fixed 0.18 for every Look.
      p.setBrush(faded(accent, isDown() ? _look.tonalAlpha * 2 : hot ? 0.18 : _look.tonalAlpha));
      p.drawRoundedRect(box, radius, radius);
      break;
    case Kind::outlined:
    case Kind::text:
      // Only the resting state takes this role; hover, press or focus returns the text to the
      // accent.
      if (_look.restRole && live && !hot && !hasFocus()) fg = QColor::fromRgba(c.*_look.restRole);
      if (hot && _look.hoverFill) {
        p.setBrush(_look.accentHover ? faded(accent, isDown() ? 0.16 : 0.08)
                                     : QColor::fromRgba(c.hover));
        p.drawRoundedRect(box, radius, radius);
      }
      if (_kind == Kind::outlined) {
        // The pen is set after the hover fill, which has to be drawn with no pen, and the brush is
        // then cleared so the outline does not cover that fill.
        p.setPen(QPen(live && _look.outlineAlpha > 0 ? faded(accent, _look.outlineAlpha)
                                                     : QColor::fromRgba(c.border),
                      1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, radius, radius);
      }
      if (!live) fg = faded(fg, _look.disabledTextAlpha);
      break;
    // Ignores the accent, so a tone has no effect here. Text and sign differ in colour, so
    // disabling fades both through one opacity.
    case Kind::plain:
      p.setPen(QPen(QColor::fromRgba(c.border), 1));
      p.setBrush(QColor::fromRgba(hot ? c.hover : c.bg));
      p.drawRoundedRect(box, radius, radius);
      fg = QColor::fromRgba(c.textMain);
      signColor = QColor::fromRgba(c.textMuted);
      if (!live) contentOpacity = _look.disabledTextAlpha;
      break;
  }
  // A default QColor is invalid, which here means that the kind chose no separate sign colour.
  if (!signColor.isValid()) signColor = fg;
  return {fg, signColor, contentOpacity};
}

// The text and the sign (or the busy spinner in their place).
void AppButton::_paintContent(QPainter& p, const Ink& ink) const {
  const QColor& fg = ink.fg;
  const QColor& signColor = ink.sign;
  const double contentOpacity = ink.opacity;
  const bool spinSign = _busy && _look.busySign;
  if (_busy && !spinSign) {
    const QRectF spin(width() / 2.0 - 8, height() / 2.0 - 8, 16, 16);
    p.setPen(QPen(fg, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise. The negated start makes the
    // three-quarter arc turn clockwise as _spin grows.
    p.drawArc(spin, -_spin * 16, 270 * 16);
    return;
  }

  p.setOpacity(contentOpacity);
  p.setFont(font());
  p.setPen(fg);
  const bool slot = hasSign() || spinSign;
  // Plain centred text needs no measuring, so Qt places it in the whole rect.
  if (!slot && !_look.alignLeft && _look.ceilMetrics) {
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    return;
  }
  const double textW = textWidth();
  const double is = _look.iconSize;
  const double contentW = textW + (slot ? is + (textW > 0 ? _look.iconGap : 0) : 0);
  // Centred, 62 px of content in a 94 px button starts at (94 - 62) / 2 = 16, which is the padding
  // sizeHint added.
  double x = _look.alignLeft ? padLeft() : (width() - contentW) / 2.0;
  const double gap = textW > 0 ? _look.iconGap : 0;
  if (slot) {
    const double signX = _look.signAfter ? x + textW + gap : x;
    const QRectF place(signX, (height() - is) / 2.0, is, is);
    if (spinSign) {
      const double in = is * 3 / 32;  // 13 px of a 16 px sign
      paintSpinnerArc(p, place.adjusted(in, in, -in, -in), signColor, _spin);
    } else {
      _sign.paint(p, place, signColor);
    }
    // Only a leading sign pushes the text along; a trailing one was placed from the text's width.
    if (!_look.signAfter) x += is + gap;
  }
  if (textW > 0) {
    p.setPen(fg);
    // Aligned left, the text may run up to the right padding; centred, it gets 2 px beyond its
    // measured width.
    p.drawText(QRectF(x, 0, _look.alignLeft ? width() - x - _look.padX : textW + 2, height()),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
  }
}
