// Today's distance inside a ring that fills towards the goal and continues in `positive`
// beyond it. Both the ring and the figure glide (450 ms, ease-out cubic) to new values from
// what is shown; a fresh ring fills from empty. The figure is splitDistance of the shown
// distance: the number (38 px, bold, tabular digits), the unit under it and the caption.
//
//   auto* ring = new ProgressRing(todayCm / goalCm, todayCm, "目标 5 公里", 176, parent);
//   ring->setData(todayCm / goalCm, todayCm, caption);   // in refresh()
#pragma once

#include <QVariantAnimation>
#include <QWidget>

class QPainter;

class ProgressRing : public QWidget {
  Q_OBJECT
 public:
  ProgressRing(double progress, double value, const QString& caption, double size = 176,
               QWidget* parent = nullptr);

  void setData(double progress, double value, const QString& caption);
  void setCaption(const QString& caption);

  double shownProgress() const;
  double shownValue() const;
  double targetProgress() const { return _toProgress; }
  double targetValue() const { return _toValue; }
  // The number and unit texts shown at this frame.
  QString numberText() const;
  QString unitText() const;
  QString caption() const { return _caption; }
  // The one controller of both glides; tests set its time.
  QVariantAnimation* animation() const { return _controller; }

  // What the ring draws for a shown progress p (angles in radians, clockwise from three
  // o'clock): the gradient arc from twelve o'clock, the overflow arc on top of it and the
  // end dot.
  enum class DotColor { none, gradientEnd, overflow };
  struct Geometry {
    double mainSweep = 0;      // 0 .. 2π
    double overflowSweep = 0;  // 0 .. 2π
    double dotAngle = 0;
    DotColor dot = DotColor::none;
  };
  static Geometry geometry(double p);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void _paintRing(QPainter& p) const;
  void _paintFigure(QPainter& p) const;
  double _size;
  QString _caption;
  double eased() const;
  QVariantAnimation* _controller;
  double _fromProgress = 0, _toProgress = 0, _fromValue = 0, _toValue = 0;
};
