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
#include <nlohmann/json.hpp>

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
#include "ui/widgets/user_avatar.h"
#include "ui/widgets/spinner.h"

namespace {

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
    p.setClipPath(clip);
    p.fillRect(rect(), QColor::fromRgba(c.bg));
    p.fillRect(QRect(0, 0, 3, height()), QColor::fromRgba(c.accent));
  }
};

class Divider : public QWidget {
 public:
  explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), QColor::fromRgba(appColors().border));
  }
};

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

UserProfileCardView::UserProfileCardView(UserProfileCardArgs args, QWidget* parent)
    : QWidget(parent),
      args_(std::move(args)),
      _nickname(args_.nickname),
      _bio(args_.bio),
      _av(args_.av) {
  setObjectName(QStringLiteral("userProfileCardView"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(14);

  auto* head = new QHBoxLayout;
  head->setSpacing(14);
  avatar_ = new UserAvatar(args_.id, _av, _nickname, 64, {}, this);
  head->addWidget(avatar_, 0, Qt::AlignTop);
  auto* who = new QVBoxLayout;
  who->setSpacing(4);
  who->setContentsMargins(0, 4, 28, 0);  // room for the close button
  name_ = new ElidedLabel({}, {appFont(16.5, QFont::Bold), &AppColors::textMain}, this);
  name_->setObjectName(QStringLiteral("profileName"));
  who->addWidget(name_);
  auto* id = new AppButton(QStringLiteral("ID ") + args_.id, AppButton::Kind::text, idLook(), this);
  id->setSign(PaintedIcon::shared(QStringLiteral("content_copy")));
  id->setAccessibleName(QStringLiteral("复制 ID ") + args_.id);
  id->setToolTip(QStringLiteral("复制 ID"));
  idButton_ = id;
  connect(id, &QAbstractButton::clicked, this, [this] { _copyId(); });
  who->addWidget(id, 0, Qt::AlignLeft);
  statusRow_ = new QWidget(this);
  auto* statusLine = new QHBoxLayout(statusRow_);
  statusLine->setContentsMargins(0, 0, 0, 0);
  statusLine->setSpacing(6);
  statusLine->addWidget(new Dot(statusRow_), 0, Qt::AlignVCenter);
  status_ = new RoleLabel({}, {appFont(11), &AppColors::textMain, QColor::fromRgba(kOnlineGreen)},
                          statusRow_);
  status_->setObjectName(QStringLiteral("profileStatus"));
  statusLine->addWidget(status_, 1);
  who->addWidget(statusRow_);
  who->addStretch(1);
  head->addLayout(who, 1);
  col->addLayout(head);

  bioBox_ = new BioBox(this);
  auto* bioLayout = new QVBoxLayout(bioBox_);
  bioLayout->setContentsMargins(14, 9, 12, 9);
  bioText_ = new RoleLabel({}, {appFont(12.5), &AppColors::textMain}, bioBox_);
  bioText_->setObjectName(QStringLiteral("profileBio"));
  bioText_->setWordWrap(true);
  bioLayout->addWidget(bioText_);
  col->addWidget(bioBox_);

  col->addWidget(new Divider(this));

  auto* introTitle =
      new ElidedLabel(QStringLiteral("简介"), {appFont(11, QFont::DemiBold), &AppColors::textMuted}, this);
  col->addWidget(introTitle);
  auto* scroll = new QScrollArea(this);
  setUpPageScroll(scroll);
  scroll->setWidgetResizable(true);
  scroll->setMaximumHeight(220);
  auto* introBody = new QWidget;
  introBody->setAutoFillBackground(false);
  auto* introCol = new QVBoxLayout(introBody);
  introCol->setContentsMargins(0, 0, 0, 0);
  introCol->setSpacing(0);
  loadingRow_ = new QWidget(introBody);
  {
    auto* l = new QHBoxLayout(loadingRow_);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    l->addWidget(new Spinner(14.0, loadingRow_));
    l->addWidget(new RoleLabel(QStringLiteral("正在加载资料…"), {appFont(12.5), &AppColors::textMuted},
                               loadingRow_),
                 1);
  }
  introCol->addWidget(loadingRow_);
  failedRow_ = new QWidget(introBody);
  {
    auto* l = new QHBoxLayout(failedRow_);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    l->addWidget(new IconView(QStringLiteral("info_outline"), 16, &AppColors::textMuted, failedRow_));
    failedText_ = new RoleLabel({}, {appFont(12.5), &AppColors::textMuted}, failedRow_);
    failedText_->setWordWrap(true);
    l->addWidget(failedText_, 1);
  }
  failedRow_->hide();
  introCol->addWidget(failedRow_);
  introLabel_ = new RoleLabel({}, {appFont(13), &AppColors::textMain}, introBody);
  introLabel_->setObjectName(QStringLiteral("profileIntro"));
  introLabel_->setWordWrap(true);
  introLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  introLabel_->hide();
  introCol->addWidget(introLabel_);
  introCol->addStretch(1);
  scroll->setWidget(introBody);
  introBody->setAutoFillBackground(false);  // setWidget turns it on
  scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  col->addWidget(scroll);

  if (_canAddFriend()) {
    addFriend_ = new AppButton(QStringLiteral("加为好友"), AppButton::Kind::filled,
                               &AppButton::Look::card, this);
    addFriend_->setSign(PaintedIcon::shared(QStringLiteral("person_add")));
    addFriend_->setAutoDefault(true);  // Enter clicks it too
    addFriend_->setObjectName(QStringLiteral("addFriendButton"));
    connect(addFriend_, &QAbstractButton::clicked, this, [this] { _addFriend(); });
    col->addWidget(addFriend_);
  }

  close_ = new RoundIconButton(QStringLiteral("close"), QStringLiteral("关闭"),
                               {.side = 30, .iconSize = 18}, this);
  close_->setObjectName(QStringLiteral("closeButton"));
  connect(close_, &QAbstractButton::clicked, this, [this] {
    if (onClose) onClose();
  });
  close_->raise();

  _showHead();
  _load();
}

UserProfileCardView::~UserProfileCardView() = default;

QSize UserProfileCardView::sizeHint() const {
  return {360, QWidget::sizeHint().height()};
}

void UserProfileCardView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  close_->move(width() - close_->width(), 0);
}

bool UserProfileCardView::_canAddFriend() const {
  return args_.token && !args_.token->isEmpty() && !args_.myId.isEmpty() && args_.myId != args_.id;
}

QString UserProfileCardView::shownName() const { return name_->text(); }

QAbstractButton* UserProfileCardView::idButton() const {
  return static_cast<QAbstractButton*>(idButton_);
}

QString UserProfileCardView::introText() const {
  switch (intro_) {
    case Intro::loading:
      return QStringLiteral("正在加载资料…");
    case Intro::failed:
      return failedText_->text();
    case Intro::loaded:
      return introLabel_->text();
  }
  return {};
}

void UserProfileCardView::_showHead() {
  name_->setText(_nickname.isEmpty() ? QStringLiteral("匿名用户") : _nickname);
  avatar_->setData(args_.id, _av, _nickname, 64, _frame);
  status_->setText(_st);
  statusRow_->setVisible(!_st.isEmpty());
  bioText_->setText(_bio);
  bioBox_->setVisible(!_bio.isEmpty());
}

QCoro::Task<void> UserProfileCardView::_load() {
  QPointer<UserProfileCardView> self(this);
  CloudResult r;
  try {
    if (const Fetch& f = fetchOverride())
      r = co_await f(args_.id.toStdString());
    else
      r = co_await CloudApi::publicProfile(args_.id.toStdString());
  } catch (const std::exception& e) {
    cloudLog(QStringLiteral("资料卡加载失败：") + QString::fromUtf8(e.what()));
    r = CloudResult::failure(QStringLiteral("加载失败"), 0);
  } catch (...) {
    r = CloudResult::failure(QStringLiteral("加载失败"), 0);
  }
  if (!self) co_return;
  if (!r.ok()) {
    intro_ = Intro::failed;
    failedText_->setText(r.status == 404 ? QStringLiteral("该用户暂时不可见。")
                                         : QStringLiteral("资料加载失败，请稍后再试。"));
    loadingRow_->hide();
    failedRow_->show();
    co_return;
  }
  const QString intro = qs(r.text("intro"));
  intro_ = Intro::loaded;
  const bool empty = intro.isEmpty();
  introLabel_->setText(empty ? QStringLiteral("TA 还没有写简介。") : intro);
  static_cast<RoleLabel*>(introLabel_)
      ->setStyle({appFont(13), empty ? &AppColors::textMuted : &AppColors::textMain});
  loadingRow_->hide();
  introLabel_->show();

  const QString nickname = qs(r.text("nickname"));
  const QString bio = qs(r.text("bio"));
  const QString st = qs(r.text("st"));
  const QString frame = qs(r.text("frame"));
  int av = _av;
  if (const auto n = r.number("av")) av = int(std::clamp(*n, -2147483648.0, 2147483647.0));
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
  if (QClipboard* clip = QGuiApplication::clipboard()) clip->setText(args_.id);
  showSnackBar(this, QStringLiteral("ID 已复制"), 2000);
}

QCoro::Task<void> UserProfileCardView::_addFriend() {
  if (!args_.token || args_.token->isEmpty() || _busy) co_return;
  QPointer<UserProfileCardView> self(this);
  try {
    _busy = true;
    showBusy(addFriend_, true);
    const CloudResult r =
        co_await CloudApi::friendRequest(args_.token->toStdString(), args_.id.toStdString());
    if (!self) co_return;
    _busy = false;
    showBusy(addFriend_, false);
    QString text;
    if (r.ok()) {
      text = qs(r.text("text"));
      if (text.isEmpty()) text = QStringLiteral("好友请求已发出");
    } else {
      text = r.error.value_or(QStringLiteral("好友请求失败"));
    }
    showSnackBar(this, text, 2000);
  } catch (const std::exception& e) {
    cloudLog(QStringLiteral("好友请求失败：") + QString::fromUtf8(e.what()));
    if (self) {
      _busy = false;
      showBusy(addFriend_, false);
    }
  }
}

QCoro::Task<void> showUserProfileCard(QPointer<QWidget> context, UserProfileCardArgs args) {
  try {
    if (!context) co_return;
    auto* view = new UserProfileCardView(std::move(args));
    auto* dialog = new SafeAlertDialog(std::nullopt, view, {}, std::nullopt, 18.0,
                                       QMargins(24, 22, 24, 22));
    dialog->setObjectName(QStringLiteral("userProfileCard"));
    view->onClose = [dialog] { dialog->closeWith(false); };
    co_await showSafeDialog<bool>(context, dialog);
  } catch (const std::exception& e) {
    cloudLog(QStringLiteral("资料卡失败：") + QString::fromUtf8(e.what()));
  }
}
