#include "ui/widgets/glide.h"

#include "ui/widgets/ease.h"

Glide::Glide(QObject* owner, int durationMs) : anim_(new QVariantAnimation(owner)) {
  anim_->setStartValue(0.0);
  anim_->setEndValue(1.0);
  anim_->setDuration(durationMs);
  anim_->setEasingCurve(easeOutCubicCurve());
}

double Glide::current() const {
  const double e = anim_->currentValue().toDouble();
  return from_ + (to_ - from_) * e;
}

bool Glide::retarget(double to) {
  if (to == to_) return false;
  from_ = current();
  to_ = to;
  start();
  return true;
}

void Glide::start() {
  anim_->stop();
  anim_->setCurrentTime(0);
  anim_->start();
}
