// The friends page's widgets: building its cards and tabs once, and updating them in place
// from the lists.
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>

#include "data/cloud.h"
#include "data/store.h"
#include "theme/theme.h"
#include "ui/cloud/chat_view.h"
#include "ui/cloud/friend_list.h"
#include "ui/cloud/friends_page.h"
#include "ui/cloud/friends_rows.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_card.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/field_style.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/page_scroll.h"
#include "ui/widgets/segmented_selector.h"
#include "ui/widgets/spinner.h"
#include "ui/widgets/tint_box.h"

using namespace friends;

namespace {

// The id field's rule: up to nine letters, digits and hyphens. Blanks around the text (a
// pasted id often brings some) are dropped rather than refusing the whole paste.
class FriendIdValidator : public QValidator {
 public:
  using QValidator::QValidator;
  static constexpr int kMaxLength = 9;

  // Edits input and pos in place. The only answers are Invalid, on which QLineEdit refuses the
  // edit and keeps its old text, and Acceptable. There is no Intermediate, so an empty or
  // half-typed id passes too: the check bounds what can be typed and does not show that an id is
  // complete.
  State validate(QString& input, int& pos) const override {
    static const QRegularExpression allowed(QStringLiteral("^[a-zA-Z0-9-]*$"));
    // Leading blanks are counted before trimming because the cursor has to move left by as many.
    // With "  ab-12 " and the cursor at 8, lead is 2, id is "ab-12", and 8 - 2 = 6 is clamped to
    // its length, 5.
    qsizetype lead = 0;
    while (lead < input.size() && input[lead].isSpace()) ++lead;
    const QString id = input.trimmed();
    if (id.size() > kMaxLength || !allowed.match(id).hasMatch()) return Invalid;
    pos = int(std::clamp<qsizetype>(pos - lead, 0, id.size()));
    input = id;
    return Acceptable;
  }
};

// A line edit whose Enter is reported once per press (no auto-repeat).
class EnterLineEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  std::function<void()> onEnter;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        e->modifiers() == Qt::NoModifier) {
      if (!e->isAutoRepeat() && onEnter) onEnter();
      // A repeat from a held key is swallowed as well: it neither calls onEnter again nor reaches
      // QLineEdit or the parent widgets.
      e->accept();
      return;
    }
    QLineEdit::keyPressEvent(e);
  }
};

void styleField(QLineEdit* f) { field_style::apply(f); }

// A heading: the title in bold and the count after it, both muted.
QWidget* sectionTitle(const QString& title, ElidedLabel** count, QWidget* parent) {
  // count is an out parameter: the caller keeps the label to rewrite the number on a refresh,
  // while w owns it as its child.
  auto* w = new QWidget(parent);
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(2, 4, 2, 4);
  row->setSpacing(6);
  row->addWidget(new ElidedLabel(title, {appFont(13, QFont::Bold), &AppColors::textMuted}, w));
  *count = new ElidedLabel(QStringLiteral("0"), {appFont(13), &AppColors::textMuted}, w);
  row->addWidget(*count);
  row->addStretch(1);
  return w;
}

