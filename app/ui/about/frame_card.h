// One frame of the frame library: the account's avatar with the frame over it, its title,
// how to unlock it, whether it is worn, and its id. A locked frame is drawn grey at half
// opacity under a lock; only a card the user may tap (cloud active and frame unlocked)
// reacts to a tap.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

#include "ui/about/frame_def.h"

class RoleLabel;
class TintBox;
class UserAvatar;

class FrameCard : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 168;
  static constexpr double kAvatar = 62;
  static constexpr double kSquare = 62 * 1.33;

  FrameCard(FrameDef frame, std::function<void()> onTap, QWidget* parent = nullptr);

  void setState(bool unlocked, bool worn, bool tappable);
  void setAccount(const QString& userId, int avatarVersion, const QString& name);

  const FrameDef& frame() const { return _frame; }
  bool unlocked() const { return _unlocked; }
  bool worn() const { return _worn; }
  bool tappable() const { return _tappable; }
  // The frame picture as drawn: grey for a locked frame (before the half opacity).
  QImage shownPicture() const;
  bool showsLock() const { return !_unlocked; }

  // Every colour channel becomes 0.2126 red + 0.7152 green + 0.0722 blue of the pixel's own
  // (not premultiplied) colour; alpha stays.
  static QImage greyed(const QImage& picture);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  FrameDef _frame;
  std::function<void()> _onTap;
  bool _unlocked = false, _worn = false, _tappable = false;
  QImage _picture, _grey;
  QWidget* _square;
  QWidget* _overlay;
  UserAvatar* _avatar;
  RoleLabel* _title;
  TintBox* _wornPill;
  RoleLabel* _wornText;
  RoleLabel* _wearText;
};
