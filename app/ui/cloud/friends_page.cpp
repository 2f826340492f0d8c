/*
 * Every request here is a coroutine that suspends while the page may be destroyed, so each one
 * holds a QPointer to the page and tests it after its await before touching a member. Reads go
 * through _fetch: the answer is handed to _lists, which reports what changed, and redraw rebuilds
 * those parts. Writes share the _busy flag, so one runs at a time, and after a success they ask
 * the poller for a refresh instead of editing the lists themselves. The session token ties the two
 * together, since a fetched answer is applied only if the token is still the one it was sent with.
 */
#include "ui/cloud/friends_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStackedLayout>

#include "data/cloud.h"
#include "data/cloud_session.h"
#include "data/detached_task.h"
#include "data/friends_feed.h"
#include "data/store.h"
#include "engine/odrix_ffi.h"
#include "theme/theme.h"
#include "ui/cloud/chat_view.h"
#include "ui/cloud/user_profile_card.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/safe_alert_dialog.h"

using namespace friends;

namespace {

// Matches upper case only, which is why _addFriend trims and upper-cases first: "abcd-2345"
// becomes "ABCD-2345" and passes, while "ABCD-1234" fails on its 1.
const QRegularExpression& idPattern() {
  static const QRegularExpression re(QStringLiteral("^[2-9A-HJ-NP-Z]{4}-[2-9A-HJ-NP-Z]{4}$"));
  return re;
}

}  // namespace

FriendsPage::FriendsPage(OdrixStore* store, FriendsPageOptions options, QWidget* parent)
    : QWidget(parent),
      _store(guardOf(store)),
      _options(std::move(options)),
      _engine(guardOf(_options.engine)) {
  setObjectName(QStringLiteral("friendsPage"));
  _outer = new QStackedLayout(this);
  buildInactiveCard();
  buildActive();

  QPointer<FriendsPage> self(this);
  FriendsPoller::Settings settings;
  settings.fetch = [self](bool full) -> QCoro::Task<bool> {
    // The inner coroutine captures nothing, so it does not matter that its closure is gone once
    // this statement ends.
    if (!self) return []() -> QCoro::Task<bool> { co_return false; }();
    return self->_fetch(full);
  };
  settings.isChatActive = [self] { return self && self->chatActive(); };
  _poller = std::make_unique<FriendsPoller>(std::move(settings), _options.timers);

  if (_options.watchVisibility)
    _windowShown = _options.watchVisibility(this, [this](bool shown) { onVisibility(shown); });
  // Set before the first refresh(), which would otherwise take the initial token for a change of
  // account.
  _owner = token();
  rebuildFrame();
  // The lists are the signed-in account's: another one's are forgotten at once.
  if (_store)
    connect(&_store->session(), &CloudSession::accountChanged, this, [this] { refresh(); });
  if (_options.startPoller) {
    _poller->start();
    if (!_windowShown) _poller->pause();
  }
}

// QPointers to the page are still set while its members are being destroyed, so the self checks
// would not stop a late callback; the poller is therefore disposed while every member still
// exists.
FriendsPage::~FriendsPage() {
  _poller->dispose();
  setIme(false);
}

std::string FriendsPage::token() const {
  return _store ? _store->session().token() : std::string();
}

// Tests self first because token() needs a living page. If the store has gone, token() is empty
// and no longer equals a real token.
bool FriendsPage::stillCurrent(const QPointer<FriendsPage>& self, const std::string& token) {
  return self && self->token() == token;
}

// ---- the account ----

void FriendsPage::refresh() {
  if (token() != _owner) adoptAccount();
  const bool active = _store && cloudActive(_store->config);
  // _shownActive starts as false, so an inactive page shows no difference at first; the empty line
  // tells that its card still has to be filled.
  if (active != _shownActive || (!active && _inactiveLine1->text().isEmpty())) rebuildFrame();
}

// The lists are emptied before the rebuilds that draw from them, and the refresh comes last so
// that it sends the new token.
void FriendsPage::adoptAccount() {
  _owner = token();
  _lists.clear();
  _chatView->setMessages(_lists.msgs);
  rebuildFriendsTab();
  rebuildMessagesTab();
  rebuildAddTab();
  rebuildFrame();
  _poller->refresh();
}

// ---- refreshing ----

