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

class QAbstractButton;
class QLabel;
class QScrollArea;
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

  // True when a token is present and not empty, the viewer has an id and it is not the
  // shown account's.
  bool _canAddFriend() const;
  void _copyId();
  QCoro::Task<void> _addFriend();

  // What a person sees, for tests.
  enum class Intro { loading, failed, loaded };
  Intro introState() const { return intro_; }
  QString shownName() const;
  QString shownBio() const { return _bio; }
  QString shownStatus() const { return _st; }
  QString shownFrame() const { return _frame; }
  int shownAv() const { return _av; }
  QString introText() const;  // the text under "简介" as shown
  bool busy() const { return _busy; }
  AppButton* addFriendButton() const { return addFriend_; }
  QAbstractButton* idButton() const;
  RoundIconButton* closeButton() const { return close_; }
  std::function<void()> onClose;

  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  QCoro::Task<void> _load();
  void _showHead();

  UserProfileCardArgs args_;
  QString _nickname;
  QString _bio;
  int _av = 0;
  QString _st;
  QString _frame;
  bool _busy = false;
  Intro intro_ = Intro::loading;
  QString introShown_;

  RoundIconButton* close_;
  UserAvatar* avatar_;
  ElidedLabel* name_;
  QWidget* idButton_;
  QWidget* statusRow_;
  QLabel* status_;
  QWidget* bioBox_;
  QLabel* bioText_;
  QWidget* loadingRow_;
  QWidget* failedRow_;
  QLabel* failedText_;
  QLabel* introLabel_;
  AppButton* addFriend_ = nullptr;
};
