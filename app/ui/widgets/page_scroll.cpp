#include "ui/widgets/page_scroll.h"

#include <QApplication>
#include <QScrollArea>

#include "ui/widgets/see_through_content.h"

void setUpPageScroll(QScrollArea* scroll) {
  scroll->setFrameShape(QFrame::NoFrame);
  // The controls inside take the keyboard; the page itself is no Tab stop.
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  // Tab from outside (the sidebar) into the page lands on a control that may be out of
  // view; the page scrolls it in, as Tab inside it does.
  QObject::connect(qApp, &QApplication::focusChanged, scroll, [scroll](QWidget*, QWidget* now) {
    if (now && scroll->widget() && scroll->widget()->isAncestorOf(now))
      scroll->ensureWidgetVisible(now, 4, 4);
  });
  scroll->viewport()->installEventFilter(new SeeThroughContent(scroll));
}
