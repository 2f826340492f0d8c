// A rounded chip to tap that is selected or not, with an optional colour dot before its
// label; selected it takes an accent tint, border and text (or, in the pill look, a full
// accent fill with white text). Checkable so that
// accessibility reports the selection; the owner of the selection sets it, so a click
// leaves it as it is.
//
//   auto* chip = new ChoiceChip("7 天", [this] { pick(7); });
//   chip->setSelected(current == 7);
#pragma once

#include <QAbstractButton>
#include <functional>
#include <optional>

#include "theme/theme.h"
#include "ui/widgets/glide.h"

class ChoiceChip : public QAbstractButton {
  Q_OBJECT
 public:
  struct Look {
    double radius = 9;  // below 0: half the height (a pill)
    double fontPx = 12.5;
    int height = 32;
    int padX = 14;
    double selectedTint = 0.14;  // the accent mixed into the page background
    // The selected fill: the tint mixed into the page background, else the accent at
    // selectedTint over what lies below.
    bool mixedTint = true;
    double selectedBorder = 1;  // the border's width when selected
    double inset = 0.5;         // the outline's distance from the edge
    bool plainFill = true;      // not selected: the page background, else nothing
    bool hoverFill = true;      // under the mouse, not selected: the hover colour
    QRgb AppColors::*textRole = &AppColors::textMain;  // the label when not selected
    bool onAccentText = false;             // the label when selected: white, else the accent
    int selectedWeight = QFont::DemiBold;  // the label's weight when selected
    double disabledTextAlpha = 1;          // the label's opacity when disabled
    bool centred = false;                  // the label centred, else from padX
    bool animated = true;                  // a shown chip fades between its looks over 200 ms

    // The settings page's chips: 32 px high, 12.5 px.
    static Look compact() { return {}; }
    // The first-run screens' chips: 38 px high, 14 px.
    static Look large();
    // A page's filter pill, 30 px high: the accent with white text when selected, else
    // a muted label in a border over what lies below.
    static Look pill();
    // A dialog's option: a soft accent tint when selected, else a muted label in a border;
    // bold when selected, faded when disabled. Wide: a segment of a row with corners of 8,
    // else a pill. As high as the bold label and its padding.
    static Look option(bool wide);
  };

  ChoiceChip(const QString& label, std::function<void()> onTap, const Look& look = Look::compact(),
             std::optional<QRgb> dot = {}, QWidget* parent = nullptr);

  void setSelected(bool selected);
  bool isSelected() const { return _selected; }
  // A focus ring shows while the focus came by keyboard (Tab), never after a click.
  bool focusRingShown() const { return _keyboardFocus && hasFocus(); }
  QSize sizeHint() const override;
  // Called with the global position on a press of the secondary button.
  std::function<void(QPoint)> onSecondaryPress;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;
  void nextCheckState() override {}

 private:
  void glideTo(Glide& glide, double to);

  Look _look;
  std::function<void()> _onTap;
  std::optional<QRgb> _dot;
  bool _selected = false;
  bool _keyboardFocus = false;
  Glide _selectedAmount{this, 200};  // 0 = plain look, 1 = selected look
  Glide _hoverAmount{this, 200};
};
