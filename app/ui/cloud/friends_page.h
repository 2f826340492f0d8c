// The page of the friends section: the user's friends with their online state, friend
// requests both ways, adding a friend by short id, and private messages. Without an active
// cloud it shows only a card saying how to get there.
//
// The page keeps itself current through its own poller (every 10 s, every 5 s while a
// conversation is open, backing off after failures), paused while the main window is
// hidden. Its lists belong to the account they were fetched for: when the account changes
// they are emptied and fetched anew, and answers sent with an older token are dropped.
// What it shows and how an answer changes it is friends::Lists (friends_lists.h); the page
// redraws what changed. Its widgets are built in friends_page_view.cpp.
//
//   auto* page = new FriendsPage(store, {.engine = engine, .watchVisibility = watch}, parent);
//   page->refresh();   // a rebuild: re-reads the configuration only
#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/lifetime.h"
#include "data/friends_feed.h"
#include "data/friends_lists.h"
#include "data/friends_poller.h"
#include "data/friends_records.h"
#include "engine/odrix_ffi.h"
#include "ui/widgets/shell_args.h"

class OdrixStore;
class OdrixEngine;
struct CloudResult;
class ChatView;
class QAbstractButton;
class QLineEdit;
class QStackedLayout;
class QVBoxLayout;
class QScrollArea;
class SegmentedSelectorBase;
class ElidedLabel;
class IconView;
class Spinner;

namespace friends {
class FriendList;
class RequestRow;
class SentRow;
class ConvoRow;
class ChatHeader;
}  // namespace friends

struct FriendsPageOptions {
  OdrixEngine* engine = nullptr;  // the input method is turned on while the page is shown
  VisibilityWatch watchVisibility{};
  std::shared_ptr<PollerTimers> timers{};  // none: the event loop's
  bool startPoller = true;                 // false: only pollNow refreshes
  friends::Feed feed{};                    // where the answers come from
};

class FriendsPage : public QWidget {
  Q_OBJECT
 public:
  explicit FriendsPage(OdrixStore* store, FriendsPageOptions options = {},
                       QWidget* parent = nullptr);
  ~FriendsPage() override;

  // A rebuild from the shell: re-reads the configuration; the lists come from the poller.
  void refresh();

  // Whether a refresh runs: nothing on screen says so (an answer that brings nothing new
  // changes nothing), so tests wait on it.
  FriendsPoller& poller() { return *_poller; }
  // One refresh now, outside the poller's cadence: a full one, or a light one of the open
  // conversation. For the screenshots and benchmarks, which give the page a feed of their
  // own and no poller; true when it worked.
  QCoro::Task<bool> pollNow(bool full) { return _fetch(full); }

  // ---- operations ----
  void setTab(int tab);

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  // Tests, benchmarks and screenshots open a chat and send directly.
  friend struct FriendsPageProbe;

  // One refresh from the feed; an answer of the wrong shape changes nothing, and a failed
  // friends request shows the error view on the first load and nothing later.
  QCoro::Task<bool> _fetch(bool forceFull);
  void _openChat(const QString& id);
  QCoro::Task<void> _act(std::function<QCoro::Task<CloudResult>()> action, QString successText);
  QCoro::Task<void> _addFriend();
  QCoro::Task<void> _sendMsg();
  QCoro::Task<void> _remove(friends::Person person);
  void _openProfile(const friends::Person& person);

  void buildInactiveCard();
  void buildActive();
  QWidget* buildFriendsTab();
  QWidget* buildMessagesTab();
  QWidget* buildAddTab();
  void rebuildFrame();
  void rebuildFriendsTab();
  void rebuildMessagesTab();
  void rebuildChat();
  void rebuildAddTab();
  void rebuildBusy();
  // Redraws what an answer changed; whether the refresh worked.
  bool redraw(const friends::Applied& applied);
  bool chatActive() const { return _tab == 1 && _lists.chatPeer.has_value(); }
  void setBusy(bool busy);
  void _snack(const QString& text);
  void _scrollChatBottom();
  void setIme(bool on);
  void onVisibility(bool shown);
  // Forgets the lists of another account and fetches anew.
  void adoptAccount();
  std::string token() const;
  // The page is still there and signed in with the token a request was sent with.
  static bool stillCurrent(const QPointer<FriendsPage>& self, const std::string& token);

  // Guards, since a page may outlive the store and the engine binding of a state that went.
  Guarded<OdrixStore> _store;
  FriendsPageOptions _options;
  Guarded<OdrixEngine> _engine;

  // The state.
  int _tab = 0;
  friends::Lists _lists;
  bool _busy = false;
  std::unique_ptr<FriendsPoller> _poller;
  // Whose lists these are: the token they were fetched with.
  std::string _owner;
  bool _shownActive = false;
  // Held while the page is on screen in a shown window (for the chat input).
  ImeRequest _ime;
  bool _windowShown = true;

  // The screen.
  QStackedLayout* _outer = nullptr;
  QWidget* _inactive = nullptr;
  ElidedLabel* _inactiveLine1 = nullptr;
  ElidedLabel* _inactiveLine2 = nullptr;
  QWidget* _active = nullptr;
  SegmentedSelectorBase* _selector = nullptr;
  QStackedLayout* _body = nullptr;
  Spinner* _spinner = nullptr;
  QWidget* _errorView = nullptr;
  ElidedLabel* _errorText = nullptr;
  QAbstractButton* _retry = nullptr;
  // Friends tab.
  QWidget* _friendsTab = nullptr;
  QWidget* _friendsEmpty = nullptr;
  QScrollArea* _friendsScroll = nullptr;
  QWidget* _incomingHeading = nullptr;
  ElidedLabel* _incomingCount = nullptr;
  QVBoxLayout* _incomingList = nullptr;
  ElidedLabel* _friendsCount = nullptr;
  friends::FriendList* _friendList = nullptr;
  std::vector<friends::RequestRow*> _requestRows;
  // Add tab.
  QWidget* _addTab = nullptr;
  QLineEdit* _idField = nullptr;
  QAbstractButton* _sendRequest = nullptr;
  QWidget* _outgoingHeading = nullptr;
  ElidedLabel* _outgoingCount = nullptr;
  QVBoxLayout* _outgoingList = nullptr;
  std::vector<friends::SentRow*> _sentRows;
  // Messages tab.
  QWidget* _messagesTab = nullptr;
  QWidget* _convoEmpty = nullptr;
  QScrollArea* _convoScroll = nullptr;
  QVBoxLayout* _convoList = nullptr;
  std::vector<friends::ConvoRow*> _convoRows;
  QStackedLayout* _chatStack = nullptr;
  QWidget* _chatPlaceholder = nullptr;
  QWidget* _chatOpen = nullptr;
  friends::ChatHeader* _chatHeader = nullptr;
  QStackedLayout* _msgStack = nullptr;
  QWidget* _msgEmpty = nullptr;
  ChatView* _chatView = nullptr;
  QLineEdit* _msgField = nullptr;
  QAbstractButton* _sendMsgButton = nullptr;
};
