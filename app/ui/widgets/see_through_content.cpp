#include "ui/widgets/see_through_content.h"

#include <QChildEvent>
#include <QWidget>

// setWidget turns the content's fill on, and a filled content paints its palette's Window,
// which follows the theme only once the theme is installed (after the change's animation,
// and only where the widget hears of it), while the root paints the page's colour on every
// frame. Watching the viewport, the content is caught whatever order a page sets it up in.
bool SeeThroughContent::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::ChildAdded:
      if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child()))
        child->installEventFilter(this);
      break;
    // setWidget shows the content right after turning its fill on; a content shown before
    // is polished when the page first shows.
    case QEvent::ShowToParent:
    case QEvent::Polish:
      if (auto* w = qobject_cast<QWidget*>(watched)) w->setAutoFillBackground(false);
      break;
    default:
      break;
  }
  return false;
}
