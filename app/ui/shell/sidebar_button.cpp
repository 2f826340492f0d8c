/*
 * Draws a sidebar row and keeps its icon, label and badge in step with a few state fields. The
 * setters for label, selection, collapse and badge count store the new value and call applyLook,
 * which derives the whole look again from those fields. Hover and keyboard focus change only the
 * painting, so their handlers just ask for a repaint. A badge over the icon lies outside the
 * layout and is moved by placeBadge whenever the icon or the row changes geometry.
 */
#include "ui/shell/sidebar_button.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "theme/theme.h"
#include "ui/shell/count_badge.h"
#include "ui/widgets/control_accessible.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/focus_ring.h"
#include "ui/widgets/icon_view.h"

SidebarButton::SidebarButton(Kind kind, const QString& icon, const QString& label, BadgePlace badge,
                             QWidget* parent)
    : QAbstractButton(parent), _kind(kind), _badgePlace(badge) {
  setText(label);
  setCheckable(true);
  markAsChoice(this);
  setCursor(Qt::PointingHandCursor);
  // Tab reaches the row, but a click does not move the focus to it.
  setFocusPolicy(Qt::TabFocus);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  const bool nav = _kind == Kind::navRow;
  _icon = new IconView(icon, nav ? 16 : 15, &AppColors::textMuted, this);
  _label = new ElidedLabel(label, {}, this);
  _label->setOverflow(ElidedLabel::Overflow::clip);
  // Rows as tall as their icon, so the whole list fits a 720-high window.
  _label->setExactLineHeight(1.2);
  _row = new QHBoxLayout(this);
  _row->setSpacing(9);
  _row->addWidget(_icon);
  _row->addWidget(_label, 1);
  if (_badgePlace == BadgePlace::afterLabel) {
    _badge = new CountBadge(9, 15, 4.5, 1, 1.25, this);
    _row->addWidget(_badge);
  } else if (_badgePlace == BadgePlace::overIcon) {
    _badge = new CountBadge(8.5, 14, 3.5, 1, 1.2, this);  // placed by hand over the icon
    // The layout can move the icon without resizing the button, as when collapsing changes the
    // margins, so the badge follows the icon's own events.
    _icon->installEventFilter(this);
  }
  // Comes last: applyLook uses the row, icon, label and badge made above.
  applyLook();
}

void SidebarButton::setIconName(const QString& icon) { _icon->setName(icon); }

void SidebarButton::setLabel(const QString& label) {
  if (label == text() && label == _label->text()) return;
  setText(label);
  _label->setText(label);
  // Needed for the tooltip, which repeats the label while the row is collapsed.
  applyLook();
}

QString SidebarButton::label() const { return _label->text(); }

void SidebarButton::setSelected(bool selected) {
  if (selected == _selected) return;
  _selected = selected;
  // The checked state is what accessibility reports; painting goes by _selected. Both change here
  // together, since nextCheckState keeps a click from toggling the button.
  setChecked(selected);
  applyLook();
}

void SidebarButton::setCollapsed(bool collapsed) {
  if (collapsed == _collapsed) return;
  _collapsed = collapsed;
  applyLook();
}

void SidebarButton::setBadgeCount(int count) {
  if (count == _badgeCount) return;
  _badgeCount = count;
  applyLook();
}

QString SidebarButton::badgeText() const {
  // Asks for visibility relative to this button, so the answer is right even while the button or
  // its window is not shown.
  return _badge && _badge->isVisibleTo(this) ? _badge->text() : QString();
}

