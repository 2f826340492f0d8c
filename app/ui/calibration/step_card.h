// One numbered step of the calibration page: a card with a small accent square holding the
// number, the step's title beside it and the body below.
#pragma once

#include "ui/widgets/app_card.h"

class QVBoxLayout;

class StepCard : public AppCard {
  Q_OBJECT
 public:
  StepCard(int number, const QString& title, QWidget* parent = nullptr);
  // The body's column, below the header.
  QVBoxLayout* body() const { return _body; }

 private:
  QVBoxLayout* _body;
};
