#include "ui/cloud/cloud_controls.h"

#include <QKeyEvent>
#include <QPainter>
#include <cmath>

#include "ui/widgets/app_icon.h"
#include "ui/widgets/spinner.h"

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

void CloudSpinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor c = fixed_ ? *fixed_ : QColor::fromRgba(appColors().accent);
  paintSpinnerArc(p, QRectF(0, 0, side_, side_), c, anim_->currentValue().toDouble());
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

// ---------------------------------------------------------------- painted button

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
