/*
 * Places its children by hand, without a QLayout. _place both measures and moves them, so the
 * height reported for a width matches the arrangement applied at that width; adding a child, a
 * resize and a layout request each run it again.
 */
#include "ui/about/wrap_row.h"

#include <QEvent>

WrapRow::WrapRow(int spacing, QWidget* parent) : QWidget(parent), _spacing(spacing) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void WrapRow::addWidget(QWidget* w) {
  w->setParent(this);
  _items << w;
  w->show();
  updateGeometry();
  _place(width(), true);
}

void WrapRow::clear() {
  for (QWidget* w : _items) w->deleteLater();
  _items.clear();
  updateGeometry();
}

int WrapRow::_place(int width, bool apply) const {
  int x = 0, y = 0, lineH = 0;
  for (QWidget* w : _items) {
    if (w->isHidden()) continue;
    const QSize s = w->sizeHint();
    // At width 100 and spacing 8, a second 50 wide child would end at 108 and wraps. Testing x > 0
    // keeps a child wider than the row from leaving an empty line above it.
    if (x > 0 && x + s.width() > width) {
      x = 0;
      y += lineH + _spacing;
      lineH = 0;
    }
    if (apply) w->setGeometry(x, y, qMin(s.width(), qMax(width, 1)), s.height());
    x += s.width() + _spacing;
    lineH = qMax(lineH, s.height());
  }
  return y + lineH;
}

int WrapRow::heightForWidth(int w) const { return _place(w, false); }

QSize WrapRow::sizeHint() const {
  int w = 0;
  for (QWidget* item : _items) w += item->sizeHint().width() + _spacing;
  w = qMax(0, w - _spacing);
  return QSize(w, heightForWidth(w));
}

QSize WrapRow::minimumSizeHint() const {
  int w = 0;
  for (QWidget* item : _items) w = qMax(w, item->sizeHint().width());
  return QSize(w, heightForWidth(w));
}

void WrapRow::resizeEvent(QResizeEvent*) { _place(width(), true); }

bool WrapRow::event(QEvent* e) {
  if (e->type() == QEvent::LayoutRequest) {
    updateGeometry();
    _place(width(), true);
  }
  return QWidget::event(e);
}
