// The base of the painted buttons the leaderboard, the profile card and the notifications
// panel share.
#pragma once

#include <QAbstractButton>

// The base of the pages' own painted buttons: it repaints as the pointer comes and goes,
// and with enterClicks Enter or Return on it clicks it as Space does.
class CloudPaintedButton : public QAbstractButton {
 public:
  explicit CloudPaintedButton(bool enterClicks, QWidget* parent = nullptr)
      : QAbstractButton(parent), enterClicks_(enterClicks) {}

 protected:
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  bool enterClicks_;
};

