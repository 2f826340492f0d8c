#include "ui/shell/sidebar_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "theme/theme.h"
#include "ui/shell/count_badge.h"
#include "ui/widgets/control_accessible.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/icon_view.h"

SidebarButton::SidebarButton(Kind kind, const QString& icon, const QString& label, BadgePlace badge,
                             QWidget* parent)
    : QAbstractButton(parent), kind_(kind), badgePlace_(badge) {
  setText(label);
  setCheckable(true);
  markAsChoice(this);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  const bool nav = kind_ == Kind::navRow;
  icon_ = new IconView(icon, nav ? 16 : 15, &AppColors::textMuted, this);
  label_ = new ElidedLabel(label, {}, this);
  label_->setOverflow(ElidedLabel::Overflow::clip);
  // Rows as tall as their icon, so the whole list fits a 720-high window.
  label_->setExactLineHeight(1.2);
  row_ = new QHBoxLayout(this);
  row_->setSpacing(9);
  row_->addWidget(icon_);
  row_->addWidget(label_, 1);
  if (badgePlace_ == BadgePlace::afterLabel) {
    badge_ = new CountBadge(9, 15, 4.5, 1, 1.25, this);
    row_->addWidget(badge_);
  } else if (badgePlace_ == BadgePlace::overIcon) {
    badge_ = new CountBadge(8.5, 14, 3.5, 1, 1.2, this);  // placed by hand over the icon
    icon_->installEventFilter(this);
  }
  applyLook();
}

void SidebarButton::setIconName(const QString& icon) { icon_->setName(icon); }

void SidebarButton::setLabel(const QString& label) {
  setText(label);
  label_->setText(label);
  applyLook();
}

QString SidebarButton::label() const { return label_->text(); }

void SidebarButton::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  setChecked(selected);
  applyLook();
}

void SidebarButton::setCollapsed(bool collapsed) {
  if (collapsed == collapsed_) return;
  collapsed_ = collapsed;
  applyLook();
}

void SidebarButton::setBadgeCount(int count) {
  badgeCount_ = count;
  applyLook();
}

QString SidebarButton::badgeText() const {
  return badge_ && badge_->isVisibleTo(this) ? badge_->text() : QString();
}

void SidebarButton::applyLook() {
  const bool nav = kind_ == Kind::navRow;
  const int vpad = nav ? 9 : 8;
  const int hpad = collapsed_ ? 0 : 10;
  row_->setContentsMargins(hpad, vpad, hpad, vpad);
  row_->setAlignment(icon_, collapsed_ ? Qt::AlignHCenter : Qt::Alignment());
  label_->setVisible(!collapsed_);
  if (collapsed_) {
    row_->setStretchFactor(label_, 0);
  } else {
    row_->setStretchFactor(label_, 1);
  }
  icon_->setRole(selected_ ? &AppColors::accent : &AppColors::textMuted);
  const double px = nav ? 12.5 : 12;
  label_->setStyle({appFont(px, selected_ ? QFont::DemiBold : QFont::Normal),
                    selected_ ? &AppColors::textMain : &AppColors::textMuted});
  setToolTip(collapsed_ ? label_->text() : QString());
  if (badge_) {
    badge_->setCount(badgeCount_);
    // The friends badge hides while collapsed; the bell's stays.
    if (badgePlace_ == BadgePlace::afterLabel && collapsed_) badge_->hide();
    placeBadge();
  }
  update();
}

void SidebarButton::placeBadge() {
  if (!badge_ || badgePlace_ != BadgePlace::overIcon) return;
  // 4 above the icon's top and 6 beyond its right edge.
  const QRect ic = icon_->geometry();
  badge_->move(ic.right() + 1 + 6 - badge_->width(), ic.top() - 4);
  badge_->raise();
}

void SidebarButton::resizeEvent(QResizeEvent* e) {
  QAbstractButton::resizeEvent(e);
  placeBadge();
}

QSize SidebarButton::sizeHint() const {
  const QSize l = row_->sizeHint();
  return QSize(collapsed_ ? 46 : l.width(), l.height());
}

QSize SidebarButton::minimumSizeHint() const { return QSize(0, row_->sizeHint().height()); }

void SidebarButton::enterEvent(QEnterEvent* e) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(e);
}

void SidebarButton::leaveEvent(QEvent* e) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(e);
}

void SidebarButton::paintEvent(QPaintEvent*) {
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 8, 8);
  if (selected_)
    p.fillPath(path, QColor::fromRgba(c.accentSoft));
  else if (hovered_ || isDown())
    p.fillPath(path, QColor::fromRgba(c.hover));
  if (hasFocus()) {
    p.setPen(QPen(QColor::fromRgba(c.accent), 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
}

bool SidebarButton::eventFilter(QObject* watched, QEvent* event) {
  if (watched == icon_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
    placeBadge();
  return QAbstractButton::eventFilter(watched, event);
}
