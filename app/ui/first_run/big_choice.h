// The onboarding's large choice card: a glyph at the top left, an optional badge at the
// top right, a title and a muted subtitle. Highlighted it takes the accent; the whole card
// is one button.
#pragma once

#include <QAbstractButton>
#include <functional>
#include <optional>

#include "ui/first_run/glyph.h"

class IconView;
class RoleLabel;

class BigChoice : public QAbstractButton {
  Q_OBJECT
 public:
  BigChoice(Glyph icon, const QString& title, const QString& subtitle, std::function<void()> onTap,
            std::optional<QString> badge = std::nullopt, bool highlighted = false,
            QWidget* parent = nullptr);

  void setHighlighted(bool highlighted);
  bool highlighted() const { return _highlighted; }
  QString title() const;
  // A focus ring shows while the focus came by keyboard (Tab), never after a click.
  bool focusRingShown() const { return _keyboardFocus && hasFocus(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

 private:
  std::function<void()> _onTap;
  bool _highlighted;
  bool _hovered = false;
  bool _keyboardFocus = false;
  IconView* _icon;
  RoleLabel* _title;
};
