/*
 * Shows friends as painted cards with three parts: the profile area, the chat button and the
 * remove button. The view's current row and its own current part together form the keyboard
 * position, which painting, keys, mouse and accessibility share. One geometry function places the
 * parts for drawing and hit testing alike. The list is as tall as its cards and leaves scrolling
 * to an outer area. Accessible objects are cached by row and part, so they must be dropped
 * whenever the rows are replaced.
 */
#include "ui/cloud/friend_list.h"

#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <cmath>

#include "theme/theme.h"
#include "ui/cloud/friends_rows.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/avatar_url.h"
#include "ui/widgets/focus_ring.h"
#include "ui/widgets/network_image_cache.h"
#include "ui/widgets/user_avatar.h"

namespace friends {
namespace {

constexpr double kAvatar = 34, kDot = 10, kRing = 1.6;
constexpr int kIcon = 32, kGap = 8;

QColor role(QRgb AppColors::*r) { return QColor::fromRgba(appColors().*r); }

// The fonts never change while the program runs; every painted row asks for them.
struct Fonts {
  QFont name = appFont(13.5, QFont::DemiBold), status = appFont(12);
  // Members are initialised in the order of declaration, so the fonts must stay above their
  // metrics and the metrics above the heights.
  QFontMetricsF nameMetrics{name}, statusMetrics{status};
  int nameH = int(std::ceil(nameMetrics.height()));
  int statusH = int(std::ceil(statusMetrics.height()));
};
const Fonts& fonts() {
  static const Fonts f;
  return f;
}

// A frame needs room around the picture: 34 becomes 45.22.
double avatarSide(const Person& p) { return p.frame.isEmpty() ? kAvatar : kAvatar * 1.33; }

// The card of a row, without the gap under it.
int cardHeight(const Person& p) {
  const int lines = fonts().nameH + 2 + fonts().statusH;
  // The small subtraction keeps rounding noise from lifting a whole number to the next one: 34
  // stays 34, while 45.22 becomes 46.
  const int side = int(std::ceil(avatarSide(p) - 1e-9));
  // With 36 of text height a card is 56 high without a frame (4 + 48 + 4) and 66 with one (4 + 58
  // + 4).
  return 4 + std::max(6 + std::max(side, lines) + 6, kIcon) + 4;
}

// The gap belongs to the item but not to its card, and the last item has none. sizeHint and
// fitHeight follow the same rule.
QRect cardOf(const QRect& item, bool last) { return last ? item : item.adjusted(0, 0, 0, -kGap); }

QRect partOf(const QRect& card, int part) {
  const int y = card.y() + (card.height() - kIcon) / 2;
  // QRect::right() is the last pixel inside, hence the 1. For a card 300 wide at x 0 this is 292:
  // remove starts at 260, chat at 224, and the profile area runs from 4 up to 220.
  const int right = card.right() + 1 - 8;
  switch (part) {
    case FriendList::remove:
      return {right - kIcon, y, kIcon, kIcon};
    case FriendList::chat:
      return {right - 2 * kIcon - 4, y, kIcon, kIcon};
    default:
      // Clamped at zero, so a card too narrow for its buttons yields an empty area instead of a
      // negative one.
      return {card.x() + 4, card.y() + 4, std::max(0, card.width() - 8 - 2 * kIcon - 12),
              std::max(0, card.height() - 8)};
  }
}

const QString& actionName(int part) {
  static const QString chat = QStringLiteral("发私信"), remove = QStringLiteral("删除好友");
  return part == FriendList::chat ? chat : remove;
}

}  // namespace

// ---- the model ----

class FriendListModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;
  const std::vector<Person>& people() const { return _people; }
  const Person& person(int row) const { return _people[size_t(row)]; }
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : int(_people.size());
  }
  QVariant data(const QModelIndex& index, int r) const override {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Person& p = person(index.row());
    if (r == Qt::DisplayRole) return shownName(p.nickname);
    if (r == Qt::AccessibleTextRole)
      return shownName(p.nickname) + QStringLiteral("，") + statusLine(p).text;
    return {};
  }
  // True when the rows stayed the same people at the same heights (changed in place).
  bool replace(const std::vector<Person>& people) {
    const bool sameRows =
        people.size() == _people.size() &&
        std::equal(people.begin(), people.end(), _people.begin(),
                   [](const Person& a, const Person& b) {
                     // cardHeight depends on a person only through having a frame or not, so a
                     // different frame or name keeps the layout valid.
                     return a.id == b.id && a.frame.isEmpty() == b.frame.isEmpty();
                   });
    if (sameRows) {
      _people = people;
      // An empty list has no first or last index to report.
      if (!_people.empty()) emit dataChanged(index(0), index(rowCount() - 1));
      return true;
    }
    // A reset drops the view's current index; setPeople finds the friend again by id.
    beginResetModel();
    _people = people;
    endResetModel();
    return false;
  }

 private:
  std::vector<Person> _people;
};