QCoro::Task<bool> FriendsPage::_fetch(bool forceFull) {
  QPointer<FriendsPage> self(this);
  // Having nothing to ask counts as success, since a false would make the poller back off.
  if (!_store || !cloudActive(_store->config)) co_return true;
  const std::string tok = token();
  // A chat left open behind another tab is not fetched: with _tab at 0 the peer is empty, so a
  // light refresh ends at once and a full one asks for no conversation.
  const std::optional<QString> peer = _tab == 1 ? _lists.chatPeer : std::nullopt;
  const friends::StillWanted current = [self, tok] { return stillCurrent(self, tok); };
  if (!forceFull) {
    if (!peer) co_return true;
    const std::optional<CloudResult> r = co_await _options.feed.conversation(tok, *peer, current);
    if (!r || !stillCurrent(self, tok) || !r->ok()) co_return false;
    co_return redraw(_lists.applyLight(*r, *peer));
  }

  const std::optional<friends::FullAnswers> got = co_await _options.feed.full(tok, peer, current);
  if (!got || !stillCurrent(self, tok)) co_return false;
  // The friends answer decides the whole refresh. The conversations are dereferenced below without
  // a test, so a feed must supply them whenever friends is ok.
  if (!got->friends.ok()) {
    redraw(_lists.failFull(got->friends));
    co_return false;
  }
  co_return redraw(_lists.applyFull(got->friends, *got->convos, got->conversation, peer));
}

// With people and chat both set, the messages tab is rebuilt and rebuildChat is not called
// separately. An answer that was read but is incomplete is still drawn, yet returns false.
bool FriendsPage::redraw(const friends::Applied& a) {
  if (a.people) {
    rebuildFriendsTab();
    rebuildAddTab();
  }
  if (a.people || a.convos) {
    rebuildMessagesTab();
  } else if (a.chat) {
    rebuildChat();
  }
  if (a.frame) rebuildFrame();
  if (a.scroll) _scrollChatBottom();
  return a.read && a.complete;
}

// ---- actions ----

void FriendsPage::_openChat(const QString& id) {
  // The tab and the peer must both be set before the refresh, because _fetch asks for the
  // conversation only when it finds both.
  _tab = 1;
  _lists.openChat(id);
  rebuildMessagesTab();
  rebuildFrame();
  _poller->refresh();
}

// Queued, so the scroll runs after the rebuild that asked for it has returned to the event loop;
// by then the view may be hidden or gone, hence the tests inside.
void FriendsPage::_scrollChatBottom() {
  QPointer<ChatView> view(_chatView);
  QMetaObject::invokeMethod(
      this,
      [view] {
        if (view && view->isVisible()) view->scrollToEnd();
      },
      Qt::QueuedConnection);
}

void FriendsPage::_snack(const QString& text) { showSnackBar(this, text, 2000); }

// The action is taken by value so that its captures live in this coroutine's frame for as long as
// the task it started.
QCoro::Task<void> FriendsPage::_act(std::function<QCoro::Task<CloudResult>()> action,
                                    QString successText) {
  QPointer<FriendsPage> self(this);
  try {
    if (_busy) co_return;
    setBusy(true);
    const CloudResult r = co_await action();
    if (!self) co_return;
    setBusy(false);
    _snack(r.error.value_or(successText));
    if (r.ok()) _poller->refresh();
  } catch (...) {
    // Without this reset an exception would leave the page busy, and every later action would
    // return at its first test.
    if (self) {
      setBusy(false);
    }
  }
}

QCoro::Task<void> FriendsPage::_addFriend() {
  QPointer<FriendsPage> self(this);
  try {
    if (_busy) co_return;  // Enter while a request runs
    const QString id = _idField->text().trimmed().toUpper();
    if (!idPattern().match(id).hasMatch()) {
      _snack(QStringLiteral("ID 格式不对，应为 XXXX-XXXX（字母数字，不含 0/O/1/I）"));
      co_return;
    }
    setBusy(true);
    const std::string tok = token(), target = id.toStdString();
    const CloudResult r = co_await CloudApi::friendRequest(tok, target);
    if (!self) co_return;
    setBusy(false);
    if (r.ok()) {
      const std::string text = r.text("text");
      _snack(text.empty() ? QStringLiteral("好友请求已发出") : QString::fromStdString(text));
      // Cleared only on success, so a refused id stays in the field to be corrected.
      _idField->clear();
      _poller->refresh();
    } else {
      _snack(*r.error);
    }
  } catch (...) {
    if (self) {
      setBusy(false);
    }
  }
}

