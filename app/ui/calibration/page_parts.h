// Small drawn pieces the calibration and about pages share: a box tinted with the accent
// and a bordered box on the page background.
#pragma once

#include <QWidget>

#include "theme.h"

// A rounded box filled with the accent at fillAlpha, with a 1 px accent border at
// borderAlpha (none at 0). Its layout is the caller's.
class TintBox : public QWidget {
  Q_OBJECT
 public:
  TintBox(double fillAlpha, double borderAlpha, double radius, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double _fill, _border, _radius;
};

// A rounded box in a fill role with a 1 px border role, e.g. the page background with the
// border colour; fillAlpha scales the fill.
class RoleBox : public QWidget {
  Q_OBJECT
 public:
  RoleBox(QRgb AppColors::*fill, QRgb AppColors::*border, double radius, double fillAlpha = 1.0,
          QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QRgb AppColors::*_fillRole;
  QRgb AppColors::*_borderRole;
  double _radius, _fillAlpha;
};

// Texts of a widget tree as a person reads them (RoleLabel plain texts, labels, buttons),
// in layout order; for tests and for the screenshots' checks.
QStringList visibleTexts(const QWidget* root);
