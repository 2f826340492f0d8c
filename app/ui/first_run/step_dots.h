// The row of step dots above the onboarding card: the current step is a wide bar, steps
// up to it are in the accent, later ones in the track colour; a dot's width changes over
// 180 ms.
#pragma once

#include <QVariantAnimation>
#include <QWidget>
#include <vector>

class StepDots : public QWidget {
  Q_OBJECT
 public:
  StepDots(int count, QWidget* parent = nullptr);

  void setCurrent(int index);
  // The dots are only painted: the current one and the drawn width of each now are how
  // tests see them (the animation is the widget's child, for tests to drive by its clock).
  int current() const { return _current; }
  double dotWidth(int index) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int _count;
  int _current = 0;
  std::vector<double> _from;
  QVariantAnimation _anim;
};
