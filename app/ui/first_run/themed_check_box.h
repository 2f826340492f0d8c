// A two-state check box painted from the theme: an accent square with a white check when
// ticked, a bordered square otherwise.
#pragma once

#include <QAbstractButton>

class ThemedCheckBox : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ThemedCheckBox(QWidget* parent = nullptr);
  QSize sizeHint() const override { return QSize(22, 22); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

 private:
  bool _keyboardFocus = false;
};
