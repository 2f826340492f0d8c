// A label of fixed program text in a colour role of the current theme, re-read at every
// paint so a theme change recolours it, with an optional line height (a multiple of the
// font size) for paragraphs. plainText() is the text as the user reads it.
#pragma once

#include <QLabel>
#include <optional>

#include "theme/theme.h"

class StyledLabel : public QLabel {
  Q_OBJECT
 public:
  StyledLabel(const QString& text, const QFont& font, QRgb AppColors::*role = &AppColors::textMain,
              double lineHeight = 0, QWidget* parent = nullptr);

  void setPlainText(const QString& text);
  QString plainText() const { return _plain; }
  void setRole(QRgb AppColors::*role);
  // A fixed colour in place of the role (the sponsor card's gold, white on the accent).
  void setFixedColor(std::optional<QColor> color);
  void setAlpha(double alpha);
  QColor color() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void _apply();

  QString _plain;
  QRgb AppColors::*_role;
  std::optional<QColor> _fixed;
  double _alpha = 1.0;
  double _lineHeight;
};
