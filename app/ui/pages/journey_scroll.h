// A horizontal scroller for the journey page's strips: follows mouse drags and the wheel
// (the wheel's vertical turn moves it sideways, stopping hard at both ends), and can be
// reversed so that offset 0 shows the right end.
#pragma once

#include <QScrollArea>

class QVariantAnimation;

class WheelDragScroll : public QScrollArea {
  Q_OBJECT
 public:
  explicit WheelDragScroll(bool reversed, QWidget* parent = nullptr);
  // The offset from the scroller's start (the right end when reversed).
  int offset() const;
  void setOffset(int offset);
  int maxExtent() const;
  void animateTo(int offset, int ms);
  QVariantAnimation* scrollAnimation() const { return _anim; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  bool _reversed;
  int _offset = 0;
  bool _dragging = false;
  QPoint _dragFrom;
  int _dragOffset = 0;
  QVariantAnimation* _anim;
  QWidget* _fade = nullptr;
};
