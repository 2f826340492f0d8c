// One row of the sidebar: a navigation entry or a foot button. Transparent, or accentSoft
// while selected; the hover fill otherwise under the pointer; corner radius 8. Icon, then
// (unless collapsed) a gap of 9 and the label; collapsed, the icon is centred and the label
// becomes the tooltip. The friends button carries a badge after its label, the bell one
// over its icon.
#pragma once

#include <QAbstractButton>

class IconView;
class ElidedLabel;
class CountBadge;
class QHBoxLayout;

class SidebarButton : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Kind { navRow, foot };
  enum class BadgePlace { none, afterLabel, overIcon };

  SidebarButton(Kind kind, const QString& icon, const QString& label,
                BadgePlace badge = BadgePlace::none, QWidget* parent = nullptr);

  void setIconName(const QString& icon);
  void setLabel(const QString& label);
  QString label() const;
  void setSelected(bool selected);
  bool selected() const { return _selected; }
  void setCollapsed(bool collapsed);
  bool collapsed() const { return _collapsed; }
  void setBadgeCount(int count);
  // The badge text a person sees, "" when none is shown.
  QString badgeText() const;
  bool isHovered() const { return _hovered; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Checkable so that accessibility reports the selection; the owner of the selection
  // sets it, so a click leaves it as it is.
  void nextCheckState() override {}

 private:
  void applyLook();
  void placeBadge();

  Kind _kind;
  BadgePlace _badgePlace;
  IconView* _icon;
  ElidedLabel* _label;
  CountBadge* _badge = nullptr;
  QHBoxLayout* _row;
  bool _selected = false;
  bool _collapsed = false;
  bool _hovered = false;
  bool _keyboardFocus = false;
  int _badgeCount = 0;
};
