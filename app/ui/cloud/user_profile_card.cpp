/*
 * Builds the profile card's widgets, fills them first with the values the caller passed and then
 * with what the profile request returns. The constructor lays out the column, shows the head and
 * starts _load(), which swaps the loading row for the introduction or a failure text and hands
 * changed head values to _showHead(). Where a friend request is allowed, a button below sends it
 * through _addFriend(). Both coroutines hold a QPointer to the view, because it may be destroyed
 * while they wait. showUserProfileCard() puts the view in a dialog and waits for that to close.
 */
#include "ui/cloud/user_profile_card.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "data/json.h"
#include "ui/cloud/user_profile_card_view.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/page_scroll.h"
#include "ui/widgets/painted_icon.h"
#include "ui/widgets/role_label.h"
#include "ui/widgets/round_icon_button.h"
#include "ui/widgets/safe_alert_dialog.h"
#include "ui/widgets/spinner.h"
#include "ui/widgets/user_avatar.h"

namespace {

// The function-local static is created on first use, so the setter and _load() reach the same
// object. It starts empty, which sends _load() to CloudApi.
UserProfileCardView::Fetch& fetchOverride() {
  static UserProfileCardView::Fetch f;
  return f;
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

// While the request is out the button shows the spinner by its text and takes no clicks.
void showBusy(AppButton* button, bool busy) {
  if (!button) return;
  button->setBusy(busy);
  button->setEnabled(!busy);
}

// "ID " and the id in small muted letter-spaced text with a copy icon after it, in the
// accent under the pointer and with focus; Enter copies as Space does.
AppButton::Look idLook() {
  AppButton::Look l;
  l.fontPx = 11;
  l.fontWeight = QFont::Normal;
  l.letterSpacing = 0.6;
  l.padX = 4;
  // Together with alignLeft this starts the text at the button's own left edge; the 4 px of padX
  // would otherwise indent it.
  l.padLeft = 0;
  l.minWidth = 0;
  l.minHeight = 20;
  l.padY = 0;
  l.ceilMetrics = false;
  l.iconSize = 13;
  l.iconGap = 4;
  l.alignLeft = true;
  l.signAfter = true;
  l.hoverFill = false;
  l.restRole = &AppColors::textMuted;
  l.focusRing = AppButton::Look::FocusRing::none;
  l.enterClicks = true;
  return l;
}

// The profile line's box: the page background, a 3 px accent bar on the left, corners of 8.
class BioBox : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppColors& c = appColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    // Both fills below are plain rectangles. The clip rounds them, so the accent bar follows the
    // two left corners instead of squaring them off.
    p.setClipPath(clip);
    p.fillRect(rect(), QColor::fromRgba(c.bg));
    p.fillRect(QRect(0, 0, 3, height()), QColor::fromRgba(c.accent));
  }
};

// A one-pixel line over the full width. The border colour is read at each paint, so a repaint is
// enough to follow a theme change.
class Divider : public QWidget {
 public:
  explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), QColor::fromRgba(appColors().border));
  }
};

// The 6 px mark in front of the status text. Its green is a constant, not one of the theme's
// colours.
class Dot : public QWidget {
 public:
  explicit Dot(QWidget* parent) : QWidget(parent) { setFixedSize(6, 6); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kOnlineGreen));
    p.drawEllipse(rect());
  }
};

}  // namespace

void UserProfileCardView::setFetchOverride(Fetch fetch) { fetchOverride() = std::move(fetch); }