QCoro::Task<void> FriendsPage::_sendMsg() {
  QPointer<FriendsPage> self(this);
  try {
    const QString text = _msgField->text().trimmed();
    if (!_lists.chatPeer || text.isEmpty() || _busy) co_return;
    setBusy(true);
    // The peer and text are copied before the await, so opening another chat meanwhile does not
    // redirect the message.
    const std::string tok = token(), peer = _lists.chatPeer->toStdString(),
                      body = text.toStdString();
    const CloudResult r = co_await CloudApi::messageSend(tok, peer, body);
    if (!self) co_return;
    setBusy(false);
    if (r.ok()) {
      _msgField->clear();
      _poller->refresh();
    } else {
      _snack(*r.error);
    }
  } catch (...) {
    if (self) {
      setBusy(false);
    }
  }
}

// The person is taken by value because a refresh can replace the lists while the dialog is open.
QCoro::Task<void> FriendsPage::_remove(Person person) {
  QPointer<FriendsPage> self(this);
  try {
    auto* body = new QLabel(QStringLiteral("确定不再和 ") + person.nickname +
                            QStringLiteral(" 做好友吗？对方不会收到通知。"));
    // The nickname is another user's text; QLabel's default format could render markup in it.
    body->setTextFormat(Qt::PlainText);
    body->setTextInteractionFlags(Qt::NoTextInteraction);
    body->setWordWrap(true);
    body->setFont(appFont(13.5));
    auto* keep = new AppButton(QStringLiteral("再想想"), AppButton::Kind::text);
    // The row's pill in red, a little larger, with no change under the pointer.
    AppButton::Look removeLook;
    removeLook.fontPx = 13.5;
    removeLook.padX = 18;
    removeLook.minWidth = 0;
    removeLook.padY = 0;
    removeLook.ceilMetrics = false;
    removeLook.hoverLighter = 100;
    removeLook.pressLighter = 87;
    auto* remove = new AppButton(QStringLiteral("删除"), AppButton::Kind::filled, removeLook);
    remove->setTone(kBadgeRed);
    remove->setAutoDefault(true);  // Enter clicks it too
    auto* dialog =
        new SafeAlertDialog(QStringLiteral("删除好友"), body, {keep, remove}, std::nullopt, 12.0);
    dialog->setObjectName(QStringLiteral("removeFriendDialog"));
    connect(keep, &QAbstractButton::clicked, dialog, [dialog] { dialog->closeWith(false); });
    connect(remove, &QAbstractButton::clicked, dialog, [dialog] { dialog->closeWith(true); });
    const std::optional<bool> sure = co_await showSafeDialog<bool>(this, dialog);
    // An empty result, from a dialog closed without an answer, counts as a no just like false.
    if (!self || sure != true) co_return;
    const std::string t = token(), id = person.id.toStdString();
    // Named, not a temporary in the await: g++ 12 destroys such temporaries twice.
    std::function<QCoro::Task<CloudResult>()> call = [t, id] {
      return CloudApi::friendRemove(t, id);
    };
    co_await _act(std::move(call), QStringLiteral("已删除好友"));
  } catch (...) {
  }
}

void FriendsPage::_openProfile(const Person& person) {
  UserProfileCardArgs args;
  args.id = person.id;
  args.nickname = person.nickname;
  args.bio = person.bio;
  args.av = person.av;
  args.myId = _store ? QString::fromStdString(_store->config.cloudId) : QString();
  args.token = QString::fromStdString(token());
  runDetached(showUserProfileCard(QPointer<QWidget>(this), std::move(args)), {});
}

// ---- visibility and the input method ----

void FriendsPage::onVisibility(bool shown) {
  _windowShown = shown;
  if (shown) {
    _poller->resume();
    if (isVisible()) setIme(true);
  } else {
    _poller->pause();
    setIme(false);
  }
}

// Both handlers may ask for it in turn; the held() test keeps that to one request.
void FriendsPage::setIme(bool on) {
  if (!on)
    _ime.release();
  else if (!_ime.held())
    _ime = ImeRequest(_engine);
}

void FriendsPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (_windowShown) setIme(true);
}

void FriendsPage::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  setIme(false);
}

// Left empty because the page draws nothing itself; its child widgets paint everything.
void FriendsPage::paintEvent(QPaintEvent*) {}
