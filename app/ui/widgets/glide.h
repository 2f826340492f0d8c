// A value that glides from where it is shown to a new target: from + (to - from) × ease(p),
// with p the position of one animation controller (a QVariantAnimation from 0 to 1, eased
// with the ease-out cubic). AnimatedNumber, GrowBar and ProgressRing each own one.
//
//   Glide g(this, 450);                      // owner widget, duration in ms
//   connect(g.animation(), &QVariantAnimation::valueChanged, this, [this] { update(); });
//   g.retarget(42);                           // glides from the shown value to 42
//   g.current();                              // the value to draw now
//
// Tests drive the controller's clock with animation()->setCurrentTime(ms).
#pragma once

#include <QObject>
#include <QVariantAnimation>

class Glide {
 public:
  Glide(QObject* owner, int durationMs);

  // The value shown now.
  double current() const;
  double from() const { return _from; }
  double to() const { return _to; }
  // Sets the target without animating (the first value of a fresh element).
  void setTarget(double to) { _to = to; }
  // From the value shown now to `to`, restarting the controller from 0. An equal target
  // (NaN is never equal) changes nothing and answers false.
  bool retarget(double to);
  // Runs the controller forward from 0.
  void start();
  QVariantAnimation* animation() const { return _anim; }

 private:
  QVariantAnimation* _anim;
  double _from = 0;
  double _to = 0;
};
