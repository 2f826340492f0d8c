// Small drawn pieces the calibration and about pages share: a box tinted with the accent,
// a bordered box on the page background, and the pages' buttons with an optional icon.
#pragma once

#include <QPushButton>
#include <QWidget>

#include "theme/theme.h"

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

// A page button: filled (white on the accent), outlined (accent text, border) or text
// (accent text only), with an icon before the text when one is named.
class PageButton : public QPushButton {
  Q_OBJECT
 public:
  enum class Kind { filled, outlined, text };
  PageButton(const QString& text, Kind kind, const QString& icon = {}, QWidget* parent = nullptr);

  Kind kind() const { return _kind; }
  QString iconName() const { return _icon; }
  void setFontPx(double px);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  Kind _kind;
  QString _icon;
  bool _hovered = false;
  double _px = 13;
};

// Texts of a widget tree as a person reads them (StyledLabel plain texts, labels, buttons),
// in layout order; for tests and for the screenshots' checks.
QStringList visibleTexts(const QWidget* root);