ElidedLabel* centred(const QString& text, QWidget* parent, double px = 13.5) {
  auto* l = new ElidedLabel(text, {appFont(px), &AppColors::textMuted}, parent);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

// A list of rows under a heading in a tab's column.
QVBoxLayout* addRowList(QVBoxLayout* column) {
  // Pool rows need a layout of their own. sizePool appends at the end, so rows put straight into
  // the column would land below its later headings and its closing stretch.
  auto* list = new QVBoxLayout;
  list->setSpacing(8);
  column->addLayout(list);
  return list;
}

// Sets up a scroll area and hands back its parts: the area through scroll, the layout for content
// through column, and the area again as the result, so that the call can sit inside addWidget.
// Content widgets take (*scroll)->widget() as their parent, which exists only after this call.
QWidget* scrollColumn(QScrollArea** scroll, QVBoxLayout** column, QWidget* parent) {
  *scroll = new QScrollArea(parent);
  setUpPageScroll(*scroll);
  (*scroll)->setWidgetResizable(true);
  auto* inner = new QWidget;
  *column = new QVBoxLayout(inner);
  (*column)->setContentsMargins(0, 0, 6, 12);
  (*column)->setSpacing(8);
  (*scroll)->setWidget(inner);
  inner->setAutoFillBackground(false);  // setWidget turned it on
  return *scroll;
}

// Grows or shrinks a pool of rows in a layout to n, making new ones with make.
template <typename Row, typename Make>
void sizePool(std::vector<Row*>& pool, QVBoxLayout* list, size_t n, Make make) {
  // Rows already there stay as the same objects in the same places, so row i may stand for another
  // record after a refresh and the caller must fill rows 0 to n - 1 again.
  while (pool.size() < n) {
    Row* r = make();
    list->addWidget(r);
    pool.push_back(r);
  }
  // Surplus rows go from the end, which keeps pool index and layout position the same. A deleted
  // widget leaves its layout by itself.
  while (pool.size() > n) {
    delete pool.back();
    pool.pop_back();
  }
}

}  // namespace

// ---- building ----

void FriendsPage::buildInactiveCard() {
  // Lays out the card shown while the page cannot be used. Its two lines stay blank here, and
  // rebuildFrame fills them according to the reason. _outer must exist before this and buildActive
  // run.
  _inactive = new QWidget(this);
  auto* col = new QVBoxLayout(_inactive);
  col->addStretch(1);
  auto* card = new AppCard(QMargins(28, 28, 28, 28), false, _inactive);
  card->setMaximumWidth(420);
  card->setObjectName(QStringLiteral("friendsInactiveCard"));
  auto* l = card->contentLayout();
  l->setSpacing(10);
  auto* icon = new IconView(QStringLiteral("people_alt_outlined"), 40, &AppColors::accent, card);
  icon->setFixedSize(40, 40);
  l->addWidget(icon, 0, Qt::AlignHCenter);
  auto* title = new ElidedLabel(QStringLiteral("好友与私信"),
                                {appFont(17, QFont::Bold), &AppColors::textMain}, card);
  title->setAlignment(Qt::AlignCenter);
  l->addWidget(title);
  _inactiveLine1 = centred({}, card, 13);
  _inactiveLine2 = centred({}, card, 13);
  l->addWidget(_inactiveLine1);
  l->addWidget(_inactiveLine2);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(card, 10);
  row->addStretch(1);
  col->addLayout(row);
  col->addStretch(2);
  _outer->addWidget(_inactive);
}

