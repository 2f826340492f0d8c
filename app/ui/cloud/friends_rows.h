// The rows of the friends page made of widgets (the friends themselves are a painted list,
// friend_list.h): an incoming request (拒绝 / 同意), a sent request, a conversation, and the
// header of the open conversation. Each row is made once and updated in place with setData,
// so a refresh keeps focus and hover. Every name, bio, status and message is plain text.
#pragma once

#include <QAbstractButton>
#include <QPushButton>
#include <QWidget>
#include <functional>

#include "data/friends_records.h"
#include "ui/widgets/user_avatar.h"

class ElidedLabel;
class AppButton;

namespace friends {

// An avatar with the online dot over its bottom-right corner (reaching 1 px beyond it).
class DotAvatar : public UserAvatar {
  Q_OBJECT
 public:
  DotAvatar(double size, double dot, double ring, QWidget* parent = nullptr);
  void setPerson(const QString& id, int av, const QString& name, const QString& frame, bool online);
  bool online() const { return _online; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  double _size, _dot, _ring;
  bool _online = false;
};

// A card-coloured row with a 1 px border and corner radius 10; a clickable one lights up
// under the pointer and takes the keyboard focus, with the focus ring when Tab brought it.
class RowCard : public QAbstractButton {
  Q_OBJECT
 public:
  RowCard(bool clickable, QWidget* parent = nullptr);
  void setSelectedLook(bool on);
  void setFramed(bool on) { _framed = on; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;
  bool _clickable;
  bool _hover = false;
  // The focus came by Tab: only then the ring shows.
  bool _keyboardFocus = false;
  bool _selected = false;
  bool _framed = true;
};

class RequestRow : public RowCard {
  Q_OBJECT
 public:
  RequestRow(std::function<void(const Person&)> onAccept,
             std::function<void(const Person&)> onReject, QWidget* parent = nullptr);
  void setData(const Person& p, bool busy);

 private:
  Person _person;
  DotAvatar* _avatar;
  ElidedLabel* _name;
  ElidedLabel* _id;
  AppButton* _reject;
  AppButton* _accept;
};

class SentRow : public RowCard {
  Q_OBJECT
 public:
  explicit SentRow(QWidget* parent = nullptr);
  void setData(const Person& p);

 private:
  UserAvatar* _avatar;
  ElidedLabel* _name;
  ElidedLabel* _id;
};

class ConvoRow : public RowCard {
  Q_OBJECT
 public:
  ConvoRow(std::function<void(const QString& id)> onOpen, QWidget* parent = nullptr);
  void setData(const Convo& c, bool selected);
  // The badge is painted: nothing else shows its text.
  QString badgeText() const { return _badge; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Convo _convo;
  QString _badge;
  DotAvatar* _avatar;
  ElidedLabel* _name;
  ElidedLabel* _last;
};

class ChatHeader : public QWidget {
  Q_OBJECT
 public:
  explicit ChatHeader(QWidget* parent = nullptr);
  // The peer from its conversation entry, else its friend entry, else the defaults.
  void setPeer(const QString& id, const Convo* convo, const Person* person);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  UserAvatar* _avatar;
  ElidedLabel* _name;
  QWidget* _dot;
  ElidedLabel* _status;
  bool _online = false;
};

}  // namespace friends
