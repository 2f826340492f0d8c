#include "ui/cloud/cloud_controls.h"

#include <QKeyEvent>
#include <QPainter>
#include <cmath>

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