// Builds the header and, under it, a stack of five pages: spinner, error view and the three tabs.
// All are made once and kept; rebuildFrame picks the one on show, so a tab change by itself loses
// no typed text or scroll position.
void FriendsPage::buildActive() {
  _active = new QWidget(this);
  auto* col = new QVBoxLayout(_active);
  col->setContentsMargins(24, 20, 24, 16);
  col->setSpacing(14);

  auto* header = new QHBoxLayout;
  header->setSpacing(14);
  header->addWidget(new ElidedLabel(QStringLiteral("好友"),
                                    {appFont(20, QFont::Bold), &AppColors::textMain}, _active));
  // The values 0, 1 and 2 are those of _tab that rebuildFrame and setTab test, so they must change
  // together.
  auto* selector = new SegmentedSelector<int>(
      {{0, QStringLiteral("好友列表")},
       {1, QStringLiteral("私信")},
       {2, QStringLiteral("添加好友")}},
      _tab, [this](int t) { setTab(t); }, _active);
  selector->setAccessibleName(QStringLiteral("好友页签"));
  // rebuildFrame casts _selector back to SegmentedSelector<int>, so the value type must stay the
  // same in both places.
  _selector = selector;
  header->addWidget(_selector);
  auto* warnIcon =
      new IconView(QStringLiteral("warning_amber"), 16, &AppColors::textMuted, _active);
  warnIcon->setFixedColor(QColor::fromRgba(kWarningOrange));
  warnIcon->setFixedSize(16, 16);
  header->addWidget(warnIcon);
  auto* warning = new ElidedLabel(
      QStringLiteral("请勿轻易相信、点击不明链接；擅自添加联系方式，注意甄别！！！"),
      {appFont(12), &AppColors::textMuted, QColor::fromRgba(kWarningOrange)}, _active);
  warning->setMinimumWidth(40);
  header->addWidget(warning, 1);
  col->addLayout(header);

  auto* bodyHost = new QWidget(_active);
  _body = new QStackedLayout(bodyHost);
  _spinner = new Spinner(bodyHost);
  _body->addWidget(_spinner);

  _errorView = new QWidget(bodyHost);
  auto* ev = new QVBoxLayout(_errorView);
  ev->addStretch(1);
  _errorText = centred({}, _errorView);
  ev->addWidget(_errorText);
  auto* retry = new AppButton(QStringLiteral("重试"), AppButton::Kind::text,
                              &AppButton::Look::compact, _errorView);
  _retry = retry;
  connect(retry, &QAbstractButton::clicked, this, [this] { _poller->refresh(); });
  ev->addWidget(retry, 0, Qt::AlignHCenter);
  ev->addStretch(2);
  _body->addWidget(_errorView);

  _friendsTab = buildFriendsTab();
  _body->addWidget(_friendsTab);
  _messagesTab = buildMessagesTab();
  _body->addWidget(_messagesTab);
  _addTab = buildAddTab();
  _body->addWidget(_addTab);
  col->addWidget(bodyHost, 1);
  _outer->addWidget(_active);
}

// The empty note and the scroll area share the tab's column, and rebuildFriendsTab shows one of
// them at a time.
QWidget* FriendsPage::buildFriendsTab() {
  auto* tab = new QWidget;
  auto* stack = new QVBoxLayout(tab);
  stack->setContentsMargins(0, 0, 0, 0);
  _friendsEmpty = new QWidget(tab);
  auto* e = new QVBoxLayout(_friendsEmpty);
  e->addStretch(1);
  e->addWidget(
      centred(QStringLiteral("还没有好友。到「添加好友」页签输入朋友的 ID，"), _friendsEmpty));
  e->addWidget(centred(QStringLiteral("或在排行榜点开资料卡加好友。"), _friendsEmpty));
  e->addStretch(2);
  stack->addWidget(_friendsEmpty);

  QVBoxLayout* column = nullptr;
  stack->addWidget(scrollColumn(&_friendsScroll, &column, tab));
  QWidget* inner = _friendsScroll->widget();
  _incomingHeading = sectionTitle(QStringLiteral("待处理的请求"), &_incomingCount, inner);
  column->addWidget(_incomingHeading);
  _incomingList = addRowList(column);
  column->addSpacing(8);
  column->addWidget(sectionTitle(QStringLiteral("我的好友"), &_friendsCount, inner));
  _friendList = new FriendList(inner);
  _friendList->setScroller(_friendsScroll);
  _friendList->onProfile = [this](const Person& p) { _openProfile(p); };
  _friendList->onChat = [this](const Person& p) { _openChat(p.id); };
  _friendList->onRemove = [this](const Person& p) { _remove(p); };
  column->addWidget(_friendList);
  column->addStretch(1);
  return tab;
}

