// The bordered card the first-run screens sit in: the card colour, a one-pixel border and
// rounded corners, holding its content with the given inner spacing.
#pragma once

#include <QMargins>
#include <QWidget>

class QVBoxLayout;

class FirstRunCard : public QWidget {
  Q_OBJECT
 public:
  explicit FirstRunCard(QMargins padding = QMargins(16, 16, 16, 16), QWidget* parent = nullptr);

  // The column the content goes into.
  QVBoxLayout* body() const { return body_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QVBoxLayout* body_;
};
