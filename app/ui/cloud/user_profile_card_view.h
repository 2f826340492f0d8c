// The content of the user profile card (see user_profile_card.h): the head with avatar,
// name, copyable id and status line, the profile line, the introduction and, where the
// viewer may send one, the friend request button. It makes its one public-profile request
// when created and shows the caller's values until the answer arrives.
#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "data/cloud.h"
#include "ui/cloud/user_profile_card.h"

class QLabel;
class QVBoxLayout;
class ElidedLabel;
class UserAvatar;
class AppButton;
class RoundIconButton;

class UserProfileCardView : public QWidget {
  Q_OBJECT
 public:
  using Fetch = std::function<QCoro::Task<CloudResult>(std::string id)>;
  // Where the public profile comes from: CloudApi::publicProfile unless the screenshots set
  // another. An empty function restores it.
  static void setFetchOverride(Fetch fetch);

  explicit UserProfileCardView(UserProfileCardArgs args, QWidget* parent = nullptr);
  ~UserProfileCardView() override;

  std::function<void()> onClose;

  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  // True when a token is present and not empty, the viewer has an id and it is not the
  // shown account's.
  bool _canAddFriend() const;
  void _copyId();
  QCoro::Task<void> _addFriend();
  void _buildHead(QVBoxLayout* col);
  void _buildBio(QVBoxLayout* col);
  void _buildIntro(QVBoxLayout* col);
  QCoro::Task<void> _load();
  void _showHead();

  UserProfileCardArgs _args;
  QString _nickname;
  QString _bio;
  int _av = 0;
  QString _st;
  QString _frame;
  bool _busy = false;

  RoundIconButton* _closeButton;
  UserAvatar* _avatar;
  ElidedLabel* _name;
  QWidget* _statusRow;
  QLabel* _status;
  QWidget* _bioBox;
  QLabel* _bioText;
  QWidget* _loadingRow;
  QWidget* _failedRow;
  QLabel* _failedText;
  QLabel* _introLabel;
  AppButton* _addFriendButton = nullptr;
};
