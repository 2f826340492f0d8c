/*
 * Paints a push button by hand in one of several kinds, with hover, press, focus and disabled
 * looks and a spinner that takes the place of the label. The setters, hover events and spinner
 * timer only change state and ask for a repaint; paintEvent reads that state and the theme's
 * colours afresh each time. sizeHint and paintEvent measure text and icon the same way, so a
 * change to one needs the other.
 */
#include "ui/widgets/dialog_button.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "theme/theme.h"

namespace {
constexpr int kIconGap = 6;
}  // namespace

DialogButton::DialogButton(const QString& text, Kind kind, QWidget* parent)
    : QPushButton(text, parent), kind_(kind) {
  setCursor(Qt::PointingHandCursor);
  setFont(appFont(13, QFont::DemiBold));
  setAutoDefault(false);
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, qOverload<>(&QWidget::update));
}

QSize DialogButton::sizeHint() const {
  const QFontMetricsF fm(font());
  // Padding is 16 px a side: a 41 px text with a 16 px icon gives 41 + 22 + 32 = 95.
  const int sign = icon().isNull() ? 0 : iconSize().width() + kIconGap;
  return QSize(qMax(64, int(std::ceil(fm.horizontalAdvance(text()))) + sign + 32),
               qMax(36, int(std::ceil(fm.height())) + 16));
}

void DialogButton::setTone(std::optional<QRgb> tone) {
  tone_ = tone;
  update();
}

// Leaves the enabled state alone; paintEvent keeps full colour for a button both busy and
// disabled.
void DialogButton::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  // Made on first use, then kept: 12° every 16 ms is a turn in about half a second.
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

void DialogButton::enterEvent(QEnterEvent* e) {
  hovered_ = true;
  update();
  QPushButton::enterEvent(e);
}

void DialogButton::leaveEvent(QEvent* e) {
  hovered_ = false;
  update();
  QPushButton::leaveEvent(e);
}

void DialogButton::paintEvent(QPaintEvent*) {
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // The half-pixel inset keeps the antialiased edge inside the widget.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
  QColor accent = QColor::fromRgba(tone_.value_or(c.accent));
  if (!isEnabled() && !busy_) accent = QColor::fromRgba(c.textMuted);
  if (kind_ == Kind::tonal) {
    QColor tint = accent;
    tint.setAlphaF(isDown() ? 0.24 : hovered_ ? 0.18 : 0.12);
    p.fillPath(path, tint);
    p.setPen(accent);
  } else if (kind_ == Kind::filled) {
    QColor fill = accent;
    if (isDown())
      fill = fill.darker(112);
    else if (hovered_)
      fill = fill.lighter(106);
    if (!isEnabled() && !busy_) fill.setAlphaF(0.35);
    p.fillPath(path, fill);
    p.setPen(QColor::fromRgba(kOnAccent));
  } else {
    if (hovered_ || isDown()) {
      QColor tint = accent;
      tint.setAlphaF(isDown() ? 0.16 : 0.08);
      p.fillPath(path, tint);
    }
    p.setPen(accent);
  }
  if (hasFocus()) {
    QPen ring(accent, 1.5);
    p.save();
    p.setPen(ring);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 17, 17);
    p.restore();
  }
  if (busy_) {
    const QRectF ring(width() / 2.0 - 8, height() / 2.0 - 8, 16, 16);
    p.setPen(QPen(kind_ == Kind::filled ? QColor::fromRgba(kOnAccent) : accent, 2,
                  Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // QPainter counts sixteenths of a degree anticlockwise, so the negative start turns the 270°
    // arc clockwise.
    p.drawArc(ring, -spin_ * 16, 270 * 16);
    return;
  }
  p.setFont(font());
  if (icon().isNull()) {
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    return;
  }
  // The sign before the text, the two centred together.
  const QSize is = iconSize();
  const int textW = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text())));
  // At the hinted width of 95 this gives (95 - 63) / 2 = 16, the padding.
  const int x = (width() - (is.width() + kIconGap + textW)) / 2;
  const QRect signRect(x, (height() - is.height()) / 2, is.width(), is.height());
  icon().paint(&p, signRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
  // QRect::right() is the last pixel inside, hence the + 1.
  p.drawText(QRect(signRect.right() + 1 + kIconGap, 0, textW + 2, height()),
             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
