// A short celebration: 34 particles thrown upwards from the centre of a `size` square,
// falling back under a pull of 620 px/s² and fading out over the last 40 % of 1600 ms.
// Every change of the trigger to a value above 0 fires one burst; making the element never
// fires, whatever the trigger (so a page shown after the goal was hit stays calm).
// Particles are not clipped to the square: they fly over the window, through a layer that
// lets the pointer through.
//
//   auto* c = new ConfettiBurst(goalHitCount, 280, parent);
//   c->setTrigger(goalHitCount);   // in refresh(): fires when the count went up
#pragma once

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QRandomGenerator>
#include <QVariantAnimation>
#include <QWidget>
#include <vector>

#include "theme/theme.h"

struct ConfettiParticle {
  double angle = 0;  // radians, upwards: between -165° and -15°
  double speed = 0;  // logical px per second
  double size = 0;
  QColor color;
  bool circle = false;
  double spin = 0;      // radians per second
  double rotation = 0;  // radians at the start
};

class ConfettiBurst : public QWidget {
  Q_OBJECT
 public:
  ConfettiBurst(int trigger, double size = 280, QWidget* parent = nullptr);
  ~ConfettiBurst() override;

  void setTrigger(int trigger);
  int trigger() const { return _trigger; }

  const std::vector<ConfettiParticle>& particles() const { return _particles; }
  // The controller position 0..1 (0 before the first burst).
  double t() const;
  bool bursting() const;
  QVariantAnimation* animation() const { return _controller; }

  // One burst's particles from the given generator and colours.
  static std::vector<ConfettiParticle> makeParticles(QRandomGenerator& rng, const AppColors& c);
  // Opacity at controller position t: 1 until 0.6, then linear to 0 at 1.
  static double opacityAt(double t);
  // Where a particle is at t, relative to the square's centre.
  static QPointF offsetAt(const ConfettiParticle& p, double t);
  // Paints the particles at t around centre.
  static void paintParticles(QPainter& painter, const std::vector<ConfettiParticle>& particles,
                             QPointF centre, double t);

  QSize sizeHint() const override;

 private:
  void fire();
  void paintOnLayer(QPainter& p, QWidget* layer);
  friend class ConfettiLayer;

  int _trigger;
  double _size;
  std::vector<ConfettiParticle> _particles;
  QVariantAnimation* _controller;
  QPointer<QWidget> _layer;
};
