// How a piece of text looks: a font and a colour role of the current theme (read at paint
// time, so a theme change recolours it), or a fixed colour for the few fixed ones.
//
//   TextStyle s{appFont(12, QFont::DemiBold), &AppColors::textMuted};
//   s.color();   // the role's colour in the current set
#pragma once

#include <QColor>
#include <QFont>
#include <QTextDocument>
#include <optional>

#include "theme/theme.h"

struct TextStyle {
  QFont font = appFont(14);
  QRgb AppColors::*role = &AppColors::textMain;
  std::optional<QColor> fixed{};  // wins over the role when set
  double alpha = 1.0;             // applied to the role's colour

  QColor color() const {
    QColor c = fixed ? *fixed : QColor::fromRgba(appColors().*role);
    if (alpha < 1.0) c.setAlphaF(c.alphaF() * alpha);
    return c;
  }
};

// appFont with a letter spacing in logical pixels.
inline QFont spacedFont(double px, int weight, double letterSpacing) {
  QFont f = appFont(px, weight);
  if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return f;
}

// A tooltip that shows `text` as written: Qt takes a tooltip that looks like markup for
// rich text, so such a text (a nickname, a service text) goes escaped.
inline QString plainToolTip(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}