// ---- painting ----

class FriendDelegate : public QStyledItemDelegate {
 public:
  explicit FriendDelegate(FriendList* list) : QStyledItemDelegate(list), _list(list) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const bool last = index.row() == _list->_model->rowCount() - 1;
    // Must add up to what fitHeight computes, or the fixed height would not match the rows.
    return {200, cardHeight(_list->_model->person(index.row())) + (last ? 0 : kGap)};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const int row = index.row();
    const Person& person = _list->_model->person(row);
    const QRect card = cardOf(option.rect, row == _list->_model->rowCount() - 1);
    // The current part shows the keyboard's focus: not after a click.
    const bool focused =
        _list->hasFocus() && _list->_keyboardFocus && _list->currentIndex().row() == row;
    // Hover and keyboard position light a part in the same way; the focus ring is drawn for the
    // keyboard alone.
    const auto lit = [&](int part) {
      return (_list->_hoverRow == row && _list->_hoverPart == part) ||
             (focused && _list->_part == part);
    };
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setBrush(role(&AppColors::card));
    p->setPen(QPen(role(&AppColors::border), 1));
    p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

    const QRectF left = partOf(card, FriendList::profile);
    if (lit(FriendList::profile)) {
      p->setPen(Qt::NoPen);
      p->setBrush(role(&AppColors::hover));
      p->drawRoundedRect(left.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
    if (focused && _list->_part == FriendList::profile) paintFocusRing(*p, left, 10);

    const double side = avatarSide(person);
    const QRectF box(left.x() + 8, left.y() + (left.height() - side) / 2.0, side, side);
    paintAvatar(*p, box, person);
    // Measured from the picture's own size and not from the framed side, so the dot sits at the
    // same spot with and without a frame.
    const QPointF corner(box.center().x() + kAvatar / 2 + 1, box.center().y() + kAvatar / 2 + 1);
    p->setPen(QPen(role(&AppColors::card), kRing));
    p->setBrush(person.online ? QColor::fromRgba(kOnlineGreen) : role(&AppColors::border));
    // Shrunk by half the pen's width, so that the ring's outer edge stays within the dot's 10
    // pixels.
    p->drawEllipse(QRectF(corner.x() - kDot, corner.y() - kDot, kDot, kDot)
                       .adjusted(kRing / 2, kRing / 2, -kRing / 2, -kRing / 2));

    const Fonts& f = fonts();
    const StatusLine status = statusLine(person);
    // Zero when the card is too narrow for any text.
    const double x = box.right() + 10, w = std::max(0.0, left.right() + 1 - 8 - x);
    const double top = left.y() + (left.height() - (f.nameH + 2 + f.statusH)) / 2.0;
    p->setFont(f.name);
    p->setPen(role(&AppColors::textMain));
    p->drawText(QRectF(x, top, w, f.nameH), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                f.nameMetrics.elidedText(shownName(person.nickname), Qt::ElideRight, w));
    p->setFont(f.status);
    p->setPen(status.green ? QColor::fromRgba(kOnlineGreen) : role(&AppColors::textMuted));
    p->drawText(QRectF(x, top + f.nameH + 2, w, f.statusH),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                f.statusMetrics.elidedText(status.text, Qt::ElideRight, w));

    for (int part : {FriendList::chat, FriendList::remove}) {
      const QRectF r = partOf(card, part);
      // Busy blocks removal alone: that icon is dimmed and loses its hover light, while chat stays
      // usable.
      const bool enabled = part != FriendList::remove || !_list->_busy;
      if (lit(part) && enabled) {
        p->setPen(Qt::NoPen);
        p->setBrush(role(&AppColors::hover));
        p->drawEllipse(r.adjusted(1, 1, -1, -1));
      }
      if (focused && _list->_part == part) {
        const QRectF edge = r.adjusted(1, 1, -1, -1);
        // Half the width as radius turns the ring into a circle.
        paintFocusRing(*p, edge, edge.width() / 2);
      }
      QColor c = role(&AppColors::textMuted);
      if (!enabled) c.setAlphaF(0.4);
      AppIcon::paint(*p, r.adjusted(7, 7, -7, -7),
                     part == FriendList::chat ? QStringLiteral("chat_bubble_outline")
                                              : QStringLiteral("person_remove"),
                     c);
    }
    p->restore();
  }

 private:
  // Avatars are asked for only when their row is painted.
  void paintAvatar(QPainter& p, const QRectF& box, const Person& person) const {
    NetworkImageCache::ListPicture picture;
    // Without an address the picture keeps its default state, and the avatar is painted from that
    // and the shown name.
    if (const std::optional<QUrl> url = avatarUrl(person.id, person.av))
      picture = NetworkImageCache::instance().forList(*url, int(2 * kAvatar), _list,
                                                      _list->_askedAvatars);
    UserAvatar::paintAvatar(p, box, kAvatar, shownName(person.nickname), picture.image,
                            picture.initial, person.frame);
  }

  FriendList* _list;
};

// ---- the accessible tree ----

namespace {

// A row (part profile: a list item whose press opens the profile) or one of its two actions.
class FriendItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  FriendItemAccessible(FriendList* list, int row, int part) : _list(list), _row(row), _part(part) {}

