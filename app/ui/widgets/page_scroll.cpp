#include "ui/widgets/page_scroll.h"

#include <QScrollArea>

#include "ui/widgets/see_through_content.h"

void setUpPageScroll(QScrollArea* scroll) {
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->viewport()->installEventFilter(new SeeThroughContent(scroll));
}
