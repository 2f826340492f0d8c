// The note under the first calibration step on why the mouse's own size does not matter.
#pragma once

#include "ui/calibration/page_parts.h"

class ReferencePointNote : public RoleBox {
  Q_OBJECT
 public:
  explicit ReferencePointNote(QWidget* parent = nullptr);
};
