// A round button showing one icon of the set and no text; its tooltip is also its
// accessible name, so a screen reader names what it does. How it answers the pointer and
// the keyboard is its Look:
// - by default the icon is muted and turns to the accent on the hover disc under the
//   pointer, with a ring in the accent while focused (the cloud pages' buttons);
// - tinted, a disc of the icon's own colour shows under the pointer, pressed or focused.
// A tone replaces the icon's colour (a red for destructive actions).
//
//   auto* close = new RoundIconButton("close", "关闭", {.side = 30, .iconSize = 18}, parent);
//   auto* back = new RoundIconButton("arrow_back", "返回", RoundIconButton::Look::back(), bar);
#pragma once

#include <QPushButton>
#include <optional>

#include "theme/theme.h"

class RoundIconButton : public QPushButton {
  Q_OBJECT
 public:
  struct Look {
    double side = 30;
    double iconSize = 18;
    QRgb AppColors::*role = &AppColors::textMuted;  // the icon at rest
    bool tinted = false;
    double tintAlpha = 0.1;    // tinted: the disc under the pointer or focused
    double pressAlpha = 0.18;  // and pressed
    double discInset = 1;
    double disabledAlpha = 0.35;              // the icon's opacity while disabled
    QRgb AppColors::*disabledRole = nullptr;  // and its colour then, else the one at rest

    // The back arrow of a full-window page: 40 px, a 20 px arrow in the main text colour
    // on a faint disc of it.
    static Look back();
    // A month arrow of the date picker: 32 px, like the back arrow, muted while disabled.
    static Look month();
  };

  RoundIconButton(const QString& icon, const QString& tooltip, const Look& look,
                  QWidget* parent = nullptr);
  void setTone(std::optional<QRgb> tone);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;

 private:
  bool _keyboardFocus = false;
  QString _icon;
  Look _look;
  std::optional<QRgb> _tone;
};
