// The note under the first calibration step on why the mouse's own size does not matter.
#pragma once

#include "ui/widgets/tint_box.h"

class ReferencePointNote : public TintBox {
  Q_OBJECT
 public:
  explicit ReferencePointNote(QWidget* parent = nullptr);
};