QWidget* FriendsPage::buildAddTab() {
  auto* tab = new QWidget;
  auto* stack = new QVBoxLayout(tab);
  stack->setContentsMargins(0, 0, 0, 0);
  QScrollArea* scroll = nullptr;
  QVBoxLayout* column = nullptr;
  stack->addWidget(scrollColumn(&scroll, &column, tab));
  QWidget* inner = scroll->widget();

  auto* card = new AppCard(QMargins(16, 16, 16, 16), false, inner);
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  auto* field = new EnterLineEdit(card);
  field->setObjectName(QStringLiteral("friendIdField"));
  field->setPlaceholderText(QStringLiteral("输入好友的 ID"));
  field->setAccessibleName(QStringLiteral("好友的 ID"));
  // The validator holds the id to nine characters; the field's own cap is looser so that a
  // pasted id with blanks around it is not cut before they are dropped.
  field->setMaxLength(64);
  field->setValidator(new FriendIdValidator(field));
  styleField(field);
  // Enter calls _addFriend directly, so disabling the button while an action runs does not hold
  // Enter back.
  field->onEnter = [this] { _addFriend(); };
  _idField = field;
  row->addWidget(field, 1);
  auto* send = new AppButton(QStringLiteral("发送请求"), AppButton::Kind::filled,
                             &AppButton::Look::compact, card);
  send->setSign(PaintedIcon::shared(QStringLiteral("person_add")));
  connect(send, &QAbstractButton::clicked, this, [this] { _addFriend(); });
  _sendRequest = send;
  row->addWidget(send);
  card->contentLayout()->addLayout(row);
  column->addWidget(card);
  auto* hint = new ElidedLabel(QStringLiteral("把朋友的短码 ID 填进去发送，对方同意后互为好友。"),
                               {appFont(12), &AppColors::textMuted}, inner);
  column->addWidget(hint);
  column->addSpacing(8);
  // The scroll area of this tab is not kept in a field. rebuildAddTab reaches its content widget
  // as the parent of _outgoingHeading, so the heading must remain a direct child of inner.
  _outgoingHeading = sectionTitle(QStringLiteral("已发出的请求"), &_outgoingCount, inner);
  column->addWidget(_outgoingHeading);
  _outgoingList = addRowList(column);
  column->addStretch(1);
  return tab;
}

// Two stacks are nested on the right. _chatStack swaps the placeholder for the open chat depending
// on whether a peer is chosen, and inside the chat _msgStack swaps the greeting note for the
// message view depending on whether there are messages. The header and the input line thus stay up
// for an empty conversation.
QWidget* FriendsPage::buildMessagesTab() {
  auto* tab = new QWidget;
  auto* row = new QHBoxLayout(tab);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);

  auto* left = new TintBox({&AppColors::card}, {&AppColors::border}, 10, tab);
  left->setFixedWidth(250);
  auto* leftCol = new QVBoxLayout(left);
  // The 1 px side margins keep the content off the card's border, which is where the 250 - 2 below
  // comes from.
  leftCol->setContentsMargins(1, 6, 1, 6);
  _convoEmpty = centred(QStringLiteral("还没有私信"), left);
  leftCol->addWidget(_convoEmpty, 1);
  QVBoxLayout* list = nullptr;
  leftCol->addWidget(scrollColumn(&_convoScroll, &list, left), 1);
  // The card is fixed: a long last message never widens the list past it.
  _convoScroll->widget()->setMaximumWidth(250 - 2);
  list->setContentsMargins(6, 0, 6, 0);
  list->setSpacing(2);
  _convoList = new QVBoxLayout;
  _convoList->setSpacing(2);
  list->addLayout(_convoList);
  list->addStretch(1);
  row->addWidget(left);

  auto* right = new TintBox({&AppColors::card}, {&AppColors::border}, 10, tab);
  _chatStack = new QStackedLayout(right);
  _chatPlaceholder = new QWidget(right);
  auto* ph = new QVBoxLayout(_chatPlaceholder);
  ph->addWidget(
      centred(QStringLiteral("在好友列表点「发私信」，或从左侧选一个会话"), _chatPlaceholder));
  _chatStack->addWidget(_chatPlaceholder);

  _chatOpen = new QWidget(right);
  auto* chat = new QVBoxLayout(_chatOpen);
  chat->setContentsMargins(1, 1, 1, 1);
  chat->setSpacing(0);
  _chatHeader = new ChatHeader(_chatOpen);
  chat->addWidget(_chatHeader);
  auto* msgHost = new QWidget(_chatOpen);
  _msgStack = new QStackedLayout(msgHost);
  _msgEmpty = centred(QStringLiteral("还没有消息，先打个招呼吧"), msgHost);
  _msgStack->addWidget(_msgEmpty);
  _chatView = new ChatView(msgHost);
  _msgStack->addWidget(_chatView);
  chat->addWidget(msgHost, 1);
  auto* line = new TintBox({&AppColors::border}, {&AppColors::border}, 0, _chatOpen);
  line->setFixedHeight(1);
  chat->addWidget(line);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(12, 10, 12, 10);
  bar->setSpacing(10);
  auto* input = new EnterLineEdit(_chatOpen);
  input->setObjectName(QStringLiteral("messageField"));
  input->setPlaceholderText(QStringLiteral("输入消息，回车发送"));
  input->setAccessibleName(QStringLiteral("消息"));
  input->setMaxLength(500);
  styleField(input);
  input->onEnter = [this] { _sendMsg(); };
  _msgField = input;
  bar->addWidget(input, 1);
  auto* send = new AppButton(QStringLiteral("发送"), AppButton::Kind::filled,
                             &AppButton::Look::compact, _chatOpen);
  connect(send, &QAbstractButton::clicked, this, [this] { _sendMsg(); });
  _sendMsgButton = send;
  bar->addWidget(send);
  chat->addLayout(bar);
  _chatStack->addWidget(_chatOpen);
  row->addWidget(right, 1);
  return tab;
}

