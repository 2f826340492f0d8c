#include "ui/cloud/cloud_controls.h"

#include <QKeyEvent>
#include <QPainter>
#include <cmath>

#include "ui/widgets/app_icon.h"

namespace {

QVariantAnimation* turning(QObject* owner) {
  auto* a = new QVariantAnimation(owner);
  a->setStartValue(0.0);
  a->setEndValue(360.0);
  a->setDuration(900);
  a->setLoopCount(-1);
  return a;
}

}  // namespace

// ---------------------------------------------------------------- spinner

CloudSpinner::CloudSpinner(double side, QWidget* parent)
    : QWidget(parent), side_(side), anim_(turning(this)) {
  const int s = int(std::ceil(side));
  setFixedSize(s, s);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(anim_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void CloudSpinner::showEvent(QShowEvent*) { anim_->start(); }
void CloudSpinner::hideEvent(QHideEvent*) { anim_->stop(); }

void CloudSpinner::paintArc(QPainter& p, const QRectF& rect, const QColor& color, double angle) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const double w = std::max(1.5, rect.width() / 9);
  QPen pen(color, w);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  const QRectF r = rect.adjusted(w / 2, w / 2, -w / 2, -w / 2);
  p.drawArc(r, int(-angle * 16), 270 * 16);
  p.restore();
}

void CloudSpinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor c = fixed_ ? *fixed_ : QColor::fromRgba(appColors().accent);
  paintArc(p, QRectF(0, 0, side_, side_), c, anim_->currentValue().toDouble());
}

// ---------------------------------------------------------------- icon button

CloudIconButton::CloudIconButton(const QString& icon, const QString& tooltip, double side,
                                 double iconSize, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), side_(side), iconSize_(iconSize) {
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  const int s = int(std::ceil(side));
  setFixedSize(s, s);
}

QSize CloudIconButton::sizeHint() const {
  const int s = int(std::ceil(side_));
  return {s, s};
}

void CloudIconButton::enterEvent(QEnterEvent* e) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(e);
}

void CloudIconButton::leaveEvent(QEvent* e) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(e);
}

void CloudIconButton::paintEvent(QPaintEvent*) {
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool live = isEnabled() && (hovered_ || isDown());
  if (live || hasFocus()) {
    p.setPen(hasFocus() ? QPen(QColor::fromRgba(c.accent), 1.2) : Qt::NoPen);
    p.setBrush(live ? QColor::fromRgba(c.hover) : QColor(Qt::transparent));
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
  QColor fg = QColor::fromRgba(live ? c.accent : c.textMuted);
  if (!isEnabled()) fg.setAlphaF(0.35);
  const double x = (width() - iconSize_) / 2, y = (height() - iconSize_) / 2;
  AppIcon::paint(p, QRectF(x, y, iconSize_, iconSize_), icon_, fg);
}

// ---------------------------------------------------------------- filled button

CloudFilledButton::CloudFilledButton(const QString& text, const QString& icon, double fontPx,
                                     QWidget* parent)
    : QAbstractButton(parent), icon_(icon), px_(fontPx), spin_(turning(this)) {
  setText(text);
  setFont(appFont(px_, QFont::DemiBold));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  connect(spin_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void CloudFilledButton::setBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  setEnabled(!busy);
  if (busy)
    spin_->start();
  else
    spin_->stop();
  update();
}

QSize CloudFilledButton::sizeHint() const {
  const QFontMetrics fm(font());
  int w = fm.horizontalAdvance(text()) + 32;
  if (!icon_.isEmpty()) w += 16 + 6;
  return {w, qMax(36, fm.height() + 18)};
}

void CloudFilledButton::enterEvent(QEnterEvent* e) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(e);
}

void CloudFilledButton::leaveEvent(QEvent* e) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(e);
}

void CloudPaintedButton::enterEvent(QEnterEvent* e) {
  update();
  QAbstractButton::enterEvent(e);
}

void CloudPaintedButton::leaveEvent(QEvent* e) {
  update();
  QAbstractButton::leaveEvent(e);
}

void CloudPaintedButton::keyPressEvent(QKeyEvent* e) {
  if (enterClicks_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(e);
}

void CloudFilledButton::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && isEnabled()) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(e);
}

void CloudFilledButton::paintEvent(QPaintEvent*) {
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor bg = QColor::fromRgba(c.accent);
  if (!isEnabled() && !busy_)
    bg.setAlphaF(0.4);
  else if (busy_)
    bg.setAlphaF(0.75);
  else if (hovered_ || isDown())
    bg = bg.lighter(108);
  p.setPen(hasFocus() ? QPen(QColor::fromRgba(c.textMain), 1.5) : Qt::NoPen);
  p.setBrush(bg);
  p.drawRoundedRect(r, 10, 10);
  const QColor fg = QColor::fromRgba(kOnAccent);
  const QFontMetrics fm(font());
  const int textW = fm.horizontalAdvance(text());
  const bool mark = busy_ || !icon_.isEmpty();
  const int markW = mark ? 16 + 6 : 0;
  double x = (width() - textW - markW) / 2.0;
  if (busy_) {
    CloudSpinner::paintArc(p, QRectF(x + 1.5, (height() - 13) / 2.0, 13, 13), fg,
                           spin_->currentValue().toDouble());
  } else if (!icon_.isEmpty()) {
    AppIcon::paint(p, QRectF(x, (height() - 16) / 2.0, 16, 16), icon_, fg);
  }
  x += markW;
  p.setPen(fg);
  p.setFont(font());
  p.drawText(QRectF(x, 0, textW + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
