#include "ui/cloud/friends_rows.h"

#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "theme.h"
#include "ui/calibration/page_parts.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/avatar_url.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/network_image_cache.h"

namespace friends {
namespace {

QColor role(QRgb AppColors::*r) { return QColor::fromRgba(appColors().*r); }

// Name over a second line, both cut with an ellipsis.
QVBoxLayout* twoLines(ElidedLabel* top, ElidedLabel* bottom) {
  auto* col = new QVBoxLayout;
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(2);
  col->addWidget(top);
  col->addWidget(bottom);
  return col;
}

void paintDot(QPainter& p, const QRectF& dot, bool online, double ring) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(role(&AppColors::card), ring));
  p.setBrush(online ? QColor::fromRgba(kOnlineGreen) : role(&AppColors::border));
  p.drawEllipse(dot.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
}

// Naming a widget makes Qt build its accessible interface at once, looking each class of its
// chain up in the plugin table; answering for the row's own buttons here keeps 500 rows fast.
class RowButtonAccessible : public QAccessibleWidget {
 public:
  explicit RowButtonAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Button) {}
  QStringList actionNames() const override {
    return QStringList(pressAction()) + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& action) override {
    if (action == pressAction())
      static_cast<QAbstractButton*>(widget())->click();
    else
      QAccessibleWidget::doAction(action);
  }
};

QAccessibleInterface* rowButtonFactory(const QString& cls, QObject* o) {
  if (cls == QLatin1String("friends::IconButton") || cls == QLatin1String("friends::FriendRow"))
    return new RowButtonAccessible(static_cast<QWidget*>(o));
  return nullptr;
}

void installRowButtonFactory() {
  static const bool once = (QAccessible::installFactory(rowButtonFactory), true);
  (void)once;
}

}  // namespace

// ---- avatar with dot ----

DotAvatar::DotAvatar(double size, double dot, double ring, QWidget* parent)
    : UserAvatar(QString(), 0, QString(), size, QString(), parent), size_(size), dot_(dot), ring_(ring) {}

void DotAvatar::setPerson(const QString& id, int av, const QString& name, const QString& frame,
                          bool online) {
  setData(id, av, name, size_, frame);
  if (online_ != online) {
    online_ = online;
    update();
  }
}

void DotAvatar::paintEvent(QPaintEvent* e) {
  UserAvatar::paintEvent(e);
  QPainter p(this);
  const double side = boxSide();
  const QPointF centre((width()) / 2.0, (height()) / 2.0);
  const QPointF discCorner(centre.x() + size_ / 2.0 + 1, centre.y() + size_ / 2.0 + 1);
  (void)side;
  paintDot(p, QRectF(discCorner.x() - dot_, discCorner.y() - dot_, dot_, dot_), online_, ring_);
}

// ---- icon button ----

IconButton::IconButton(const QString& icon, const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent), icon_(icon) {
  installRowButtonFactory();
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(32, 32);
}

void IconButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if ((hover_ || hasFocus()) && isEnabled()) {
    p.setPen(Qt::NoPen);
    p.setBrush(role(&AppColors::hover));
    p.drawEllipse(rect().adjusted(1, 1, -1, -1));
  }
  if (hasFocus()) {
    p.setPen(QPen(role(&AppColors::accent), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
  QColor c = role(&AppColors::textMuted);
  if (!isEnabled()) c.setAlphaF(0.4);
  AppIcon::paint(p, QRectF(7, 7, 18, 18), icon_, c);
}

void IconButton::enterEvent(QEnterEvent*) {
  hover_ = true;
  update();
}
void IconButton::leaveEvent(QEvent*) {
  hover_ = false;
  update();
}

// ---- danger button ----

DangerButton::DangerButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
  setFont(appFont(13.5, QFont::DemiBold));
  setCursor(Qt::PointingHandCursor);
  setAutoDefault(true);
}

QSize DangerButton::sizeHint() const {
  return {QFontMetrics(font()).horizontalAdvance(text()) + 36, 36};
}

void DangerButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = QColor::fromRgba(kBadgeRed);
  if (isDown()) fill = fill.darker(115);
  p.setPen(hasFocus() ? QPen(role(&AppColors::textMain), 1.5) : QPen(Qt::NoPen));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 18, 18);
  p.setPen(QColor::fromRgba(kOnAccent));
  p.drawText(rect(), Qt::AlignCenter, text());
}

// ---- row card ----

RowCard::RowCard(bool clickable, QWidget* parent) : QAbstractButton(parent), clickable_(clickable) {
  setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
  if (clickable) setCursor(Qt::PointingHandCursor);
}

