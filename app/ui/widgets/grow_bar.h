// A bar that grows to its height: 420 ms, ease-out cubic, after `delayMs` for its first
// growth (a bar removed during the delay never starts). Later heights glide from the height
// shown, without delay. It paints a box of the shown height standing on its bottom edge,
// as wide as the widget, with the decoration's fill, corners and outline.
//
//   auto* bar = new GrowBar(120, 40 * i, BarDecoration{[](const AppColors& c) {
//       return QColor::fromRgba(c.accent); }, 5, 2}, parent);
//   bar->setTargetHeight(80);   // on a rebuild
#pragma once

#include <QTimer>

class QPainter;
#include <QWidget>
#include <functional>

#include "theme/theme.h"
#include "ui/widgets/glide.h"

struct BarDecoration {
  std::function<QColor(const AppColors&)> fill{};
  double topRadius = 0;
  double bottomRadius = 0;
  std::function<QColor(const AppColors&)> outline{};  // none when empty
  double outlineWidth = 0;
};

class GrowBar : public QWidget {
  Q_OBJECT
 public:
  GrowBar(double height, int delayMs, BarDecoration decoration, QWidget* parent = nullptr);

  void setTargetHeight(double height);
  double targetHeight() const { return _glide.to(); }
  double currentHeight() const { return _glide.current(); }
  void setDecoration(BarDecoration decoration);
  const BarDecoration& decoration() const { return _decoration; }

  // Whether the first growth still waits for its delay. The bar is painted and shows nothing
  // while it waits, so tests read it here.
  bool waitingForDelay() const { return _delay->isActive(); }
  // Ends the wait now (what the delay's timer does): tests and the screenshots show the grown
  // bar without waiting for the clock.
  void fireDelay();
  QVariantAnimation* animation() const { return _glide.animation(); }

  // Fills a bar box with rounded top and bottom corners. The box is snapped to whole pixels
  // and its straight middle is filled in short runs of rows without antialiasing: Qt hands
  // tall fills to a thread pool, which costs more than the fill itself for thin bars.
  static void paintBox(QPainter& p, const QRectF& box, double topRadius, double bottomRadius,
                       const QColor& color);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  BarDecoration _decoration;
  Glide _glide;
  // A child: when the bar goes, so does its pending start.
  QTimer* _delay;
};
