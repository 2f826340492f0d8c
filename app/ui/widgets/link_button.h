// A push button painted as a text link: its text alone in a colour role, underlined always
// or only under the mouse and with the keyboard's focus, which also shows the focus ring. It stays
// a push button to assistive tools (its text is its name) and clicks on Space, Enter and Return.
//
//   auto* forgot = new LinkButton("忘记密码？", LinkButton::Look::accent(12));
//   auto* source = new LinkButton("查看来源网络", LinkButton::Look::muted(11.5));
#pragma once

#include <QPushButton>

#include "theme/theme.h"

class LinkButton : public QPushButton {
  Q_OBJECT
 public:
  struct Look {
    enum class Underline { always, hoverAndFocus };
    // The platform's push button size for the text, else the text plus 4 px each way.
    enum class Size { style, text };

    double fontPx = 12;
    QRgb AppColors::*role = &AppColors::accent;
    QRgb AppColors::*focusRole = nullptr;  // the colour while focused, else role
    QRgb AppColors::*disabledRole = &AppColors::textMuted;
    Underline underline = Underline::hoverAndFocus;
    Size size = Size::style;
    Qt::Alignment align = Qt::AlignCenter;

    // A dialog's centred accent link, underlined under the mouse and with focus.
    static Look accent(double px) { return {.fontPx = px}; }
    // A muted line of a card, always underlined, in the accent while focused.
    static Look muted(double px) {
      return {.fontPx = px,
              .role = &AppColors::textMuted,
              .focusRole = &AppColors::accent,
              .disabledRole = &AppColors::textMuted,
              .underline = Underline::always,
              .size = Size::text,
              .align = Qt::AlignLeft | Qt::AlignVCenter};
    }
  };

  LinkButton(const QString& text, const Look& look, QWidget* parent = nullptr);

  const Look& look() const { return _look; }
  // Whether the text is drawn underlined now.
  bool isUnderlined() const;
  // Whether it shows the keyboard's focus: focus that came by Tab, not by a click.
  bool focusShown() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;

 private:
  Look _look;
  bool _hovered = false;
  bool _keyboardFocus = false;
};
