/*
 * Builds and paints the row widgets of the friends page and the header of its open chat. A
 * constructor lays out blank labels and wires the clicks; setData or setPeer must follow to give
 * the widget its content. The click handlers read the stored record when they fire, so they act on
 * whatever setData stored last. RowCard paints the background for all rows according to hover,
 * focus and selection, and the conversation row adds its badge on top. Painted colours are looked
 * up at each paint, so a repaint picks up the current theme.
 */
#include "ui/cloud/friends_rows.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "theme/theme.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/focus_ring.h"

namespace friends {
namespace {

QColor role(QRgb AppColors::*r) { return QColor::fromRgba(appColors().*r); }

// Name over a second line, both cut with an ellipsis.
QVBoxLayout* twoLines(ElidedLabel* top, ElidedLabel* bottom) {
  // The layout has no parent yet; the caller's addLayout takes it over.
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
  // A pen is centred on the outline, so the ellipse is inset by half the ring to keep the whole
  // within dot. For a dot of 10 and a ring of 1.6 the outline is 8.4 wide, the ring reaches back
  // out to 10, and 6.8 of colour is left inside.
  p.drawEllipse(dot.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
}

}  // namespace

// ---- avatar with dot ----

DotAvatar::DotAvatar(double size, double dot, double ring, QWidget* parent)
    : UserAvatar(QString(), 0, QString(), size, QString(), parent),
      _size(size),
      _dot(dot),
      _ring(ring) {}

void DotAvatar::setPerson(const QString& id, int av, const QString& name, const QString& frame,
                          bool online) {
  setData(id, av, name, _size, frame);
  if (_online != online) {
    _online = online;
    update();
  }
}

void DotAvatar::paintEvent(QPaintEvent* e) {
  UserAvatar::paintEvent(e);
  // Opened after the base class has finished painting, so the dot lands on top of the avatar.
  QPainter p(this);
  const double side = boxSide();
  const QPointF centre((width()) / 2.0, (height()) / 2.0);
  // Measured from the middle of the widget, so it holds even if the widget is larger than the
  // disc. With a size of 34 and a dot of 10 the corner lies 18 from the centre and the dot covers
  // 8 to 18 on both axes.
  const QPointF discCorner(centre.x() + _size / 2.0 + 1, centre.y() + _size / 2.0 + 1);
  (void)side;
  paintDot(p, QRectF(discCorner.x() - _dot, discCorner.y() - _dot, _dot, _dot), _online, _ring);
}

// ---- row card ----

RowCard::RowCard(bool clickable, QWidget* parent) : QAbstractButton(parent), _clickable(clickable) {
  // A row that is not clickable takes no focus, so Tab goes past it to the buttons inside.
  setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
  if (clickable) setCursor(Qt::PointingHandCursor);
}

void RowCard::setSelectedLook(bool on) {
  if (_selected == on) return;
  _selected = on;
  update();
}

void RowCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the 1 px border on whole pixels, where it stays sharp and is not
  // clipped at the edge.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const bool ring = _clickable && _keyboardFocus && hasFocus();
  QColor fill = role(&AppColors::card);
  // Selection wins over hover. A row that is not clickable keeps the card colour even though
  // _hover is still tracked for it.
  if (_selected)
    fill = role(&AppColors::accentSoft);
  else if (_clickable && (_hover || ring))
    fill = role(&AppColors::hover);
  p.setBrush(fill);
  p.setPen(_framed ? QPen(role(&AppColors::border), 1) : QPen(Qt::NoPen));
  p.drawRoundedRect(r, 10, 10);
  if (ring) paintFocusRing(p, QRectF(rect()), 10);
}

void RowCard::focusInEvent(QFocusEvent* e) {
  _keyboardFocus = showsFocusRing(e->reason());
  update();
  QAbstractButton::focusInEvent(e);
}

void RowCard::focusOutEvent(QFocusEvent* e) {
  _keyboardFocus = false;
  update();
  QAbstractButton::focusOutEvent(e);
}

void RowCard::enterEvent(QEnterEvent*) {
  _hover = true;
  update();
}
void RowCard::leaveEvent(QEvent*) {
  _hover = false;
  update();
}

// ---- incoming request ----

RequestRow::RequestRow(std::function<void(const Person&)> onAccept,
                       std::function<void(const Person&)> onReject, QWidget* parent)
    : RowCard(false, parent) {
  setObjectName(QStringLiteral("requestRow"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(10);
  _avatar = new DotAvatar(34, 10, 1.6, this);
  row->addWidget(_avatar);
  _name = new ElidedLabel({}, {appFont(13.5, QFont::DemiBold), &AppColors::textMain}, this);
  _id = new ElidedLabel({}, {spacedFont(11, QFont::Normal, 1.0), &AppColors::textMuted}, this);
  row->addLayout(twoLines(_name, _id), 1);
  _reject =
      new AppButton(QStringLiteral("拒绝"), AppButton::Kind::text, &AppButton::Look::compact, this);
  _accept = new AppButton(QStringLiteral("同意"), AppButton::Kind::filled,
                          &AppButton::Look::compact, this);
  row->addWidget(_reject);
  row->addWidget(_accept);
  // _person is read at the click, not captured here, so a reused row answers for the request it
  // shows now.
  connect(_accept, &QAbstractButton::clicked, this, [this, onAccept] { onAccept(_person); });
  connect(_reject, &QAbstractButton::clicked, this, [this, onReject] { onReject(_person); });
}

void RequestRow::setData(const Person& p, bool busy) {
  _accept->setEnabled(!busy);
  _reject->setEnabled(!busy);
  _person = p;
  _avatar->setPerson(p.id, p.av, p.nickname, p.frame, p.online);
  _name->setText(shownName(p.nickname));
  _id->setText(p.id);
}

// ---- sent request ----

SentRow::SentRow(QWidget* parent) : RowCard(false, parent) {
  setObjectName(QStringLiteral("sentRow"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(10);
  _avatar = new UserAvatar({}, 0, {}, 32, {}, this);
  row->addWidget(_avatar);
  _name = new ElidedLabel({}, {appFont(13.5, QFont::DemiBold), &AppColors::textMain}, this);
  _id = new ElidedLabel({}, {spacedFont(11, QFont::Normal, 1.0), &AppColors::textMuted}, this);
  row->addLayout(twoLines(_name, _id), 1);
  row->addWidget(
      new ElidedLabel(QStringLiteral("等待对方处理"), {appFont(12), &AppColors::textMuted}, this));
}

void SentRow::setData(const Person& p) {
  // The size repeats the 32 given in the constructor; the two must match or the avatar changes
  // size on the first fill.
  _avatar->setData(p.id, p.av, p.nickname, 32, p.frame);
  _name->setText(shownName(p.nickname));
  _id->setText(p.id);
}

// ---- conversation ----

ConvoRow::ConvoRow(std::function<void(const QString&)> onOpen, QWidget* parent)
    : RowCard(true, parent) {
  setObjectName(QStringLiteral("convoRow"));
  _framed = false;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 8, 12, 8);
  row->setSpacing(10);
  _avatar = new DotAvatar(32, 9, 1.5, this);
  // Lets presses on the avatar through to the row, which is the button.
  _avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(_avatar);
  _name = new ElidedLabel({}, {appFont(13, QFont::DemiBold), &AppColors::textMain}, this);
  _last = new ElidedLabel({}, {appFont(11.5), &AppColors::textMuted}, this);
  row->addLayout(twoLines(_name, _last), 1);
  row->addSpacing(30);  // room for the badge
  connect(this, &QAbstractButton::clicked, this, [this, onOpen] { onOpen(_convo.id); });
}

void ConvoRow::setData(const Convo& c, bool selected) {
  // Selection is not part of Convo, so it is applied before the early return below.
  setSelectedLook(selected);
  // An unchanged record needs no work. A new row's name label is still empty, which lets the first
  // call through even when c equals the default record.
  if (c == _convo && !_name->text().isEmpty()) return;
  _convo = c;
  _avatar->setPerson(c.id, c.av, c.nickname, c.frame, c.online);
  _name->setText(shownName(c.nickname));
  _last->setText(c.last);
  _badge = unreadBadge(c.unread);
  QString a = shownName(c.nickname);
  // The badge is only painted, so its count is put into the accessible name for screen readers.
  if (!_badge.isEmpty()) a += QStringLiteral("，%1 条未读").arg(_badge);
  setAccessibleName(a);
  update();
}

void ConvoRow::paintEvent(QPaintEvent* e) {
  RowCard::paintEvent(e);
  if (_badge.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QFont f = appFont(10.5, QFont::Bold);
  // The minimum of 18 equals the pill's height, so a short count gives a circle: a text 7 wide
  // makes 17, raised to 18, while one 20 wide makes a pill of 30.
  const int w = std::max(18, QFontMetrics(f).horizontalAdvance(_badge) + 10);
  const QRectF pill(width() - 12 - w, (height() - 18) / 2.0, w, 18);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(kBadgeRed));
  p.drawRoundedRect(pill, 9, 9);
  p.setPen(QColor::fromRgba(kOnAccent));
  p.setFont(f);
  p.drawText(pill, Qt::AlignCenter, _badge);
}

// ---- chat header ----

namespace {
// Setting online does not repaint; the caller has to call update() afterwards.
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
  _avatar = new UserAvatar({}, 0, {}, 28, {}, this);
  row->addWidget(_avatar);
  _name = new ElidedLabel({}, {appFont(14, QFont::DemiBold), &AppColors::textMain}, this);
  row->addWidget(_name, 0);
  _dot = new Dot(this);
  row->addWidget(_dot);
  _status = new ElidedLabel({}, {appFont(12), &AppColors::textMuted}, this);
  row->addWidget(_status, 1);
}

// The conversation entry wins for each field, and the friend entry fills in when there is none.
// With both null the header shows the bare id, offline.
void ChatHeader::setPeer(const QString& id, const Convo* convo, const Person* person) {
  const QString name = convo ? convo->nickname : person ? person->nickname : id;
  const bool online = convo ? convo->online : person && person->online;
  const int av = convo ? convo->av : person ? person->av : 0;
  QString st = convo ? convo->st : QString();
  // Status alone also falls back when the conversation entry exists but has an empty one.
  if (st.isEmpty() && person) st = person->st;
  const QString frame = convo ? convo->frame : person ? person->frame : QString();
  _avatar->setData(id, av, name, 28, frame);
  _name->setText(name);
  static_cast<Dot*>(_dot)->online = online;
  _dot->update();
  _status->setText(online ? (st.isEmpty() ? QStringLiteral("在线") : st) : QStringLiteral("离线"));
  // Green marks a status text of the peer's own; the plain online and offline words stay muted.
  _status->setStyle({appFont(12), &AppColors::textMuted,
                     online && !st.isEmpty() ? std::optional<QColor>(QColor::fromRgba(kOnlineGreen))
                                             : std::nullopt});
  _online = online;
}

void ChatHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(QRect(0, height() - 1, width(), 1), role(&AppColors::border));
}

}  // namespace friends
