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
  bool selected() const { return selected_; }
  void setCollapsed(bool collapsed);
  bool collapsed() const { return collapsed_; }
  void setBadgeCount(int count);
  // The badge text a person sees, "" when none is shown.
  QString badgeText() const;
  bool isHovered() const { return hovered_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Checkable so that accessibility reports the selection; the owner of the selection
  // sets it, so a click leaves it as it is.
  void nextCheckState() override {}

 private:
  void applyLook();
  void placeBadge();

  Kind kind_;
  BadgePlace badgePlace_;
  IconView* icon_;
  ElidedLabel* label_;
  CountBadge* badge_ = nullptr;
  QHBoxLayout* row_;
  bool selected_ = false;
  bool collapsed_ = false;
  bool hovered_ = false;
  int badgeCount_ = 0;
};
