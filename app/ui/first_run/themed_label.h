// Plain text in a colour role, recoloured when the theme changes.
#pragma once

#include <QLabel>

#include "theme/theme.h"

class ThemedLabel : public QLabel {
  Q_OBJECT
 public:
  using Role = QRgb AppColors::*;
  ThemedLabel(const QString& text, Role role, const QFont& font, QWidget* parent = nullptr);

  void setRole(Role role);
  Role role() const { return role_; }

 private:
  void applyColors();

  Role role_;
};
