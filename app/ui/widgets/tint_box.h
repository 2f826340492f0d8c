// A rounded box filled with a colour role at an opacity, with a 1 px border in a role at an
// opacity (none at 0): the accent's soft tints, or a card on the page with the border
// colour. Its layout is the caller's.
//
//   auto* note = new TintBox({&AppColors::accent, 0.08}, {&AppColors::accent, 0.28}, 10, parent);
//   auto* card = new TintBox({&AppColors::card}, {&AppColors::border}, 10, parent);
#pragma once

#include <QWidget>

#include "theme/theme.h"

class TintBox : public QWidget {
  Q_OBJECT
 public:
  struct Paint {
    QRgb AppColors::*role = &AppColors::accent;
    double alpha = 1.0;
  };

  TintBox(Paint fill, Paint border, double radius, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Paint fill_;
  Paint border_;
  double radius_;
};
