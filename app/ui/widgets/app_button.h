// The one push button of every screen, painted from the theme:
// - filled: the accent with white text (the main action);
// - tonal: a soft accent fill with accent text;
// - outlined: accent text inside a border;
// - text: accent text only, tinted on hover;
// - plain: main-colour text with a muted sign on the page background, bordered.
// A sign (setSign) stands before the text (or after it), or alone, in the text's colour. A tone
// replaces the accent (a red for destructive actions). While busy a button shows a small spinner in
// place of its text, or with busySign in its sign's place beside the text. The sizes,
// corners and disabled look are the button's Look; the presets are the looks the screens
// use.
//
//   auto* ok = new AppButton("保存", AppButton::Kind::filled);
//   auto* back = new AppButton("返回", AppButton::Kind::text, &AppButton::Look::compact);
//   back->setSign(PaintedIcon::shared("arrow_back"));
#pragma once

#include <QFont>
#include <QPushButton>
#include <optional>

#include "theme/theme.h"
#include "ui/widgets/painted_icon.h"

class QPainter;

class QTimer;

class AppButton : public QPushButton {
  Q_OBJECT
 public:
  enum class Kind { filled, tonal, outlined, text, plain };

  struct Look {
    // keyboard: the focus ring (focus_ring.h) while the focus came by Tab or Backtab.
    enum class FocusRing { none, keyboard };

    double radius = 18;
    double fontPx = 13;
    int fontWeight = QFont::DemiBold;
    int padX = 16;          // each side of the content
    int iconOnlyPadX = -1;  // with no text (a sign alone); -1: padX
    int minWidth = 64;
    int minHeight = 36;       // at least; else the font's height and padY above and below
    int padY = 8;             // 0: the height is minHeight
    bool ceilMetrics = true;  // text measured in fractions and rounded up, else whole pixels
    int iconSize = 16;
    int iconGap = 6;
    bool alignLeft = false;    // the content from padX (or padLeft), else centred
    int padLeft = -1;          // left of the content when aligned left; -1: padX
    bool signAfter = false;    // the sign after the text, else before it
    double letterSpacing = 0;  // between letters, in pixels
    int hoverLighter = 106;    // fill of a filled button under the mouse (QColor::lighter)
    int pressLighter = 89;     // and pressed (below 100 darkens)
    double tonalAlpha = 0.12;  // a tonal button's fill (more under the mouse and pressed)
    bool accentHover = true;   // a text button's hover: an accent tint, else the hover role
    bool hoverFill = true;     // a text or outlined button's fill under the mouse at all
    // A text button's colour away from the pointer and the focus, which then take the
    // accent; else always the accent.
    QRgb AppColors::*restRole = nullptr;
    double outlineAlpha = 0;  // an outlined button's border: the accent at this, 0: the border role
    // Disabled: the accent's place is taken by this role, a filled button's fill drawn at
    // disabledFillAlpha, the text kinds' text at disabledTextAlpha (the plain kind's content
    // at that opacity); a filled button's text is white, or this role at
    // disabledFilledTextAlpha when that is above 0.
    QRgb AppColors::*disabledRole = &AppColors::textMuted;
    double disabledFillAlpha = 0.35;
    double disabledTextAlpha = 1.0;
    double disabledFilledTextAlpha = 0;
    FocusRing focusRing = FocusRing::keyboard;
    bool enterClicks = false;  // Enter and Return click it as Space does
    // Busy: with busySign the spinner takes the sign's place (or where one would stand)
    // and the text stays, else the spinner stands alone in the text's place. A busy filled
    // button's fill is drawn at busyFillAlpha, and the pointer no longer lightens it.
    bool busySign = false;
    double busyFillAlpha = 1.0;

    // A pill of a dialog's action row (13 px semibold, 36 px high): the default.
    static Look pill(Kind = Kind::text) { return {}; }
    // A page's button: 9 px corners, 13 px medium, 34 px high, faded when disabled.
    static Look compact(Kind kind);
    // A first-run screen's button: 42 px high filled (15 px), else 36 px (14 px).
    static Look large(Kind kind);
    // A row of the settings page: a plain button, 34 px high, sign at the left.
    static Look row(Kind = Kind::plain);
    // A small pill: 26 px high, 12 px semibold, a 14 px sign at the left.
    static Look chip(Kind = Kind::tonal);
    // The action of a card or banner: 10 px corners, 13 px semibold, 36 px high; busy, the
    // spinner stands before the kept text.
    static Look card(Kind = Kind::filled);
  };

  explicit AppButton(const QString& text, Kind kind = Kind::text, QWidget* parent = nullptr);
  AppButton(const QString& text, Kind kind, const Look& look, QWidget* parent = nullptr);
  // With a preset for the kind: new AppButton("重试", Kind::text, &Look::compact, parent).
  AppButton(const QString& text, Kind kind, Look (*preset)(Kind), QWidget* parent = nullptr)
      : AppButton(text, kind, preset(kind), parent) {}

  Kind kind() const { return _kind; }
  const Look& look() const { return _look; }
  void setLook(const Look& look);
  void setSign(PaintedIcon sign);
  bool hasSign() const { return !_sign.isNull(); }
  void setTone(std::optional<QRgb> tone);
  // Only draws the state; whether a busy button takes clicks is the caller's choice.
  void setBusy(bool busy);
  bool isBusy() const { return _busy; }
  // Whether its focus ring is drawn now (the look decides which focus shows one).
  bool focusRingShown() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;
  void changeEvent(QEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  // The colours of the content, and its opacity, as the body's kind and state give them.
  struct Ink {
    QColor fg, sign;
    double opacity = 1;
  };
  Ink _paintBody(QPainter& p, const QColor& accent, bool live) const;
  void _paintContent(QPainter& p, const Ink& ink) const;
  double textWidth() const;
  int padLeft() const { return _look.padLeft >= 0 ? _look.padLeft : _look.padX; }

  Kind _kind;
  Look _look;
  PaintedIcon _sign;
  std::optional<QRgb> _tone;
  bool _hovered = false;
  bool _keyboardFocus = false;
  bool _busy = false;
  int _spin = 0;
  QTimer* _spinner = nullptr;
};