// The head fields are copied from _args, not from args, which has been moved from by then. This
// relies on _args being declared before them in the class.
UserProfileCardView::UserProfileCardView(UserProfileCardArgs args, QWidget* parent)
    : QWidget(parent),
      _args(std::move(args)),
      _nickname(_args.nickname),
      _bio(_args.bio),
      _av(_args.av) {
  setObjectName(QStringLiteral("userProfileCardView"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(14);
  _buildHead(col);
  _buildBio(col);
  col->addWidget(new Divider(this));
  _buildIntro(col);
  // Decided once, here. For other viewers _addFriendButton stays null, which showBusy() accepts.
  if (_canAddFriend()) {
    _addFriendButton = new AppButton(QStringLiteral("加为好友"), AppButton::Kind::filled,
                                     &AppButton::Look::card, this);
    _addFriendButton->setSign(PaintedIcon::shared(QStringLiteral("person_add")));
    _addFriendButton->setAutoDefault(true);  // Enter clicks it too
    _addFriendButton->setObjectName(QStringLiteral("addFriendButton"));
    connect(_addFriendButton, &QAbstractButton::clicked, this, [this] { _addFriend(); });
    col->addWidget(_addFriendButton);
  }

  _closeButton = new RoundIconButton(QStringLiteral("close"), QStringLiteral("关闭"),
                                     {.side = 30, .iconSize = 18}, this);
  _closeButton->setObjectName(QStringLiteral("closeButton"));
  connect(_closeButton, &QAbstractButton::clicked, this, [this] {
    if (onClose) onClose();
  });
  // The button is in no layout and lies over the head's top right corner, so it has to be above
  // its siblings to be seen and clicked. resizeEvent() gives it its place.
  _closeButton->raise();

  // Both calls write to widgets made by the builders above, so they come last. A QCoro task runs
  // at once up to its first wait, which means part of _load() happens inside this constructor.
  _showHead();
  _load();
}

// The avatar beside the name, the copyable id and the status line.
void UserProfileCardView::_buildHead(QVBoxLayout* col) {
  auto* head = new QHBoxLayout;
  head->setSpacing(14);
  // The frame is still empty here; _showHead() passes _frame along with the other avatar data.
  _avatar = new UserAvatar(_args.id, _av, _nickname, 64, {}, this);
  head->addWidget(_avatar, 0, Qt::AlignTop);
  auto* who = new QVBoxLayout;
  who->setSpacing(4);
  who->setContentsMargins(0, 4, 28, 0);  // room for the close button
  // Created without text, as are the status and the profile line: _showHead() is the one place
  // that fills them.
  _name = new ElidedLabel({}, {appFont(16.5, QFont::Bold), &AppColors::textMain}, this);
  _name->setObjectName(QStringLiteral("profileName"));
  who->addWidget(_name);
  auto* id = new AppButton(QStringLiteral("ID ") + _args.id, AppButton::Kind::text, idLook(), this);
  id->setSign(PaintedIcon::shared(QStringLiteral("content_copy")));
  id->setAccessibleName(QStringLiteral("复制 ID ") + _args.id);
  id->setToolTip(QStringLiteral("复制 ID"));
  connect(id, &QAbstractButton::clicked, this, [this] { _copyId(); });
  who->addWidget(id, 0, Qt::AlignLeft);
  // The dot and the text share a widget of their own, so that hiding it removes both and their
  // space in the column.
  _statusRow = new QWidget(this);
  auto* statusLine = new QHBoxLayout(_statusRow);
  statusLine->setContentsMargins(0, 0, 0, 0);
  statusLine->setSpacing(6);
  statusLine->addWidget(new Dot(_statusRow), 0, Qt::AlignVCenter);
  _status = new RoleLabel({}, {appFont(11), &AppColors::textMain, QColor::fromRgba(kOnlineGreen)},
                          _statusRow);
  _status->setObjectName(QStringLiteral("profileStatus"));
  statusLine->addWidget(_status, 1);
  who->addWidget(_statusRow);
  who->addStretch(1);
  head->addLayout(who, 1);
  col->addLayout(head);
}

void UserProfileCardView::_buildBio(QVBoxLayout* col) {
  _bioBox = new BioBox(this);
  auto* bioLayout = new QVBoxLayout(_bioBox);
  // The left margin is counted from the box's edge, so 14 px less the 3 px bar leaves 11 px
  // between the bar and the text.
  bioLayout->setContentsMargins(14, 9, 12, 9);
  _bioText = new RoleLabel({}, {appFont(12.5), &AppColors::textMain}, _bioBox);
  _bioText->setObjectName(QStringLiteral("profileBio"));
  _bioText->setWordWrap(true);
  bioLayout->addWidget(_bioText);
  col->addWidget(_bioBox);
}

// "简介" over a scroll of at most 220 px: the loading row, the failure row or the text.
void UserProfileCardView::_buildIntro(QVBoxLayout* col) {
  col->addWidget(new ElidedLabel(QStringLiteral("简介"),
                                 {appFont(11, QFont::DemiBold), &AppColors::textMuted}, this));
  auto* scroll = new QScrollArea(this);
  setUpPageScroll(scroll);
  // The body takes the viewport's width, which lets the word-wrapped labels break their lines
  // there instead of running out sideways.
  scroll->setWidgetResizable(true);
  scroll->setMaximumHeight(220);
  // Needs no parent, as setWidget() below takes ownership of it.
  auto* introBody = new QWidget;
  auto* introCol = new QVBoxLayout(introBody);
  introCol->setContentsMargins(0, 0, 0, 0);
  introCol->setSpacing(0);
  // The loading row, the failure row and the introduction share this column, and one of them shows
  // at a time. Loading starts visible, the other two hidden; _load() makes the switch.
  _loadingRow = new QWidget(introBody);
  {
    auto* l = new QHBoxLayout(_loadingRow);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    l->addWidget(new Spinner(14.0, _loadingRow));
    l->addWidget(new RoleLabel(QStringLiteral("正在加载资料…"),
                               {appFont(12.5), &AppColors::textMuted}, _loadingRow),
                 1);
  }
  introCol->addWidget(_loadingRow);
  _failedRow = new QWidget(introBody);
  {
    auto* l = new QHBoxLayout(_failedRow);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    l->addWidget(
        new IconView(QStringLiteral("info_outline"), 16, &AppColors::textMuted, _failedRow));
    _failedText = new RoleLabel({}, {appFont(12.5), &AppColors::textMuted}, _failedRow);
    _failedText->setWordWrap(true);
    l->addWidget(_failedText, 1);
  }
  _failedRow->hide();
  introCol->addWidget(_failedRow);
  _introLabel = new RoleLabel({}, {appFont(13), &AppColors::textMain}, introBody);
  _introLabel->setObjectName(QStringLiteral("profileIntro"));
  _introLabel->setWordWrap(true);
  _introLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  _introLabel->hide();
  introCol->addWidget(_introLabel);
  introCol->addStretch(1);
  scroll->setWidget(introBody);
  introBody->setAutoFillBackground(false);  // setWidget turns it on
  // Maximum makes the size hint the upper limit, so a short introduction gets a low area instead
  // of spare height.
  scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  col->addWidget(scroll);
}

UserProfileCardView::~UserProfileCardView() = default;

// The width is fixed at 360 while the height comes from the layout, so it depends on which rows
// are visible.
QSize UserProfileCardView::sizeHint() const { return {360, QWidget::sizeHint().height()}; }

void UserProfileCardView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Keeps the button flush with the right edge: in a view 360 px wide, a 30 px button sits at x =
  // 330.
  _closeButton->move(width() - _closeButton->width(), 0);
}

bool UserProfileCardView::_canAddFriend() const {
  // The token's presence is tested before its content, since reading an empty optional is
  // undefined.
  return _args.token && !_args.token->isEmpty() && !_args.myId.isEmpty() && _args.myId != _args.id;
}

// Writes the current fields into the head; it runs once with the caller's values and again if the
// answer differs. An empty status or profile line hides its whole row or box. The placeholder name
// goes to the label alone, while the avatar still gets the empty nickname.
void UserProfileCardView::_showHead() {
  _name->setText(_nickname.isEmpty() ? QStringLiteral("匿名用户") : _nickname);
  _avatar->setData(_args.id, _av, _nickname, 64, _frame);
  _status->setText(_st);
  _statusRow->setVisible(!_st.isEmpty());
  _bioText->setText(_bio);
  _bioBox->setVisible(!_bio.isEmpty());
}

// Runs detached, with nobody awaiting the task, so exceptions are caught here and turned into a
// failed result. That leaves one failure path below for thrown errors and error answers alike.
QCoro::Task<void> UserProfileCardView::_load() {
  QPointer<UserProfileCardView> self(this);
  CloudResult r;
  try {
    if (const Fetch& f = fetchOverride())
      r = co_await f(_args.id.toStdString());
    else
      r = co_await CloudApi::publicProfile(_args.id.toStdString());
  } catch (const std::exception& e) {
    cloudLog(QStringLiteral("资料卡加载失败：") + QString::fromUtf8(e.what()));
    r = CloudResult::failure(QStringLiteral("加载失败"), 0);
  } catch (...) {
    r = CloudResult::failure(QStringLiteral("加载失败"), 0);
  }
  // The card may have been closed during the request. No member may be touched between the wait
  // and this check, which is why the handlers above use only locals.
  if (!self) co_return;
  if (!r.ok()) {
    // Only a 404 says that the user is not visible. A caught exception carries status 0 and gets
    // the general text.
    _failedText->setText(r.status == 404 ? QStringLiteral("该用户暂时不可见。")
                                         : QStringLiteral("资料加载失败，请稍后再试。"));
    _loadingRow->hide();
    _failedRow->show();
    co_return;
  }
  const QString intro = qs(r.text("intro"));
  const bool empty = intro.isEmpty();
  _introLabel->setText(empty ? QStringLiteral("TA 还没有写简介。") : intro);
  // The label is stored as a QLabel, but _buildIntro() creates it as a RoleLabel, which makes the
  // downcast valid. The placeholder is muted, a real introduction uses the main text colour.
  static_cast<RoleLabel*>(_introLabel)
      ->setStyle({appFont(13), empty ? &AppColors::textMuted : &AppColors::textMain});
  _loadingRow->hide();
  _introLabel->show();

  const QString nickname = qs(r.text("nickname"));
  const QString bio = qs(r.text("bio"));
  const QString st = qs(r.text("st"));
  const QString frame = qs(r.text("frame"));
  int av = _av;
  // Converting a double outside int's range is undefined, so it is clamped first: 3000000000
  // becomes 2147483647. Without a number the caller's version stays.
  if (const auto n = r.number("av")) av = int(std::clamp(*n, -2147483648.0, 2147483647.0));
  // With nothing new in the head there is no second pass. _st and _frame are still empty at this
  // point, so a status or frame in the answer is enough to cause one.
  if (nickname == _nickname && bio == _bio && av == _av && st == _st && frame == _frame) co_return;
  // The head changes from the next frame on, so the caller's values are seen first.
  QTimer::singleShot(0, this, [this, nickname, bio, av, st, frame] {
    _nickname = nickname;
    _bio = bio;
    _av = av;
    _st = st;
    _frame = frame;
    _showHead();
  });
}

void UserProfileCardView::_copyId() {
  if (QClipboard* clip = QGuiApplication::clipboard()) clip->setText(_args.id);
  showSnackBar(this, QStringLiteral("ID 已复制"), 2000);
}

QCoro::Task<void> UserProfileCardView::_addFriend() {
  // Checks the token again before it is dereferenced below. _busy turns away a second call while a
  // request is still out.
  if (!_args.token || _args.token->isEmpty() || _busy) co_return;
  QPointer<UserProfileCardView> self(this);
  try {
    _busy = true;
    showBusy(_addFriendButton, true);
    const CloudResult r =
        co_await CloudApi::friendRequest(_args.token->toStdString(), _args.id.toStdString());
    // Comes before _busy and the button are touched, as both belong to the view. If the card was
    // closed meanwhile, the result is dropped without a message.
    if (!self) co_return;
    _busy = false;
    showBusy(_addFriendButton, false);
    QString text;
    if (r.ok()) {
      text = qs(r.text("text"));
      // The service's own wording wins; the built-in text stands in when it sends none.
      if (text.isEmpty()) text = QStringLiteral("好友请求已发出");
    } else {
      text = r.error.value_or(QStringLiteral("好友请求失败"));
    }
    showSnackBar(this, text, 2000);
  } catch (const std::exception& e) {
    cloudLog(QStringLiteral("好友请求失败：") + QString::fromUtf8(e.what()));
    // The view may be gone here too. The busy state has to be undone, or the button would stay
    // disabled after a failure. The error is logged and no message is shown.
    if (self) {
      _busy = false;
      showBusy(_addFriendButton, false);
    }
  }
}

QCoro::Task<void> showUserProfileCard(QPointer<QWidget> context, UserProfileCardArgs args) {
  try {
    // The context may have been destroyed before the task starts; then neither the view nor the
    // dialog is created.
    if (!context) co_return;
    auto* view = new UserProfileCardView(std::move(args));
    auto* dialog =
        new SafeAlertDialog(std::nullopt, view, {}, std::nullopt, 18.0, QMargins(24, 22, 24, 22));
    dialog->setObjectName(QStringLiteral("userProfileCard"));
    // Set before the dialog is shown, so the close button works from the start. The false only
    // ends the wait below, where the result is ignored.
    view->onClose = [dialog] { dialog->closeWith(false); };
    co_await showSafeDialog<bool>(context, dialog);
  } catch (const std::exception& e) {
    cloudLog(QStringLiteral("资料卡失败：") + QString::fromUtf8(e.what()));
  }
}