void RowCard::setSelectedLook(bool on) {
  if (selected_ == on) return;
  selected_ = on;
  update();
}

void RowCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor fill = role(&AppColors::card);
  if (selected_)
    fill = role(&AppColors::accentSoft);
  else if (clickable_ && (hover_ || hasFocus()))
    fill = role(&AppColors::hover);
  p.setBrush(fill);
  p.setPen(framed_ ? QPen(hasFocus() ? role(&AppColors::accent) : role(&AppColors::border), 1)
                   : QPen(Qt::NoPen));
  p.drawRoundedRect(r, 10, 10);
}

void RowCard::enterEvent(QEnterEvent*) {
  hover_ = true;
  update();
}
void RowCard::leaveEvent(QEvent*) {
  hover_ = false;
  update();
}

// ---- friend row ----

namespace {
constexpr double kFriendAvatar = 34, kFriendDot = 10, kFriendRing = 1.6;
constexpr int kIcon = 32;
// The fonts never change while the program runs; 500 rows ask for them many times.
struct FriendFonts {
  QFont name = appFont(13.5, QFont::DemiBold), status = appFont(12);
  int nameH = int(std::ceil(QFontMetricsF(name).height()));
  int statusH = int(std::ceil(QFontMetricsF(status).height()));
};
const FriendFonts& fonts() {
  static const FriendFonts f;
  return f;
}
}  // namespace