// Can run any number of times: it sets each property from the current state and never adjusts an
// earlier value. A new state field that affects the look belongs here, with a setter that calls
// this.
void SidebarButton::applyLook() {
  const bool nav = _kind == Kind::navRow;
  // With icons of 16 and 15, a navigation row comes to 16 + 2 × 9 = 34 high and a foot row to 15 +
  // 2 × 8 = 31.
  const int vpad = nav ? 9 : 8;
  const int hpad = _collapsed ? 0 : 10;
  _row->setContentsMargins(hpad, vpad, hpad, vpad);
  _row->setAlignment(_icon, _collapsed ? Qt::AlignHCenter : Qt::Alignment());
  _label->setVisible(!_collapsed);
  if (_collapsed) {
    _row->setStretchFactor(_label, 0);
  } else {
    _row->setStretchFactor(_label, 1);
  }
  _icon->setRole(_selected ? &AppColors::accent : &AppColors::textMuted);
  const double px = nav ? 12.5 : 12;
  _label->setStyle({appFont(px, _selected ? QFont::DemiBold : QFont::Normal),
                    _selected ? &AppColors::textMain : &AppColors::textMuted});
  setToolTip(_collapsed ? _label->text() : QString());
  if (_badge) {
    // The count goes in before the hide below, so a collapsed row has the last word on the friends
    // badge whatever the count.
    _badge->setCount(_badgeCount);
    // The friends badge hides while collapsed; the bell's stays.
    if (_badgePlace == BadgePlace::afterLabel && _collapsed) _badge->hide();
    placeBadge();
  }
  update();
}

void SidebarButton::placeBadge() {
  if (!_badge || _badgePlace != BadgePlace::overIcon) return;
  // 4 above the icon's top and 6 beyond its right edge.
  const QRect ic = _icon->geometry();
  // QRect::right() is the last pixel inside, hence the + 1. An icon 15 wide at x 10 has right()
  // 24, so its edge is 25; a badge 14 wide then goes to 25 + 6 - 14 = 17.
  _badge->move(ic.right() + 1 + 6 - _badge->width(), ic.top() - 4);
  _badge->raise();
}

void SidebarButton::resizeEvent(QResizeEvent* e) {
  QAbstractButton::resizeEvent(e);
  placeBadge();
}

QSize SidebarButton::sizeHint() const {
  const QSize l = _row->sizeHint();
  // Collapsed, the width is fixed at 46 whatever the icon or label; the height comes from the
  // layout in both states.
  return QSize(_collapsed ? 46 : l.width(), l.height());
}

// A minimum width of 0 lets the sidebar squeeze the row below its label's width, which is then
// clipped; the height never gives way.
QSize SidebarButton::minimumSizeHint() const { return QSize(0, _row->sizeHint().height()); }

void SidebarButton::enterEvent(QEnterEvent* e) {
  _hovered = true;
  update();
  QAbstractButton::enterEvent(e);
}

void SidebarButton::leaveEvent(QEvent* e) {
  _hovered = false;
  update();
  QAbstractButton::leaveEvent(e);
}

void SidebarButton::paintEvent(QPaintEvent*) {
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // _keyboardFocus remembers how the focus came, so a row focused in a way that calls for no ring
  // stays plain.
  const bool ring = _keyboardFocus && hasFocus();
  // The fill steps inside the focus ring, clear of it.
  QPainterPath path;
  if (ring)
    path.addRoundedRect(insideFocusRing(QRectF(rect())), 8 - kFocusGap, 8 - kFocusGap);
  else
    path.addRoundedRect(QRectF(rect()), 8, 8);
  // Selection wins over hover. isDown() also gives the hover fill to a row pressed from the
  // keyboard, with no pointer over it.
  if (_selected)
    p.fillPath(path, QColor::fromRgba(c.accentSoft));
  else if (_hovered || isDown())
    p.fillPath(path, QColor::fromRgba(c.hover));
  if (ring) paintFocusRing(p, QRectF(rect()), 8);
}

void SidebarButton::focusInEvent(QFocusEvent* e) {
  _keyboardFocus = showsFocusRing(e->reason());
  update();
  QAbstractButton::focusInEvent(e);
}

void SidebarButton::focusOutEvent(QFocusEvent* e) {
  _keyboardFocus = false;
  update();
  QAbstractButton::focusOutEvent(e);
}

bool SidebarButton::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _icon && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
    placeBadge();
  // The event is only observed; the icon still handles it.
  return QAbstractButton::eventFilter(watched, event);
}
