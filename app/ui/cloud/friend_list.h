// The friends tab's list of friends, painted by one list view: a card per friend with its
// profile part (avatar with the online dot, name, status line; opens the profile card) and
// two icon actions, "发私信" and "删除好友" (disabled while the page is busy).
//
// Keyboard: Up/Down (and the list's other keys) choose the row; Left/Right, Tab and
// Shift+Tab move between the row's three parts (Tab leaves the list after the last one);
// Enter or Space uses the part. Assistive tools see each row as a list item, named by the
// name and status line, whose press opens the profile, holding the two actions as buttons.
//
//   auto* list = new friends::FriendList(parent);
//   list->onProfile = …; list->onChat = …; list->onRemove = …;
//   list->setPeople(people, busy);
#pragma once

#include <QAccessible>
#include <QListView>
#include <QSet>
#include <functional>
#include <map>
#include <vector>

#include "data/friends_records.h"

class QScrollArea;

namespace friends {

class FriendListModel;

class FriendList : public QListView {
  Q_OBJECT
 public:
  enum Part { profile = 0, chat = 1, remove = 2 };

  explicit FriendList(QWidget* parent = nullptr);
  ~FriendList() override;

  std::function<void(const Person&)> onProfile, onChat, onRemove;

  // The list is as tall as its rows; the scroll area that holds it keeps the current row in
  // sight.
  void setPeople(const std::vector<Person>& people, bool busy);
  void setBusy(bool busy);
  void setScroller(QScrollArea* scroll) { _scroll = scroll; }
  const std::vector<Person>& people() const;
  bool busy() const { return _busy; }

  int currentPart() const { return _part; }
  void setCurrentPart(int part);
  // Uses one part of one row, as a click or a key would.
  void activate(int row, Part part);
  // Where a part lies, in viewport coordinates (the profile part: what the icons leave).
  QRect partRect(int row, Part part) const;
  // The part under a viewport point, or -1.
  int partAt(const QPoint& pos, int* row = nullptr) const;
  int hoveredRow() const { return _hoverRow; }
  int hoveredPart() const { return _hoverPart; }

  // The texts of a row as shown: the name and the status line.
  QString rowName(int row) const;
  QString rowStatus(int row) const;
  bool rowStatusGreen(int row) const;

  // For the accessible tree: one interface per row and per action, made on demand.
  QAccessibleInterface* accessibleFor(int row, int part) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool focusNextPrevChild(bool next) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  bool viewportEvent(QEvent* e) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  friend class FriendDelegate;
  void setHover(int row, int part);
  void announceFocus();
  void dropAccessibles();
  void fitHeight();
  void revealCurrent();
  // A key used in the list shows where its focus is, also after a click brought it.
  void showKeyboardFocus();

  FriendListModel* _model;
  QScrollArea* _scroll = nullptr;
  bool _busy = false;
  int _part = profile;
  // The focus came by Tab or a key moved it: only then the current part shows its ring.
  bool _keyboardFocus = false;
  int _hoverRow = -1, _hoverPart = -1;
  int _pressRow = -1, _pressPart = -1;
  mutable std::map<std::pair<int, int>, QAccessible::Id> _accessibles;
  mutable QSet<QString> _askedAvatars;
};

}  // namespace friends
