// The glyphs of the first-run screens, drawn in whatever colour the caller gives so they
// follow the theme: the shared icon set where it has the sign, our own outlines otherwise.
#pragma once

#include <QColor>
#include <QRectF>

#include "theme/theme.h"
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