  // Assistive tools may hold on to an object, so it checks that the list still exists and still
  // has the row.
  bool isValid() const override { return _list && _row < int(_list->people().size()); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return _list ? _list->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    if (!_list) return nullptr;
    return _part == FriendList::profile ? QAccessible::queryAccessibleInterface(_list.data())
                                        : _list->accessibleFor(_row, FriendList::profile);
  }
  int childCount() const override { return _part == FriendList::profile && isValid() ? 2 : 0; }
  QAccessibleInterface* child(int i) const override {
    if (childCount() == 0 || i < 0 || i > 1) return nullptr;
    // Child 0 is chat and child 1 is remove, which needs these parts to be numbered 1 and 2. Keep
    // this in step with the enum.
    return _list->accessibleFor(_row, i + 1);
  }
  int indexOfChild(const QAccessibleInterface* c) const override {
    // Comparing pointers works because accessibleFor returns the same cached object for the same
    // row and part.
    for (int i = 0; i < childCount(); ++i)
      if (child(i) == c) return i;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = 0; i < childCount(); ++i)
      if (child(i)->rect().contains(x, y)) return child(i);
    return nullptr;
  }
  QString text(QAccessible::Text t) const override {
    if (!isValid() || t != QAccessible::Name) return {};
    if (_part != FriendList::profile) return actionName(_part);
    return _list->rowName(_row) + QStringLiteral("，") + _list->rowStatus(_row);
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect r = _part == FriendList::profile ? _list->visualRect(_list->model()->index(_row, 0))
                                                 : _list->partRect(_row, FriendList::Part(_part));
    // The rectangles are in viewport coordinates, whereas accessibility expects screen
    // coordinates.
    return QRect(_list->viewport()->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override {
    return _part == FriendList::profile ? QAccessible::ListItem : QAccessible::Button;
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    // The same rule as in paint and activate: remove is the one part that busy disables.
    const bool enabled = !(_part == FriendList::remove && _list->busy());
    s.disabled = !enabled;
    s.focusable = enabled;
    s.focused =
        _list->hasFocus() && _list->currentIndex().row() == _row && _list->currentPart() == _part;
    // Uses the visible region, which also accounts for clipping by the widgets around the list;
    // the list itself has its full height and does not scroll.
    if (_list->viewport()
            ->visibleRegion()
            .intersected(_list->visualRect(_list->model()->index(_row, 0)))
            .isEmpty())
      s.offscreen = true;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    // Qt finds the press action through this cast; without it the rows and buttons would offer no
    // actions.
    return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                             : nullptr;
  }
  QStringList actionNames() const override {
    if (!isValid() || state().disabled) return {};
    return {pressAction()};
  }
  void doAction(const QString& action) override {
    // Does not test the disabled state, because activate itself refuses to remove while the list
    // is busy.
    if (action == pressAction() && isValid()) _list->activate(_row, FriendList::Part(_part));
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  // Clears itself when the list is destroyed, so a late question is answered as invalid instead of
  // reaching a dead widget.
  QPointer<FriendList> _list;
  int _row, _part;
};

// The list: its children are the rows, not the view's scroll bars and viewport.
class FriendListAccessible : public QAccessibleWidget {
 public:
  explicit FriendListAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::List) {}
  FriendList* list() const { return static_cast<FriendList*>(widget()); }
  int childCount() const override { return int(list()->people().size()); }
  QAccessibleInterface* child(int i) const override {
    return i >= 0 && i < childCount() ? list()->accessibleFor(i, FriendList::profile) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* c) const override {
    for (int i = 0; i < childCount(); ++i)
      if (list()->accessibleFor(i, FriendList::profile) == c) return i;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint pos = list()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = list()->indexAt(pos);
    // Answers with the row; its own childAt then tells the two buttons apart.
    return index.isValid() ? child(index.row()) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    const QModelIndex cur = list()->currentIndex();
    if (!list()->hasFocus() || !cur.isValid()) return nullptr;
    // Names the focused part and not just its row, in agreement with announceFocus.
    return list()->accessibleFor(cur.row(), list()->currentPart());
  }
};

QAccessibleInterface* listFactory(const QString& cls, QObject* o) {
  // The class name includes the namespace. Answering null for other classes lets Qt go on to its
  // other factories.
  if (cls == QLatin1String("friends::FriendList"))
    return new FriendListAccessible(static_cast<QWidget*>(o));
  return nullptr;
}

}  // namespace

// ---- the list ----

FriendList::FriendList(QWidget* parent) : QListView(parent), _model(new FriendListModel(this)) {
  // The factory serves the whole program, so the static installs it with the first list and skips
  // it for later ones.
  static const bool once = (QAccessible::installFactory(listFactory), true);
  (void)once;
  setObjectName(QStringLiteral("friendList"));
  setAccessibleName(QStringLiteral("我的好友"));
  setModel(_model);
  setItemDelegate(new FriendDelegate(this));
  setFrameShape(QFrame::NoFrame);
  // The current index alone carries the keyboard position, so the rows need no selection.
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // fitHeight makes the list as tall as its rows, so it needs no scroll bar of its own.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Hover needs move events while no button is held.
  setMouseTracking(true);
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  setFocusPolicy(Qt::StrongFocus);
  fitHeight();
}

// The accessible objects are registered with Qt and not owned by the widget, so they are deleted
// here.
FriendList::~FriendList() { dropAccessibles(); }

const std::vector<Person>& FriendList::people() const { return _model->people(); }

void FriendList::setPeople(const std::vector<Person>& people, bool busy) {
  // Stored before the comparison, so a change of busy alone still reaches the screen through the
  // repaint below.
  _busy = busy;
  if (people == _model->people()) {
    viewport()->update();
    return;
  }
  const QModelIndex cur = currentIndex();
  // The id is copied before the replacement, because a reset invalidates the index and the old
  // person.
  const QString currentId = cur.isValid() ? _model->person(cur.row()).id : QString();
  if (!_model->replace(people)) {
    // The cached objects are keyed by row, and after a reset a row number may mean another friend.
    dropAccessibles();
    _hoverRow = _pressRow = -1;
    fitHeight();
    // The current row follows its friend through a change of the list.
    for (size_t i = 0; !currentId.isEmpty() && i < people.size(); ++i)
      if (people[i].id == currentId) {
        // Sets the current row without selecting it. A friend who has left the list is not found,
        // and then there is no current row.
        selectionModel()->setCurrentIndex(_model->index(int(i)), QItemSelectionModel::NoUpdate);
        break;
      }
  }
  viewport()->update();
}

void FriendList::setBusy(bool busy) {
  if (_busy == busy) return;
  _busy = busy;
  // Moves the keyboard position off the button that has just been disabled. _busy is set by now,
  // so the clamp in setCurrentPart agrees.
  if (busy && _part == remove) setCurrentPart(chat);
  viewport()->update();
}

void FriendList::fitHeight() {
  int h = 0;
  for (const Person& p : _model->people()) h += cardHeight(p) + kGap;
  // Takes off the gap that the last card does not have: three cards of 56 give 3 * 64 - 8 = 184.
  // An empty list gives 0 instead of -8.
  setFixedHeight(std::max(0, h - kGap));
  updateGeometry();
}

QSize FriendList::sizeHint() const { return {200, height()}; }
QSize FriendList::minimumSizeHint() const {
  // Room for the framed avatar, both buttons and the spacing but hardly any text: 8 + 46 + 10 + 12
  // + 8 + 4 + 64 + 4 + 8 = 164.
  return {8 + int(std::ceil(kAvatar * 1.33)) + 10 + 12 + 8 + 4 + 2 * kIcon + 4 + 8, height()};
}

void FriendList::setCurrentPart(int part) {
  // Lets callers pass one step too far: Left on the profile part stays there, and Right stops at
  // chat while busy.
  part = std::clamp(part, int(profile), _busy ? int(chat) : int(remove));
  if (part == _part) return;
  _part = part;
  viewport()->update();
  announceFocus();
}

QRect FriendList::partRect(int row, Part part) const {
  if (row < 0 || row >= _model->rowCount()) return {};
  return partOf(cardOf(visualRect(_model->index(row)), row == _model->rowCount() - 1), part);
}

int FriendList::partAt(const QPoint& pos, int* rowOut) const {
  const QModelIndex index = indexAt(pos);
  // An invalid index gives row -1. A position between the parts of a card sets the row although
  // the answer is -1.
  if (rowOut) *rowOut = index.row();
  if (!index.isValid()) return -1;
  for (int part : {profile, chat, remove})
    if (partRect(index.row(), Part(part)).contains(pos)) return part;
  return -1;
}

void FriendList::activate(int row, Part part) {
  if (row < 0 || row >= _model->rowCount()) return;
  const Person p = _model->person(row);  // the callback may change the list
  // A callback that was not set is skipped.
  if (part == profile && onProfile) onProfile(p);
  if (part == chat && onChat) onChat(p);
  if (part == remove && !_busy && onRemove) onRemove(p);
}

QString FriendList::rowName(int row) const { return shownName(_model->person(row).nickname); }
QString FriendList::rowStatus(int row) const { return statusLine(_model->person(row)).text; }
bool FriendList::rowStatusGreen(int row) const { return statusLine(_model->person(row)).green; }

void FriendList::keyPressEvent(QKeyEvent* e) {
  showKeyboardFocus();
  const QModelIndex cur = currentIndex();
  // Enter on the number pad arrives with the keypad modifier and must count as an unmodified key.
  const bool plain = e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier;
  if (cur.isValid() && plain) {
    switch (e->key()) {
      case Qt::Key_Left:
        setCurrentPart(_part - 1);
        return;
      case Qt::Key_Right:
        setCurrentPart(_part + 1);
        return;
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Space:
        // A held key repeats; the repeats are swallowed, so the action runs once per press.
        if (!e->isAutoRepeat()) activate(cur.row(), Part(_part));
        return;
      default:
        // Other keys, such as Up and Down, go to the base view, which moves the row while the part
        // stays the same.
        break;
    }
  }
  QListView::keyPressEvent(e);
}

bool FriendList::focusNextPrevChild(bool next) {
  // Tab walks through the parts of the current row, profile, chat and then remove, and leaves the
  // list after the last one. Changing the row takes the arrow keys.
  const int last = _busy ? chat : remove;
  if (hasFocus() && currentIndex().isValid()) {
    showKeyboardFocus();
    if (next && _part < last) {
      setCurrentPart(_part + 1);
      return true;
    }
    if (!next && _part > profile) {
      setCurrentPart(_part - 1);
      return true;
    }
  }
  return QListView::focusNextPrevChild(next);
}

void FriendList::focusInEvent(QFocusEvent* e) {
  _keyboardFocus = showsFocusRing(e->reason());
  // Coming back with Shift+Tab lands on the row's last action, as between buttons.
  if (e->reason() == Qt::TabFocusReason) _part = profile;
  // Set directly and not through setCurrentPart, because the announcement should come once, at the
  // end, after the row has been revealed.
  if (e->reason() == Qt::BacktabFocusReason) _part = _busy ? chat : remove;
  QListView::focusInEvent(e);
  revealCurrent();
  announceFocus();
}

void FriendList::focusOutEvent(QFocusEvent* e) {
  _keyboardFocus = false;
  QListView::focusOutEvent(e);
}

void FriendList::showKeyboardFocus() {
  if (_keyboardFocus) return;
  _keyboardFocus = true;
  viewport()->update();
}

void FriendList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  // The list's own focus event names only the row; announceFocus names the part too.
  QAbstractItemView::currentChanged(current, previous);
  // Moving the row may put it outside the outer scroll area, which the base view knows nothing of.
  revealCurrent();
  announceFocus();
}

