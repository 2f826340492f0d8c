// The glyphs of the first-run screens, drawn in whatever colour the caller gives so they
// follow the theme: the shared icon set where it has the sign, our own outlines otherwise.
#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

#include "theme.h"
#include "ui/widgets/painted_icon.h"

class QPainter;

enum class Glyph {
  timeline,
  info,
  shield,
  document,
  check,
  mouse,
  gamepad,
  keyboard,
  ruler,
  cloud,
  computer,
  openInNew,
  back,
};

// Draws the glyph scaled into rect.
void paintGlyph(QPainter& painter, Glyph glyph, const QRectF& rect, const QColor& color);
// The glyph as a control's sign, drawn in the control's colour.
PaintedIcon glyphSign(Glyph glyph);

// A square glyph of a fixed size in a colour role (or a fixed colour), repainted when the
// theme changes.
class GlyphView : public QWidget {
  Q_OBJECT
 public:
  using Role = QRgb AppColors::*;
  GlyphView(Glyph glyph, int size, Role role, QWidget* parent = nullptr);
  // A fixed colour instead of a role (white on the accent).
  GlyphView(Glyph glyph, int size, QRgb fixed, QWidget* parent = nullptr);

  void setRole(Role role);
  Glyph glyph() const { return glyph_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Glyph glyph_;
  Role role_ = nullptr;
  QRgb fixed_ = 0;
};