FriendRow::FriendRow(std::function<void(const Person&)> onProfile,
                     std::function<void(const Person&)> onChat,
                     std::function<void(const Person&)> onRemove, QWidget* parent)
    : RowCard(true, parent) {
  setObjectName(QStringLiteral("friendRow"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setMouseTracking(true);  // the hover look covers the profile part only
  chat_ = new IconButton(QStringLiteral("chat_bubble_outline"), QStringLiteral("发私信"), this);
  remove_ = new IconButton(QStringLiteral("person_remove"), QStringLiteral("删除好友"), this);
  connect(this, &QAbstractButton::clicked, this, [this, onProfile] { onProfile(person_); });
  connect(chat_, &QAbstractButton::clicked, this, [this, onChat] { onChat(person_); });
  connect(remove_, &QAbstractButton::clicked, this, [this, onRemove] { onRemove(person_); });
}

double FriendRow::avatarSide() const {
  return person_.frame.isEmpty() ? kFriendAvatar : kFriendAvatar * 1.33;
}

// What the two icons leave, inside the 4 px margin.
QRect FriendRow::profileRect() const {
  return QRect(4, 4, std::max(0, width() - 8 - 2 * kIcon - 4 - 4 - 4), std::max(0, height() - 8));
}

QSize FriendRow::sizeHint() const {
  const int lines = fonts().nameH + 2 + fonts().statusH;
  const int side = int(std::ceil(avatarSide() - 1e-9));
  const int profileH = 6 + std::max(side, lines) + 6;
  return {4 + 8 + side + 10 + 160 + 8 + 4 + kIcon + 4 + kIcon + 8,
          4 + std::max(profileH, kIcon) + 4};
}

QSize FriendRow::minimumSizeHint() const {
  return {4 + 8 + int(std::ceil(avatarSide())) + 10 + 12 + 8 + 4 + kIcon + 4 + kIcon + 8,
          sizeHint().height()};
}

void FriendRow::resizeEvent(QResizeEvent*) {
  const int right = width() - 8, y = (height() - kIcon) / 2;
  remove_->move(right - kIcon, y);
  chat_->move(right - kIcon - 4 - kIcon, y);
}

bool FriendRow::hitButton(const QPoint& pos) const { return profileRect().contains(pos); }

void FriendRow::enterEvent(QEnterEvent* e) {
  hover_ = profileRect().contains(e->position().toPoint());
  update();
}

void FriendRow::mouseMoveEvent(QMouseEvent* e) {
  const bool over = profileRect().contains(e->position().toPoint());
  if (over != hover_) {
    hover_ = over;
    update();
  }
  RowCard::mouseMoveEvent(e);
}

void FriendRow::setData(const Person& p, bool busy) {
  remove_->setEnabled(!busy);
  if (p == person_ && shown_) return;
  shown_ = true;
  const bool taller = p.frame.isEmpty() != person_.frame.isEmpty();
  if (p.id != person_.id || p.av != person_.av || !url_) {
    url_ = avatarUrl(p.id, p.av);
    picture_ = QImage();
    failed_ = false;
    if (url_) {
      const QUrl url = *url_;
      NetworkImageCache::instance().load(url, int(2 * kFriendAvatar), this,
                                         [this, url](const QImage& img, bool ok) {
                                           if (!url_ || *url_ != url) return;  // changed meanwhile
                                           picture_ = img;
                                           failed_ = !ok;
                                           update();
                                         });
    }
  }
  person_ = p;
  name_ = shownName(p.nickname);
  const StatusLine s = statusLine(p);
  status_ = s.text;
  green_ = s.green;
  setAccessibleName(name_ + QStringLiteral("，") + status_);
  if (taller) updateGeometry();
  update();
}

void FriendRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(role(&AppColors::card));
  p.setPen(QPen(role(&AppColors::border), 1));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  const QRectF left = profileRect();
  if (hover_ || hasFocus()) {
    p.setPen(Qt::NoPen);
    p.setBrush(role(&AppColors::hover));
    p.drawRoundedRect(left.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  }

  const double side = avatarSide();
  const QRectF box(left.x() + 8, left.y() + (left.height() - side) / 2.0, side, side);
  UserAvatar::paintAvatar(p, box, kFriendAvatar, name_, picture_, !url_ || failed_, person_.frame);
  const QPointF corner(box.center().x() + kFriendAvatar / 2 + 1, box.center().y() + kFriendAvatar / 2 + 1);
  paintDot(p, QRectF(corner.x() - kFriendDot, corner.y() - kFriendDot, kFriendDot, kFriendDot),
           person_.online, kFriendRing);

  const QFont& nameFont = fonts().name;
  const QFont& statusFont = fonts().status;
  const int nameH = fonts().nameH, statusH = fonts().statusH;
  const double x = box.right() + 10, w = std::max(0.0, left.right() + 1 - 8 - x);
  const double top = left.y() + (left.height() - (nameH + 2 + statusH)) / 2.0;
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(nameFont);
  p.setPen(role(&AppColors::textMain));
  p.drawText(QRectF(x, top, w, nameH), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             QFontMetricsF(nameFont).elidedText(name_, Qt::ElideRight, w));
  p.setFont(statusFont);
  p.setPen(green_ ? QColor::fromRgba(kOnlineGreen) : role(&AppColors::textMuted));
  p.drawText(QRectF(x, top + nameH + 2, w, statusH),
             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             QFontMetricsF(statusFont).elidedText(status_, Qt::ElideRight, w));
}

// ---- incoming request ----

RequestRow::RequestRow(std::function<void(const Person&)> onAccept,
                       std::function<void(const Person&)> onReject, QWidget* parent)
    : RowCard(false, parent) {
  setObjectName(QStringLiteral("requestRow"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(10);
  avatar_ = new DotAvatar(34, 10, 1.6, this);
  row->addWidget(avatar_);
  name_ = new ElidedLabel({}, {appFont(13.5, QFont::DemiBold), &AppColors::textMain}, this);
  id_ = new ElidedLabel({}, {spacedFont(11, QFont::Normal, 1.0), &AppColors::textMuted}, this);
  row->addLayout(twoLines(name_, id_), 1);
  reject_ = new PageButton(QStringLiteral("拒绝"), PageButton::Kind::text, {}, this);
  accept_ = new PageButton(QStringLiteral("同意"), PageButton::Kind::filled, {}, this);
  row->addWidget(reject_);
  row->addWidget(accept_);
  connect(accept_, &QAbstractButton::clicked, this, [this, onAccept] { onAccept(person_); });
  connect(reject_, &QAbstractButton::clicked, this, [this, onReject] { onReject(person_); });
}

void RequestRow::setData(const Person& p, bool busy) {
  accept_->setEnabled(!busy);
  reject_->setEnabled(!busy);
  person_ = p;
  avatar_->setPerson(p.id, p.av, p.nickname, p.frame, p.online);
  name_->setText(shownName(p.nickname));
  id_->setText(p.id);
}

QAbstractButton* RequestRow::acceptButton() const { return accept_; }
QAbstractButton* RequestRow::rejectButton() const { return reject_; }

// ---- sent request ----

SentRow::SentRow(QWidget* parent) : RowCard(false, parent) {
  setObjectName(QStringLiteral("sentRow"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(10);
  avatar_ = new UserAvatar({}, 0, {}, 32, {}, this);
  row->addWidget(avatar_);
  name_ = new ElidedLabel({}, {appFont(13.5, QFont::DemiBold), &AppColors::textMain}, this);
  id_ = new ElidedLabel({}, {spacedFont(11, QFont::Normal, 1.0), &AppColors::textMuted}, this);
  row->addLayout(twoLines(name_, id_), 1);
  row->addWidget(new ElidedLabel(QStringLiteral("等待对方处理"),
                                 {appFont(12), &AppColors::textMuted}, this));
}

void SentRow::setData(const Person& p) {
  avatar_->setData(p.id, p.av, p.nickname, 32, p.frame);
  name_->setText(shownName(p.nickname));
  id_->setText(p.id);
}

// ---- conversation ----

ConvoRow::ConvoRow(std::function<void(const QString&)> onOpen, QWidget* parent)
    : RowCard(true, parent) {
  setObjectName(QStringLiteral("convoRow"));
  framed_ = false;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 8, 12, 8);
  row->setSpacing(10);
  avatar_ = new DotAvatar(32, 9, 1.5, this);
  avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(avatar_);
  name_ = new ElidedLabel({}, {appFont(13, QFont::DemiBold), &AppColors::textMain}, this);
  last_ = new ElidedLabel({}, {appFont(11.5), &AppColors::textMuted}, this);
  row->addLayout(twoLines(name_, last_), 1);
  row->addSpacing(30);  // room for the badge
  connect(this, &QAbstractButton::clicked, this, [this, onOpen] { onOpen(convo_.id); });
}

void ConvoRow::setData(const Convo& c, bool selected) {
  setSelectedLook(selected);
  if (c == convo_ && !name_->text().isEmpty()) return;
  convo_ = c;
  avatar_->setPerson(c.id, c.av, c.nickname, c.frame, c.online);
  name_->setText(shownName(c.nickname));
  last_->setText(c.last);
  badge_ = unreadBadge(c.unread);
  QString a = shownName(c.nickname);
  if (!badge_.isEmpty()) a += QStringLiteral("，%1 条未读").arg(badge_);
  setAccessibleName(a);
  update();
}

void ConvoRow::paintEvent(QPaintEvent* e) {
  RowCard::paintEvent(e);
  if (badge_.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QFont f = appFont(10.5, QFont::Bold);
  const int w = std::max(18, QFontMetrics(f).horizontalAdvance(badge_) + 10);
  const QRectF pill(width() - 12 - w, (height() - 18) / 2.0, w, 18);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(kBadgeRed));
  p.drawRoundedRect(pill, 9, 9);
  p.setPen(QColor::fromRgba(kOnAccent));
  p.setFont(f);
  p.drawText(pill, Qt::AlignCenter, badge_);
}

// ---- chat header ----

namespace {
class Dot : public QWidget {
 public:
  explicit Dot(QWidget* parent) : QWidget(parent) { setFixedSize(7, 7); }
  bool online = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(online ? QColor::fromRgba(kOnlineGreen) : role(&AppColors::border));
    p.drawEllipse(rect());
  }
};
}  // namespace

ChatHeader::ChatHeader(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("chatHeader"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 10, 14, 10);
  row->setSpacing(8);
  avatar_ = new UserAvatar({}, 0, {}, 28, {}, this);
  row->addWidget(avatar_);
  name_ = new ElidedLabel({}, {appFont(14, QFont::DemiBold), &AppColors::textMain}, this);
  row->addWidget(name_, 0);
  dot_ = new Dot(this);
  row->addWidget(dot_);
  status_ = new ElidedLabel({}, {appFont(12), &AppColors::textMuted}, this);
  row->addWidget(status_, 1);
}

void ChatHeader::setPeer(const QString& id, const Convo* convo, const Person* person) {
  const QString name = convo ? convo->nickname : person ? person->nickname : id;
  const bool online = convo ? convo->online : person && person->online;
  const int av = convo ? convo->av : person ? person->av : 0;
  QString st = convo ? convo->st : QString();
  if (st.isEmpty() && person) st = person->st;
  const QString frame = convo ? convo->frame : person ? person->frame : QString();
  avatar_->setData(id, av, name, 28, frame);
  name_->setText(name);
  static_cast<Dot*>(dot_)->online = online;
  dot_->update();
  status_->setText(online ? (st.isEmpty() ? QStringLiteral("在线") : st) : QStringLiteral("离线"));
  status_->setStyle({appFont(12), &AppColors::textMuted,
                     online && !st.isEmpty() ? std::optional<QColor>(QColor::fromRgba(kOnlineGreen))
                                             : std::nullopt});
  online_ = online;
}

QString ChatHeader::nameText() const { return name_->text(); }
QString ChatHeader::statusText() const { return status_->text(); }

void ChatHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(QRect(0, height() - 1, width(), 1), role(&AppColors::border));
}

}  // namespace friends
