// The sidebar's account card, built from the configuration at every rebuild: signed in, the
// account's picture (or its initial on a tinted disc, "?" without a nickname), the nickname
// ("已登录" when empty) and the account id; signed out, a person icon, "未登录" and
// "点击登录 / 注册". Collapsed, only the picture, with a tooltip.
#pragma once

#include <QAbstractButton>

struct AppConfig;
class UserAvatar;
class ElidedLabel;
class IconView;
class QHBoxLayout;
class AccountDisc;

class AccountCard : public QAbstractButton {
  Q_OBJECT
 public:
  explicit AccountCard(QWidget* parent = nullptr);

  void refresh(const AppConfig& config, bool collapsed);

  enum class Look { signedOut, initial, picture };
  Look look() const { return _look; }
  QString titleText() const;
  QString subtitleText() const;
  QString discText() const;  // the initial or "?" on the disc; "" otherwise
  UserAvatar* avatar() const { return _avatar; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  QHBoxLayout* _row;
  AccountDisc* _disc;
  UserAvatar* _avatar;
  QWidget* _texts;
  ElidedLabel* _title;
  ElidedLabel* _subtitle;
  Look _look = Look::signedOut;
  bool _hovered = false;
};
