// A check box drawn in the theme's colours: a rounded square outlined in the muted text
// colour (at least 3:1 against the card in every colour set, where the stock indicator's
// outline all but vanished on dark cards), filled with the accent and a white tick when
// checked, the label in the muted colour after it. Without a label it is the box alone, 22 px
// square, for a row whose own text names it (the consent row).
#pragma once

#include <QCheckBox>

#include "theme/theme.h"

class QPainter;

// The room the focus ring takes around an indicator.
inline constexpr int kRingRoom = 3;

// The indicator square of every check box in box: outlined in the muted colour, or filled
// with the accent and a white tick when checked; ring: the keyboard's focus ring around it
// (kRingRoom outside box).
void paintCheckIndicator(QPainter& p, const QRectF& box, bool checked, bool ring,
                         bool enabled = true);

class TickBox : public QCheckBox {
  Q_OBJECT
 public:
  explicit TickBox(const QString& text, QWidget* parent = nullptr);
  explicit TickBox(QWidget* parent = nullptr);

  static constexpr int kSide = 16;
  // The indicator's outline while unchecked, in colour set c.
  static QRgb outlineColor(const AppColors& c) { return c.textMuted; }
  // Where the indicator is drawn.
  QRect indicatorRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

 private:
  bool _keyboardFocus = false;
  bool _boxOnly = false;
};
