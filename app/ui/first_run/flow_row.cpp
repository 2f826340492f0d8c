/*
 * Places items from left to right at their size hints and starts a new line when the next one
 * would pass the right edge. The same pass in arrange() serves two callers: setGeometry() lets it
 * move the items, while heightForWidth() only takes the height it returns.
 */
#include "ui/first_run/flow_row.h"

#include <QWidget>

FlowRow::FlowRow(int hSpacing, int vSpacing, QWidget* parent)
    : QLayout(parent), _hSpacing(hSpacing), _vSpacing(vSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items and has to delete them; the widgets they wrap belong to their parent.
FlowRow::~FlowRow() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowRow::addItem(QLayoutItem* item) { _items.append(item); }

QLayoutItem* FlowRow::takeAt(int index) {
  if (index < 0 || index >= _items.size()) return nullptr;
  return _items.takeAt(index);
}

// Wide enough for the largest single item, as the rest can wrap below it.
QSize FlowRow::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : _items) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowRow::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FlowRow::arrange(const QRect& rect, bool apply) const {
  const QMargins m = contentsMargins();
  const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
  int x = area.x();
  int y = area.y();
  int lineHeight = 0;
  for (QLayoutItem* item : _items) {
    // Skipped before any spacing is added, so a hidden widget leaves no gap.
    if (item->widget() && item->widget()->isHidden()) continue;
    const QSize hint = item->sizeHint();
    // The first item of a line stays even if it is too wide, so no line is left empty.
    // QRect::right() is one less than the true edge, hence the + 1: at 100 px with a spacing of 8,
    // items of 60 and 32 px just fit.
    if (x > area.x() && x + hint.width() > area.right() + 1) {
      x = area.x();
      y += lineHeight + _vSpacing;
      lineHeight = 0;
    }
    if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
    x += hint.width() + _hSpacing;
    lineHeight = qMax(lineHeight, hint.height());
  }
  return y + lineHeight - rect.y() + m.bottom();
}