void FriendList::revealCurrent() {
  const QModelIndex cur = currentIndex();
  // Without an outer scroll area or its content there is nothing to scroll.
  if (!_scroll || !cur.isValid() || !_scroll->widget()) return;
  const QRect r = visualRect(cur);
  const QPoint c = viewport()->mapTo(_scroll->widget(), r.center());
  // Asks for the centre with half the row as margin, plus the gap: a row 64 high gets 40 above and
  // below its centre.
  _scroll->ensureVisible(c.x(), c.y(), r.width() / 2, r.height() / 2 + kGap);
}

void FriendList::announceFocus() {
  // Checked first, so that no accessible objects are built while no assistive tool is listening.
  if (!QAccessible::isActive() || !hasFocus() || !currentIndex().isValid()) return;
  QAccessibleEvent ev(accessibleFor(currentIndex().row(), _part), QAccessible::Focus);
  QAccessible::updateAccessibility(&ev);
}

QAccessibleInterface* FriendList::accessibleFor(int row, int part) const {
  if (row < 0 || row >= _model->rowCount() || part < profile || part > remove) return nullptr;
  // Built on first request and then reused, which gives tools a stable object per row and part.
  // Registering hands the object to Qt, so the map keeps just its id.
  auto it = _accessibles.find({row, part});
  if (it == _accessibles.end())
    it = _accessibles
             .emplace(std::pair(row, part),
                      QAccessible::registerAccessibleInterface(
                          new FriendItemAccessible(const_cast<FriendList*>(this), row, part)))
             .first;
  return QAccessible::accessibleInterface(it->second);
}

