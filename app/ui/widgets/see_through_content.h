// Keeps the widget a scroll area holds from filling its background, so the page's own
// background shows through it in every theme and on every frame of a theme change.
//   scroll->viewport()->installEventFilter(new SeeThroughContent(scroll));
#pragma once

#include <QObject>

class SeeThroughContent : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
};
