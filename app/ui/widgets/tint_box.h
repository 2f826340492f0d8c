// A rounded box filled with a colour role at an opacity, with a border in a role at an
// opacity (none at 0): the accent's soft tints, or a card on the page with the border
// colour. Where a colour is fixed rather than a role (a warning's orange, an error's red),
// a paint takes that colour instead. Its layout is the caller's.
//
//   auto* note = new TintBox({&AppColors::accent, 0.08}, {&AppColors::accent, 0.28}, 10, parent);
//   auto* card = new TintBox({&AppColors::card}, {&AppColors::border}, 10, parent);
//   auto* warn = new TintBox(TintBox::Paint::of(kCautionOrange, 0.12),
//                            TintBox::Paint::of(kCautionOrange, 0.5), 10, parent);
#pragma once

#include <QWidget>
#include <optional>

#include "theme/theme.h"

class TintBox : public QWidget {
  Q_OBJECT
 public:
  struct Paint {
    QRgb AppColors::*role = &AppColors::accent;
    double alpha = 1.0;
    double width = 1;             // a border's width
    std::optional<QRgb> fixed{};  // a colour that is not a role, in the role's place

    static Paint of(QRgb fixed, double alpha = 1.0) { return {nullptr, alpha, 1, fixed}; }
    QColor color(const AppColors& c) const { return withAlpha(fixed ? *fixed : c.*role, alpha); }
  };

  TintBox(Paint fill, Paint border, double radius, QWidget* parent = nullptr);
  // How far in from the edge the outline runs (0.5 px unless set): a wider border's
  // half width keeps it inside.
  void setInset(double inset);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Paint _fill;
  Paint _border;
  double _radius;
  double _inset = 0.5;
};
