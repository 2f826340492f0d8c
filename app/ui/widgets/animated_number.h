// A figure that counts smoothly to each new value: over `durationMs` (450 in every use) with
// the ease-out cubic, from the value shown at that moment, so a change mid-way never jumps.
// A freshly made number counts up from 0. The text is formatter(shown value), one line, cut
// with an ellipsis, with tabular digits so it does not wobble while it counts.
//
//   auto* n = new AnimatedNumber(cm, [](double v) { return
//   QString::fromStdString(formatDistance(v)); },
//                                {appFont(22, QFont::Bold), &AppColors::textMain}, 450, parent);
//   n->setValue(newCm);     // in refresh(); an equal value changes nothing
#pragma once

#include <QWidget>
#include <functional>

#include "ui/widgets/glide.h"
#include "ui/widgets/text_style.h"

class AnimatedNumber : public QWidget {
  Q_OBJECT
 public:
  using Formatter = std::function<QString(double)>;

  AnimatedNumber(double value, Formatter formatter, const TextStyle& style = {},
                 int durationMs = 450, QWidget* parent = nullptr);

  void setValue(double value);
  double value() const { return _glide.to(); }
  void setStyle(const TextStyle& style);
  void setFormatter(Formatter formatter);
  void setAlignment(Qt::Alignment a);

  // The value shown at this frame and its text.
  double currentValue() const { return _glide.current(); }
  QString text() const;
  // The controller; tests set its time.
  QVariantAnimation* animation() const { return _glide.animation(); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Formatter _formatter;
  TextStyle _style;
  Qt::Alignment _align = Qt::AlignLeft | Qt::AlignVCenter;
  Glide _glide;
  mutable QString _lastText;
};
