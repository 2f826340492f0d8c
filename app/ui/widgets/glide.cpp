/*
 * Blends two values by an eased 0-to-1 animation; a new target starts from the value shown, so
 * there is no jump.
 */
#include "ui/widgets/glide.h"

#include "ui/widgets/ease.h"

Glide::Glide(QObject* owner, int durationMs) : _anim(new QVariantAnimation(owner)) {
  _anim->setStartValue(0.0);
  _anim->setEndValue(1.0);
  _anim->setDuration(durationMs);
  _anim->setEasingCurve(easeOutCubicCurve());
}

double Glide::current() const {
  const double e = _anim->currentValue().toDouble();
  return _from + (_to - _from) * e;
}

bool Glide::retarget(double to) {
  if (to == _to) return false;
  // Must come first: current() still needs the old _to.
  _from = current();
  _to = to;
  start();
  return true;
}

void Glide::start() {
  _anim->stop();
  _anim->setCurrentTime(0);
  _anim->start();
}
