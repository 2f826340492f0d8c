// A row of widgets that wraps onto further lines when it runs out of width.
#pragma once

#include <QLayout>
#include <QList>

class FlowRow : public QLayout {
 public:
  FlowRow(int hSpacing, int vSpacing, QWidget* parent = nullptr);
  ~FlowRow() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return int(_items.size()); }
  // Gives null past the end, which is how Qt's layout code knows to stop.
  QLayoutItem* itemAt(int index) const override { return _items.value(index); }
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  // The zero height does no harm, because arrange() never reads the bottom of the rectangle.
  int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
  QSize sizeHint() const override { return minimumSize(); }
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Returns the total height with margins for the rectangle's width. Items are moved only when
  // apply is true, so measuring changes nothing.
  int arrange(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> _items;
  int _hSpacing;
  int _vSpacing;
};
