// A label of plain text in a TextStyle: a font and a colour role of the current theme (or a
// fixed colour), read at every paint so a theme change recolours it, with an optional line
// height (a multiple of the font size) for paragraphs. plainText() is the text as the user
// reads it. Inside a button it keeps its own colour, not the button's text role.
//
//   auto* note = new RoleLabel("最近 7 天", {appFont(12), &AppColors::textMuted}, parent);
//   note->setRole(&AppColors::accent);
#pragma once

#include <QLabel>
#include <QTextLayout>
#include <array>
#include <memory>
#include <optional>

#include "theme/theme.h"
#include "ui/widgets/label_memo.h"
#include "ui/widgets/text_style.h"

class RoleLabel : public QLabel {
  Q_OBJECT
 public:
  using Role = QRgb AppColors::*;

  explicit RoleLabel(const QString& text, const TextStyle& style = {}, QWidget* parent = nullptr);
  RoleLabel(const QString& text, const TextStyle& style, double lineHeight,
            QWidget* parent = nullptr);

  void setPlainText(const QString& text);
  QString plainText() const { return _lineHeight > 0 ? _plain : text(); }
  void setStyle(const TextStyle& style);
  const TextStyle& style() const { return _style; }
  void setRole(Role role);
  Role role() const { return _style.role; }
  // A fixed colour in place of the role (the sponsor card's gold, white on the accent).
  void setFixedColor(std::optional<QColor> color);
  void setAlpha(double alpha);
  QColor color() const { return _style.color(); }

  // With a line height the label lays its lines out itself; these answer for it.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent*) override;

 private:
  // A paragraph laid out at one width: the lines, the width they need and their height.
  struct Paragraph {
    qreal width = -1;
    Qt::Alignment align;
    bool wrap = false;
    QFont font;
    std::unique_ptr<QTextLayout> layout;
    QSizeF size;      // the width asked for, or more when a word is wider
    qreal ideal = 0;  // the widest line
    int used = 0;     // when it was last asked for, to drop the oldest
  };

  // The size hints, kept until the text, font, wrapping or size limits change.
  struct Hints {
    bool valid = false;
    bool wrap = false;
    QFont font;
    QSize minimum, maximum;
    QMargins margins;
    QSize hint, minimumHint;
  };

  // What a layout at one width measures, without the lines.
  struct Measure {
    QSizeF size;
    qreal ideal = 0;
  };

  void applyText();
  void applyColor();
  void checkHints() const;
  int lineHeightPx() const;
  const Paragraph& paragraphAt(qreal width) const;
  bool laidOutAs(const Paragraph& p, qreal width) const;
  Measure measureAt(qreal width) const;
  QSize paragraphHint(int width) const;

  TextStyle _style;
  QString _plain;
  double _lineHeight = 0;
  // The widths asked last: the painted one, the hint search's (up to four), the narrowest
  // and widest for the minimum hint and the layout's height-for-width.
  mutable std::array<Paragraph, 8> _laidOut;
  mutable int _lastUsed = 0;
  mutable Hints _hints;
  // Without a line height: the toolkit's answers, remembered.
  mutable LabelMemo _memo;
};
