// A turning accent arc, 32 px, centred in its widget, while something is loading. It turns
// only while shown.
#pragma once

#include <QWidget>

class QVariantAnimation;

class Spinner : public QWidget {
  Q_OBJECT
 public:
  explicit Spinner(QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  QVariantAnimation* anim_;
};
