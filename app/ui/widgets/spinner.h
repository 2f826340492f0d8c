// A turning accent arc, 32 px, centred in its widget, while something is loading. It turns
// only while shown.
#pragma once

#include <QWidget>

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
  explicit Spinner(QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  QVariantAnimation* anim_;
};
