// A turning arc in the accent (or a fixed colour) while something is loading, the one
// spinner of every screen. It turns only while shown.
#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

class QColor;
class QPainter;
class QRectF;
class QVariantAnimation;

// A three-quarter arc turned by angle degrees inside rect, its stroke a ninth of the side
// (at least 1.5 px): the small spinners of buttons and loading rows.
void paintSpinnerArc(QPainter& p, const QRectF& rect, const QColor& color, double angle);

class Spinner : public QWidget {
  Q_OBJECT
 public:
  // 32 px, centred in a widget of any size: a page's loading view.
  explicit Spinner(QWidget* parent = nullptr);
  // A widget side px square (a row's, a button's or a picture's spinner), its stroke a
  // ninth of the side as paintSpinnerArc draws it.
  explicit Spinner(double side, QWidget* parent = nullptr);
  void setFixedColor(std::optional<QColor> color);

 protected:
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  double _side = 32;
  bool _sized = false;
  std::optional<QColor> _fixed;
  QVariantAnimation* _anim;
};
