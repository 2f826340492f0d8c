// Children laid out left to right, wrapping to further lines when the width runs out.
#pragma once

#include <QWidget>

class WrapRow : public QWidget {
  Q_OBJECT
 public:
  explicit WrapRow(int spacing, QWidget* parent = nullptr);
  void addWidget(QWidget* w);
  void clear();
  QList<QWidget*> items() const { return _items; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;
  bool event(QEvent* e) override;

 private:
  int _place(int width, bool apply) const;

  int _spacing;
  QList<QWidget*> _items;
};
