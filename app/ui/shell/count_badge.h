// The red pill with an unread count (white, bold): the count in decimal below 100, else
// "99+"; hidden at 0.
#pragma once

#include <QWidget>

class CountBadge : public QWidget {
  Q_OBJECT
 public:
  // fontPx, minWidth and the inner spacing differ between the friends and the bell badge.
  CountBadge(double fontPx, int minWidth, double padX, double padY, double lineHeight,
             QWidget* parent = nullptr);
  void setCount(int count);
  int count() const { return _count; }
  QString text() const { return textFor(_count); }
  static QString textFor(int count);  // "" for no badge
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double _fontPx;
  int _minWidth;
  double _padX, _padY, _lineHeight;
  int _count = 0;
};
