/*
 * Throws a burst of particles over the whole window from the centre of a small fixed-size widget.
 * A new trigger value leads to fire(), which draws random particles, makes or reuses a layer that
 * is a child of the window, and restarts one animation. Its steps only ask the layer to repaint;
 * the layer calls back into paintOnLayer(), which works out positions and opacity afresh from the
 * animation's position. The layer is deleted when the animation runs to its end.
 */
#include "ui/widgets/confetti_burst.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>
#include <numbers>

// The layer over the window the particles fly on; it lets the pointer through.
class ConfettiLayer : public QWidget {
 public:
  ConfettiLayer(ConfettiBurst* burst, QWidget* window) : QWidget(window), _burst(burst) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(window->rect());
    show();
    raise();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!_burst) return;
    QPainter p(this);
    _burst->paintOnLayer(p, this);
  }

 private:
  QPointer<ConfettiBurst> _burst;
};

ConfettiBurst::ConfettiBurst(int trigger, double size, QWidget* parent)
    : QWidget(parent), _trigger(trigger), _size(size), _controller(new QVariantAnimation(this)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  const int side = int(std::ceil(size));
  setFixedSize(side, side);
  _controller->setStartValue(0.0);
  _controller->setEndValue(1.0);
  _controller->setDuration(1600);
  connect(_controller, &QVariantAnimation::valueChanged, this, [this] {
    if (_layer) _layer->update();
  });
  connect(_controller, &QVariantAnimation::finished, this, [this] {
    if (_layer) _layer->deleteLater();
  });
}

// The layer is the window's child, so it would not go with this widget. If the window has deleted
// it already, the QPointer is null and the delete does nothing.
ConfettiBurst::~ConfettiBurst() { delete _layer; }

QSize ConfettiBurst::sizeHint() const {
  const int side = int(std::ceil(_size));
  return QSize(side, side);
}

double ConfettiBurst::t() const {
  if (_particles.empty()) return 0;
  return _controller->currentValue().toDouble();
}

bool ConfettiBurst::bursting() const { return _controller->state() == QAbstractAnimation::Running; }

void ConfettiBurst::setTrigger(int trigger) {
  const int previous = _trigger;
  _trigger = trigger;
  // Any change to a positive value fires, even a fall from 3 to 2. A change to 0 is only stored,
  // so a later 3 fires again.
  if (trigger != previous && trigger > 0) fire();
}

void ConfettiBurst::fire() {
  QRandomGenerator rng(QRandomGenerator::global()->generate());
  _particles = makeParticles(rng, appColors());
  // Without a parent this widget is its own window: no layer is made, and the animation runs
  // unseen.
  if (!_layer && window() && window() != this) _layer = new ConfettiLayer(this, window());
  if (_layer) {
    _layer->setGeometry(_layer->parentWidget()->rect());
    _layer->raise();
  }
  // Stopping midway emits no finished(), so the layer stays for the new burst.
  _controller->stop();
  _controller->setCurrentTime(0);
  _controller->start();
}

std::vector<ConfettiParticle> ConfettiBurst::makeParticles(QRandomGenerator& rng,
                                                           const AppColors& c) {
  const QColor palette[4] = {QColor::fromRgba(c.accent), QColor::fromRgba(c.accent),
                             QColor::fromRgba(c.positive), QColor::fromRgba(kConfettiGold)};
  std::vector<ConfettiParticle> out;
  out.reserve(34);
  for (int i = 0; i < 34; ++i) {
    ConfettiParticle p;
    const double u1 = rng.generateDouble();
    // y grows downwards, so negative angles point up: u1 = 0.5 gives -90°, straight up.
    p.angle = -(165 - 150 * u1) * std::numbers::pi / 180;
    p.speed = 170 + 150 * rng.generateDouble();
    p.size = 3.2 + 3.4 * rng.generateDouble();
    p.color = palette[rng.bounded(4)];
    p.circle = rng.bounded(2) == 1;
    p.spin = (rng.generateDouble() - 0.5) * 14;
    p.rotation = rng.generateDouble() * 2 * std::numbers::pi;
    out.push_back(p);
  }
  return out;
}

double ConfettiBurst::opacityAt(double t) { return std::clamp(1 - (t - 0.6) / 0.4, 0.0, 1.0); }

QPointF ConfettiBurst::offsetAt(const ConfettiParticle& p, double t) {
  // Seconds since the start. Straight up at speed 170, t = 0.5 gives s = 0.8 and y = -136 + 198.4
  // = 62.4, already below the centre.
  const double s = 1.6 * t;
  return QPointF(std::cos(p.angle) * p.speed * s, std::sin(p.angle) * p.speed * s + 310 * s * s);
}

void ConfettiBurst::paintParticles(QPainter& painter,
                                   const std::vector<ConfettiParticle>& particles, QPointF centre,
                                   double t) {
  if (t <= 0 || particles.empty()) return;
  const double alpha = opacityAt(t);
  if (alpha <= 0) return;
  const double s = 1.6 * t;
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  for (const ConfettiParticle& p : particles) {
    QColor col = p.color;
    col.setAlphaF(col.alphaF() * alpha);
    painter.setBrush(col);
    const QPointF at = centre + offsetAt(p, t);
    if (p.circle) {
      painter.drawEllipse(at, p.size / 2, p.size / 2);
    } else {
      painter.save();
      painter.translate(at);
      painter.rotate((p.rotation + p.spin * s) * 180 / std::numbers::pi);
      painter.drawRect(QRectF(-p.size / 2, -0.31 * p.size, p.size, 0.62 * p.size));
      painter.restore();
    }
  }
}

void ConfettiBurst::paintOnLayer(QPainter& p, QWidget* layer) {
  if (!isVisible()) return;
  // Mapped through the window, the common ancestor, then shifted into the layer's own coordinates.
  const QPointF centre = mapTo(layer->parentWidget(), QPointF(width() / 2.0, height() / 2.0));
  paintParticles(p, _particles, centre - QPointF(layer->pos()), t());
}