// ---- rebuilding ----
void FriendsPage::rebuildFrame() {
  // Picks what the page shows from _store, _lists and _tab, without touching any rows. A null
  // _store counts as inactive.
  const bool active = _store && cloudActive(_store->config);
  _shownActive = active;
  if (!active) {
    // Two cases meet here: signed in but inactive, and not signed in at all, which includes a null
    // _store. Each gets its own reason and its own way out.
    const bool signedIn = _store && isSignedIn(_store->config);
    _inactiveLine1->setText(signedIn
                                ? QStringLiteral("云功能未开启，开启后才能使用好友、私信功能。")
                                : QStringLiteral("登录云账号后才能使用好友、私信功能。"));
    _inactiveLine2->setText(signedIn ? QStringLiteral("在设置里打开「云功能」即可。")
                                     : QStringLiteral("在左下角用户卡片登录即可。"));
    _outer->setCurrentWidget(_inactive);
    return;
  }
  _outer->setCurrentWidget(_active);
  static_cast<SegmentedSelector<int>*>(_selector)->setSelected(_tab);
  // The order is a priority: loading hides an error, and an error hides every tab, even if lists
  // are still held. A _tab other than 1 or 2 falls through to the friends tab.
  if (_lists.loading) {
    _body->setCurrentWidget(_spinner);
  } else if (_lists.error) {
    _errorText->setText(*_lists.error);
    _body->setCurrentWidget(_errorView);
  } else if (_tab == 1) {
    _body->setCurrentWidget(_messagesTab);
  } else if (_tab == 2) {
    _body->setCurrentWidget(_addTab);
  } else {
    _body->setCurrentWidget(_friendsTab);
  }
}

