// The leaderboard's list view: a click, Enter or Space on a row chooses it.
#pragma once

#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <functional>

// Reports a chosen row by calling onChosen with its number. The view selects nothing itself, and
// while onChosen is empty a click or key chooses nothing.
class RankList : public QListView {
 public:
  explicit RankList(QWidget* parent) : QListView(parent) {
    setFrameShape(QFrame::NoFrame);
    // Lets the view measure one row and use that size for the rest, so the delegate must give all
    // rows the same height.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Delivers pointer moves without a pressed button, so the row under the pointer can be lit.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("榜单"));
  }
  std::function<void(int)> onChosen;
  // The row's rectangle in viewport coordinates (for tests that click a row).
  QRect rowRect(int row) const { return visualRect(model()->index(row, 0)); }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    // Becomes -1 when the press lands below the last row.
    _pressed = indexAt(e->position().toPoint()).row();
    QListView::mousePressEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    QListView::mouseReleaseEvent(e);
    const int row = indexAt(e->position().toPoint()).row();
    // Both ends of the click must be on the same row: pressing row 4 and letting go on row 5
    // chooses nothing.
    if (e->button() == Qt::LeftButton && row >= 0 && row == _pressed && onChosen) onChosen(row);
    _pressed = -1;
  }
  void keyPressEvent(QKeyEvent* e) override {
    const int k = e->key();
    // Without a current row or a callback, these keys go on to QListView like any other.
    if ((k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space) &&
        currentIndex().isValid() && onChosen) {
      onChosen(currentIndex().row());
      return;
    }
    QListView::keyPressEvent(e);
  }

 private:
  int _pressed = -1;
};
