// A label of plain text in a TextStyle: a font and a colour role of the current theme (or a
// fixed colour), read at every paint so a theme change recolours it, with an optional line
// height (a multiple of the font size) for paragraphs. plainText() is the text as the user
// reads it. Inside a button it keeps its own colour, not the button's text role.
//
//   auto* note = new RoleLabel("最近 7 天", {appFont(12), &AppColors::textMuted}, parent);
//   note->setRole(&AppColors::accent);
#pragma once

#include <QLabel>
#include <optional>

#include "theme/theme.h"
#include "ui/widgets/text_style.h"

class RoleLabel : public QLabel {
  Q_OBJECT
 public:
  using Role = QRgb AppColors::*;

  explicit RoleLabel(const QString& text, const TextStyle& style = {}, QWidget* parent = nullptr);
  RoleLabel(const QString& text, const TextStyle& style, double lineHeight,
            QWidget* parent = nullptr);

  void setPlainText(const QString& text);
  QString plainText() const { return lineHeight_ > 0 ? plain_ : text(); }
  void setStyle(const TextStyle& style);
  const TextStyle& style() const { return style_; }
  void setRole(Role role);
  Role role() const { return style_.role; }
  // A fixed colour in place of the role (the sponsor card's gold, white on the accent).
  void setFixedColor(std::optional<QColor> color);
  void setAlpha(double alpha);
  QColor color() const { return style_.color(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void applyText();
  void applyColor();

  TextStyle style_;
  QString plain_;
  double lineHeight_ = 0;
};