// The note appears only when friends and incoming requests are both missing. With no friends and
// one request the scroll area is shown, with the request heading at 1, the friends count at 0 and
// the painted list hidden.
void FriendsPage::rebuildFriendsTab() {
  const bool empty = _lists.friends.empty() && _lists.incoming.empty();
  _friendsEmpty->setVisible(empty);
  _friendsScroll->setVisible(!empty);
  _incomingHeading->setVisible(!_lists.incoming.empty());
  _incomingCount->setText(QString::number(_lists.incoming.size()));
  _friendsCount->setText(QString::number(_lists.friends.size()));
  QPointer<FriendsPage> self(this);
  sizePool(_requestRows, _incomingList, _lists.incoming.size(), [this] {
    return new RequestRow(
        [this](const Person& p) {
          // Token and id are copied when the button is clicked, so the call uses the token of that
          // moment and holds no reference to the page or the row.
          const std::string t = token(), id = p.id.toStdString();
          _act([t, id] { return CloudApi::friendAccept(t, id); }, QStringLiteral("已添加好友"));
        },
        [this](const Person& p) {
          const std::string t = token(), id = p.id.toStdString();
          _act([t, id] { return CloudApi::friendReject(t, id); }, QStringLiteral("已拒绝"));
        },
        _friendsScroll->widget());
  });
  for (size_t i = 0; i < _lists.incoming.size(); ++i)
    _requestRows[i]->setData(_lists.incoming[i], _busy);
  _friendList->setVisible(!_lists.friends.empty());
  _friendList->setPeople(_lists.friends, _busy);
}

void FriendsPage::rebuildAddTab() {
  _outgoingHeading->setVisible(!_lists.outgoing.empty());
  _outgoingCount->setText(QString::number(_lists.outgoing.size()));
  sizePool(_sentRows, _outgoingList, _lists.outgoing.size(),
           [this] { return new SentRow(_outgoingHeading->parentWidget()); });
  for (size_t i = 0; i < _lists.outgoing.size(); ++i) _sentRows[i]->setData(_lists.outgoing[i]);
  _sendRequest->setEnabled(!_busy);
}

void FriendsPage::rebuildMessagesTab() {
  _convoEmpty->setVisible(_lists.convos.empty());
  _convoScroll->setVisible(!_lists.convos.empty());
  sizePool(_convoRows, _convoList, _lists.convos.size(), [this] {
    return new ConvoRow([this](const QString& id) { _openChat(id); }, _convoScroll->widget());
  });
  // chatPeer is tested before it is dereferenced, so with no open chat no row is marked as
  // selected.
  for (size_t i = 0; i < _lists.convos.size(); ++i)
    _convoRows[i]->setData(_lists.convos[i],
                           _lists.chatPeer && _lists.convos[i].id == *_lists.chatPeer);
  rebuildChat();
}

void FriendsPage::rebuildChat() {
  if (!_lists.chatPeer) {
    _chatStack->setCurrentWidget(_chatPlaceholder);
    return;
  }
  _chatStack->setCurrentWidget(_chatOpen);
  // setPeer copes with either pointer being null: a friend who has no conversation yet is still
  // shown from the friend entry.
  _chatHeader->setPeer(*_lists.chatPeer, _lists.convoOf(*_lists.chatPeer),
                       _lists.friendOf(*_lists.chatPeer));
  _chatView->setMessages(_lists.msgs);
  _msgStack->setCurrentWidget(_lists.msgs.empty() ? _msgEmpty : static_cast<QWidget*>(_chatView));
  _sendMsgButton->setEnabled(!_busy);
}

void FriendsPage::setBusy(bool busy) {
  _busy = busy;
  rebuildBusy();
}

// Carries a change of _busy to the buttons alone; no row is added, removed or moved.
void FriendsPage::rebuildBusy() {
  // The loop runs over the rows but reads _lists.incoming, so the list must hold at least as many
  // entries as there are rows. After the list gets shorter, rebuildFriendsTab has to run before
  // setBusy: three rows over two entries would read past the end.
  for (size_t i = 0; i < _requestRows.size(); ++i)
    _requestRows[i]->setData(_lists.incoming[i], _busy);
  _friendList->setBusy(_busy);
  _sendRequest->setEnabled(!_busy);
  _sendMsgButton->setEnabled(!_busy);
}

// Shows the tab's widgets as they were last filled, then, on the messages tab with a chat open,
// asks the poller for a refresh. No rows are rebuilt here.
void FriendsPage::setTab(int tab) {
  _tab = tab;
  rebuildFrame();
  if (tab == 1 && _lists.chatPeer) _poller->refresh();
}