void FriendList::dropAccessibles() {
  for (const auto& [key, id] : _accessibles) QAccessible::deleteAccessibleInterface(id);
  // The ids are dead after the deletion above and must not be found by accessibleFor again.
  _accessibles.clear();
}

void FriendList::setHover(int row, int part) {
  if (row == _hoverRow && part == _hoverPart) return;
  // Between the parts no row counts as hovered, even though the pointer is over one.
  _hoverRow = part < 0 ? -1 : row;
  _hoverPart = part;
  viewport()->setCursor(part < 0 ? Qt::ArrowCursor : Qt::PointingHandCursor);
  viewport()->update();
}

void FriendList::mousePressEvent(QMouseEvent* e) {
  _keyboardFocus = false;
  // Remembered for the release, which activates only where the press began.
  _pressPart = partAt(e->position().toPoint(), &_pressRow);
  QListView::mousePressEvent(e);
  // Follows the base handler, which makes the pressed row current, so the part is set on the right
  // row.
  if (e->button() == Qt::LeftButton && _pressPart >= 0) setCurrentPart(_pressPart);
}

void FriendList::mouseReleaseEvent(QMouseEvent* e) {
  QListView::mouseReleaseEvent(e);
  int row = -1;
  const int part = partAt(e->position().toPoint(), &row);
  const int pressedRow = _pressRow, pressedPart = _pressPart;
  // Cleared before activate, whose callback may change the list or open something that brings
  // further mouse events.
  _pressRow = _pressPart = -1;
  // Dragging to another part or row before letting go cancels the click.
  if (e->button() == Qt::LeftButton && part >= 0 && row == pressedRow && part == pressedPart)
    activate(row, Part(part));
}

void FriendList::mouseMoveEvent(QMouseEvent* e) {
  int row = -1;
  const int part = partAt(e->position().toPoint(), &row);
  setHover(row, part);
  if (e->buttons() != Qt::NoButton) QListView::mouseMoveEvent(e);
}

void FriendList::leaveEvent(QEvent* e) {
  setHover(-1, -1);
  QListView::leaveEvent(e);
}

bool FriendList::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::Leave) setHover(-1, -1);
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    int row = -1;
    const int part = partAt(help->pos(), &row);
    // Only the two icon buttons need a tip; the profile area already shows its text. The rectangle
    // passed along makes the tip vanish when the pointer leaves the button.
    if (part == chat || part == remove)
      QToolTip::showText(help->globalPos(), actionName(part), viewport(),
                         partRect(row, Part(part)));
    else
      QToolTip::hideText();
    // Ends the event here, so the base view does not look for a tip of its own.
    return true;
  }
  return QListView::viewportEvent(e);
}

}  // namespace friends
