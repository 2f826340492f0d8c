// An icon on a rounded square tinted with the icon's own colour (a role at 0.12): the
// accent squares before a title or a figure.
//
//   auto* tile = new IconTile(PaintedIcon::shared("schedule_outlined"), 24, 14, 7);
//   tile->setRole(&AppColors::textMuted);
#pragma once

#include <QWidget>

#include "theme/theme.h"
#include "ui/widgets/painted_icon.h"

class IconTile : public QWidget {
  Q_OBJECT
 public:
  IconTile(PaintedIcon icon, int side, double iconSize, double radius,
           QRgb AppColors::*role = &AppColors::accent, QWidget* parent = nullptr);

  void setIcon(PaintedIcon icon);
  void setRole(QRgb AppColors::*role);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  PaintedIcon _icon;
  double _iconSize;
  double _radius;
  QRgb AppColors::*_role;
};
