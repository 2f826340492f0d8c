// One line of plain text (never rich text: nicknames and service texts go through it),
// cut with an ellipsis when the room is short, in a TextStyle whose colour role is read at
// paint time. Optionally with tabular digits, shrunk to fit, or plainly clipped.
//
//   auto* l = new ElidedLabel("概览", {appFont(12.5, QFont::DemiBold), &AppColors::textMain});
//   l->setText(nickname);        // plain text, whatever it contains
//   l->setStyle({...});          // a new look on a rebuild
#pragma once

#include <QWidget>

#include "ui/widgets/text_style.h"

class ElidedLabel : public QWidget {
  Q_OBJECT
 public:
  enum class Overflow { ellipsis, shrink, clip };

  explicit ElidedLabel(const QString& text = {}, const TextStyle& style = {},
                       QWidget* parent = nullptr);

  QString text() const { return _text; }
  void setText(const QString& text);
  const TextStyle& style() const { return _style; }
  void setStyle(const TextStyle& style);
  void setAlignment(Qt::Alignment a);
  void setTabularDigits(bool on);
  void setOverflow(Overflow o);
  // Extra height factor of the line (1.0 = the font's own line height).
  void setLineHeight(double factor);
  // A line exactly factor × the font size tall, however much leading the face has (the
  // fallback faces on Linux have more than the Windows one the sizes were set for).
  void setExactLineHeight(double factor);
  // The text as drawn in the current width (with its ellipsis when cut).
  QString shownText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double textWidth() const;
  QString _text;
  TextStyle _style;
  Qt::Alignment _align = Qt::AlignLeft | Qt::AlignVCenter;
  bool _tabular = false;
  Overflow _overflow = Overflow::ellipsis;
  double _lineHeight = 0;
  bool _exactLine = false;
  mutable double _width = -1;  // textWidth() while text, font and digits stay; -1 unknown
};
